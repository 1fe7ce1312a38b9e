// Device-independent images in the Win32 layout: a BITMAPINFOHEADER, no colour
// table, then the pixel rows. The texture maker makes them 32 bits per pixel
// (bytes blue, green, red, alpha), bottom-up as Win32 stores a positive height:
// row 0 of the data is the image's last row.
#pragma once

#include "platform/base/MaxTypes.h"

constexpr DWORD BI_RGB = 0;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

// The pixel of column x, row y (0 = top) of a 32-bit DIB; null outside it.
const RGBQUAD* DibPixel(const BITMAPINFO* dib, int x, int y);
// Frees a DIB the texture maker made (null: nothing).
void FreeDIB(BITMAPINFO* dib);
