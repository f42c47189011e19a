#include "simulator/SimulatedUser.h"

#include <cmath>
#include <cstdio>

#include "UIKit/UIActivityViewController.h"
#include "UIKit/UIApplication.h"
#include "UIKit/UIScreen.h"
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

// %.15g drops needless zeros: 1500 ms reads as 1.5 s and 2000 ms as 2 s.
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

// Output the report keeps of each stream: the end, where a failure shows. Cut back only once it
// has grown to twice that, so a chatty app does not move the whole of it at every line.
constexpr std::size_t kKeptOutputBytes = 128 * 1024;
// How many of the screen's texts a failure's line lists.
constexpr std::size_t kListedTexts = 20;

void keepLine(std::string& kept, const std::string& line) {
  kept.append(line).push_back('\n');
  if (kept.size() <= 2 * kKeptOutputBytes) return;
  std::size_t cut = kept.size() - kKeptOutputBytes;
  cut = kept.find('\n', cut);
  kept.erase(0, cut == std::string::npos ? kept.size() : cut + 1);
}

// Steps that look for a text, whose failure may come from a typing slip.
bool looksForText(Kind kind) {
  return kind == Kind::tapOn || kind == Kind::assertVisible || kind == Kind::pan ||
         kind == Kind::pinch;
}

// The screen in front, when a person could answer it now.
std::shared_ptr<UIViewController> answerableSystemScreen() {
  auto screen = frontMostPresentedController();
  if (!screen || !UISystemScreenIsAnswerable(*screen)) return nullptr;
  return screen;
}

}  // namespace

SimulatedUser::SimulatedUser(Settings settings) : settings_(std::move(settings)) {
  // One entry per step from the start, each skipped by default, so outcomes_ can be indexed by
  // next_ throughout.
  if (settings_.flow) outcomes_.resize(settings_.flow->steps.size());
}

SimulatedUser::~SimulatedUser() {
  if (observer_) RunLoop::removeObserver(observer_);
}

void SimulatedUser::begin() {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  runStart_ = Clock::now();
  // The first step is on from the start: should the app never start, the report names it.
  if (flowIsRunning()) {
    outcomes_[0].status = FlowStepOutcome::Status::running;
    writeReport();
  }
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

bool SimulatedUser::appIsReady() {
  // A start that awaits something the user is to do never settles; once the app has nothing
  // left to do the person at the device goes ahead, as on a device.
  return app_ == AppState::started || (app_ == AppState::ran && RunLoop::otherQueuesAreIdle());
}

void SimulatedUser::beginStep(std::size_t index) {
  outcomes_[index].status = FlowStepOutcome::Status::running;
  writeReport();
}

void SimulatedUser::pump() {
  if (ended_) return;
  if (flowIsRunning() && !appIsReady()) return;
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
        return failStep(next_, failure.what);
      }
    } else if (missing_.empty()) {
      missing_ = "the app never settled";
    }
    if (progress == Progress::waiting) {
      if (now - stepStart_ >= step.timeout)
        failStep(next_, (missing_.empty() ? "it could not be done" : missing_) + " after " +
                            secondsText(step.timeout));
      return;
    }
    const Kind kind = step.kind;
    auto& outcome = outcomes_[next_];
    outcome.status = FlowStepOutcome::Status::passed;
    outcome.seconds = std::chrono::duration<double>(Clock::now() - stepStart_).count();
    if (kind == Kind::takeScreenshot && settings_.screenshots)
      outcome.attachments.push_back(*settings_.screenshots / (step.target + ".png"));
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
    if (flowIsRunning())
      beginStep(next_);
    else
      writeReport();
    if (acts(kind)) {
      // What the step set going on the main queue (an animation's end, a layout pass) runs before
      // the next step looks: that one turn comes after it, and the observer after that.
      DispatchQueue::main()->async([] {});
      return;
    }
  }
  if (ended_) return;
  // A flow whose steps have all run (an empty one once the app has started) has passed, once the
  // app has settled: what the last step set going (a call's answer, the script's reaction to it)
  // is done by then.
  if (settings_.flow && appIsReady() && !transitionInProgress() && RunLoop::otherQueuesAreIdle())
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
    case Kind::pasteText: {
      if (copiedText_.empty())
        throw StepFailure{"nothing was copied to paste: copyTextFrom comes first"};
      FlowStep typed = step;
      typed.kind = Kind::inputText;
      typed.target = copiedText_;
      return type(typed);
    }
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
  const auto shown = visibleViewsMatching(selector);
  for (const auto& view : shown)
    if (selector.enabled || acceptsTouches(*view)) candidates.push_back(view);
  if (candidates.size() <= selector.index) {
    if (shown.size() > selector.index) missing_ = "the view showing " + what + " is not enabled";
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
  // A missing view may still appear, so the step waits; a view outside any scroll view fails at
  // once. Only the front-most match is tried, from itself upwards.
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
    if (picker->swipeDownIsCancel()) {
      picker->userCancel();
      return Progress::done;
    }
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
  // dynamic_cast of a null pointer gives null, so one check covers both no screen and a screen of
  // another kind.
  auto* picker = dynamic_cast<UISystemPicker*>(screen.get());
  if (!picker) return Progress::waiting;
  std::vector<std::shared_ptr<NSURL>> urls;
  for (const auto& file : step.files) urls.push_back(NSURL::fileURLWithPath(file.string()));
  // A refusal fails the step at once, while in cancel a refusal means waiting for another look.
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
  // With nowhere to put screenshots the step passes without drawing.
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
  if (step.target.empty()) {
    // The common dialect's scroll: the list in front, most of its height down.
    missing_ = "there is no list to scroll";
    if (transitionInProgress()) return Progress::waiting;
    auto list = frontMostScrollView();
    if (!list) return Progress::waiting;
    panView({list}, {0, -std::max<CGFloat>(1, list->bounds().size.height * 0.8)});
    return Progress::done;
  }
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
  for (const auto& view : visibleViewsMatching(selectorOf(step)))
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
  // A null screen leaves both pointers null, and the function returns without touching anything.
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

std::string SimulatedUser::whatTheScreenShowed(const FlowStep& step, bool looking) const {
  if (!UIApplication::sharedApplication()->keyWindow()) return "";
  const auto texts = visibleTexts(kListedTexts);
  std::string line;
  if (looking && looksForText(step.kind) && visibleViewsShowing(step.target).empty()) {
    std::vector<std::string> candidates;
    for (const auto& t : texts) candidates.push_back(t.text);
    if (auto nearest = nearestText(step.target, candidates))
      line += "; did you mean " + quoted(oneLine(*nearest, 60)) + "?";
  }
  line += "; on screen: ";
  if (texts.empty()) return line + "no text";
  for (std::size_t i = 0; i < texts.size(); ++i)
    line += (i ? ", " : "") + quoted(oneLine(texts[i].text, 40)) + " (" + texts[i].kind + ")";
  return line;
}

void SimulatedUser::failStep(std::size_t index, std::string what, std::string details, int status,
                             bool looking) {
  const FlowStep& step = settings_.flow->steps[index];
  auto& outcome = outcomes_[index];
  outcome.status = FlowStepOutcome::Status::failed;
  if (started_ == index)
    outcome.seconds = std::chrono::duration<double>(Clock::now() - stepStart_).count();
  what += whatTheScreenShowed(step, looking);
  if (settings_.screenshots && UIApplication::sharedApplication()->keyWindow()) {
    const auto file =
        *settings_.screenshots / ("failed-step-" + std::to_string(step.number) + ".png");
    try {
      writeScreenshot(file);
      outcome.attachments.push_back(file);
    } catch (const std::exception& error) {
      say("Orvanta: " + oneLine(error.what()));
    }
  }
  outcome.message = what;
  outcome.details = std::move(details);
  say("Orvanta: flow " + settings_.flow->stepWord + " " + std::to_string(step.number) + " \"" +
      step.text + "\" failed: " + what);
  next_ = std::max(next_, index + 1);
  endRun(status);
}

void SimulatedUser::scriptFailed(const ScriptFailure& failure) {
  if (!settings_.flow || settings_.flow->steps.empty() || ended_) return;
  if (failure.endsRunWith == 0 && settings_.allowScriptErrors) return;
  const std::size_t last = settings_.flow->steps.size() - 1;
  std::string what = failure.where + ": " + failure.title;
  // After the last step there is no running one; the last carries it, so the report still
  // agrees with the status.
  if (next_ > last) what = "after this step, " + what;
  failStep(std::min(next_, last), oneLine(what, 400), failure.description,
           failure.endsRunWith ? failure.endsRunWith : 1, false);
}

void SimulatedUser::say(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  if (!settings_.report) return;
  std::lock_guard lock(outputMutex_);
  keepLine(output_.standardError, line);
}

void SimulatedUser::runWillEndBecause(std::string reason) {
  dispatchAssertMainThread(__PRETTY_FUNCTION__);
  if (endReason_.empty()) endReason_ = std::move(reason);
}

void SimulatedUser::scriptApplicationDidRun() {
  DispatchQueue::main()->async([weak = weak_from_this()] {
    auto self = weak.lock();
    if (self && self->app_ == AppState::launching) self->app_ = AppState::ran;
  });
}

void SimulatedUser::scriptApplicationDidStart() {
  DispatchQueue::main()->async([weak = weak_from_this()] {
    if (auto self = weak.lock()) self->app_ = AppState::started;
  });
}

void SimulatedUser::scriptDidFail(const ScriptFailure& failure) {
  DispatchQueue::main()->async([weak = weak_from_this(), failure] {
    if (auto self = weak.lock()) self->scriptFailed(failure);
  });
}

void SimulatedUser::scriptDidWrite(bool toStandardError, const std::string& line) {
  if (!settings_.report) return;
  std::lock_guard lock(outputMutex_);
  keepLine(toStandardError ? output_.standardError : output_.standardOutput, line);
}

void SimulatedUser::writeReport() {
  if (!settings_.report) return;
  static const Flow noFlow;
  const double total = std::chrono::duration<double>(Clock::now() - runStart_).count();
  FlowRunOutput output;
  {
    std::lock_guard lock(outputMutex_);
    output = output_;
  }
  if (auto error = writeFlowReport(*settings_.report, settings_.flow ? *settings_.flow : noFlow,
                                   outcomes_, total, output)) {
    // Said once: a report that cannot be written now will not be at the next step either.
    if (!reportFailed_) say("Orvanta: cannot write the report: " + error.message());
    reportFailed_ = true;
  }
}

void SimulatedUser::endRun(int status) {
  // Set before terminating, so that a pump during the shutdown does nothing and runWillEnd does
  // not take this for an early end.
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
      const FlowStep& step = steps[next_];
      say("Orvanta: the run ended during flow " + settings_.flow->stepWord + " " +
          std::to_string(step.number) + " \"" +
          step.text + "\"" + (endReason_.empty() ? "" : ": " + endReason_));
      // The step the flow was on fails, whether or not it had begun looking: the flow was not
      // done, and CI must see that.
      auto& outcome = outcomes_[next_];
      outcome.status = FlowStepOutcome::Status::failed;
      outcome.seconds =
          started_ == next_ ? std::chrono::duration<double>(Clock::now() - stepStart_).count() : 0;
      outcome.message =
          (endReason_.empty() ? "the run ended before this step was done"
                              : "the run ended before this step was done: " + endReason_) +
          whatTheScreenShowed(step, true);
      if (settings_.screenshots && UIApplication::sharedApplication()->keyWindow()) {
        const auto file =
            *settings_.screenshots / ("failed-step-" + std::to_string(step.number) + ".png");
        try {
          writeScreenshot(file);
          outcome.attachments.push_back(file);
        } catch (const std::exception&) {
          // The run is ending for another reason, which is what the report says.
        }
      }
      ++next_;
      UIApplication::sharedApplication()->setUnfinishedWorkStatus(1);
    }
    for (std::size_t i = next_; i < steps.size(); ++i)
      outcomes_[i] = {
          FlowStepOutcome::Status::skipped, 0, "the run ended before this step", {}, {}};
  } else if (settings_.screenshots && UIApplication::sharedApplication()->keyWindow()) {
    // A run that ended before anything was on screen (a bundle that cannot be read) has none.
    try {
      writeScreenshot(*settings_.screenshots / "exit.png");
    } catch (const std::exception& error) {
      say("Orvanta: " + oneLine(error.what()));
    }
  }
  // Without a flow the report says so with no cases, rather than leaving CI without a file.
  writeReport();
}

}  // namespace orvanta
