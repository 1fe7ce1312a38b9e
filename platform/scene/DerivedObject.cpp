// Derived objects: the modifier stack as references, its scene chunk, and the
// pipeline that applies nested stacks from the base object up.
#include "DerivedObject.h"

#include <chrono>

#include "../base/ChunkData.h"
#include "INode.h"

namespace {

constexpr USHORT kChunkModifierCount = 0x0100;

bool isWorldSpaceModifier(Modifier* mod) {
    return mod->SuperClassID() == WSM_CLASS_ID;
}

// Whether d is obj or lies below it in its chain of derived objects.
bool Reaches(Object* obj, const IDerivedObject* d) {
    for (Object* below = obj; below;) {
        if (below == d) return true;
        auto* next = dynamic_cast<IDerivedObject*>(below);
        below = next ? next->GetObjRef() : nullptr;
    }
    return false;
}

// The pipeline's own copy of an object that it did not make (null when the object
// cannot be cloned).
Object* CopyOf(Object* obj) {
    RemapDir* remap = NewRemapDir();
    struct Release {
        RemapDir* r;
        ~Release() { r->DeleteThis(); }
    } release{remap};
    return dynamic_cast<Object*>(remap->CloneRef(obj));
}

// Replaces the state's object by `next`, deleting the previous one when the
// pipeline made it and it is not `next`.
void Replace(PipelineState& s, Object* next) {
    if (s.owned && s.owned != next) s.owned->DeleteThis();
    s.owned = next;
    s.os.obj = next;
}

// Runs one modifier on the state.
void Apply(PipelineState& s, Modifier* mod, ModContext& mc, TimeValue t, INode* node,
           std::vector<PipelineStep>* steps) {
    PipelineStep step;
    step.modifier = mod;
    Object* cur = s.os.obj;
    const Class_ID input = mod->InputType();
    Object* converted =
        cur && cur->CanConvertToType(input) ? cur->ConvertToType(t, input) : nullptr;
    if (converted && converted == cur && cur != s.owned) converted = CopyOf(cur);
    if (converted) {
        // A copy made while the state still holds the previous object.
        if (converted != cur) Replace(s, converted);
        s.valid &= mod->LocalValidity(t);
        const auto start = std::chrono::steady_clock::now();
        mod->ModifyObject(t, mc, &s.os, node);
        step.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        step.applied = true;
        // A modifier that handed back another object gave it to the pipeline.
        if (s.os.obj != converted) {
            Object* handed = s.os.obj;
            s.os.obj = converted;
            Replace(s, handed);
        }
    }
    if (steps) steps->push_back(step);
}

PipelineState Evaluate(Object* obj, TimeValue t, INode* node, std::vector<PipelineStep>* steps,
                       int depth) {
    PipelineState s;
    if (!obj || depth > kMaxPipelineDepth) {
        s.valid.SetEmpty();
        return s;
    }
    auto* derived = dynamic_cast<IDerivedObject*>(obj);
    if (!derived) {
        s.os = obj->Eval(t);
        s.valid = obj->ObjectValidity(t);
        return s;
    }
    s = Evaluate(derived->GetObjRef(), t, node, steps, depth + 1);
    try {
        for (int i = derived->NumModifiers() - 1; i >= 0; --i) {
            Modifier* mod = derived->GetModifier(i);
            if (!mod) {
                if (steps) steps->push_back(PipelineStep{});
                continue;
            }
            Apply(s, mod, *derived->GetModContext(i), t, node, steps);
        }
    } catch (...) {
        // What the pipeline made goes with the failed evaluation.
        if (s.owned) s.owned->DeleteThis();
        throw;
    }
    return s;
}

} // namespace

PipelineState EvalPipeline(Object* obj, TimeValue t, INode* node,
                           std::vector<PipelineStep>* steps) {
    return Evaluate(obj, t, node, steps, 0);
}

IDerivedObject::IDerivedObject(bool worldSpace) : worldSpace_(worldSpace) {}

IDerivedObject::~IDerivedObject() {
    if (evaluated_) evaluated_->DeleteThis();
}

IDerivedObject* CreateDerivedObject(Object* obj) {
    auto* d = new IDerivedObject(false);
    if (obj) d->ReferenceObject(obj);
    return d;
}

IDerivedObject* CreateWSDerivedObject(Object* obj) {
    auto* d = new IDerivedObject(true);
    if (obj) d->ReferenceObject(obj);
    return d;
}

void IDerivedObject::GetClassName(MSTR& s) {
    s = worldSpace_ ? u"World-Space Derived Object" : u"Derived Object";
}

Modifier* IDerivedObject::GetModifier(int index) const {
    return index >= 0 && index < NumModifiers() ? mods_[index].mod : nullptr;
}

ModContext* IDerivedObject::GetModContext(int index) const {
    return index >= 0 && index < NumModifiers() ? mods_[index].mc.get() : nullptr;
}

BOOL IDerivedObject::AddModifier(Modifier* mod, int before) {
    if (!mod || before < 0 || before > NumModifiers() || isWorldSpaceModifier(mod) != worldSpace_)
        return FALSE;
    // A new slot at the bottom, then every modifier from `before` on moves down one
    // place (reference i + 1 to i + 2) before the new one takes `before`.
    mods_.push_back(Slot{nullptr, std::make_unique<ModContext>()});
    for (int i = NumModifiers() - 1; i > before; --i) {
        ReplaceReference(i + 1, mods_[i - 1].mod);
        std::swap(mods_[i].mc, mods_[i - 1].mc);
    }
    ReplaceReference(before + 1, mod);
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    return TRUE;
}

void IDerivedObject::DeleteModifier(int index) {
    if (index < 0 || index >= NumModifiers()) return;
    const int n = NumModifiers();
    for (int i = index; i + 1 < n; ++i) {
        ReplaceReference(i + 1, mods_[i + 1].mod);
        std::swap(mods_[i].mc, mods_[i + 1].mc);
    }
    ReplaceReference(n, nullptr);
    mods_.pop_back();
    NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
}

RefResult IDerivedObject::ReferenceObject(Object* obj) {
    if (Reaches(obj, this)) return REF_FAIL;
    return ReplaceReference(0, obj);
}

ObjectState IDerivedObject::Eval(TimeValue t) {
    PipelineState s = EvalPipeline(this, t, nullptr);
    if (evaluated_ && evaluated_ != s.owned) evaluated_->DeleteThis();
    evaluated_ = s.owned;
    return s.os;
}

Interval IDerivedObject::ObjectValidity(TimeValue t) {
    // Down the chain of derived objects without recursion: a scene file may hold a
    // long one.
    Interval valid = FOREVER;
    Object* obj = this;
    while (auto* d = dynamic_cast<IDerivedObject*>(obj)) {
        for (const Slot& slot : d->mods_)
            if (slot.mod) valid &= slot.mod->LocalValidity(t);
        obj = d->object_;
    }
    if (obj) valid &= obj->ObjectValidity(t);
    return valid;
}

RefTargetHandle IDerivedObject::GetReference(int i) {
    if (i == 0) return object_;
    return GetModifier(i - 1);
}

void IDerivedObject::SetReference(int i, RefTargetHandle rtarg) {
    if (i == 0) {
        // A chain that would come back to this derived object (a damaged scene
        // file) leaves it without an object.
        auto* obj = dynamic_cast<Object*>(rtarg);
        object_ = Reaches(obj, this) ? nullptr : obj;
    } else if (i >= 1 && i <= NumModifiers()) {
        auto* mod = dynamic_cast<Modifier*>(rtarg);
        mods_[i - 1].mod = mod && isWorldSpaceModifier(mod) == worldSpace_ ? mod : nullptr;
    }
}

RefResult IDerivedObject::NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget,
                                           PartID& partID, RefMessage message, BOOL propagate) {
    if (message != REFMSG_CHANGE) return REF_SUCCEED;
    // Everything above the changed part sees a new input.
    int above = hTarget == object_ ? NumModifiers() : 0;
    for (int i = 0; i < NumModifiers(); ++i)
        if (mods_[i].mod == hTarget) above = i;
    for (int i = 0; i < above; ++i)
        if (mods_[i].mod)
            mods_[i].mod->NotifyInputChanged(changeInt, partID, message, mods_[i].mc.get());
    return REF_SUCCEED;
}

IOResult IDerivedObject::Save(ISave* isave) {
    ChunkDataWriter w(isave);
    w.Begin(kChunkModifierCount);
    w.U32(static_cast<ULONG>(mods_.size()));
    w.End();
    return w.ok() ? IO_OK : IO_ERROR;
}

IOResult IDerivedObject::Load(ILoad* iload) {
    ULONG count = 0;
    const IOResult r = ReadSingleChunk(iload, kChunkModifierCount, [&](ChunkDataReader& in) {
        return in.U32(&count) && in.Left() == 0 && count <= kMaxModifiers;
    });
    if (r != IO_OK) return r;
    // Empty slots; the scene reader sets the modifiers as references 1 .. count.
    DeleteAllRefs();
    mods_.clear();
    for (ULONG i = 0; i < count; ++i)
        mods_.push_back(Slot{nullptr, std::make_unique<ModContext>()});
    return IO_OK;
}
