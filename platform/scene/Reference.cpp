// The reference system: who references whom, change notifications, automatic
// deletion of targets nobody references, and clearing of references to targets
// that are deleted.
#include "Reference.h"

#include <algorithm>
#include <cstdio>

#include "../base/CallLog.h"

namespace {
// Removes one occurrence of m from a dependents list.
void eraseOne(std::vector<ReferenceMaker*>& deps, ReferenceMaker* m) {
    // The list has one entry per reference, so only one may go: a maker holding the target in
    // slots 0 and 2 appears twice and must still appear once after slot 0 is dropped.
    auto it = std::find(deps.begin(), deps.end(), m);
    if (it != deps.end()) deps.erase(it);
}
}  // namespace

// ---- ReferenceMaker ----

ReferenceMaker::~ReferenceMaker() {
    // Only the maker's own record is used here: the derived parts of this object
    // are gone, so SetReference must not run.
    std::vector<HeldRef> held;
    // Emptying held_ first keeps the loop apart from anything a target's deletion sets off. A
    // target listed twice survives the first pass, because the second entry still counts as a
    // dependent, and can be deleted only on the last one.
    held.swap(held_);
    for (const HeldRef& h : held) {
        ReferenceTarget* t = h.target;
        eraseOne(t->dependents_, this);
        if (t->dependents_.empty() && !t->dying_) t->MaybeAutoDelete();
    }
}

// Drops the records before the caller clears the slots, so the maker no longer counts as holding t
// while its SetReference runs.
std::vector<int> ReferenceMaker::takeRefsTo(ReferenceTarget* t) {
    std::vector<int> out;
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->target == t) {
            out.push_back(it->index);
            it = held_.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}

RefResult ReferenceMaker::ReplaceReference(int which, RefTargetHandle newtarg, BOOL delOld) {
    // A dying target is refused because it is emptying its dependents list and must not gain a new
    // entry.
    if (which < 0 || which >= NumRefs() || (newtarg && newtarg->dying_)) return REF_FAIL;
    auto it = std::find_if(held_.begin(), held_.end(), [which](const HeldRef& h) { return h.index == which; });
    ReferenceTarget* old = it != held_.end() ? it->target : nullptr;
    // Setting the same target again, or null on an empty slot, still runs SetReference but leaves
    // both lists alone, so the dependent count never drops to zero on the way.
    if (old == newtarg) {
        SetReference(which, newtarg);
        return REF_SUCCEED;
    }
    if (old) {
        held_.erase(it);
        eraseOne(old->dependents_, this);
    }
    SetReference(which, newtarg);
    if (newtarg) {
        held_.push_back({which, newtarg});
        newtarg->dependents_.push_back(this);
    }
    // Comes last, when the slot and both lists already show the new state, so deleting the old
    // target does not send this maker REFMSG_TARGET_DELETED. With delOld false the old target
    // stays alive even with no dependents.
    if (old && delOld && old->dependents_.empty() && !old->dying_) old->MaybeAutoDelete();
    return REF_SUCCEED;
}

RefResult ReferenceMaker::DeleteReference(int i) { return ReplaceReference(i, nullptr, TRUE); }

RefResult ReferenceMaker::DeleteAllRefs() {
    // The indices are copied first because each DeleteReference erases from held_, which would
    // invalidate a loop running over it.
    std::vector<int> indices;
    for (const HeldRef& h : held_) indices.push_back(h.index);
    for (int i : indices) DeleteReference(i);
    return REF_SUCCEED;
}

RefResult ReferenceMaker::NotifyFrom(ReferenceTarget* target, const Interval& iv, PartID& part,
                                     RefMessage msg, BOOL propagate) {
    return NotifyRefChanged(iv, target, part, msg, propagate);
}

// ---- ReferenceTarget ----

ReferenceTarget::~ReferenceTarget() {
    // Set before anything else so that no reference change during destruction can delete the
    // object a second time or hook a new reference to it.
    dying_ = true;
    ReleaseDependents();
}

void ReferenceTarget::ReleaseDependents() {
    if (released_) return;
    released_ = true;
    dying_ = true;
    // The list is read afresh on each pass because handlers may change it. A maker's entries all
    // leave together: one holding slots 0 and 2 gets SetReference(0, nullptr), SetReference(2,
    // nullptr) and then a single message, by which time both slots are clear.
    while (!dependents_.empty()) {
        ReferenceMaker* m = dependents_.front();
        dependents_.erase(std::remove(dependents_.begin(), dependents_.end(), m), dependents_.end());
        for (int index : m->takeRefsTo(this)) m->SetReference(index, nullptr);
        PartID part = PART_ALL;
        m->NotifyRefChanged(FOREVER, this, part, REFMSG_TARGET_DELETED, TRUE);
    }
}

void ReferenceTarget::MaybeAutoDelete() {
    if (!dying_ && dependents_.empty()) DeleteThis();
}

RefResult ReferenceTarget::NotifyDependents(const Interval& changeInt, PartID partID, RefMessage message,
                                            SClass_ID sclass, BOOL propagate, RefTargetHandle hTarg) {
    char text[64];
    std::snprintf(text, sizeof text, "msg=0x%X part=0x%llX", static_cast<unsigned>(message),
                  static_cast<unsigned long long>(partID));
    CallLog::Record("NotifyDependents", text);
    // A handler may call NotifyDependents on a target that is already passing a message on;
    // restoring the earlier value keeps the outer call's loop guard in place.
    bool was = passingOn_;
    passingOn_ = true;
    notify(changeInt, partID, message, sclass, propagate);
    passingOn_ = was;
    return REF_SUCCEED;
}

RefResult ReferenceTarget::notify(const Interval& changeInt, PartID& partID, RefMessage message,
                                  SClass_ID sclass, BOOL propagate) {
    // A dependent may add or drop references while it handles the message, so work
    // on a copy and skip makers that stopped referencing us in the meantime.
    std::vector<ReferenceMaker*> deps;
    for (ReferenceMaker* m : dependents_)
        if (std::find(deps.begin(), deps.end(), m) == deps.end()) deps.push_back(m);
    for (ReferenceMaker* m : deps) {
        // Compares pointers only, so a maker deleted by an earlier handler is skipped without
        // being touched.
        if (std::find(dependents_.begin(), dependents_.end(), m) == dependents_.end()) continue;
        // A maker of another super class is skipped together with everything above it, since the
        // message travels on only through makers that heard it.
        if (sclass != NOTIFY_ALL && m->SuperClassID() != sclass) continue;
        // Each maker gets its own copy of the part bits: a change it makes reaches its own
        // dependents but not its siblings.
        PartID part = partID;
        RefResult r = m->NotifyRefChanged(changeInt, this, part, message, propagate);
        if (r != REF_SUCCEED || !propagate) continue;
        auto* t = dynamic_cast<ReferenceTarget*>(m);
        if (!t || t->passingOn_ || t->dying_) continue;
        // The flag is set only while t is on the current path. That ends loops, yet a maker
        // reachable through two different targets hears the message once from each.
        t->passingOn_ = true;
        t->notify(changeInt, part, message, sclass, propagate);
        t->passingOn_ = false;
    }
    return REF_SUCCEED;
}

void ReferenceTarget::BaseClone(ReferenceTarget* from, ReferenceTarget* to, RemapDir& remap) {
    CallLog::Record("BaseClone", CallLog::AddressText(from) + " -> " + CallLog::AddressText(to));
}

// ---- RemapDir ----

RefTargetHandle RemapDir::CloneRef(RefTargetHandle oldTarg) {
    // The map is searched again after Clone because a cycle may have led back here and registered
    // a clone, which then wins over the returned one. A null clone is not recorded, so a later
    // call tries Clone again.
    if (!oldTarg) return nullptr;
    if (RefTargetHandle done = FindMapping(oldTarg)) return done;
    RefTargetHandle clone = oldTarg->Clone(*this);
    // Clone may already have entered itself (targets that reference each other).
    if (RefTargetHandle done = FindMapping(oldTarg)) return done;
    if (clone) AddEntry(oldTarg, clone);
    return clone;
}

RefTargetHandle RemapDir::FindMapping(RefTargetHandle from) {
    for (const auto& e : map_)
        if (e.first == from) return e.second;
    return nullptr;
}

// Replaces an existing entry rather than adding a second, so FindMapping, which returns the first
// match, gives the latest clone.
void RemapDir::AddEntry(RefTargetHandle hfrom, RefTargetHandle hto) {
    for (auto& e : map_)
        if (e.first == hfrom) {
            e.second = hto;
            return;
        }
    map_.emplace_back(hfrom, hto);
}

RemapDir* NewRemapDir() { return new RemapDir; }
