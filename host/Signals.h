// The command-line host's signals, handled from the program's start.
//
//   SIGINT                    the first asks the build to cancel (the host's cancel
//                             state is set at the next progress call); the next ends
//                             the program with status 130
//   SIGTERM, SIGHUP, SIGQUIT  end the program with status 128 + the signal
//   SIGPIPE                   ignored: a closed standard output makes writes to it
//                             fail instead of ending the program
//
// Ending the program removes first what an interrupted output set left behind
// (OutputSet registers its files here while it writes them), so that a signal never
// leaves a temporary file. The handlers do only async-signal-safe work (unlink,
// rmdir, _exit) on paths registered beforehand.
#pragma once

#include <string>
#include <vector>

// Installs the handlers (once per process; the command-line program calls it first).
void InstallSignalHandlers();

// Interrupts (SIGINT) received since the last reset.
int InterruptCount();
void ResetInterrupts();

// What to remove when a signal ends the program, for a step that switches a
// symbolic link from one set of files to another: `always`, then `afterSwitch`
// when `link` points at `target` at that moment (the new set is live, the old one
// is garbage) or `beforeSwitch` otherwise (the new set is garbage). Without a link
// only `always` and `beforeSwitch` are removed. Paths are removed in order, files
// with unlink and folders with rmdir; at most kCleanupPaths in each list.
constexpr int kCleanupPaths = 16;
struct CleanupPlan {
    std::string link, target;
    std::vector<std::string> always, beforeSwitch, afterSwitch;
};
// Replaces the plan (main thread only; the handler sees the old plan or the new
// one, whole); ClearCleanup removes it.
void RegisterCleanup(const CleanupPlan& plan);
void ClearCleanup();
