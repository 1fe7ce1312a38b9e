// The rollout service: automatic maps per (class, object), opened and closed in
// declaration order.
#include "AutoRollouts.h"

#include <vector>

#include "RolloutPanel.h"
#include "platform/params/ClassDesc2.h"
#include "platform/win32/user/Resources.h"

namespace {

// Opens the command panel's parameter maps for an edited object, closes them and finds them again.
// One static list of open maps, shared by the service and the lookup functions below, records each
// map with the class descriptor and object it was opened for. BeginEditParams appends to it,
// EndEditParams takes the matching entries out and destroys their maps, and InvalidateUI and the
// lookups only read it. The service takes effect once InstallAutoRollouts has run.
struct OpenMap {
    ClassDesc2* cd;
    ReferenceMaker* obj;
    IParamMap2* map;
};

std::vector<OpenMap>& Open() {
    static std::vector<OpenMap> open;
    return open;
}

class Service : public RolloutService {
  public:
    void BeginEditParams(ClassDesc2* cd, IObjParam* ip, ReferenceMaker* obj, ULONG flags) override {
        EndEditParams(cd, ip, obj, flags);
        for (int k = 0; k < cd->NumParamBlockDescs(); ++k) {
            ParamBlockDesc2* desc = cd->GetParamBlockDesc(k);
            if (!(desc->flags & P_AUTO_UI)) continue;
            IParamBlock2* pb = FindParamBlock(obj, desc);
            if (!pb) continue;
            for (const ParamRollout& r : desc->rollouts) {
                MCHAR title[256];
                LoadStringW(cd->HInstance(), static_cast<UINT>(r.titleId), title, 256);
                IParamMap2* map = CreateParamMap2(GetCommandPanel(), r.mapId, pb, cd->HInstance(),
                                                  r.dialogId, title, desc->GetUserDlgProc(r.mapId));
                if (map) Open().push_back(OpenMap{cd, obj, map});
            }
        }
    }
    void EndEditParams(ClassDesc2* cd, IObjParam* ip, ReferenceMaker* obj, ULONG flags) override {
        std::vector<IParamMap2*> closing;
        auto& open = Open();
        for (auto it = open.begin(); it != open.end();) {
            if (it->cd == cd && it->obj == obj) {
                // Matching entries leave the list before any map is destroyed, because destroying
                // one runs its dialog procedure, which may look up or close maps itself. With A1,
                // B1, A2 open, closing A leaves B1 listed and destroys A1, then A2.
                closing.push_back(it->map);
                it = open.erase(it);
            } else {
                ++it;
            }
        }
        for (IParamMap2* map : closing)
            DestroyParamMap2(map);
    }
    void InvalidateUI(ParamBlockDesc2* desc) override {
        for (const OpenMap& m : Open())
            if (m.map->GetDesc() == desc) m.map->Invalidate();
    }
};

} // namespace

IParamBlock2* FindParamBlock(ReferenceMaker* obj, ParamBlockDesc2* desc) {
    if (!obj || !desc) return nullptr;
    IParamBlock2* pb = obj->GetParamBlockByID(desc->ID);
    // An id match alone is not enough: the block must also belong to this very description, else
    // the references are searched.
    if (pb && pb->GetDesc() == desc) return pb;
    for (int i = 0; i < obj->NumRefs(); ++i)
        if (auto* r = dynamic_cast<IParamBlock2*>(obj->GetReference(i)); r && r->GetDesc() == desc)
            return r;
    return nullptr;
}

void InstallAutoRollouts() {
    static Service service;
    SetRolloutService(&service);
}

IParamMap2* FindOpenParamMap(ParamBlockDesc2* desc, MapID mapId) {
    // When two objects have the same rollout open, the one opened first is found.
    for (const OpenMap& m : Open())
        if (m.map->GetDesc() == desc && m.map->GetMapID() == mapId) return m.map;
    return nullptr;
}

std::vector<IParamMap2*> OpenParamMaps() {
    std::vector<IParamMap2*> out;
    for (const OpenMap& m : Open())
        out.push_back(m.map);
    return out;
}
