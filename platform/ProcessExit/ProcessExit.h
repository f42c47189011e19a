#pragma once
// How the process ends once it has been asked to: whatever native work is still running, the
// process is gone by a deadline. Work that can stop early (a long derivation, a query) watches
// processIsExiting() and stops; work that cannot (a thread stuck in the script, a read that never
// returns) is left behind rather than waited for.
//
// Only a program's entry turns this on: a test that runs the application many times in one
// process must not have that process ended under it.

#include <chrono>

// Called once by the program's entry, before anything asks the process to end.
void enableProcessExitDeadline(std::chrono::milliseconds deadline);

// True once the process has been asked to end (and the deadline is enabled). Cheap enough to ask
// every few thousand steps of a loop.
bool processIsExiting();

// The process is asked to end with `status`: from now on processIsExiting() holds, and if the
// process has not ended when the deadline passes it ends then, with `status`, standard output
// and error flushed first. The first call wins. Any thread; nothing happens unless enabled.
void beginProcessExit(int status);

// Records that some work could not be stopped and was left running.
void processLeftWorkBehind();

// When work was left behind (and the deadline is enabled), ends the process now with `status`
// instead of letting it unwind static objects that the work may still be using. Otherwise
// returns.
void endProcessIfWorkWasLeftBehind(int status);

// Flushes standard output and error and ends the process at once with `status`: no destructor,
// no exit handler runs.
[[noreturn]] void endProcessNow(int status);
