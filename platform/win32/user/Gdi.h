// GDI drawn into each window's own RGBA pixels.
//
// Device contexts: GetDC gives a fresh context with Win32's defaults (black text
// on an opaque white background, the black pen, the white brush, the dialog font,
// DC brush white, DC pen black) that ReleaseDC ends; a window of a CS_OWNDC class
// has one persistent context whose selections and colours survive ReleaseDC.
// BeginPaint gets the context (sending WM_ERASEBKGND while an erase is pending) and
// marks the window painted; EndPaint releases it. Drawing is clipped to the client
// area; coordinates are client coordinates.
//
// Pixel rules are Win32's:
//  - Rectangle(l, t, r, b) outlines with the pen and fills with the brush the
//    pixels l..r-1, t..b-1 (right and bottom exclusive); with the null pen the
//    fill covers l..r-2, t..b-2; the hollow brush fills nothing.
//  - LineTo draws from the current position up to, not including, the end point
//    (Bresenham's steps), and moves the current position there.
//  - Regions are polygons; FillRgn / PtInRegion take the pixels whose centres
//    (x + 0.5, y + 0.5) lie inside, by the region's fill mode (ALTERNATE: even-odd;
//    WINDING: nonzero).
//  - TextOutW puts the line's top-left at (x, y); in OPAQUE mode (the default) the
//    text's cell is first filled with the background colour. Glyphs are
//    anti-aliased: each covered pixel mixes the text colour over what lies below.
// Pens draw one pixel wide (the width is kept, not used). COLORREF is 0x00BBGGRR.
//
// Objects: stock objects (GetStockObject, GetSysColorBrush) are never deleted;
// every other pen, brush, font and region counts as live until DeleteObject, which
// refuses an object still selected into a context (GdiLiveObjectCount for leak
// tests). SelectObject answers the object it replaces.
//
// Reading back: GetPixel through a context, or WindowPixel on a window;
// CLR_INVALID outside the client area and where nothing was ever drawn.
//
//   HDC dc = GetDC(list);
//   HGDIOBJ oldPen = SelectObject(dc, GetStockObject(DC_PEN));
//   SetDCPenColor(dc, RGB(0, 50, 200));
//   Rectangle(dc, 1, 1, 130, 16);
//   SelectObject(dc, oldPen);
//   ReleaseDC(list, dc);
//   COLORREF c = WindowPixel(list, 1, 1);    // RGB(0, 50, 200)
#pragma once

#include "platform/base/Win32Types.h"

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// WM_PAINT as a window procedure answers it: BeginPaint, draw(dc), EndPaint; 0.
template <class Draw> LRESULT PaintWith(HWND hwnd, Draw&& draw) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    draw(dc);
    EndPaint(hwnd, &ps);
    return 0;
}
HWND WindowFromDC(HDC hdc);

HGDIOBJ GetStockObject(int which);
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
// height < 0: em size in pixels; height > 0: line height; 0: the dialog font's
// size. Weight 600 and up is bold. The face is always DejaVu Sans.
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                  DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName);
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
HRGN CreateRectRgn(int left, int top, int right, int bottom);
BOOL DeleteObject(HGDIOBJ obj);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj);

COLORREF SetDCBrushColor(HDC hdc, COLORREF color);
COLORREF SetDCPenColor(HDC hdc, COLORREF color);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF SetBkColor(HDC hdc, COLORREF color);
int SetBkMode(HDC hdc, int mode);
COLORREF GetTextColor(HDC hdc);
COLORREF GetBkColor(HDC hdc);
int GetBkMode(HDC hdc);

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
// One-pixel frame just inside the rectangle, in the brush's colour.
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);
// Win32's 3D edges (EDGE_RAISED, EDGE_SUNKEN, EDGE_ETCHED or single BDR_ bits) in
// the system colours, around the whole rectangle (the flags are taken as BF_RECT).
BOOL DrawEdge(HDC hdc, RECT* rect, UINT edge, UINT flags);
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old);
BOOL LineTo(HDC hdc, int x, int y);
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush);
BOOL PtInRegion(HRGN rgn, int x, int y);

// len -1: up to the terminator.
BOOL TextOutW(HDC hdc, int x, int y, LPCWSTR text, int len);
BOOL GetTextExtentPoint32W(HDC hdc, LPCWSTR text, int len, SIZE* size);
// One line placed in the rectangle by DT_LEFT / DT_CENTER / DT_RIGHT and (with
// DT_SINGLELINE) DT_VCENTER / DT_BOTTOM, clipped to it. Answers the line height.
int DrawTextW(HDC hdc, LPCWSTR text, int len, RECT* rect, UINT format);

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);

COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

// Test hooks.
int GdiLiveObjectCount(); // pens, brushes, fonts and regions not yet deleted
int GdiOpenDCCount();     // contexts from GetDC / BeginPaint not yet released (own DCs excluded)
// The window's pixel in client coordinates (see above).
COLORREF WindowPixel(HWND hwnd, int x, int y);
