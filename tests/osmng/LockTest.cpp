// The lock family: exclusion, trylock (free, owned elsewhere, recursive, after
// abandonment), the critical section's trylock, destruction through the base,
// a mutex that could not be created, and what a module linking the family exports.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "osmng/CCriticalSection.h"
#include "osmng/CMutex.h"
#include "platform/win32/kernel/Mutex.h"
#include "platform/win32/kernel/Thread.h"

namespace {

using OsMng::CCriticalSection;
using OsMng::CMutex;
using OsMng::CSuperMutex;

template <class F> void OnOtherThread(F body) {
    HostThread(body).Join();
}

// Both concrete locks: the second locker returns only after the first unlocked;
// trylock takes a free lock, refuses one owned elsewhere and recurses for the owner.
template <class Lock> void CheckLock() {
    Lock m;
    std::atomic<bool> released{false};
    m.lock();
    HostThread second([&] {
        m.lock();
        EXPECT_TRUE(released.load());
        m.unlock();
    });
    OnOtherThread([&] { EXPECT_FALSE(m.trylock()); });
    released = true;
    m.unlock();
    second.Join();

    EXPECT_TRUE(m.trylock());
    EXPECT_TRUE(m.trylock()); // the owner takes it again
    OnOtherThread([&] { EXPECT_FALSE(m.trylock()); });
    m.unlock();
    OnOtherThread([&] { EXPECT_FALSE(m.trylock()); }); // still owned once
    m.unlock();
    OnOtherThread([&] {
        EXPECT_TRUE(m.trylock());
        m.unlock();
    });
}

TEST(Locks, MutexExcludesAndTries) {
    CheckLock<CMutex>();
}
TEST(Locks, CriticalSectionExcludesAndTries) {
    CheckLock<CCriticalSection>();
}

// Regression: answering false on an abandoned mutex would leave it owned by the
// caller for ever, so nobody could lock it again.
TEST(Locks, TrylockOnAbandonedMutexOwnsIt) {
    CMutex m;
    OnOtherThread([&] { m.lock(); }); // A ends holding it
    OnOtherThread([&] {
        EXPECT_TRUE(m.trylock()); // B owns it now
        m.unlock();
    });
    std::atomic<bool> locked{false};
    OnOtherThread([&] {
        m.lock(); // C gets it
        locked = true;
        m.unlock();
    });
    EXPECT_TRUE(locked.load());
}

TEST(Locks, DestroyedThroughTheBaseRunsTheConcreteDestructor) {
    const int before = OpenHandleCount();
    std::unique_ptr<CSuperMutex> m(new CMutex());
    EXPECT_EQ(OpenHandleCount(), before + 1);
    m.reset();
    EXPECT_EQ(OpenHandleCount(), before);
    std::unique_ptr<CSuperMutex> cs(new CCriticalSection());
    cs->lock();
    cs->unlock();
    cs.reset();
}

// The owner learns that creation failed, and the lock still excludes.
TEST(Locks, MutexThatCouldNotBeCreatedStillExcludes) {
    SetMutexCreationFails(true);
    CMutex a, b;
    SetMutexCreationFails(false);
    EXPECT_FALSE(a.IsValid());
    EXPECT_TRUE(CMutex().IsValid());

    a.lock();
    EXPECT_TRUE(a.trylock());
    OnOtherThread([&] {
        EXPECT_FALSE(a.trylock());
        EXPECT_FALSE(b.trylock()); // one fallback for all: coarser, never absent
        a.unlock();                // not held here: nothing changes
    });
    a.unlock();
    a.unlock();
    a.unlock(); // one too many: ignored

    int counter = 0; // plain int: a lock that does not exclude shows up under TSan
    auto work = [&] {
        for (int i = 0; i < 2000; ++i) {
            a.lock();
            ++counter;
            a.unlock();
        }
    };
    { HostThread t1(work), t2(work); }
    EXPECT_EQ(counter, 4000);
}

// The dynamic symbols of a library linked as the module links the family: the
// constructors, destructors and virtual tables of all four classes, lock / unlock /
// trylock of the two concrete ones, and nothing else of the family.
TEST(Locks, ModuleExportsTheLockClasses) {
    const std::string cmd =
        std::string("nm -D --defined-only --format=posix ") + KESTRUM_OSMNG_PROBE;
    std::FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> lockSymbols, all;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string name(line);
        name = name.substr(0, name.find(' '));
        all.insert(name);
        if (name.find("OsMng") != std::string::npos) lockSymbols.insert(name);
    }
    pclose(pipe);
    std::set<std::string> expected;
    for (const char* cls : {"11CSuperMutex", "13CGenericMutex", "6CMutex", "16CCriticalSection"}) {
        for (const char* member : {"C1Ev", "C2Ev", "D0Ev", "D1Ev", "D2Ev"})
            expected.insert(std::string("_ZN5OsMng") + cls + member);
        expected.insert(std::string("_ZTVN5OsMng") + cls + "E");
        expected.insert(std::string("_ZTIN5OsMng") + cls + "E");
        expected.insert(std::string("_ZTSN5OsMng") + cls + "E");
    }
    for (const char* cls : {"6CMutex", "16CCriticalSection"})
        for (const char* member : {"4lockEv", "6unlockEv", "7trylockEv"})
            expected.insert(std::string("_ZN5OsMng") + cls + member);
    for (const std::string& s : expected)
        EXPECT_TRUE(lockSymbols.count(s)) << "missing " << s;
    for (const std::string& s : lockSymbols)
        EXPECT_TRUE(expected.count(s)) << "unexpected " << s;
    EXPECT_FALSE(all.count("_Z24KestrumExportProbeHiddenv"));
}

} // namespace
