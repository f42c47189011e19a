/*
 * Starts app processes with posix_spawn and waits for them and for stop signals in one place. A
 * `FlowProcessSignals` must live around both steps: it blocks the signals that the wait then
 * collects with sigwaitinfo. The three parts share `heldSignals`, so that what is blocked, waited
 * for and reset in the child stays the same set.
 */
#include "runner/FlowProcess.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace orvanta {

namespace {

sigset_t heldSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGCHLD, SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
  return set;
}

}  // namespace

FlowProcessSignals::FlowProcessSignals() {
  // An ignored SIGCHLD, inherited from whoever started the shell, would have the kernel reap the
  // processes before they could be waited for.
  ::signal(SIGCHLD, SIG_DFL);
  const sigset_t held = heldSignals();
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

FlowProcessSignals::~FlowProcessSignals() {
  // A stop signal still pending is delivered here if the earlier mask lets it through.
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

pid_t startFlowProcess(const std::string& program, const std::vector<std::string>& arguments,
                       const std::filesystem::path& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Duplicated rather than opened again, so that both streams share one file position and do not
  // overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The process starts with no signal held and the held ones at their defaults.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  const sigset_t held = heldSignals();
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &held);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    // posix_spawn returns its error instead of setting errno; it is stored after the cleanup calls
    // so that they cannot change it.
    errno = error;
    return -1;
  }
  return pid;
}

pid_t waitForFlowProcess(FlowProcessEnd& end, int& stopSignal) {
  int status = 0;
  pid_t pid;
  const sigset_t held = heldSignals();
  for (;;) {
    // Asked before each sleep, because several endings can merge into one pending SIGCHLD. One
    // that arrives after this check stays pending and wakes the sleep at once.
    do pid = ::waitpid(-1, &status, WNOHANG);
    while (pid < 0 && errno == EINTR);
    if (pid != 0) break;
    // Nothing has ended yet: sleep until something does, or the run is told to stop.
    const int signal = sigwaitinfo(&held, nullptr);
    if (signal == SIGINT || signal == SIGTERM || signal == SIGHUP) {
      stopSignal = signal;
      // Zero means that no process was reaped, only that a stop was asked for.
      return 0;
    }
  }
  if (pid < 0) return -1;
  end = {};
  if (WIFEXITED(status))
    end.status = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    end.signal = WTERMSIG(status);
  return pid;
}

std::string signalName(int signal) {
  // Signal 11 gives "SEGV" and so "SIGSEGV"; a number without an abbreviation gives its digits.
  if (const char* abbreviation = sigabbrev_np(signal)) return std::string("SIG") + abbreviation;
  return "signal " + std::to_string(signal);
}

}  // namespace orvanta
