#pragma once
// The person at the device, played by the shell so that it runs without one.
//
// With a flow (--flow PATH, see Flow.h) the user waits for the app to start (the bundle evaluated,
// the application's start callback run and the promise it returned settled, or the app settled),
// then carries out the steps in order, each as a person
// would: it waits for animations to end and for its target to appear, up to the step's timeout,
// then acts. Waiting is on what the main queue can see, looked at each time the main queue has run
// dry (RunLoop's before-waiting observers), never on a clock, so a flow runs at the speed of the
// app. The user also waits for the app to settle (no other queue with work left), as a person's
// reaction time does on a device: a second call the script made along with the one that opened a
// screen still meets that screen, and a tap's handler has redrawn the screen before the next
// step looks. A step that cannot be done ends the run with status 1 and one line on standard error
// naming the step's number, its text, what was missing and what the screen showed (with
// --screenshots also failed-step-N.png); `exit` ends it with status 0 once no presentation is in
// progress. A flow without `exit` leaves the end of the run to the script. An error that escapes
// the script fails the step that is running, unless --allow-script-errors.
//
// Without a flow, and once a flow's steps have run out, a system picker in front is cancelled and
// a share sheet dismissed as soon as it can be answered, so that no call waits for ever.
//
// --report PATH writes a JUnit report of the steps as each begins (it is marked unfinished until
// it is done) and when the run ends, however it ends.
// --screenshots DIR is where takeScreenshot steps write; without a flow, the screen is written to
// DIR/exit.png as the run ends.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <mutex>

#include "Dispatch/Dispatch.h"
#include "ScriptInterface/ScriptRunObserver.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UISystemScreenUser.h"
#include "simulator/Flow.h"
#include "simulator/FlowReport.h"

namespace orvanta {

class SimulatedUser : public UISystemScreenUser,
                      public ScriptRunObserver,
                      public std::enable_shared_from_this<SimulatedUser> {
 public:
  struct Settings {
    std::optional<Flow> flow;
    std::optional<std::filesystem::path> screenshots;  // a folder known to be writable
    std::optional<std::filesystem::path> report;
    bool allowScriptErrors = false;
  };

  explicit SimulatedUser(Settings settings);
  ~SimulatedUser() override;

  // Reads the application's launch arguments, checks --flow, --report and --screenshots (a
  // problem ends the run with status 2 and one line on standard error, and the application does
  // not launch), then installs the user and starts it. The app's entry queues it before
  // UIApplicationMain queues the launch. Main thread.
  static void startForLaunch(const std::shared_ptr<UIApplication>& application);

  // Starts watching the screen. Main thread.
  void begin();
  // Writes the report and, without a flow, the exit screenshot. Main thread, as the run ends.
  void runWillEnd();

  // Why the run is ending, for the step it ends on, from whoever ends it early (a deadline, the
  // memory cap): "timed out after 10 s". Main thread, before the run's will-terminate observers.
  void runWillEndBecause(std::string reason);

  void systemScreenWillAppear(const std::shared_ptr<UIViewController>& screen) override;

  // ScriptRunObserver: called on the JS thread, handed to the main thread.
  void scriptApplicationDidRun() override;
  void scriptApplicationDidStart() override;
  void scriptDidFail(const ScriptFailure& failure) override;
  void scriptDidWrite(bool toStandardError, const std::string& line) override;

 private:
  using Clock = DispatchQueue::Clock;
  enum class Progress { done, waiting };
  struct StepFailure {
    std::string what;
  };
  enum class AppState { launching, ran, started };

  // Carries out as many steps as can be done now.
  void pump();
  // One attempt at the step. Waiting: `missing_` says for what. Throws StepFailure.
  Progress attempt(const FlowStep& step);
  Progress tapOn(const FlowStep& step);
  Progress scroll(const FlowStep& step);
  Progress swipeDown(const FlowStep& step);
  Progress pick(const FlowStep& step);
  Progress cancel(const FlowStep& step);
  Progress waitFor(const FlowStep& step);
  Progress assertVisible(const FlowStep& step, bool visible);
  Progress takeScreenshot(const FlowStep& step);
  Progress swipe(const FlowStep& step);
  Progress waitForAnimationToEnd();
  Progress openLink(const FlowStep& step);
  Progress copyTextFrom(const FlowStep& step);
  // runFlow and repeat: their commands run next when their condition holds.
  Progress runCommands(const FlowStep& step);
  Progress scrollBy(const FlowStep& step);
  Progress scrollUntilVisible(const FlowStep& step);
  Progress type(const FlowStep& step);
  Progress hideKeyboard(const FlowStep& step);
  Progress pressKey(const FlowStep& step);
  Progress back(const FlowStep& step);
  void answerWithDefaults();
  // Fails step `index` (the running one, or the last when all have run) and ends the run.
  void failStep(std::size_t index, std::string what, std::string details = {}, int status = 1,
                bool looking = true);
  // What the screen showed, for a failure's line: the texts on it and, when the step was looking
  // for a text that is not there, the one nearest to it.
  std::string whatTheScreenShowed(const FlowStep& step, bool looking) const;
  void scriptFailed(const ScriptFailure& failure);
  void endRun(int status);
  bool flowIsRunning() const;
  bool appIsReady();
  // Marks the step as begun and rewrites the report, so that it names the step should the run
  // end now.
  void beginStep(std::size_t index);
  void writeReport();
  // A line of the shell's own on standard error, kept for the report too.
  void say(const std::string& line);

  // Main thread only, like everything that calls in.
  Settings settings_;
  std::vector<FlowStepOutcome> outcomes_;
  std::size_t next_ = 0;
  std::optional<std::size_t> started_;  // the step whose clock runs
  Clock::time_point stepStart_;
  Clock::time_point runStart_;
  std::string missing_;
  std::vector<FlowStep> commandsToRun_;  // what runFlow or repeat put next
  std::string copiedText_;              // copyTextFrom's, for pasteText
  std::size_t done_ = 0;  // what the step has done so far: characters typed or erased, scrolls
  bool ended_ = false;
  bool reported_ = false;
  bool reportFailed_ = false;
  AppState app_ = AppState::launching;
  std::string endReason_;
  RunLoop::ObserverToken observer_ = 0;

  // What the run wrote, for the report; filled from any thread.
  std::mutex outputMutex_;
  FlowRunOutput output_;
};

}  // namespace orvanta
