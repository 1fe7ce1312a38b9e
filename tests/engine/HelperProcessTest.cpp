// The helper process: an exchange with a helper that answers, and every way a
// helper can fail (crash, exit, silence, an answer too long), each ending the
// exchange with its outcome while this process lives on and the next exchange
// works with a new helper. The helpers are small shell scripts.
#include "engine/HelperProcess.h"
#include "engine/EngineFixtures.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A helper script in a folder of its own, removed with it.
struct Script : enginetest::ShellScript {
    explicit Script(const std::string& body) : ShellScript(body, "helper.sh") {}
};

// Echoes every message back: the answer is the request.
const char* const kEcho = "exec cat";

const std::vector<char> kRequest = {'t', 'r', 'i', 'a', 'n', 'g', 'l', 'e'};

TEST(HelperProcess, AnswersAndStaysForTheNextExchange) {
    Script echo(kEcho);
    HelperProcess helper(echo.path.string(), "--serve");
    const HelperProcess::Result a = helper.Exchange(kRequest, 10.0, 1 << 20);
    ASSERT_EQ(a.outcome, HelperProcess::Outcome::Answered);
    EXPECT_EQ(a.answer, kRequest);
    const pid_t pid = helper.Pid();
    EXPECT_GT(pid, 0);
    std::vector<char> big(300000, 'x'); // more than a socket buffer holds
    const HelperProcess::Result b = helper.Exchange(big, 10.0, 1 << 20);
    ASSERT_EQ(b.outcome, HelperProcess::Outcome::Answered);
    EXPECT_EQ(b.answer, big);
    EXPECT_EQ(helper.Pid(), pid); // the same helper
}

struct FailureCase {
    const char* name;
    const char* body;
    HelperProcess::Outcome outcome;
    int status;
};

class HelperFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(HelperFailure, EndsTheExchangeAndANewHelperAnswersNext) {
    Script failing(GetParam().body), echo(kEcho);
    HelperProcess helper(failing.path.string(), "--serve");
    const HelperProcess::Result r = helper.Exchange(kRequest, 0.5, 1 << 20);
    EXPECT_EQ(r.outcome, GetParam().outcome);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(helper.Pid(), 0); // killed or reaped: nothing left running

    // The helper that failed is gone for good; one that works answers now.
    fs::copy_file(echo.path, failing.path, fs::copy_options::overwrite_existing);
    const HelperProcess::Result next = helper.Exchange(kRequest, 10.0, 1 << 20);
    ASSERT_EQ(next.outcome, HelperProcess::Outcome::Answered);
    EXPECT_EQ(next.answer, kRequest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HelperFailure,
    ::testing::Values(
        FailureCase{"Crashes", "kill -SEGV $$", HelperProcess::Outcome::Crashed, SIGSEGV},
        FailureCase{"Exits", "exit 3", HelperProcess::Outcome::Exited, 3},
        FailureCase{"NeverAnswers", "exec sleep 30", HelperProcess::Outcome::TimedOut, 0},
        FailureCase{"AnswersTooMuch",
                    "head -c 8 >/dev/null; printf '\\377\\377\\377\\377\\377\\377\\377\\177'; "
                    "exec sleep 30",
                    HelperProcess::Outcome::AnswerTooLong, 0},
        FailureCase{"AnswersHalf",
                    "head -c 8 >/dev/null; printf '\\020\\000\\000\\000\\000\\000\\000\\000abc'",
                    HelperProcess::Outcome::Exited, 0}),
    [](const ::testing::TestParamInfo<FailureCase>& i) { return std::string(i.param.name); });

TEST(HelperProcess, AHelperThatCannotStartIsReported) {
    HelperProcess helper("/nonexistent/kestrum-helper", "--serve");
    const HelperProcess::Result r = helper.Exchange(kRequest, 1.0, 1 << 20);
    EXPECT_EQ(r.outcome, HelperProcess::Outcome::NotStarted);
    EXPECT_EQ(r.status, ENOENT);
}

// A helper that ended between exchanges (killed from outside) is replaced.
TEST(HelperProcess, AHelperGoneSinceTheLastExchangeIsReplaced) {
    Script echo(kEcho);
    HelperProcess helper(echo.path.string(), "--serve");
    ASSERT_EQ(helper.Exchange(kRequest, 10.0, 1 << 20).outcome, HelperProcess::Outcome::Answered);
    const pid_t first = helper.Pid();
    kill(first, SIGKILL);
    int status = 0;
    while (waitpid(first, &status, WNOHANG) == 0)
        usleep(1000); // it is gone for sure
    const HelperProcess::Result r = helper.Exchange(kRequest, 10.0, 1 << 20);
    ASSERT_EQ(r.outcome, HelperProcess::Outcome::Answered);
    EXPECT_EQ(r.answer, kRequest);
}

// A copy of this process made by fork does not talk to its parent's helper.
TEST(HelperProcess, AForkedCopyStartsItsOwnHelper) {
    Script echo(kEcho);
    HelperProcess helper(echo.path.string(), "--serve");
    ASSERT_EQ(helper.Exchange(kRequest, 10.0, 1 << 20).outcome, HelperProcess::Outcome::Answered);
    const pid_t parentHelper = helper.Pid();
    const pid_t child = fork();
    if (child == 0) {
        const HelperProcess::Result r = helper.Exchange({'c'}, 10.0, 1 << 20);
        const bool ok = r.outcome == HelperProcess::Outcome::Answered &&
                        r.answer == std::vector<char>{'c'} && helper.Pid() != parentHelper;
        _exit(ok ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const HelperProcess::Result r = helper.Exchange(kRequest, 10.0, 1 << 20);
    ASSERT_EQ(r.outcome, HelperProcess::Outcome::Answered);
    EXPECT_EQ(helper.Pid(), parentHelper);
}

} // namespace
