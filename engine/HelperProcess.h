// A helper program that does work for this process in a process of its own, so
// that a crash, an endless loop or a memory overrun in that work cannot reach
// this one.
//
// The helper is started with posix_spawn at the first exchange and kept running
// between exchanges; it is a fresh program (exec), so it shares no memory and no
// lock with this process, and starting it copies nothing of this process (no
// page tables, no copy-on-write afterwards). It gets one end of a socket pair as
// its standard input and output, an empty signal mask, the default action for
// every signal and a process group of its own (a terminal's interrupt reaches this
// process, which decides, not the helper). It must read one message, answer with
// one message, and so on, and end when its input ends. A message is a 64-bit byte
// count followed by that many bytes.
//
// Exchange sends one message and reads the answer within a time limit and a size
// limit. A helper that overruns a limit is killed; a helper that ends (a crash,
// an exit) is reaped; either way the next exchange starts a new one. A helper that
// is found gone before it took the request (ended meanwhile) is restarted and the
// exchange made once more. Writing to a helper that is gone raises no signal
// here. A copy of this process made by fork does not use its parent's helper.
//
// One exchange at a time: the caller serialises. POSIX only. Nothing here throws
// beyond std::bad_alloc from the answer buffer.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

class HelperProcess {
  public:
    enum class Outcome {
        Answered,      // a whole answer came
        Crashed,       // the helper was ended by a signal (in `status`)
        Exited,        // the helper exited before answering (exit code in `status`)
        TimedOut,      // the time limit passed first; the helper was killed
        AnswerTooLong, // the answer announced more than the size limit; killed
        NotStarted,    // the helper could not be started (errno in `status`)
    };
    struct Result {
        Outcome outcome = Outcome::NotStarted;
        int status = 0;
        std::vector<char> answer; // the answer's bytes, without its count
    };

    // `program`: path of the helper executable; `argument`: its one argument.
    HelperProcess(std::string program, std::string argument);
    // Closes the helper's input (it ends by itself) and reaps it when it has ended;
    // one still running is killed.
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Sends `request` and reads the answer; `seconds` bounds the whole exchange,
    // `maxAnswer` the answer's bytes.
    Result Exchange(const std::vector<char>& request, double seconds, std::size_t maxAnswer);

    // Kills the helper (when running) and reaps it.
    void Stop();
    // The helper's process id; 0 when none runs.
    pid_t Pid() const { return pid_; }

  private:
    bool Start(int& error);
    // Reaps the helper when it has ended (waiting for it when `wait`); true then,
    // with how it ended in r.
    bool Reap(bool wait, Result* r);
    void Close();

    std::string program_, argument_;
    pid_t pid_ = 0;
    pid_t owner_ = 0; // the process that started the helper
    int socket_ = -1;
};
