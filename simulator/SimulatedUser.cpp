#include "simulator/SimulatedUser.h"

#include <cmath>
#include <cstdio>

#include "UIKit/UIActivityViewController.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScreen.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UISystemPicker.h"
#include "UIKit/UIView.h"
#include "UIKit/UIViewController.h"
#include "simulator/FlowText.h"
#include "simulator/Gestures.h"
#include "simulator/ScreenQuery.h"

namespace orvanta {

namespace {

using Kind = FlowStep::Kind;

std::string secondsText(std::chrono::milliseconds timeout) {
  char text[32];
  std::snprintf(text, sizeof text, "%.15g s", timeout.count() / 1000.0);
  return text;
}

// Steps that change the screen rather than only look at it.
bool acts(Kind kind) {
  return kind != Kind::waitFor && kind != Kind::assertVisible && kind != Kind::assertNotVisible &&
         kind != Kind::runFlow && kind != Kind::repeat && kind != Kind::copyTextFrom &&
         kind != Kind::waitForAnimationToEnd && kind != Kind::launchApp &&
         kind != Kind::clearState;
}

// The step's view as a selector: the shell's own format names it by `target` and `index`.
FlowSelector selectorOf(const FlowStep& step) {
  if (!step.selector.empty()) return step.selector;
  FlowSelector selector;
  selector.text = step.target;
  selector.index = step.index;
  return selector;
}

std::string describe(const FlowSelector& selector) {
  std::string text;
  if (!selector.text.empty()) text = quoted(selector.text);
  if (!selector.id.empty()) text += (text.empty() ? "id " : " with id ") + quoted(selector.id);
  return text;
}

CGPoint onScreen(const FlowPoint& point) {
  if (!point.percent) return {point.x, point.y};
  const CGRect screen = UIScreen::mainScreen()->bounds();
  return {screen.size.width * point.x / 100, screen.size.height * point.y / 100};
}

// The screen in front, when a person could answer it now.
std::shared_ptr<UIViewController> answerableSystemScreen() {
  auto screen = frontMostPresentedController();
  if (!screen || !UISystemScreenIsAnswerable(*screen)) return nullptr;
  return screen;
}

}  // namespace

SimulatedUser::SimulatedUser(Settings settings) : settings_(std::move(settings)) {
  if (settings_.flow) outcomes_.resize(settings_.flow->steps.size());
}

SimulatedUser::~SimulatedUser() {
  if (observer_) RunLoop::removeObserver(observer_);
}

void SimulatedUser::begin() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  runStart_ = Clock::now();
  observer_ = RunLoop::addBeforeWaitingObserver([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->pump();
  });
  pump();
}

void SimulatedUser::systemScreenWillAppear(const std::shared_ptr<UIViewController>&) {
  // Nothing to do at once: the screen is answered once it is up, which pump sees.
}

bool SimulatedUser::flowIsRunning() const {
  return settings_.flow && next_ < settings_.flow->steps.size();
}

void SimulatedUser::pump() {
  if (ended_) return;
  while (!ended_ && flowIsRunning()) {
    const FlowStep& step = settings_.flow->steps[next_];
    const auto now = Clock::now();
    if (started_ != next_) {
      started_ = next_;
      stepStart_ = now;
      missing_.clear();
      // The one timer: it only makes the step look once more when its time is up.
      DispatchQueue::main()->asyncAfter(step.timeout, [weak = weak_from_this()] {
        if (auto self = weak.lock()) self->pump();
      });
    }
    // A person looks once the app has settled: calls the script has made are on the main queue
    // by then, so the screen they meet is the one the app means to show.
    Progress progress = Progress::waiting;
    if (RunLoop::otherQueuesAreIdle()) {
      try {
        progress = attempt(step);
      } catch (const StepFailure& failure) {
        return failStep(failure.what);
      }
    } else if (missing_.empty()) {
      missing_ = "the app never settled";
    }
    if (progress == Progress::waiting) {
      if (now - stepStart_ >= step.timeout)
        failStep((missing_.empty() ? "it could not be done" : missing_) + " after " +
                 secondsText(step.timeout));
      return;
    }
    const Kind kind = step.kind;
    auto& outcome = outcomes_[next_];
    outcome.status = FlowStepOutcome::Status::passed;
    outcome.seconds = std::chrono::duration<double>(Clock::now() - stepStart_).count();
    ++next_;
    if (!commandsToRun_.empty()) {
      // `step` is not used past here: the list it lies in grows.
      auto& steps = settings_.flow->steps;
      outcomes_.insert(outcomes_.begin() + next_, commandsToRun_.size(), FlowStepOutcome{});
      steps.insert(steps.begin() + next_, std::make_move_iterator(commandsToRun_.begin()),
                   std::make_move_iterator(commandsToRun_.end()));
      commandsToRun_.clear();
    }
    if (kind == Kind::exit || kind == Kind::stopApp) return endRun(0);
    if (acts(kind)) {
      // What the step set going on the main queue (an animation's end, a layout pass) runs before
      // the next step looks: that one turn comes after it, and the observer after that.
      DispatchQueue::main()->async([] {});
      return;
    }
  }
  if (ended_) return;
  // A flow whose steps have all run has passed, once the app has settled: what the last step
  // set going (a call's answer, the script's reaction to it) is done by then.
  if (settings_.flow && !settings_.flow->steps.empty() && !transitionInProgress() &&
      RunLoop::otherQueuesAreIdle())
    return endRun(0);
  answerWithDefaults();
}

SimulatedUser::Progress SimulatedUser::attempt(const FlowStep& step) {
  switch (step.kind) {
    case Kind::tapOn:
      return tapOn(step);
    case Kind::pan:
    case Kind::pinch:
      return scroll(step);
    case Kind::swipeDown:
      return swipeDown(step);
    case Kind::pick:
      return pick(step);
    case Kind::cancel:
      return cancel(step);
    case Kind::waitFor:
      return waitFor(step);
    case Kind::assertVisible:
      return assertVisible(step, true);
    case Kind::assertNotVisible:
      return assertVisible(step, false);
    case Kind::takeScreenshot:
      return takeScreenshot(step);
    case Kind::exit:
    case Kind::stopApp:
      missing_ = "a presentation was still in progress";
      return transitionInProgress() ? Progress::waiting : Progress::done;
    case Kind::launchApp:
    case Kind::clearState:
      // Done before the app launched: the flow's first steps wait for its start.
      return Progress::done;
    case Kind::swipe:
      return swipe(step);
    case Kind::waitForAnimationToEnd:
      return waitForAnimationToEnd();
    case Kind::runFlow:
    case Kind::repeat:
      return runCommands(step);
    case Kind::openLink:
      return openLink(step);
    case Kind::copyTextFrom:
      return copyTextFrom(step);
    case Kind::pasteText:
    case Kind::inputText:
    case Kind::eraseText:
    case Kind::hideKeyboard:
    case Kind::pressKey:
    case Kind::scroll:
    case Kind::scrollUntilVisible:
    case Kind::back:
      throw StepFailure{"this command is not carried out by this shell yet"};
  }
  return Progress::waiting;
}

SimulatedUser::Progress SimulatedUser::tapOn(const FlowStep& step) {
  const FlowSelector selector = selectorOf(step);
  const int taps = step.gesture == FlowStep::Gesture::doubleTap ? 2 : 1;
  if (selector.point) {
    missing_ = "nothing is on the screen there";
    if (transitionInProgress()) return Progress::waiting;
    auto view = visibleViewAt(onScreen(*selector.point));
    if (!view) return Progress::waiting;
    for (int i = 0; i < taps; ++i) tapView(view);
    return Progress::done;
  }
  const std::string what = describe(selector);
  missing_ = "no visible, enabled view shows " + what;
  if (transitionInProgress()) return Progress::waiting;
  std::vector<std::shared_ptr<UIView>> candidates;
  for (auto& view : visibleViewsMatching(selector))
    if (selector.enabled || acceptsTouches(*view)) candidates.push_back(std::move(view));
  if (candidates.size() <= selector.index) {
    if (selector.index > 0)
      missing_ = "fewer than " + std::to_string(selector.index + 1) +
                 " visible, enabled views show " + what;
    return Progress::waiting;
  }
  // A long press ends as a tap does for the controls here: none has an action of its own for it.
  for (int i = 0; i < taps; ++i) tapView(candidates[selector.index]);
  return Progress::done;
}

SimulatedUser::Progress SimulatedUser::scroll(const FlowStep& step) {
  missing_ = "no visible view is labelled " + quoted(step.target);
  if (transitionInProgress()) return Progress::waiting;
  const auto views = visibleViewsShowing(step.target);
  if (views.empty()) return Progress::waiting;
  const ScrollOutcome outcome = step.kind == Kind::pan
                                    ? panView(views, step.translation)
                                    : pinchView(views, step.scale, step.location);
  if (outcome == ScrollOutcome::notAScrollView)
    throw StepFailure{"the view labelled " + quoted(step.target) + " is not a scroll view"};
  return Progress::done;
}

SimulatedUser::Progress SimulatedUser::swipeDown(const FlowStep&) {
  missing_ = "no sheet was up to swipe down";
  if (transitionInProgress()) return Progress::waiting;
  auto screen = frontMostPresentedController();
  if (!screen || !screen->presentingViewController()) return Progress::waiting;
  // A system screen hears the swipe as its own way out.
  if (auto* picker = dynamic_cast<UISystemPicker*>(screen.get())) {
    if (!UISystemScreenIsAnswerable(*screen)) return Progress::waiting;
    picker->userCancel();
    return Progress::done;
  }
  if (auto* sheet = dynamic_cast<UIActivityViewController*>(screen.get())) {
    if (!UISystemScreenIsAnswerable(*screen)) return Progress::waiting;
    sheet->userDismiss();
    return Progress::done;
  }
  if (!swipeDownSheet(*screen))
    throw StepFailure{"the screen in front (" + className(*screen) +
                      ") is not a sheet that a swipe dismisses"};
  return Progress::done;
}

SimulatedUser::Progress SimulatedUser::pick(const FlowStep& step) {
  missing_ = "no picker was up to pick from";
  auto screen = answerableSystemScreen();
  auto* picker = dynamic_cast<UISystemPicker*>(screen.get());
  if (!picker) return Progress::waiting;
  std::vector<std::shared_ptr<NSURL>> urls;
  for (const auto& file : step.files) urls.push_back(NSURL::fileURLWithPath(file.string()));
  if (!picker->userPickFiles(std::move(urls)))
    throw StepFailure{"the " + className(*screen) + " did not take " +
                      (step.files.size() > 1 ? "these files (does it take several?)" : "the file")};
  return Progress::done;
}

SimulatedUser::Progress SimulatedUser::cancel(const FlowStep&) {
  missing_ = "no picker or share sheet was up to cancel";
  auto screen = answerableSystemScreen();
  if (auto* picker = dynamic_cast<UISystemPicker*>(screen.get()))
    return picker->userCancel() ? Progress::done : Progress::waiting;
  if (auto* sheet = dynamic_cast<UIActivityViewController*>(screen.get()))
    return sheet->userDismiss() ? Progress::done : Progress::waiting;
  return Progress::waiting;
}

SimulatedUser::Progress SimulatedUser::waitFor(const FlowStep& step) {
  auto screen = topScreen();
  missing_ = "the top screen was " + (screen ? className(*screen) : std::string("none")) +
             ", not " + step.target;
  if (!screen || className(*screen) != step.target) return Progress::waiting;
  missing_ = step.target + " was still being presented";
  return transitionInProgress() ? Progress::waiting : Progress::done;
}

SimulatedUser::Progress SimulatedUser::assertVisible(const FlowStep& step, bool visible) {
  const FlowSelector selector = selectorOf(step);
  const std::string what = describe(selector);
  missing_ = visible ? "nothing visible shows " + what : what + " was still visible";
  if (transitionInProgress()) return Progress::waiting;
  const bool seen = visibleViewsMatching(selector).size() > selector.index;
  return seen == visible ? Progress::done : Progress::waiting;
}

SimulatedUser::Progress SimulatedUser::swipe(const FlowStep& step) {
  missing_ = "a presentation was still in progress";
  if (transitionInProgress()) return Progress::waiting;
  FlowPoint from{50, 50, true}, to{50, 50, true};
  if (step.swipeFrom) {
    from = *step.swipeFrom;
    to = *step.swipeTo;
  } else if (step.direction == "up") {
    from.y = 70, to.y = 30;
  } else if (step.direction == "down") {
    from.y = 30, to.y = 70;
  } else if (step.direction == "left") {
    from.x = 80, to.x = 20;
  } else {
    from.x = 20, to.x = 80;
  }
  const CGPoint start = onScreen(from), end = onScreen(to);
  // The finger drags what scrolls under it; on a sheet with nothing to scroll, a swipe down
  // takes the sheet away, as on the device.
  for (auto view = visibleViewAt(start); view; view = view->superview())
    if (std::dynamic_pointer_cast<UIScrollView>(view)) {
      panView({view}, CGPoint{start.x - end.x, start.y - end.y});
      return Progress::done;
    }
  auto screen = frontMostPresentedController();
  if (end.y > start.y && screen && screen->presentingViewController()) return swipeDown(step);
  return Progress::done;
}

SimulatedUser::Progress SimulatedUser::waitForAnimationToEnd() {
  missing_ = "a presentation was still in progress";
  return transitionInProgress() ? Progress::waiting : Progress::done;
}

SimulatedUser::Progress SimulatedUser::openLink(const FlowStep& step) {
  auto url = NSURL::URLWithString(step.target);
  if (!url) throw StepFailure{quoted(step.target) + " is not a URL"};
  UIApplication::sharedApplication()->deliverOpenURL(std::move(url));
  return Progress::done;
}

SimulatedUser::Progress SimulatedUser::copyTextFrom(const FlowStep& step) {
  const FlowSelector selector = selectorOf(step);
  missing_ = "nothing visible shows " + describe(selector);
  if (transitionInProgress()) return Progress::waiting;
  const auto views = visibleViewsMatching(selector);
  if (views.size() <= selector.index) return Progress::waiting;
  copiedText_ = textShownBy(*views[selector.index]);
  return Progress::done;
}

SimulatedUser::Progress SimulatedUser::runCommands(const FlowStep& step) {
  if (step.condition) {
    missing_ = "a presentation was still in progress";
    if (transitionInProgress()) return Progress::waiting;
    const bool holds =
        (visibleViewsMatching(*step.condition).size() > step.condition->index) == step.conditionVisible;
    if (!holds) return Progress::done;
  }
  if (step.kind == Kind::repeat && step.times == 0) {
    if (step.count) return Progress::done;
    throw StepFailure{"its condition still held after 10000 times"};
  }
  for (const auto& command : *step.commands) {
    FlowStep next = command;
    next.number = step.number;
    next.text = oneLine(step.text + " > " + command.text);
    commandsToRun_.push_back(std::move(next));
  }
  if (step.kind == Kind::repeat) {
    FlowStep again = step;
    --again.times;
    commandsToRun_.push_back(std::move(again));
  }
  return Progress::done;
}

SimulatedUser::Progress SimulatedUser::takeScreenshot(const FlowStep& step) {
  if (!settings_.screenshots) return Progress::done;
  missing_ = "a presentation was still in progress";
  if (transitionInProgress()) return Progress::waiting;
  try {
    writeScreenshot(*settings_.screenshots / (step.target + ".png"));
  } catch (const std::exception& error) {
    throw StepFailure{oneLine(error.what())};
  }
  return Progress::done;
}

void SimulatedUser::answerWithDefaults() {
  auto screen = answerableSystemScreen();
  auto* picker = dynamic_cast<UISystemPicker*>(screen.get());
  auto* sheet = dynamic_cast<UIActivityViewController*>(screen.get());
  // Asked only with a screen to answer: asking makes every queue that settles wake the main one.
  if ((!picker && !sheet) || !RunLoop::otherQueuesAreIdle()) return;
  if (picker)
    picker->userCancel();
  else
    sheet->userDismiss();
}

void SimulatedUser::failStep(const std::string& what) {
  const FlowStep& step = settings_.flow->steps[next_];
  auto& outcome = outcomes_[next_];
  outcome.status = FlowStepOutcome::Status::failed;
  outcome.seconds = std::chrono::duration<double>(Clock::now() - stepStart_).count();
  outcome.message = what;
  std::fprintf(stderr, "Orvanta: flow step %zu \"%s\" failed: %s\n", step.number, step.text.c_str(),
               what.c_str());
  ++next_;
  endRun(1);
}

void SimulatedUser::endRun(int status) {
  ended_ = true;
  UIApplication::sharedApplication()->terminateWithStatus(status);
}

void SimulatedUser::runWillEnd() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (reported_) return;
  reported_ = true;
  const bool endedEarly = !ended_ && flowIsRunning();
  ended_ = true;
  if (observer_) RunLoop::removeObserver(std::exchange(observer_, 0));
  if (settings_.flow) {
    const auto& steps = settings_.flow->steps;
    if (endedEarly) {
      std::fprintf(stderr, "Orvanta: the run ended during flow step %zu \"%s\"\n",
                   steps[next_].number, steps[next_].text.c_str());
      // The step the flow was on fails, whether or not it had begun looking: the flow was not
      // done, and CI must see that.
      const double seconds =
          started_ == next_ ? std::chrono::duration<double>(Clock::now() - stepStart_).count() : 0;
      outcomes_[next_] = {FlowStepOutcome::Status::failed, seconds,
                          "the run ended before this step was done"};
      ++next_;
      UIApplication::sharedApplication()->setUnfinishedWorkStatus(1);
    }
    for (std::size_t i = next_; i < steps.size(); ++i)
      outcomes_[i] = {FlowStepOutcome::Status::skipped, 0, "the run ended before this step"};
  } else if (settings_.screenshots && UIApplication::sharedApplication()->keyWindow()) {
    // A run that ended before anything was on screen (a bundle that cannot be read) has none.
    try {
      writeScreenshot(*settings_.screenshots / "exit.png");
    } catch (const std::exception& error) {
      std::fprintf(stderr, "Orvanta: %s\n", oneLine(error.what()).c_str());
    }
  }
  if (settings_.report) {
    // Without a flow the report says so with no cases, rather than leaving CI without a file.
    static const Flow noFlow;
    const double total = std::chrono::duration<double>(Clock::now() - runStart_).count();
    if (auto error = writeFlowReport(*settings_.report, settings_.flow ? *settings_.flow : noFlow,
                                     outcomes_, total))
      std::fprintf(stderr, "Orvanta: cannot write the report: %s\n", error.message().c_str());
  }
}

}  // namespace orvanta
