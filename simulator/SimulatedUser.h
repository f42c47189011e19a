#pragma once
// The person at the device, played by the shell so that it runs without one. It answers the
// system screens (the document picker, the share sheet) as they appear, each a tenth of a second
// after it came up and once nothing covers it, as a person would.
//
// With a flow (--flow PATH, see Flow.h) each screen that appears takes the flow's next step:
//  - a step for another screen is a failed check: one line on standard error naming the step,
//    and the run ends with status 1;
//  - when no screen step is left, the screen gets the answer it gets without a flow;
//  - a final {"action": "exit"} ends the run with status 0 once every step before it is done and
//    none of the screens it answered is still on screen. The script may have more to do by then;
//    a flow whose script checks results after the last screen leaves out the exit step and lets
//    the script end the run with host.exit.
// Without a flow, a document picker is cancelled and a share sheet dismissed, so no call waits
// for ever.
//
// The user arrives with the device: the app's entry queues startForLaunch before it runs
// UIApplicationMain, so the first turn reads --flow (a malformed flow ends the run with status 2
// and one line on standard error) and installs the user before the application launches.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UIKit/UIApplication.h"
#include "UIKit/UISystemScreenUser.h"
#include "simulator/Flow.h"

namespace orvanta {

class SimulatedUser : public UISystemScreenUser,
                      public std::enable_shared_from_this<SimulatedUser> {
 public:
  explicit SimulatedUser(std::optional<Flow> flow);

  // Reads the application's launch arguments, loads the flow and installs the user. Main thread,
  // before the application launches.
  static void startForLaunch(const std::shared_ptr<UIApplication>& application);

  void systemScreenWillAppear(const std::shared_ptr<UIViewController>& screen) override;

 private:
  struct Answer {
    FlowStep::Action action = FlowStep::Action::cancel;
    std::filesystem::path pick;
  };

  // The first turn: a flow that is only an exit ends at once.
  void begin();
  void answerWhenAnswerable(std::weak_ptr<UIViewController> screen, Answer answer);
  void answer(UIViewController& screen, const Answer& answer);
  // Ends the run once only the exit step is left and nothing this user answered is on screen.
  void endIfDone();
  void forgetScreensThatAreGone();
  void endRun(int status, const std::string& line);
  bool exitIsNext() const;

  // Main thread only, like everything that calls in.
  std::optional<Flow> flow_;
  std::size_t next_ = 0;
  bool ended_ = false;
  std::vector<std::weak_ptr<UIViewController>> answered_;  // that may still be on screen
};

}  // namespace orvanta
