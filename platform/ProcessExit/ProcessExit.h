#pragma once
// How the process ends once it has been asked to: whatever native work is still running, the
// process is gone by a deadline. Work that can stop early (a long derivation, a query) watches
// processIsExiting() and stops; work that cannot (a thread stuck in the script, a read that never
// returns) is left behind rather than waited for.
//
// The deadline is kept by a thread of its own, so a main thread that is busy or blocked cannot
// hold it. And the process never ends by unwinding its static objects: libraries loaded on first
// use (the cryptography, the network) run exit handlers that tear down what a module thread may
// be using at that very moment.
//
// Only a program's entry turns this on: a test that runs the application many times in one
// process must not have that process ended under it.

#include <chrono>
#include <functional>

// What asked the process to end.
enum class ProcessEndCause {
  requested,  // the script's host.exit, the end of a flow, a launch that cannot go on
  timeout,    // --timeout passed
  memoryCap,  // the script's memory cap passed
  deadline,   // the orderly end did not finish in time; the process ends without it
};

// Called once by the program's entry, before anything asks the process to end.
void enableProcessExitDeadline(std::chrono::milliseconds deadline);

// True once the process has been asked to end (and the deadline is enabled). Cheap enough to ask
// every few thousand steps of a loop.
bool processIsExiting();

// The process is asked to end with `status`: from now on processIsExiting() holds, and if the
// process has not ended when the deadline passes it ends then, with `status`, standard output
// and error flushed first. For a timeout or the memory cap the run is already past its bounds:
// unless the main thread begins the orderly end (processExitPickedUp) within a quarter of a
// second, the process ends without it. The first call wins. Any thread; nothing happens unless
// enabled, except the end hook below.
void beginProcessExit(int status, ProcessEndCause cause = ProcessEndCause::requested);

// The main thread has begun the orderly end: the will-terminate work, the script's and the
// modules' stop.
void processExitPickedUp();

// Called with the cause and the status when a timeout or the memory cap ends the run (on the
// thread that saw it, before the orderly end is asked for), and with `deadline` right before the
// process ends without the orderly end having finished (on the deadline's thread, while the main
// thread may be blocked anywhere). Meant for a report that must say where the run was: keep it
// short, take no lock the main thread may hold, and write nothing half. Any thread; null removes
// it.
void setProcessEndHook(std::function<void(ProcessEndCause cause, int status)> hook);

// The orderly end is over. With the deadline enabled, ends the process now with `status`,
// running no exit handler and no static destructor (threads left behind may still be inside a
// library). Otherwise returns.
void finishProcessExit(int status);

// Flushes standard output and error and ends the process at once with `status`: no destructor,
// no exit handler runs.
[[noreturn]] void endProcessNow(int status);
