// Starting, talking to and ending the helper of HelperProcess.
//
// The socket pair is made close-on-exec; posix_spawn duplicates the helper's end
// onto its standard input and output (which clears that flag there), so no other
// program this process starts inherits either end, and the helper's end lives
// only in the helper: its end of the pipe closing means the helper is ending.
#include "HelperProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

double Now() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Waits for `events` on fd until the deadline; false when it passed first.
bool WaitFor(int fd, short events, double deadline) {
    for (;;) {
        const double left = deadline - Now();
        if (left <= 0.0) return false;
        pollfd p{fd, events, 0};
        const double ms = left * 1000.0 + 1.0;
        const int ready = poll(&p, 1, ms > 1e9 ? 1000000000 : static_cast<int>(ms));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return true; // let the next call report it
    }
}

enum class Transfer { Done, Gone, Late };

Transfer SendAll(int fd, const void* data, std::size_t size, double deadline) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t put = send(fd, p, size, MSG_NOSIGNAL);
        if (put > 0) {
            p += put;
            size -= static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd, POLLOUT, deadline)) return Transfer::Late;
            continue;
        }
        return Transfer::Gone;
    }
    return Transfer::Done;
}

Transfer ReceiveAll(int fd, void* data, std::size_t size, double deadline) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = recv(fd, p, size, 0);
        if (got > 0) {
            p += got;
            size -= static_cast<std::size_t>(got);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd, POLLIN, deadline)) return Transfer::Late;
            continue;
        }
        return Transfer::Gone; // the end of the stream, or an error
    }
    return Transfer::Done;
}

} // namespace

HelperProcess::HelperProcess(std::string program, std::string argument)
    : program_(std::move(program)), argument_(std::move(argument)) {}

HelperProcess::~HelperProcess() {
    if (pid_ <= 0) return;
    if (owner_ != getpid()) { // a copy made by fork: the helper is another's
        Close();
        return;
    }
    Close(); // the helper reads the end of its input and ends
    const double deadline = Now() + 0.2;
    while (!Reap(false, nullptr)) {
        if (Now() >= deadline) {
            Stop();
            return;
        }
        timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
}

void HelperProcess::Close() {
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
}

bool HelperProcess::Start(int& error) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        error = errno;
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sv[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sv[1], STDOUT_FILENO);
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETPGROUP);
    char* argv[] = {program_.data(), argument_.data(), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program_.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(sv[1]);
    if (rc != 0) {
        close(sv[0]);
        error = rc;
        return false;
    }
    fcntl(sv[0], F_SETFL, fcntl(sv[0], F_GETFL) | O_NONBLOCK);
    socket_ = sv[0];
    pid_ = pid;
    owner_ = getpid();
    return true;
}

bool HelperProcess::Reap(bool wait, Result* r) {
    if (pid_ <= 0) return true;
    for (;;) {
        int status = 0;
        const pid_t got = waitpid(pid_, &status, wait ? 0 : WNOHANG);
        if (got == 0) return false;
        if (got < 0 && errno == EINTR) continue;
        if (r) {
            if (got < 0) { // reaped by someone else: how it ended is lost
                r->outcome = Outcome::Exited;
                r->status = 0;
            } else if (WIFSIGNALED(status)) {
                r->outcome = Outcome::Crashed;
                r->status = WTERMSIG(status);
            } else {
                r->outcome = Outcome::Exited;
                r->status = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
            }
        }
        Close();
        pid_ = 0;
        return true;
    }
}

void HelperProcess::Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    Reap(true, nullptr);
}

HelperProcess::Result HelperProcess::Exchange(const std::vector<char>& request, double seconds,
                                              std::size_t maxAnswer) {
    Result r;
    const double deadline = Now() + (seconds > 0.0 ? seconds : 0.0);
    if (pid_ > 0 && owner_ != getpid()) { // inherited through a fork: not ours to use
        Close();
        pid_ = 0;
    }
    if (pid_ > 0) Reap(false, nullptr); // ended since the last exchange
    // An ending that the helper did not await: until the deadline, then killed.
    auto ended = [&] {
        while (!Reap(false, &r)) {
            if (Now() >= deadline) {
                Stop();
                r.outcome = Outcome::TimedOut;
                r.status = 0;
                return;
            }
            timespec pause{0, 1000000};
            nanosleep(&pause, nullptr);
        }
    };
    auto late = [&] {
        Stop();
        r.outcome = Outcome::TimedOut;
        r.status = 0;
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool fresh = false;
        if (pid_ <= 0) {
            int error = 0;
            if (!Start(error)) {
                r.outcome = Outcome::NotStarted;
                r.status = error;
                return r;
            }
            fresh = true;
        }
        const std::uint64_t count = request.size();
        Transfer t = SendAll(socket_, &count, sizeof count, deadline);
        if (t == Transfer::Done) t = SendAll(socket_, request.data(), request.size(), deadline);
        if (t == Transfer::Late) {
            late();
            return r;
        }
        if (t == Transfer::Gone) {
            ended();
            if (!fresh && r.outcome != Outcome::TimedOut) continue; // it had ended before
            return r;
        }
        std::uint64_t length = 0;
        t = ReceiveAll(socket_, &length, sizeof length, deadline);
        if (t == Transfer::Done && length > maxAnswer) {
            Stop();
            r.outcome = Outcome::AnswerTooLong;
            return r;
        }
        if (t == Transfer::Done) {
            r.answer.resize(static_cast<std::size_t>(length));
            t = ReceiveAll(socket_, r.answer.data(), r.answer.size(), deadline);
        }
        if (t == Transfer::Late) {
            late();
            return r;
        }
        if (t == Transfer::Gone) {
            ended();
            return r;
        }
        r.outcome = Outcome::Answered;
        r.status = 0;
        return r;
    }
    return r;
}
