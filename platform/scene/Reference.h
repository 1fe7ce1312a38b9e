// Animatables, references and notifications.
//
// A ReferenceMaker holds numbered references to ReferenceTargets; a target keeps
// the list of its dependents (the makers that reference it, once per reference).
// ReplaceReference unhooks the old target, calls the maker's SetReference and hooks
// the new one. When the last reference to a target is removed the target's
// MaybeAutoDelete runs, which deletes it (nodes override this: the scene owns them).
// A target being deleted tells each dependent with REFMSG_TARGET_DELETED after the
// maker's reference slot has been cleared through SetReference(i, nullptr).
#pragma once

#include <vector>

#include "../base/IOChunks.h"
#include "../base/MString.h"
#include "../base/MaxTypes.h"
#include "../geom/ClassID.h"
#include "../geom/Interval.h"

class ReferenceTarget;
class ReferenceMaker;
class IParamBlock2;
class RemapDir;

using RefTargetHandle = ReferenceTarget*;
using RefMakerHandle = ReferenceMaker*;
// Pointer-sized: REFMSG_GET_NODE_HANDLE passes the address of a ULONG in its place.
using PartID = UINT_PTR;
using RefMessage = int;

enum RefResult { REF_FAIL = 0, REF_SUCCEED = 1, REF_DONTCARE = 2, REF_STOP = 3, REF_INVALID = 4 };

constexpr PartID PART_TOPO = 1u << 0;
constexpr PartID PART_GEOM = 1u << 1;
constexpr PartID PART_TEXMAP = 1u << 2;
constexpr PartID PART_MTL = 1u << 3;
constexpr PartID PART_SELECT = 1u << 4;
constexpr PartID PART_DISPLAY = 1u << 6;
constexpr PartID PART_TM = 1u << 10;
constexpr PartID PART_ALL = 0x800037FFu;

constexpr SClass_ID NOTIFY_ALL = 0xFFFFFFF0u;

constexpr RefMessage REFMSG_CHANGE = 0x50;
constexpr RefMessage REFMSG_BEGIN_EDIT = 0x90;
constexpr RefMessage REFMSG_END_EDIT = 0xA0;
constexpr RefMessage REFMSG_TARGET_DELETED = 0x110;
constexpr RefMessage REFMSG_GET_NODE_HANDLE = 0x220;
constexpr RefMessage REFMSG_MOD_DISPLAY_ON = 0xF2;
constexpr RefMessage REFMSG_MOD_DISPLAY_OFF = 0xF3;
constexpr RefMessage REFMSG_SUBANIM_STRUCTURE_CHANGED = 0x253;

class Animatable {
public:
    Animatable() = default;
    Animatable(const Animatable&) = delete;
    Animatable& operator=(const Animatable&) = delete;
    virtual ~Animatable() = default;

    virtual Class_ID ClassID() { return Class_ID(0, 0); }
    virtual SClass_ID SuperClassID() { return 0; }
    virtual void GetClassName(MSTR& s) { s.clear(); }
    // Frees the object; the host calls it instead of delete.
    virtual void DeleteThis() { delete this; }
    virtual int NumSubs() { return 0; }
    virtual Animatable* SubAnim(int) { return nullptr; }
    virtual MSTR SubAnimName(int) { return MSTR(); }
    virtual int SubNumToRefNum(int subNum) { return subNum; }
    virtual int NumParamBlocks() { return 0; }
    virtual IParamBlock2* GetParamBlock(int) { return nullptr; }
    virtual IParamBlock2* GetParamBlockByID(BlockID) { return nullptr; }
    // An interface the object offers under `id` (host or plug-in defined), null
    // when it offers none.
    virtual void* GetInterface(ULONG id) { return nullptr; }

    void SetAFlag(DWORD mask) { aflag_ |= mask; }
    void ClearAFlag(DWORD mask) { aflag_ &= ~mask; }
    int TestAFlag(DWORD mask) const { return (aflag_ & mask) ? 1 : 0; }

private:
    DWORD aflag_ = 0;
};

class ReferenceMaker : public Animatable {
public:
    ReferenceMaker() = default;
    // Removes every reference this maker holds (from its own record, so no virtual
    // call runs on a half-destroyed object).
    ~ReferenceMaker() override;

    virtual int NumRefs() { return 0; }
    virtual RefTargetHandle GetReference(int i) { return nullptr; }
    // Called only by the reference system.
    virtual void SetReference(int i, RefTargetHandle rtarg) {}
    virtual RefResult NotifyRefChanged(const Interval& changeInt, RefTargetHandle hTarget,
                                       PartID& partID, RefMessage message, BOOL propagate) {
        return REF_SUCCEED;
    }
    virtual BOOL IsRealDependency(ReferenceTarget*) { return TRUE; }

    // The maker's own data in a scene file, written and read at the level of the
    // chunk the scene writer opens for it (its references are saved by number
    // beside it). The defaults store nothing.
    virtual IOResult Save(ISave* isave) { return IO_OK; }
    virtual IOResult Load(ILoad* iload) { return IO_OK; }
    // The reference number that a reference saved as number iref has now.
    virtual int RemapRefOnLoad(int iref) { return iref; }

    // Makes reference i point at rtarg (null clears it). With delOld the old target
    // may be deleted once nothing references it. REF_FAIL, changing nothing, for an
    // index outside 0 .. NumRefs() - 1 and for a target being deleted.
    RefResult ReplaceReference(int which, RefTargetHandle newtarg, BOOL delOld = TRUE);
    RefResult DeleteReference(int i);
    RefResult DeleteAllRefs();

    // Sends a message as if it came from `target` to this maker (used by the
    // reference system).
    RefResult NotifyFrom(ReferenceTarget* target, const Interval& iv, PartID& part,
                         RefMessage msg, BOOL propagate);

private:
    friend class ReferenceTarget;
    struct HeldRef {
        int index;
        ReferenceTarget* target;
    };
    std::vector<HeldRef> held_;   // in the order the references were made
    // Drops this maker's records of references to t; returns their indices.
    std::vector<int> takeRefsTo(ReferenceTarget* t);
};

class ReferenceTarget : public ReferenceMaker {
public:
    ReferenceTarget() = default;
    // Tells every dependent that this target is going away.
    ~ReferenceTarget() override;

    // Calls every dependent's NotifyRefChanged (in the order the references were
    // made; a maker holding several references to this target hears the message
    // once). Only dependents of super class sclass hear it unless sclass is
    // NOTIFY_ALL. A dependent that answers REF_SUCCEED passes the message on to its
    // own dependents when propagate is set (with itself as the notifier); REF_STOP
    // stops it there. A target already passing a message on does not pass it on a
    // second time, so reference loops end. Every call made from outside the
    // reference system is recorded in the call log under "NotifyDependents" with
    // the text "msg=0x50 part=0x800037FF" (hexadecimal, upper case); the passing on
    // is not recorded. Returns REF_SUCCEED.
    RefResult NotifyDependents(const Interval& changeInt, PartID partID, RefMessage message,
                               SClass_ID sclass = NOTIFY_ALL, BOOL propagate = TRUE,
                               RefTargetHandle hTarg = nullptr);

    virtual ReferenceTarget* Clone(RemapDir& remap) { return nullptr; }
    // Copies what the base classes hold from `from` to `to` at the end of a Clone.
    // The stand-in's bases hold nothing to copy; the call is recorded under
    // "BaseClone" as "from -> to" (addresses) so a test can see that a clone ran it.
    virtual void BaseClone(ReferenceTarget* from, ReferenceTarget* to, RemapDir& remap);

    // Deletes the target when nothing references it any more.
    virtual void MaybeAutoDelete();

    // Number of references held on this target (one per reference) and the maker
    // holding each, in the order the references were made.
    int DependentCount() const { return static_cast<int>(dependents_.size()); }
    ReferenceMaker* Dependent(int i) const { return dependents_[i]; }
    bool HasDependents() const { return !dependents_.empty(); }

protected:
    // Clears every dependent's reference to this target (SetReference(i, nullptr))
    // and sends it REFMSG_TARGET_DELETED. The destructor does this; a derived class
    // may call it earlier in its own destructor so that dependents still see the
    // complete object. Runs once.
    void ReleaseDependents();

private:
    friend class ReferenceMaker;
    RefResult notify(const Interval& changeInt, PartID& partID, RefMessage message,
                     SClass_ID sclass, BOOL propagate);
    std::vector<ReferenceMaker*> dependents_;   // one entry per reference held on us
    bool dying_ = false;
    bool released_ = false;
    bool passingOn_ = false;
};

// Clones each target once during one clone operation: CloneRef returns the same
// clone for a target on every call, null for null.
class RemapDir {
public:
    virtual ~RemapDir() = default;
    virtual void DeleteThis() { delete this; }
    virtual RefTargetHandle CloneRef(RefTargetHandle oldTarg);
    virtual RefTargetHandle FindMapping(RefTargetHandle from);
    virtual void AddEntry(RefTargetHandle hfrom, RefTargetHandle hto);

private:
    std::vector<std::pair<RefTargetHandle, RefTargetHandle>> map_;
};

// A fresh remap directory for one clone operation; free it with DeleteThis.
RemapDir* NewRemapDir();
