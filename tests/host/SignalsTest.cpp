// The host's signals, each in a child process of its own: termination removes
// what was registered and ends with 128 + the signal; the first interrupt only
// asks to cancel; the link of a set switch tells which set the handler removes;
// a closed pipe ends nothing.
#include "host/Signals.h"

#include <gtest/gtest.h>

#include "host/TempFolder.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

using Folder = hosttest::TempFolder;

// The wait status of a child process that runs `body` and then exits with 0.
int InChild(const std::function<void()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

void Touch(const fs::path& p) {
    std::ofstream(p) << "x";
}

class Termination : public ::testing::TestWithParam<int> {};

TEST_P(Termination, RemovesWhatWasRegisteredAndEndsWithItsStatus) {
    const int sig = GetParam();
    Folder dir;
    const fs::path file = dir.path / "file", sub = dir.path / "sub", inSub = sub / "inner";
    const int status = InChild([&] {
        InstallSignalHandlers();
        fs::create_directories(sub);
        Touch(file);
        Touch(inSub);
        CleanupPlan plan;
        plan.always = {file.string()};
        plan.beforeSwitch = {inSub.string(), sub.string()};
        RegisterCleanup(plan);
        raise(sig);
        _exit(1); // not reached
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(sub));
}

INSTANTIATE_TEST_SUITE_P(Signals, Termination, ::testing::Values(SIGTERM, SIGHUP, SIGQUIT));

TEST(Signals, TheFirstInterruptAsksToCancelTheSecondEnds) {
    Folder dir;
    const fs::path file = dir.path / "partial";
    const int status = InChild([&] {
        InstallSignalHandlers();
        ResetInterrupts();
        raise(SIGINT);
        if (InterruptCount() != 1) _exit(2);
        Touch(file);
        CleanupPlan plan;
        plan.always = {file.string()};
        RegisterCleanup(plan);
        raise(SIGINT);
        _exit(3); // not reached
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_FALSE(fs::exists(file));
}

// During a set switch the link's target at the moment of the signal decides: the
// new set is garbage before the switch, the old one after it.
TEST(Signals, TheLinkTellsWhichSetIsRemoved) {
    for (const char* target : {"new", "old"}) {
        Folder dir;
        const fs::path link = dir.path / "current", fresh = dir.path / "fresh",
                       old = dir.path / "old-set";
        Touch(fresh);
        Touch(old);
        fs::create_symlink(target, link);
        const int status = InChild([&] {
            InstallSignalHandlers();
            CleanupPlan plan;
            plan.link = link.string();
            plan.target = "new";
            plan.beforeSwitch = {fresh.string()};
            plan.afterSwitch = {old.string()};
            RegisterCleanup(plan);
            raise(SIGTERM);
        });
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM);
        const bool switched = std::string(target) == "new";
        EXPECT_EQ(fs::exists(fresh), switched) << target;
        EXPECT_EQ(fs::exists(old), !switched) << target;
    }
}

TEST(Signals, AClosedPipeEndsNothing) {
    const int status = InChild([] {
        InstallSignalHandlers();
        int p[2];
        if (pipe(p) != 0) _exit(2);
        close(p[0]);
        const ssize_t put = write(p[1], "x", 1);
        _exit(put < 0 && errno == EPIPE ? 0 : 3);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
