// The conform modifier's block description, as data.
#include "KestrumParamBlock.h"

#include "KestrumClassDesc.h"
#include "module/ModuleInitOrder.h"

namespace {
ParamMap2UserDlgProc* const kNoDlgProc = nullptr;
}

// clang-format off
ParamBlockDesc2 kestrumParamBlockDesc KESTRUM_MODULE_OBJECT(kInitKestrumBlockDesc) (
    kKestrumParamBlockId, _M("parameters"), 0, GetKestrumDesc(),
    P_AUTO_CONSTRUCT | P_AUTO_UI,
    kKestrumParamBlockRef,
    // rollout: dialog, title, condition flags, rollup flags, user dialog procedure
    kDlgConform, kStrConformRollout, 0, 0, kNoDlgProc,

    // "Land_Object": the node of the land object the vertices go onto
    kLandObject, _M("Land_Object"), TYPE_INODE, 0, 0,
        p_ui, TYPE_PICKNODEBUTTON, kCtlLandObjectPick,
        p_end,
    p_end);
// clang-format on
