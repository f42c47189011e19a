#include "simulator/SimulatedUser.h"

#include <cmath>
#include <cstdio>

#include "UIKit/UIActivityViewController.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIButton.h"
#include "UIKit/UIScrollView.h"
#include "UIKit/UISystemPicker.h"
#include "UIKit/UITextField.h"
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
  return kind != Kind::waitFor && kind != Kind::assertVisible && kind != Kind::assertNotVisible;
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
      done_ = 0;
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
    auto& outcome = outcomes_[next_];
    outcome.status = FlowStepOutcome::Status::passed;
    outcome.seconds = std::chrono::duration<double>(Clock::now() - stepStart_).count();
    ++next_;
    if (step.kind == Kind::exit) return endRun(0);
    if (acts(step.kind)) {
      // What the step set going on the main queue (an animation's end, a layout pass) runs before
      // the next step looks: that one turn comes after it, and the observer after that.
      DispatchQueue::main()->async([] {});
      return;
    }
  }
  if (!ended_) answerWithDefaults();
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
      missing_ = "a presentation was still in progress";
      return transitionInProgress() ? Progress::waiting : Progress::done;
    case Kind::scroll:
      return scrollBy(step);
    case Kind::scrollUntilVisible:
      return scrollUntilVisible(step);
    case Kind::inputText:
    case Kind::eraseText:
      return type(step);
    case Kind::hideKeyboard:
      return hideKeyboard(step);
    case Kind::pressKey:
      return pressKey(step);
    case Kind::back:
      return back(step);
  }
  return Progress::waiting;
}

SimulatedUser::Progress SimulatedUser::tapOn(const FlowStep& step) {
  missing_ = "no visible, enabled view shows " + quoted(step.target);
  if (transitionInProgress()) return Progress::waiting;
  std::vector<std::shared_ptr<UIView>> candidates;
  const auto shown = visibleViewsShowing(step.target);
  for (const auto& view : shown)
    if (acceptsTouches(*view)) candidates.push_back(view);
  if (candidates.size() <= step.index) {
    if (shown.size() > step.index)
      missing_ = "the view showing " + quoted(step.target) + " is not enabled";
    if (step.index > 0)
      missing_ = "fewer than " + std::to_string(step.index + 1) + " visible, enabled views show " +
                 quoted(step.target);
    return Progress::waiting;
  }
  tapView(candidates[step.index]);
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
  if (!screen || (className(*screen) != step.target && screenTitle(*screen) != step.target))
    return Progress::waiting;
  missing_ = step.target + " was still being presented";
  return transitionInProgress() ? Progress::waiting : Progress::done;
}

SimulatedUser::Progress SimulatedUser::assertVisible(const FlowStep& step, bool visible) {
  missing_ = visible ? "nothing visible shows " + quoted(step.target)
                     : quoted(step.target) + " was still visible";
  if (transitionInProgress()) return Progress::waiting;
  return visibleViewsShowing(step.target).empty() != visible ? Progress::done : Progress::waiting;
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

SimulatedUser::Progress SimulatedUser::scrollBy(const FlowStep& step) {
  missing_ = "no visible view is labelled " + quoted(step.target);
  if (transitionInProgress()) return Progress::waiting;
  const auto views = visibleViewsShowing(step.target);
  if (views.empty()) return Progress::waiting;
  // The content moves the other way from the finger.
  if (panView(views, {-step.translation.x, -step.translation.y}) == ScrollOutcome::notAScrollView)
    throw StepFailure{"the view labelled " + quoted(step.target) + " is not a scroll view"};
  return Progress::done;
}

// A swipe of most of the list's height at a time, looking again after each once the app has
// settled, until the view is wholly in sight or the list can go no further.
SimulatedUser::Progress SimulatedUser::scrollUntilVisible(const FlowStep& step) {
  if (transitionInProgress()) {
    missing_ = "a presentation was still in progress";
    return Progress::waiting;
  }
  for (const auto& view : visibleViewsShowing(step.target))
    if (isFullyVisible(view)) return Progress::done;
  auto list = frontMostScrollView();
  if (!list) {
    missing_ = "nothing visible shows " + quoted(step.target) + " and there is no list to scroll";
    return Progress::waiting;
  }
  const CGFloat offset = list->contentOffset().y;
  const CGFloat target =
      step.upward ? list->minimumContentOffset().y : list->maximumContentOffset().y;
  const CGFloat stride = std::max<CGFloat>(1, list->bounds().size.height * 0.8);
  const CGFloat move =
      step.upward ? std::max(target - offset, -stride) : std::min(target - offset, stride);
  if (std::fabs(move) < 0.5) {
    missing_ = quoted(step.target) + " was not in sight with the list scrolled to its " +
               (step.upward ? "top" : "end");
    return Progress::waiting;
  }
  list->userPan({0, -move});
  ++done_;
  missing_ = quoted(step.target) + " was not in sight after " + std::to_string(done_) + " swipes";
  DispatchQueue::main()->async([] {});  // look again once what the swipe set going has run
  return Progress::waiting;
}

// A character, or a press of the delete key, at a time, each once the app has settled after the
// one before, as a person types: the field may be made anew by a render between them.
SimulatedUser::Progress SimulatedUser::type(const FlowStep& step) {
  auto field = focusedTextField();
  if (!field) throw StepFailure{"no text field has the focus (tap one first)"};
  if (step.kind == Kind::inputText) {
    // The characters of the text, as UTF-8 sequences.
    std::size_t at = 0, seen = 0;
    while (at < step.target.size() && seen < done_) {
      ++at;
      while (at < step.target.size() && (step.target[at] & 0xC0) == 0x80) ++at;
      ++seen;
    }
    if (at >= step.target.size()) return Progress::done;
    std::size_t end = at + 1;
    while (end < step.target.size() && (step.target[end] & 0xC0) == 0x80) ++end;
    field->insertText(step.target.substr(at, end - at));  // refused past maxLength: still typed
  } else {
    if ((step.count && done_ >= *step.count) || !field->deleteBackward()) return Progress::done;
  }
  ++done_;
  missing_ = "the app did not take the typing";
  DispatchQueue::main()->async([] {});
  return Progress::waiting;
}

SimulatedUser::Progress SimulatedUser::hideKeyboard(const FlowStep&) {
  auto field = focusedTextField();
  if (field) field->resignFirstResponder();
  return Progress::done;
}

SimulatedUser::Progress SimulatedUser::pressKey(const FlowStep&) {
  auto field = focusedTextField();
  if (!field) throw StepFailure{"no text field has the focus (tap one first)"};
  field->userPressReturn();
  return Progress::done;
}

SimulatedUser::Progress SimulatedUser::back(const FlowStep&) {
  missing_ = "no back button was shown";
  if (transitionInProgress()) return Progress::waiting;
  auto button = backButton();
  if (!button || !button->userTap()) return Progress::waiting;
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
