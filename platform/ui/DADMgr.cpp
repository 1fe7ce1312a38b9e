// Drops by the user on a control that carries a drag-and-drop manager.
#include "DADMgr.h"

#include "CustButton.h"
#include "platform/win32/user/MessageQueue.h"
#include "platform/win32/user/Window.h"

// Finds a window's drag-and-drop manager through a short-lived button handle and plays a drop at
// the centre of the client area; a window that is not a custom button has no manager, so nothing
// is dropped.
DADMgr* GetWindowDADMgr(HWND hwnd) {
    ICustButton* b = GetICustButton(hwnd);
    DADMgr* mgr = b ? b->GetDADMgr() : nullptr;
    ReleaseICustButton(b);
    return mgr;
}

BOOL UserDropOnWindow(HWND target, ReferenceTarget* dropThis, SClass_ID type) {
    DADMgr* mgr = GetWindowDADMgr(target);
    BOOL taken = FALSE;
    if (mgr && IsWindowEnabled(target)) {
        RECT r;
        GetClientRect(target, &r);
        POINT p{r.right / 2, r.bottom / 2};
        if (mgr->OkToDrop(dropThis, nullptr, target, p, type)) {
            mgr->Drop(dropThis, target, p, type);
            taken = TRUE;
        }
    }
    // Pumps after a refused drop too, so pending messages are handled either way.
    PumpMessages();
    return taken;
}
