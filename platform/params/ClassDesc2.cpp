// Class descriptors: registration of block descriptions, automatic blocks and the
// hand-over of automatic rollouts to the user-interface layer.
#include "ClassDesc2.h"

#include <algorithm>

#include "../base/CallLog.h"

namespace {
// Both hooks stay null until a layer installs one, so the methods below test them on each call and
// fall back to the call log.
RolloutService* g_rollouts = nullptr;
MtlDlgFactory g_mtlDlgs = nullptr;
}

void SetRolloutService(RolloutService* service) { g_rollouts = service; }
RolloutService* GetRolloutService() { return g_rollouts; }
void SetMtlDlgFactory(MtlDlgFactory factory) { g_mtlDlgs = factory; }

ClassDesc2::ClassDesc2() { CallLog::RecordLifetime("ClassDesc2", this, true); }

ClassDesc2::~ClassDesc2() {
    CallLog::RecordLifetime("ClassDesc2", this, false);
    // Descriptions that outlive their descriptor must not unregister later.
    for (ParamBlockDesc2* d : descs_) d->cd = nullptr;
}

void ClassDesc2::AddParamBlockDesc(ParamBlockDesc2* pbd) {
    // A repeated registration is ignored; otherwise MakeAutoParamBlocks would build two blocks for
    // one description and hook both at the same reference number.
    if (pbd && std::find(descs_.begin(), descs_.end(), pbd) == descs_.end()) descs_.push_back(pbd);
}

void ClassDesc2::RemoveParamBlockDesc(ParamBlockDesc2* pbd) {
    // A description that is not registered leaves the list as it was; the order of the others is
    // kept, and with it the order in which blocks are built.
    descs_.erase(std::remove(descs_.begin(), descs_.end(), pbd), descs_.end());
}

ParamBlockDesc2* ClassDesc2::GetParamBlockDescByID(BlockID id) {
    for (ParamBlockDesc2* d : descs_)
        if (d->ID == id) return d;
    return nullptr;
}

void ClassDesc2::MakeAutoParamBlocks(ReferenceMaker* owner) {
    if (!owner) return;
    // The returned block is not needed here, since the owner stores it through its reference. If
    // the owner refuses the reference, CreateParameterBlock2 disposes of the block and the loop
    // goes on with the next description.
    for (ParamBlockDesc2* d : descs_)
        if (d->flags & P_AUTO_CONSTRUCT) CreateParameterBlock2(d, owner);
}

void ClassDesc2::BeginEditParams(IObjParam* ip, ReferenceMaker* obj, ULONG flags, Animatable* prev) {
    if (g_rollouts) g_rollouts->BeginEditParams(this, ip, obj, flags);
    else CallLog::Record("BeginEditParams", MStrToUtf8(ClassName()));
}

void ClassDesc2::EndEditParams(IObjParam* ip, ReferenceMaker* obj, ULONG flags, Animatable* next) {
    if (g_rollouts) g_rollouts->EndEditParams(this, ip, obj, flags);
    else CallLog::Record("EndEditParams", MStrToUtf8(ClassName()));
}

void ClassDesc2::InvalidateUI() {
    for (ParamBlockDesc2* d : descs_) d->InvalidateUI();
}

IAutoMParamDlg* ClassDesc2::CreateParamDlgs(HWND hwMtlEdit, IMtlParams* imp, ReferenceTarget* obj) {
    if (g_mtlDlgs) return g_mtlDlgs(this, hwMtlEdit, imp, obj);
    CallLog::Record("CreateParamDlgs", MStrToUtf8(ClassName()));
    return nullptr;
}
