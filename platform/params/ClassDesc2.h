// Class descriptors: the host creates objects through them and builds an object's
// automatic parameter blocks from the descriptions registered with them.
#pragma once

#include <vector>

#include "../base/MaxTypes.h"
#include "../base/Win32Types.h"
#include "../geom/ClassID.h"
#include "ParamBlock2.h"

class IAutoMParamDlg;
class IMtlParams;
class IObjParam;

class ClassDesc2 {
public:
    // Construction and destruction are recorded (CallLog::RecordLifetime).
    ClassDesc2();
    ClassDesc2(const ClassDesc2&) = delete;
    ClassDesc2& operator=(const ClassDesc2&) = delete;
    // Descriptions still registered are told that the descriptor is gone (their cd
    // becomes null), so either may be destroyed first.
    virtual ~ClassDesc2();

    virtual int IsPublic() { return 1; }
    virtual void* Create(BOOL loading = FALSE) = 0;
    virtual const MCHAR* ClassName() = 0;
    virtual SClass_ID SuperClassID() = 0;
    virtual Class_ID ClassID() = 0;
    virtual const MCHAR* Category() { return u""; }
    virtual const MCHAR* InternalName() { return nullptr; }
    virtual HINSTANCE HInstance() { return nullptr; }
    virtual BOOL OkToCreate(void* i) { return TRUE; }

    // Descriptions register themselves here when constructed.
    void AddParamBlockDesc(ParamBlockDesc2* pbd);
    void RemoveParamBlockDesc(ParamBlockDesc2* pbd);
    int NumParamBlockDescs() const { return static_cast<int>(descs_.size()); }
    ParamBlockDesc2* GetParamBlockDesc(int i) { return descs_[i]; }
    ParamBlockDesc2* GetParamBlockDescByID(BlockID id);

    // For every description with P_AUTO_CONSTRUCT (in registration order): builds a
    // block with the defaults and hooks it as the owner's reference refno through
    // ReplaceReference (so the owner's SetReference stores it). Null owner: nothing.
    void MakeAutoParamBlocks(ReferenceMaker* owner);

    // Automatic rollouts; they go to the rollout service that the user-interface
    // layer installs (without one they are recorded in the call log under
    // "BeginEditParams" / "EndEditParams" with the class name, and do nothing).
    virtual void BeginEditParams(IObjParam* ip, ReferenceMaker* obj, ULONG flags, Animatable* prev);
    virtual void EndEditParams(IObjParam* ip, ReferenceMaker* obj, ULONG flags, Animatable* next);
    // Every description's InvalidateUI (recorded as "InvalidateUI" with the
    // description's internal name when no rollout service is installed).
    void InvalidateUI();
    // The material editor's dialog of obj's automatic rollouts (every rollout of
    // every P_AUTO_UI description), made by the material-editor layer; null, and
    // recorded as "CreateParamDlgs" with the class name, while none is installed.
    IAutoMParamDlg* CreateParamDlgs(HWND hwMtlEdit, IMtlParams* imp, ReferenceTarget* obj);

private:
    std::vector<ParamBlockDesc2*> descs_;
};

// The service that builds automatic rollouts (installed by the user-interface layer).
class RolloutService {
public:
    virtual ~RolloutService() = default;
    virtual void BeginEditParams(ClassDesc2* cd, IObjParam* ip, ReferenceMaker* obj, ULONG flags) = 0;
    virtual void EndEditParams(ClassDesc2* cd, IObjParam* ip, ReferenceMaker* obj, ULONG flags) = 0;
    virtual void InvalidateUI(ParamBlockDesc2* desc) = 0;
};
void SetRolloutService(RolloutService* service);
RolloutService* GetRolloutService();

// The maker of material-editor dialogs (installed by the texture-map layer).
using MtlDlgFactory = IAutoMParamDlg* (*)(ClassDesc2* cd, HWND hwMtlEdit, IMtlParams* imp,
                                          ReferenceTarget* obj);
void SetMtlDlgFactory(MtlDlgFactory factory);
