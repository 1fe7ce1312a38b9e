// Dropping texture maps on a material dialog's map buttons.
#include "TexDADMgr.h"

#include "platform/render/ISubMap.h"
#include "platform/render/ParamDlg.h"
#include "platform/render/Texmap.h"

namespace {
// Gives null for a missing dialog, for a dialog showing nothing and for a thing without an ISubMap
// side.
ISubMap* SubMapsOf(ParamDlg* dlg) {
    return dlg ? dynamic_cast<ISubMap*>(dlg->GetThing()) : nullptr;
}
} // namespace

int TexDADMgr::slotOf(HWND hwnd) const {
    // Without a dialog this is -1; callers take a negative slot as no slot.
    return dlg_ ? dlg_->FindSubTexFromHWND(hwnd) : -1;
}

SClass_ID TexDADMgr::GetDragType(HWND hwnd, POINT) {
    return slotOf(hwnd) >= 0 ? TEXMAP_CLASS_ID : 0;
}

BOOL TexDADMgr::OkToDrop(ReferenceTarget* dropThis, HWND, HWND hto, POINT, SClass_ID type, BOOL) {
    // The type is only the caller's word, so the object itself is tested as well.
    return type == TEXMAP_CLASS_ID && dynamic_cast<Texmap*>(dropThis) && slotOf(hto) >= 0 &&
           SubMapsOf(dlg_);
}

ReferenceTarget* TexDADMgr::GetInstance(HWND hwnd, POINT, SClass_ID type) {
    ISubMap* sub = SubMapsOf(dlg_);
    const int slot = slotOf(hwnd);
    return type == TEXMAP_CLASS_ID && sub && slot >= 0 ? sub->GetSubTexmap(slot) : nullptr;
}

void TexDADMgr::Drop(ReferenceTarget* dropThis, HWND hwnd, POINT p, SClass_ID type, DADMgr*, BOOL) {
    // This test guarantees the next line a non-null ISubMap, a Texmap and a slot of at least 0.
    if (!OkToDrop(dropThis, nullptr, hwnd, p, type)) return;
    SubMapsOf(dlg_)->SetSubTexmap(slotOf(hwnd), dynamic_cast<Texmap*>(dropThis));
}
