// The reference rules: automatic deletion on the last reference, slot clearing when
// a target dies, propagation of notifications, cloning through a remap directory.
#include "platform/scene/Reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/CallLog.h"

namespace {

struct Heard {
    std::string who;
    RefMessage msg;
    ReferenceTarget* from;
};

// A target with four reference slots that logs what it hears into a shared list
// and answers a configurable result.
class Probe : public ReferenceTarget {
public:
    Probe(std::string name, std::vector<Heard>* log, bool* deleted = nullptr)
        : name_(std::move(name)), log_(log), deleted_(deleted) {}
    ~Probe() override {
        if (deleted_) *deleted_ = true;
    }

    int NumRefs() override { return 4; }
    RefTargetHandle GetReference(int i) override { return refs_[i]; }
    void SetReference(int i, RefTargetHandle t) override { refs_[i] = t; }
    RefResult NotifyRefChanged(const Interval&, RefTargetHandle hTarget, PartID&, RefMessage message,
                               BOOL) override {
        if (log_) log_->push_back({name_, message, hTarget});
        if (message == REFMSG_TARGET_DELETED) slotsSeenAtDeletion_ = {refs_[0], refs_[1], refs_[2], refs_[3]};
        return answer;
    }
    ReferenceTarget* Clone(RemapDir& remap) override {
        ++clones;
        auto* c = new Probe(name_ + "'", log_);
        for (int i = 0; i < 4; ++i) c->ReplaceReference(i, remap.CloneRef(refs_[i]));
        return c;
    }

    RefResult answer = REF_SUCCEED;
    int clones = 0;
    std::vector<ReferenceTarget*> slotsSeenAtDeletion_;

private:
    std::string name_;
    std::vector<Heard>* log_;
    bool* deleted_;
    ReferenceTarget* refs_[4] = {nullptr, nullptr, nullptr, nullptr};
};

std::vector<std::string> Names(const std::vector<Heard>& log) {
    std::vector<std::string> out;
    for (const Heard& h : log) out.push_back(h.who);
    return out;
}

TEST(Reference, TargetIsDeletedWithItsLastReferenceOnly) {
    bool deleted = false;
    auto* target = new Probe("t", nullptr, &deleted);
    Probe a("a", nullptr), b("b", nullptr);
    a.ReplaceReference(0, target);
    b.ReplaceReference(2, target);
    a.ReplaceReference(1, target);   // a second reference from the same maker
    EXPECT_EQ(target->DependentCount(), 3);

    a.DeleteReference(0);
    b.ReplaceReference(2, nullptr);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(target->DependentCount(), 1);
    EXPECT_EQ(target->Dependent(0), &a);

    a.DeleteAllRefs();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(a.GetReference(1), nullptr);
}

TEST(Reference, ReplacingWithoutDelOldKeepsTheTargetAndSameTargetIsNoChange) {
    bool deleted = false;
    auto* target = new Probe("t", nullptr, &deleted);
    Probe a("a", nullptr);
    a.ReplaceReference(0, target);
    a.ReplaceReference(0, target);   // the same target again: still one reference
    EXPECT_EQ(target->DependentCount(), 1);
    // Slots outside the maker's table are refused.
    EXPECT_EQ(a.ReplaceReference(4, target), REF_FAIL);
    EXPECT_EQ(a.ReplaceReference(-1, target), REF_FAIL);
    EXPECT_EQ(target->DependentCount(), 1);
    a.ReplaceReference(0, nullptr, FALSE);
    EXPECT_FALSE(deleted);
    EXPECT_FALSE(target->HasDependents());
    target->DeleteThis();
    EXPECT_TRUE(deleted);
}

TEST(Reference, DeletedMakerReleasesWhatItHeld) {
    bool deleted = false;
    auto* target = new Probe("t", nullptr, &deleted);
    auto* maker = new Probe("m", nullptr);
    maker->ReplaceReference(3, target);
    maker->DeleteThis();
    EXPECT_TRUE(deleted);
}

TEST(Reference, DeletedTargetClearsEverySlotBeforeTellingTheMaker) {
    std::vector<Heard> log;
    auto* target = new Probe("t", &log);
    Probe a("a", &log), b("b", &log);
    a.ReplaceReference(1, target);
    a.ReplaceReference(3, target);
    b.ReplaceReference(0, target);
    target->DeleteThis();

    EXPECT_EQ(a.GetReference(1), nullptr);
    EXPECT_EQ(a.GetReference(3), nullptr);
    EXPECT_EQ(b.GetReference(0), nullptr);
    // Each maker hears the deletion once, with its slots already cleared.
    ASSERT_EQ(Names(log), (std::vector<std::string>{"a", "b"}));
    for (const Heard& h : log) EXPECT_EQ(h.msg, REFMSG_TARGET_DELETED);
    EXPECT_EQ(a.slotsSeenAtDeletion_, (std::vector<ReferenceTarget*>(4, nullptr)));
    // The makers' records are gone too: dropping the slots later touches nothing.
    a.DeleteAllRefs();
    b.DeleteAllRefs();
}

// t is referenced by a and s; a is referenced by c; s is referenced by x.
//   t --> a --> c
//     \-> s --> x
struct Chain : ::testing::Test {
    std::vector<Heard> log;
    Probe t{"t", &log}, a{"a", &log}, s{"s", &log}, c{"c", &log}, x{"x", &log};
    void SetUp() override {
        a.ReplaceReference(0, &t, FALSE);
        s.ReplaceReference(0, &t, FALSE);
        c.ReplaceReference(0, &a, FALSE);
        x.ReplaceReference(0, &s, FALSE);
    }
    void TearDown() override {
        for (Probe* p : {&a, &s, &c, &x})
            for (int i = 0; i < 4; ++i) p->ReplaceReference(i, nullptr, FALSE);
    }
};

TEST_F(Chain, SucceedPassesOnStopEndsTheBranch) {
    s.answer = REF_STOP;
    t.NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    EXPECT_EQ(Names(log), (std::vector<std::string>{"a", "c", "s"}));
    // The notifier named to c is a, the target c references.
    EXPECT_EQ(log[1].from, &a);

    log.clear();
    t.NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE, NOTIFY_ALL, FALSE);
    EXPECT_EQ(Names(log), (std::vector<std::string>{"a", "s"}));
}

TEST_F(Chain, ReferenceLoopEnds) {
    // c -> a -> t plus t referencing c closes a loop t -> a -> c -> t.
    t.ReplaceReference(0, &c, FALSE);
    t.NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    EXPECT_EQ(Names(log), (std::vector<std::string>{"a", "c", "t", "s", "x"}));
    t.ReplaceReference(0, nullptr, FALSE);
}

TEST_F(Chain, ClassFilterAndCallLog) {
    CallLog::Clear();
    t.NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE, GEOMOBJECT_CLASS_ID);
    EXPECT_TRUE(log.empty());   // no probe is a geometric object
    t.NotifyDependents(FOREVER, PART_ALL, REFMSG_CHANGE);
    // Two calls recorded; the passing on is not.
    auto calls = CallLog::Entries("NotifyDependents");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].text, "msg=0x50 part=0x800037FF");
}

TEST(RemapDir, ClonesEachTargetOnce) {
    Probe shared("shared", nullptr);
    Probe root("root", nullptr);
    root.ReplaceReference(0, &shared, FALSE);
    root.ReplaceReference(1, &shared, FALSE);

    RemapDir* remap = NewRemapDir();
    EXPECT_EQ(remap->CloneRef(nullptr), nullptr);
    ReferenceTarget* copy = remap->CloneRef(&root);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(remap->CloneRef(&root), copy);
    EXPECT_EQ(shared.clones, 1);
    EXPECT_EQ(copy->GetReference(0), copy->GetReference(1));
    EXPECT_NE(copy->GetReference(0), &shared);
    remap->DeleteThis();

    copy->DeleteThis();   // takes the cloned shared target with it (last reference)
    root.ReplaceReference(0, nullptr, FALSE);
    root.ReplaceReference(1, nullptr, FALSE);
}

}  // namespace
