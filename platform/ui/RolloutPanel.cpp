// The rollout container: title bars, dialogs, layout.
#include "RolloutPanel.h"

#include <vector>

#include "ControlWindow.h"
#include "platform/win32/user/Dialog.h"
#include "platform/win32/user/Gdi.h"
#include "platform/win32/user/Window.h"
#include "platform/win32/user/WindowClass.h"

namespace {

// Keeps a column of title bars and dialogs inside one panel window and restacks it whenever a
// rollout is added, removed, opened or closed. The list in state_ is the model, and a rollout's
// index is its position there, so deleting one shifts those after it. The panel window is made on
// demand by GetHWnd. A click goes from TitleProc, through the panel pointer stored in the bar, to
// SetRolloutOpen and on to Layout.
constexpr const MCHAR* kPanelClass = u"KestrumRolloutPanel";
constexpr const MCHAR* kTitleClass = u"KestrumRolloutTitle";
constexpr int kMargin = 6, kTitleHeight = 18, kGap = 4;

struct Rollout {
    HWND title = nullptr;
    HWND dialog = nullptr;
    MSTR text;
    // Mirrored in the title bar's GWLP_USERDATA, which TitleProc paints from; SetRolloutOpen
    // changes both together.
    bool open = true;
};

LRESULT PanelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The class has no background brush, so DefWindowProcW would leave the gaps between rollouts
    // unpainted.
    if (msg == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH b = CreateSolidBrush(RGB(172, 172, 172));
        FillRect(reinterpret_cast<HDC>(wParam), &r, b);
        DeleteObject(b);
        return 1;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The panel a title bar belongs to is kept in the bar's extra slot.
LRESULT TitleProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ERASEBKGND:
        // WM_PAINT fills the whole bar, so erasing first would only add flicker.
        return 1;
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) {
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(dc, &r, GetSysColorBrush(COLOR_3DLIGHT));
            DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
            ui::DrawWindowText(dc, hwnd, r, DT_CENTER | DT_VCENTER, GetSysColor(COLOR_BTNTEXT));
            // The open / closed mark at the left: "-" or "+".
            HGDIOBJ old = SelectObject(dc, GetStockObject(DC_PEN));
            SetDCPenColor(dc, GetSysColor(COLOR_BTNTEXT));
            int cy = r.bottom / 2;
            MoveToEx(dc, 6, cy, nullptr);
            // LineTo leaves out its end point: this covers x 6 to 12, and the vertical stroke
            // through x = 9 covers cy - 3 to cy + 3, both seven pixels long.
            LineTo(dc, 13, cy);
            if (GetWindowLongPtrW(hwnd, GWLP_USERDATA) == 0) {
                MoveToEx(dc, 9, cy - 3, nullptr);
                LineTo(dc, 9, cy + 4);
            }
            SelectObject(dc, old);
        });
    case WM_LBUTTONUP: {
        auto* panel = reinterpret_cast<RolloutPanel*>(GetWindowLongPtrW(hwnd, 0));
        // The slot is zero from the bar's creation until AddRollout fills it.
        if (!panel) return 0;
        for (int i = 0; i < panel->NumRollouts(); ++i)
            if (panel->GetTitleWindow(i) == hwnd)
                panel->SetRolloutOpen(i, !panel->IsRolloutOpen(i));
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

void RegisterPanelClasses() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = PanelProc;
    wc.lpszClassName = kPanelClass;
    // If the class already exists the call fails and the old registration stays, so GetHWnd can
    // come here again when it has to remake the window.
    RegisterClassW(&wc);
    wc.lpfnWndProc = TitleProc;
    wc.lpszClassName = kTitleClass;
    // Room for the panel pointer; without it AddRollout could not store anything at offset 0 of
    // the bar.
    wc.cbWndExtra = sizeof(LONG_PTR);
    RegisterClassW(&wc);
}

} // namespace

struct RolloutPanel::State {
    MSTR name;
    HWND hwnd = nullptr;
    std::vector<Rollout> rollouts;
};

RolloutPanel::RolloutPanel(const MCHAR* name) : state_(new State()) {
    state_->name = name ? name : u"";
}

RolloutPanel::~RolloutPanel() {
    DeleteAll();
    if (IsWindow(state_->hwnd)) DestroyWindow(state_->hwnd);
}

HWND RolloutPanel::GetHWnd() {
    if (!IsWindow(state_->hwnd)) {
        RegisterPanelClasses();
        // Child windows die with their parent, so entries left from a destroyed panel window hold
        // dead handles.
        state_->rollouts.clear();
        state_->hwnd =
            CreateWindowExW(0, kPanelClass, state_->name.c_str(), WS_VISIBLE, 0, 0,
                            kRolloutPanelWidth, 2 * kMargin, nullptr, nullptr, nullptr, nullptr);
    }
    return state_->hwnd;
}

int RolloutPanel::AddRollout(HINSTANCE instance, int dialogId, DLGPROC proc, const MCHAR* title,
                             LPARAM param) {
    // Must come before the list is touched, since GetHWnd empties it when it makes a new window.
    HWND panel = GetHWnd();
    HWND dialog = CreateDialogParamW(instance, MAKEINTRESOURCEW(dialogId), panel, proc, param);
    // Nothing has been added yet, so a failure leaves the list and the layout as they were.
    if (!dialog) return -1;
    Rollout r;
    r.dialog = dialog;
    r.text = title ? title : u"";
    r.title = CreateWindowExW(0, kTitleClass, r.text.c_str(), WS_CHILD | WS_VISIBLE, 0, 0, 1, 1,
                              panel, nullptr, nullptr, nullptr);
    // A raw pointer: it holds because the panel cannot be copied and its destructor destroys the
    // bars.
    SetWindowLongPtrW(r.title, 0, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(r.title, GWLP_USERDATA, 1); // open
    ShowWindow(dialog, SW_SHOW);
    state_->rollouts.push_back(r);
    Layout();
    return static_cast<int>(state_->rollouts.size()) - 1;
}

void RolloutPanel::DeleteRollout(int index) {
    if (index < 0 || index >= NumRollouts()) return;
    Rollout r = state_->rollouts[index];
    // The entry leaves the list before the windows go, because DestroyWindow runs the dialog
    // procedure at once and a call back into the panel must not find a half-destroyed rollout.
    state_->rollouts.erase(state_->rollouts.begin() + index);
    DestroyWindow(r.dialog);
    DestroyWindow(r.title);
    Layout();
}

void RolloutPanel::DeleteAll() {
    // Taken from the end, so no remaining index shifts.
    while (NumRollouts() > 0)
        DeleteRollout(NumRollouts() - 1);
}

int RolloutPanel::NumRollouts() const {
    return static_cast<int>(state_->rollouts.size());
}

HWND RolloutPanel::GetRolloutWindow(int index) const {
    return index >= 0 && index < NumRollouts() ? state_->rollouts[index].dialog : nullptr;
}

HWND RolloutPanel::GetTitleWindow(int index) const {
    return index >= 0 && index < NumRollouts() ? state_->rollouts[index].title : nullptr;
}

MSTR RolloutPanel::GetRolloutTitle(int index) const {
    return index >= 0 && index < NumRollouts() ? state_->rollouts[index].text : MSTR();
}

int RolloutPanel::FindRollout(const MCHAR* title) const {
    // With duplicate titles the earliest rollout wins; a null title matches none.
    for (int i = 0; i < NumRollouts(); ++i)
        if (title && state_->rollouts[i].text == title) return i;
    return -1;
}

int RolloutPanel::FindRollout(HWND dialog) const {
    for (int i = 0; i < NumRollouts(); ++i)
        if (dialog && state_->rollouts[i].dialog == dialog) return i;
    return -1;
}

void RolloutPanel::SetRolloutOpen(int index, bool open) {
    if (index < 0 || index >= NumRollouts() || state_->rollouts[index].open == open) return;
    Rollout& r = state_->rollouts[index];
    r.open = open;
    SetWindowLongPtrW(r.title, GWLP_USERDATA, open ? 1 : 0);
    InvalidateRect(r.title, nullptr, TRUE);
    ShowWindow(r.dialog, open ? SW_SHOW : SW_HIDE);
    Layout();
}

bool RolloutPanel::IsRolloutOpen(int index) const {
    return index >= 0 && index < NumRollouts() && state_->rollouts[index].open;
}

// Stacks from the top margin down. With one open rollout whose dialog is 100 high and a closed one
// below: bar at 6, dialog at 24, second bar at 128, y ends at 150, and the panel becomes 150 + 6 -
// 4 = 152 high. An empty panel gets 12, the two margins.
void RolloutPanel::Layout() {
    if (!IsWindow(state_->hwnd)) return;
    int y = kMargin;
    for (Rollout& r : state_->rollouts) {
        MoveWindow(r.title, kMargin, y, kRolloutPanelWidth - 2 * kMargin, kTitleHeight, TRUE);
        y += kTitleHeight;
        if (r.open) {
            RECT dr;
            // Screen coordinates, so just the differences are used; the dialog keeps its own size.
            GetWindowRect(r.dialog, &dr);
            MoveWindow(r.dialog, kMargin, y, dr.right - dr.left, dr.bottom - dr.top, FALSE);
            y += dr.bottom - dr.top;
        }
        y += kGap;
    }
    MoveWindow(state_->hwnd, 0, 0, kRolloutPanelWidth,
               y + kMargin - (state_->rollouts.empty() ? 0 : kGap), TRUE);
}

RolloutPanel* GetCommandPanel() {
    static RolloutPanel* panel = new RolloutPanel(u"Command Panel"); // lives until process exit
    return panel;
}
