#include "simulator/SimulatedUser.h"

#include <chrono>
#include <cstdio>

#include "Dispatch/Dispatch.h"
#include "UIKit/UIActivityViewController.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIDocumentPickerViewController.h"

namespace orvanta {

namespace {

using namespace std::chrono_literals;

// How long a person takes to answer a screen that has come up. Never a mere turn of the main
// queue: the app may still have calls on their way when its screen appears (a second request
// while the first is open), and those must meet the screen still up, as they would on a device.
constexpr auto kReactionTime = 100ms;
// How often a person glances back at a screen that something else still covers.
constexpr auto kGlanceInterval = 20ms;

FlowStep::Screen screenOf(const UIViewController& controller) {
  if (dynamic_cast<const UIDocumentPickerViewController*>(&controller))
    return FlowStep::Screen::documentPicker;
  if (dynamic_cast<const UIActivityViewController*>(&controller))
    return FlowStep::Screen::shareSheet;
  return FlowStep::Screen::none;
}

FlowStep::Action defaultAction(FlowStep::Screen screen) {
  return screen == FlowStep::Screen::shareSheet ? FlowStep::Action::dismiss
                                                : FlowStep::Action::cancel;
}

// Presented, or on its way there.
bool isOnScreen(const UIViewController& screen) {
  return screen.presentingViewController() || screen.isBeingPresented();
}

}  // namespace

SimulatedUser::SimulatedUser(std::optional<Flow> flow) : flow_(std::move(flow)) {}

void SimulatedUser::startForLaunch(const std::shared_ptr<UIApplication>& application) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  const auto& launch = application->launchArguments();
  if (launch.screenshots) {
    // Views are not drawn yet, so there is nothing to capture; saying so beats an empty folder.
    std::fprintf(stderr, "Orvanta: --screenshots is not available in this build\n");
    application->terminateWithStatus(2);
    return;
  }
  std::optional<Flow> flow;
  if (launch.flow) {
    try {
      flow = Flow::load(*launch.flow);
    } catch (const Flow::Error& error) {
      std::fprintf(stderr, "Orvanta: %s\n", error.what());
      application->terminateWithStatus(2);
      return;
    }
  }
  auto user = std::make_shared<SimulatedUser>(std::move(flow));
  UISystemScreenUser::setCurrent(user);
  application->addWillTerminateObserver([] { UISystemScreenUser::setCurrent(nullptr); });
  user->begin();
}

void SimulatedUser::begin() {
  endIfDone();
}

bool SimulatedUser::exitIsNext() const {
  return flow_ && next_ < flow_->steps.size() &&
         flow_->steps[next_].action == FlowStep::Action::exit;
}

void SimulatedUser::systemScreenWillAppear(const std::shared_ptr<UIViewController>& screen) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (ended_ || !screen) return;
  const auto kind = screenOf(*screen);
  if (kind == FlowStep::Screen::none) return;  // not one this user knows how to answer

  Answer answer{defaultAction(kind), {}};
  if (flow_ && next_ < flow_->steps.size() && !exitIsNext()) {
    const FlowStep& step = flow_->steps[next_];
    if (step.screen != kind) {
      endRun(1, "flow step " + std::to_string(step.number) + " expected a " +
                    flowScreenName(step.screen) + ", but a " + flowScreenName(kind) + " appeared");
      return;
    }
    ++next_;
    answer = {step.action, step.pick};
  }
  forgetScreensThatAreGone();
  answered_.push_back(screen);
  DispatchQueue::main()->asyncAfter(
      kReactionTime,
      [weak = weak_from_this(), screen = std::weak_ptr(screen), answer = std::move(answer)] {
        if (auto self = weak.lock()) self->answerWhenAnswerable(screen, answer);
      });
}

void SimulatedUser::answerWhenAnswerable(std::weak_ptr<UIViewController> weakScreen,
                                         Answer answer) {
  auto screen = weakScreen.lock();
  if (ended_ || !screen) return;
  // The app took the screen away before anyone touched it.
  if (!isOnScreen(*screen)) return endIfDone();
  if (!UISystemScreenIsAnswerable(*screen)) {
    // A presentation finishes on the next turn; a covering screen takes as long as it takes.
    auto retry = [weak = weak_from_this(), weakScreen, answer]() {
      if (auto self = weak.lock()) self->answerWhenAnswerable(weakScreen, answer);
    };
    if (screen->isBeingPresented())
      DispatchQueue::main()->async(std::move(retry));
    else
      DispatchQueue::main()->asyncAfter(kGlanceInterval, std::move(retry));
    return;
  }
  this->answer(*screen, answer);
  endIfDone();
}

void SimulatedUser::answer(UIViewController& screen, const Answer& answer) {
  if (auto* picker = dynamic_cast<UIDocumentPickerViewController*>(&screen)) {
    if (answer.action == FlowStep::Action::pick)
      picker->userPickDocumentsAtURLs({NSURL::fileURLWithPath(answer.pick.string())});
    else
      picker->userCancel();
    return;
  }
  if (auto* sheet = dynamic_cast<UIActivityViewController*>(&screen)) sheet->userDismiss();
}

void SimulatedUser::endIfDone() {
  if (ended_ || !exitIsNext()) return;
  forgetScreensThatAreGone();
  if (answered_.empty()) return endRun(0, "");
  // Still going away: look again shortly.
  DispatchQueue::main()->asyncAfter(kGlanceInterval, [weak = weak_from_this()] {
    if (auto self = weak.lock()) self->endIfDone();
  });
}

void SimulatedUser::forgetScreensThatAreGone() {
  std::erase_if(answered_, [](const std::weak_ptr<UIViewController>& weak) {
    auto screen = weak.lock();
    return !screen || !isOnScreen(*screen);
  });
}

void SimulatedUser::endRun(int status, const std::string& line) {
  ended_ = true;
  if (!line.empty()) std::fprintf(stderr, "Orvanta: %s\n", line.c_str());
  UIApplication::sharedApplication()->terminateWithStatus(status);
}

}  // namespace orvanta
