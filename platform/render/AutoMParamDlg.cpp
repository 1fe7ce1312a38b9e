// Automatic material-editor dialogs over the user-interface layer's parameter maps.
#include "AutoMParamDlg.h"

#include <new>
#include <vector>

#include "platform/params/ClassDesc2.h"
#include "platform/render/ISubMap.h"
#include "platform/render/MaterialEditor.h"
#include "platform/ui/AutoRollouts.h"
#include "platform/ui/ParamMap2.h"
#include "platform/win32/user/Resources.h"

namespace {

class AutoMParamDlg : public IAutoMParamDlg {
  public:
    AutoMParamDlg(ClassDesc2* cd, IMtlParams* imp, ReferenceTarget* obj) : cd_(cd), thing_(obj) {
        for (int k = 0; k < cd->NumParamBlockDescs(); ++k) {
            ParamBlockDesc2* desc = cd->GetParamBlockDesc(k);
            if (!(desc->flags & P_AUTO_UI)) continue;
            IParamBlock2* pb = FindParamBlock(obj, desc);
            if (!pb || !imp) continue;
            for (const ParamRollout& r : desc->rollouts) {
                MCHAR title[256];
                LoadStringW(cd->HInstance(), static_cast<UINT>(r.titleId), title, 256);
                IParamMap2* map =
                    CreateParamMap2(imp->GetRolloutPanel(), r.mapId, pb, cd->HInstance(),
                                    r.dialogId, title, desc->GetUserDlgProc(r.mapId));
                if (map) maps_.push_back(map);
            }
        }
    }

    Class_ID ClassID() override { return cd_->ClassID(); }
    void SetThing(ReferenceTarget* m) override {
        thing_ = m;
        for (IParamMap2* map : maps_) {
            if (IParamBlock2* pb = FindParamBlock(m, map->GetDesc())) map->SetParamBlock(pb);
            if (ParamMap2UserDlgProc* proc = map->GetUserDlgProc()) proc->SetThing(m);
        }
        auto* sub = dynamic_cast<ISubMap*>(m);
        for (ParamDlg* d : dlgs_)
            if (!sub || !sub->SetDlgThing(d)) d->SetThing(m);
    }
    ReferenceTarget* GetThing() override { return thing_; }
    void SetTime(TimeValue t) override {
        for (IParamMap2* map : maps_)
            if (ParamMap2UserDlgProc* proc = map->GetUserDlgProc()) proc->Update(t);
        for (ParamDlg* d : dlgs_)
            d->SetTime(t);
    }
    void ReloadDialog() override {
        for (IParamMap2* map : maps_)
            map->Invalidate();
        for (ParamDlg* d : dlgs_)
            d->ReloadDialog();
    }
    void DeleteThis() override {
        for (IParamMap2* map : maps_)
            DestroyParamMap2(map);
        for (ParamDlg* d : dlgs_)
            d->DeleteThis();
        delete this;
    }
    void ActivateDlg(BOOL onOff) override {
        for (ParamDlg* d : dlgs_)
            d->ActivateDlg(onOff);
    }
    int FindSubTexFromHWND(HWND hwnd) override {
        for (ParamDlg* d : dlgs_)
            if (int i = d->FindSubTexFromHWND(hwnd); i >= 0) return i;
        return -1;
    }
    void AddDlg(ParamDlg* dlg) override {
        if (dlg) dlgs_.push_back(dlg);
    }
    int NumDlgs() override { return static_cast<int>(dlgs_.size()); }
    ParamDlg* GetDlg(int i) override { return i >= 0 && i < NumDlgs() ? dlgs_[i] : nullptr; }

    std::vector<IParamMap2*> maps_;

  private:
    ClassDesc2* cd_;
    ReferenceTarget* thing_;
    std::vector<ParamDlg*> dlgs_;
};

IAutoMParamDlg* MakeAutoMParamDlg(ClassDesc2* cd, HWND, IMtlParams* imp, ReferenceTarget* obj) {
    return new (std::nothrow) AutoMParamDlg(cd, imp, obj);
}

const bool kInstalled = [] {
    SetMtlDlgFactory(&MakeAutoMParamDlg);
    return true;
}();

} // namespace

int AutoMParamDlgMapCount(IAutoMParamDlg* dlg) {
    auto* a = dynamic_cast<AutoMParamDlg*>(dlg);
    return a ? static_cast<int>(a->maps_.size()) : 0;
}

IParamMap2* AutoMParamDlgMap(IAutoMParamDlg* dlg, int i) {
    auto* a = dynamic_cast<AutoMParamDlg*>(dlg);
    return a && i >= 0 && i < static_cast<int>(a->maps_.size()) ? a->maps_[i] : nullptr;
}
