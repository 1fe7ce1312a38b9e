// The host's viewport: placements of nodes, the node picker it installs in the
// core interface, and the window procedure that runs the active pick mode.
#include "Viewport.h"

#include <vector>

#include "platform/core/Interface.h"
#include "platform/scene/INode.h"
#include "platform/win32/user/Input.h"
#include "platform/win32/user/Window.h"
#include "platform/win32/user/WindowClass.h"

namespace {

// Lets tests act as a user picking nodes: rectangles stand for nodes, and the User functions aim
// mouse input at points inside them. The window procedure turns that input into HitTest, Pick and
// RightClick calls on the active mode. A mode can reach back through the installed picker to
// NodeAt, and the hit logged there is what Pick can read from the ViewExp. Window, ViewExp and
// placements share the one State behind Viewport::Active().
constexpr const MCHAR* kViewportClass = u"KestrumViewport";
constexpr int kCell = 40, kPitch = 60, kPerRow = 8;
// Far from every cell: no node lies there.
constexpr int kEmptyX = 630, kEmptyY = 470;

// Keeps the handle instead of the node pointer, so an entry whose node has been deleted fails its
// lookup and never dangles.
struct Place {
    ULONG handle;
    RECT rect;
};

IObjParam* Ip() {
    return GetIObjParam();
}

LRESULT ViewportProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

class Picker : public NodePicker {
  public:
    INode* PickNode(HWND viewport, IPoint2 m, PickNodeCallback* filter) override {
        Viewport& v = Viewport::Active();
        if (viewport != v.GetHWnd()) return nullptr;
        INode* node = v.NodeAt(m, filter);
        // Pick can only learn of this node through the hit log, which HitTestAt cleared before the
        // mode's HitTest began.
        if (node) v.GetViewExp()->LogHit(node, nullptr, 0, 0);
        return node;
    }
};

// Installed when the library loads.
struct InstallPicker {
    Picker picker;
    InstallPicker() { SetNodePicker(&picker); }
    ~InstallPicker() {
        // A picker that someone else installed in the meantime stays in place.
        if (GetNodePicker() == &picker) SetNodePicker(nullptr);
    }
} g_install;

} // namespace

struct Viewport::State {
    HWND hwnd = nullptr;
    ViewExp* vpt = nullptr;
    std::vector<Place> places;
    // Counts cells handed out; placing a node again does not give its cell back.
    int nextCell = 0;
};

Viewport::Viewport() : state_(new State()) {}

Viewport& Viewport::Active() {
    static Viewport* v = new Viewport(); // never destroyed: used until process exit
    return *v;
}

HWND Viewport::GetHWnd() {
    // True on first use and again after the window was destroyed. The ViewExp is replaced along
    // with the window, so pointers to the old one end here, while placements survive.
    if (!IsWindow(state_->hwnd)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = ViewportProc;
        wc.lpszClassName = kViewportClass;
        RegisterClassW(&wc); // 0 when it exists already
        state_->hwnd = CreateWindowExW(0, kViewportClass, u"Perspective", WS_VISIBLE, 0, 0, 640,
                                       480, nullptr, nullptr, nullptr, nullptr);
        delete state_->vpt;
        state_->vpt = new ViewExp(state_->hwnd);
    }
    return state_->hwnd;
}

ViewExp* Viewport::GetViewExp() {
    // This call creates or replaces the ViewExp, so it has to come before the read.
    GetHWnd();
    return state_->vpt;
}

void Viewport::PlaceNode(INode* node, const RECT& rect) {
    if (!node) return;
    // The old entry is erased instead of updated, so a node placed again moves to the back of the
    // list, which NodeAt searches first.
    for (auto it = state_->places.begin(); it != state_->places.end(); ++it)
        if (it->handle == node->GetHandle()) {
            state_->places.erase(it);
            break;
        }
    state_->places.push_back(Place{node->GetHandle(), rect});
}

IPoint2 Viewport::PointOf(INode* node) {
    if (!node) return IPoint2(kEmptyX, kEmptyY);
    for (const Place& p : state_->places)
        if (p.handle == node->GetHandle())
            return IPoint2((p.rect.left + p.rect.right) / 2, (p.rect.top + p.rect.bottom) / 2);
    int k = state_->nextCell++;
    // For k = 9, column 1 and row 1 give the corner (70, 70) and the centre (90, 90). The last
    // column ends at x = 470, left of kEmptyX in every row.
    int x = 10 + (k % kPerRow) * kPitch, y = 10 + (k / kPerRow) * kPitch;
    PlaceNode(node, RECT{x, y, x + kCell, y + kCell});
    // Recurses once only: the handle was just placed, so the loop above finds it.
    return PointOf(node);
}

INode* Viewport::NodeAt(IPoint2 m, PickNodeCallback* filter) {
    for (auto it = state_->places.rbegin(); it != state_->places.rend(); ++it) {
        const RECT& r = it->rect;
        // Right and bottom edges are outside: a cell starting at 10 covers 10 to 49.
        if (m.x < r.left || m.x >= r.right || m.y < r.top || m.y >= r.bottom) continue;
        INode* node = GetCOREInterface()->GetINodeByHandle(it->handle);
        // A node that is gone or that the filter refuses does not hide the ones beneath it; the
        // search goes on.
        if (node && (!filter || filter->Filter(node))) return node;
    }
    return nullptr;
}

void Viewport::ClearPlaces() {
    state_->places.clear();
    state_->nextCell = 0;
}

namespace {

BOOL HitTestAt(HWND hwnd, IPoint2 m) {
    PickModeCallback* mode = Ip()->GetCurPickMode();
    if (!mode) return FALSE;
    ViewExp* vpt = Viewport::Active().GetViewExp();
    vpt->ClearHitList();
    return mode->HitTest(Ip(), hwnd, vpt, m, 0);
}

void PickWith(PickModeCallback* mode) {
    // Pick may itself end the mode or start another, so the mode is cleared only while it is still
    // the current one.
    if (mode->Pick(Ip(), Viewport::Active().GetViewExp()) && Ip()->GetCurPickMode() == mode)
        Ip()->ClearPickMode();
}

LRESULT ViewportProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    IPoint2 m(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (msg) {
    case WM_MOUSEMOVE:
        HitTestAt(hwnd, m);
        return 0;
    case WM_LBUTTONUP:
        if (HitTestAt(hwnd, m)) PickWith(Ip()->GetCurPickMode());
        return 0;
    case WM_RBUTTONUP:
        if (PickModeCallback* mode = Ip()->GetCurPickMode())
            if (mode->RightClick(Ip(), Viewport::Active().GetViewExp()) &&
                Ip()->GetCurPickMode() == mode)
                Ip()->ClearPickMode();
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace

void UserMoveOverNode(INode* node) {
    IPoint2 m = Viewport::Active().PointOf(node);
    UserMouseMove(Viewport::Active().GetHWnd(), m.x, m.y);
}

void UserClickNode(INode* node) {
    IPoint2 m = Viewport::Active().PointOf(node);
    // The move comes first, so the mode gets a hit test for hovering before the one for the click.
    UserMouseMove(Viewport::Active().GetHWnd(), m.x, m.y);
    UserClick(Viewport::Active().GetHWnd(), m.x, m.y);
}

void UserMoveOverEmpty() {
    UserMouseMove(Viewport::Active().GetHWnd(), kEmptyX, kEmptyY);
}

void UserClickEmpty() {
    UserClick(Viewport::Active().GetHWnd(), kEmptyX, kEmptyY);
}

void UserRightClickViewport() {
    UserRightClick(Viewport::Active().GetHWnd(), kEmptyX, kEmptyY);
}

BOOL UserPickByName(INode* node) {
    PickModeCallback* mode = Ip()->GetCurPickMode();
    if (!mode || !node) return FALSE;
    PickNodeCallback* filter = mode->GetFilter();
    if (filter && !filter->Filter(node)) return FALSE;
    ViewExp* vpt = Viewport::Active().GetViewExp();
    // No HitTest runs on this path, so the log is filled by hand and holds just this node when
    // Pick reads it.
    vpt->ClearHitList();
    vpt->LogHit(node, nullptr, 0, 0);
    PickWith(mode);
    return TRUE;
}
