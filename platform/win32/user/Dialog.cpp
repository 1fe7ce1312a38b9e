// The dialog class and dialog creation from templates.
#include "Dialog.h"

#include <cstdio>

#include "Gdi.h"
#include "StandardControls.h"
#include "Window.h"
#include "WindowClass.h"
#include "WindowState.h"
#include "platform/base/CallLog.h"

namespace {

// The stand-in's own slot after Win32's three: the dialog's font when it made one.
constexpr int kDialogFontSlot = DLGWINDOWEXTRA;

// Offers a message to the dialog procedure first; a zero answer falls through to the default
// handling below. Until DWLP_DLGPROC is filled, messages go straight to the defaults.
LRESULT DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hwnd, DWLP_DLGPROC));
    if (proc) {
        // Cleared before the call so a procedure that sets no result answers 0, not a value left
        // by an earlier message.
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
        if (INT_PTR r = proc(hwnd, msg, wParam, lParam)) {
            // WM_INITDIALOG hands back the procedure's own return value; other handled messages
            // answer with DWLP_MSGRESULT. The window is checked first because the procedure may
            // have destroyed it.
            if (msg == WM_INITDIALOG) return r;
            return IsWindow(hwnd) ? GetWindowLongPtrW(hwnd, DWLP_MSGRESULT) : 0;
        }
    }
    switch (msg) {
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_NCDESTROY:
        // The slot is nonzero only when the template needed its own font, so the shared stock font
        // never reaches DeleteObject here.
        if (auto font = reinterpret_cast<HFONT>(GetWindowLongPtrW(hwnd, kDialogFontSlot))) {
            SetWindowLongPtrW(hwnd, kDialogFontSlot, 0);
            DeleteObject(font);
        }
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

// Rounds to nearest with halves away from zero: 42/4 is (42 + 2) / 4 = 11, and -42/4 gives -11.
// Plain integer division would cut both to 10.
int Round(long long num, int den) {
    return static_cast<int>(num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den));
}

void Fail(const DialogResource* d, const MSTR& cls) {
    char text[160];
    std::snprintf(text, sizeof text, "dialog %d: no window class \"%s\"", d->id,
                  MStrToUtf8(cls).c_str());
    CallLog::Record("CreateDialog", text);
}

} // namespace

namespace win32 {
void RegisterDialogClass() {
    WindowClassRecord r;
    r.name = kDialogClassName;
    r.proc = DialogWindowProc;
    // One LONG_PTR beyond the Win32 slots, the room kDialogFontSlot points at; the two must change
    // together.
    r.wndExtra = DLGWINDOWEXTRA + static_cast<int>(sizeof(LONG_PTR));
    r.system = true;
    AddClassRecord(r);
}
} // namespace win32

int DialogUnitsToPixelsX(int dlu) {
    return Round(static_cast<long long>(dlu) * 6, 4);
}
int DialogUnitsToPixelsY(int dlu) {
    return Round(static_cast<long long>(dlu) * 13, 8);
}

// Edges are converted separately, so items that touch in dialog units still touch in pixels. A
// one-unit item at x = 1 runs from 2 to 3, one pixel wide, though one unit alone converts to 2.
BOOL MapDialogRect(HWND dialog, RECT* rect) {
    if (!rect) return FALSE;
    rect->left = DialogUnitsToPixelsX(rect->left);
    rect->right = DialogUnitsToPixelsX(rect->right);
    rect->top = DialogUnitsToPixelsY(rect->top);
    rect->bottom = DialogUnitsToPixelsY(rect->bottom);
    return TRUE;
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                        LPARAM initParam) {
    if (!templateName || !IS_INTRESOURCE(templateName)) return nullptr;
    int id = static_cast<int>(reinterpret_cast<UINT_PTR>(templateName));
    const DialogResource* d = FindDialogResource(instance, id);
    if (!d) {
        char text[64];
        std::snprintf(text, sizeof text, "dialog %d: no template", id);
        CallLog::Record("CreateDialog", text);
        return nullptr;
    }
    return CreateDialogIndirectParamW(instance, d, parent, proc, initParam);
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, const DialogResource* d, HWND parent,
                                DLGPROC proc, LPARAM initParam) {
    if (!d || d->itemCount < 0 || (d->itemCount > 0 && !d->items)) return nullptr;
    // Item classes are checked before any window exists, so an unknown class leaves nothing to
    // undo.
    for (int i = 0; i < d->itemCount; ++i) {
        const MCHAR* cls = d->items[i].className;
        if (!cls || !win32::FindClassRecord(cls)) {
            Fail(d, cls ? cls : u"");
            return nullptr;
        }
    }
    // Kept hidden while the items are made and WM_INITDIALOG runs; the template's WS_VISIBLE is
    // honoured at the end.
    DWORD style = d->style & ~WS_VISIBLE;
    if (!parent) style &= ~WS_CHILD;
    HWND dlg = CreateWindowExW(0, kDialogClassName, u"", style, 0, 0, DialogUnitsToPixelsX(d->cx),
                               DialogUnitsToPixelsY(d->cy), parent, nullptr, instance, nullptr);
    if (!dlg) return nullptr;

    // The host's 8-point dialog font is the stock dialog font; other sizes get a
    // font of their own, deleted with the dialog.
    HFONT font = GetStockObject(DEFAULT_GUI_FONT);
    // Points to pixels at 96 dots per inch: 8 points give (768 + 36) / 72 = 11, the stock size,
    // and 10 points give 13. A size of zero or less keeps the stock font.
    int pixels =
        d->fontPointSize > 0 ? Round(static_cast<long long>(d->fontPointSize) * 96, 72) : 0;
    if (pixels > 0 && (pixels != 11 || d->fontWeight >= 600)) {
        font = CreateFontW(-pixels, 0, 0, 0, d->fontWeight, 0, 0, 0, 0, 0, 0, 0, 0, d->fontName);
        SetWindowLongPtrW(dlg, kDialogFontSlot, reinterpret_cast<LONG_PTR>(font));
    }
    SendMessageW(dlg, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

    // Creating an item or sending it a message can run code that destroys the dialog, hence the
    // check before each step.
    for (int i = 0; i < d->itemCount && IsWindow(dlg); ++i) {
        const DialogItemResource& it = d->items[i];
        RECT r{it.x, it.y, it.x + it.cx, it.y + it.cy};
        MapDialogRect(dlg, &r);
        HWND item = CreateWindowExW(
            0, it.className, it.text ? it.text : u"", it.style | WS_CHILD | WS_VISIBLE, r.left,
            r.top, r.right - r.left, r.bottom - r.top, dlg,
            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(it.id)), instance, nullptr);
        if (item) SendMessageW(item, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    if (!IsWindow(dlg)) return nullptr;
    // Stored only now, so the procedure does not see messages sent while the dialog was being
    // built, when its items were still incomplete.
    SetWindowLongPtrW(dlg, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    SendMessageW(dlg, WM_INITDIALOG, 0, initParam);
    // The procedure may destroy the dialog during WM_INITDIALOG; the caller then gets null, not a
    // dead handle.
    if (!IsWindow(dlg)) return nullptr;
    if (d->style & WS_VISIBLE) ShowWindow(dlg, SW_SHOW);
    InvalidateRect(dlg, nullptr, TRUE);
    return dlg;
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    return SetWindowTextW(GetDlgItem(dialog, id), text);
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int maxCount) {
    return static_cast<UINT>(GetWindowTextW(GetDlgItem(dialog, id), buffer, maxCount));
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    SendMessageW(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendMessageW(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0));
}

// Ids in the range with no item are skipped. A check id outside first..last leaves the whole range
// cleared.
BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
    if (!IsWindow(dialog)) return FALSE;
    for (int id = first; id <= last; ++id)
        if (HWND item = GetDlgItem(dialog, id))
            SendMessageW(item, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    return TRUE;
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    return SendMessageW(GetDlgItem(dialog, id), msg, wParam, lParam);
}
