/*
 * Runs one template's verification as a small state machine on the SDK queue, while its page is
 * presented and dismissed on the main queue. start() queues run(), which settles the token, looks
 * up the template, has the page model styled and sends the page to the main queue. Taps and the
 * halfway answer hop back to the SDK queue, check the state and report to the delegate. finish()
 * makes the last report and has the page dismissed; stop() silences the scene instead.
 */
#include "sdk/NumberAuth/NumberAuthScene.h"

#include <utility>

#include "Foundation/NSString.h"
#include "UIKit/UIViewController.h"
#include "sdk/NumberAuth/NumberAuthEventCodes.h"
#include "sdk/NumberAuth/NumberAuthHandler.h"
#include "sdk/NumberAuth/PhoneVerifyPageModel.h"
#include "sdk/NumberAuth/PhoneVerifyViewController.h"

namespace numberauth {

// Made on first use and shared by every scene in the process, so callbacks of different handlers
// also run one after another.
const std::shared_ptr<DispatchQueue>& numberAuthQueue() {
  // Never destroyed: work still queued at exit must not outlive its thread.
  static const auto* queue =
      new std::shared_ptr<DispatchQueue>(DispatchQueue::make("numberauth.callbacks"));
  return *queue;
}

NumberAuthScene::NumberAuthScene(std::weak_ptr<NumberAuthHandler> handler, std::string templateId,
                                 std::weak_ptr<UIViewController> presenter,
                                 std::weak_ptr<NumberAuthPageDelegate> pageDelegate)
    : handler_(std::move(handler)),
      templateId_(std::move(templateId)),
      presenter_(std::move(presenter)),
      pageDelegate_(std::move(pageDelegate)) {}

// The gate for calls to the verification delegate: a stopped scene, a lost or destroyed handler or
// a lost delegate drops the report. The local strong pointers keep handler and delegate alive
// during the call. It runs before report() returns, so lambdas may capture locals by reference,
// and with no lock held, so the delegate may call the handler back.
template <class Report>
void NumberAuthScene::report(Report&& report) {
  if (stopped_.load()) return;
  auto handler = handler_.lock();
  if (!handler || handler->isDestroyed()) return;
  auto delegate = handler->verifyDelegate();
  if (!delegate) return;
  report(*delegate, *handler);
}

std::shared_ptr<NumberAuthEvent> NumberAuthScene::ownEvent(const char* code, const char* message) {
  return std::make_shared<NumberAuthEvent>(NSString::stringWithString(code), nullptr, message);
}

std::shared_ptr<NumberAuthEvent> NumberAuthScene::templateEvent() const {
  return std::make_shared<NumberAuthEvent>(template_.resultCode, template_.innerCode,
                                           "carrier answer");
}

// The queued work holds the scene strongly, so it lives until run() even if the handler drops it
// first.
void NumberAuthScene::start() {
  numberAuthQueue()->async([self = shared_from_this()] { self->run(); });
}

void NumberAuthScene::run() {
  auto handler = handler_.lock();
  // A stop or destroy can arrive between the queueing and this turn.
  if (stopped_.load() || !handler || handler->isDestroyed()) return;
  auto& carrier = NumberAuthCarrier::shared();

  auto token = handler->token();
  if (!token || !carrier.acceptsToken(token->string())) {
    // One fresh token from the delegate, then the carrier decides.
    std::shared_ptr<NumberAuthToken> fresh;
    // fresh stays null when the report is dropped as well as when the delegate returns none.
    report(
        [&](NumberAuthVerifyDelegate& d, NumberAuthHandler& h) { fresh = d.tokenForRefresh(h); });
    // Stored before the carrier judges it, so the handler holds the new token even if it is
    // refused.
    if (fresh) handler->setToken(fresh);
    if (!fresh || !carrier.acceptsToken(fresh->string())) {
      // Without a fresh token the failure names the old one, which may itself be null.
      auto failed = fresh ? fresh : token;
      report([&](NumberAuthVerifyDelegate& d, NumberAuthHandler& h) {
        d.tokenAuthDidFail(h, failed, ownEvent(kNumberAuthTokenRefused, "token refused"));
      });
      finish(ownEvent(kNumberAuthTemplateFinished, "template finished"));
      return;
    }
  }
  report([](NumberAuthVerifyDelegate& d, NumberAuthHandler& h) { d.tokenAuthDidSucceed(h); });

  auto found = carrier.templateWithId(templateId_);
  if (!found) {
    report([&](NumberAuthVerifyDelegate& d, NumberAuthHandler& h) {
      d.verifyDidFail(h, "", ownEvent(kNumberAuthUnknownTemplate, "unknown template"));
    });
    finish(ownEvent(kNumberAuthTemplateFinished, "template finished"));
    return;
  }
  // Later taps read this copy, so configuring the carrier anew does not change a scene under way.
  template_ = *found;

  const auto configuration = carrier.configuration();
  auto model = std::make_shared<PhoneVerifyPageModel>(
      NumberAuthCarrier::maskedNumber(configuration.number), configuration.agreements, true);
  // This call does not go through report(), so it checks the stop flag itself. Styling happens
  // before the model is handed to the main queue.
  if (auto pageDelegate = pageDelegate_.lock(); pageDelegate && !stopped_.load())
    pageDelegate->customizePhoneVerifyPage(*handler, templateId_, template_.nodeName, *model);
  // state_ is read and written only in work on the SDK queue, which is why it needs no lock.
  state_ = State::showing;
  presentPage(std::move(model));
}

void NumberAuthScene::presentPage(std::shared_ptr<PhoneVerifyPageModel> model) {
  DispatchQueue::main()->async([self = shared_from_this(), model = std::move(model)] {
    // A stop before this turn found page_ empty and had nothing to dismiss; without this check the
    // page would still appear afterwards.
    if (self->stopped_.load()) return;
    auto presenter = self->presenter_.lock();
    auto page = PhoneVerifyViewController::presentableWithModel(model, self);
    if (presenter)
      presenter->presentViewController(page, true, [weak = std::weak_ptr(self)] {
        if (auto scene = weak.lock()) scene->pageDidAppear();
      });
    // Read straight after the present call, which relies on the link being set while the animation
    // still runs.
    if (!presenter || page->presentingViewController() == nullptr) {
      // Nothing to show the page over, or the controller would not present it.
      numberAuthQueue()->async([self] {
        self->report([](NumberAuthVerifyDelegate& d, NumberAuthHandler& h) {
          d.verifyDidInterrupt(h, ownEvent(kNumberAuthPageUnavailable, "page unavailable"));
        });
        self->finish(ownEvent(kNumberAuthTemplateFinished, "template finished"));
      });
      return;
    }
    // Kept only for a page that was really presented, so dismissPage() has nothing to do after a
    // failed attempt.
    self->page_ = std::move(page);
  });
}

// Goes through the SDK queue so that this event keeps its order among the other callbacks.
void NumberAuthScene::pageDidAppear() {
  numberAuthQueue()->async([self = shared_from_this()] {
    self->report([](NumberAuthVerifyDelegate& d, NumberAuthHandler& h) {
      d.authEventDidOccur(h, ownEvent(kNumberAuthPageShown, "page shown"));
    });
  });
}

void NumberAuthScene::oneTapTapped(bool agreementChecked) {
  numberAuthQueue()->async([self = shared_from_this(), agreementChecked] {
    // Drops a second tap queued behind one that finished the scene, and a tap while a halfway
    // answer is awaited.
    if (self->state_ != State::showing) return;
    // The state stays at showing, so the user can tick the agreement and tap again.
    if (!agreementChecked) {
      self->report([](NumberAuthVerifyDelegate& d, NumberAuthHandler& h) {
        d.authEventDidOccur(h, ownEvent(kNumberAuthAgreementNotChecked, "agreement not checked"));
      });
      return;
    }
    auto handler = self->handler_.lock();
    if (!handler) return;
    const auto& t = self->template_;
    const auto event = self->templateEvent();
    switch (t.outcome) {
      case NumberAuthOutcome::verify: {
        const auto masked = handler->nextMaskedToken(self->templateId_);
        self->report([&](NumberAuthVerifyDelegate& d, NumberAuthHandler& h) {
          d.verifyDidSucceed(h, t.nodeName, masked, event);
        });
        // Here the closing event carries the template's own codes, unlike the endings before the
        // page, which use kNumberAuthTemplateFinished.
        self->finish(event);
        return;
      }
      case NumberAuthOutcome::halfway: {
        const auto masked = handler->nextMaskedToken(self->templateId_);
        self->state_ = State::waitingHalfway;
        // Weak, so a delegate that keeps the answer does not keep the scene alive. The page stays
        // up meanwhile, and continueScene() leads to the same resolveHalfway().
        NumberAuthHalfwayAnswer answer = [weak = std::weak_ptr(self)](bool success) {
          if (auto scene = weak.lock()) scene->resolveHalfway(success);
        };
        self->report([&](NumberAuthVerifyDelegate& d, NumberAuthHandler& h) {
          d.halfwayVerifyDidSucceed(h, t.nodeName, masked, event, answer);
        });
        return;
      }
      case NumberAuthOutcome::fail:
        self->report([&](NumberAuthVerifyDelegate& d, NumberAuthHandler& h) {
          d.verifyDidFail(h, t.nodeName, event);
        });
        self->finish(event);
        return;
      case NumberAuthOutcome::interrupt:
        self->report([&](NumberAuthVerifyDelegate& d, NumberAuthHandler& h) {
          d.verifyDidInterrupt(h, event);
        });
        self->finish(event);
        return;
    }
  });
}

void NumberAuthScene::resolveHalfway(bool success) {
  numberAuthQueue()->async([self = shared_from_this(), success] {
    // The first answer finishes the scene, so a second one, or one with no halfway success
    // pending, does nothing.
    if (self->state_ != State::waitingHalfway) return;
    auto handler = self->handler_.lock();
    if (!handler) return;
    const auto& t = self->template_;
    const auto event = self->templateEvent();
    if (success) {
      // A new number, not the halfway one: on a new handler, halfway gives MT-T-1 for template "T"
      // and this gives MT-T-2 if nothing else verified between.
      const auto masked = handler->nextMaskedToken(self->templateId_);
      self->report([&](NumberAuthVerifyDelegate& d, NumberAuthHandler& h) {
        d.verifyDidSucceed(h, t.nodeName, masked, event);
      });
    } else {
      self->report([&](NumberAuthVerifyDelegate& d, NumberAuthHandler& h) {
        d.verifyDidFail(h, t.nodeName, event);
      });
    }
    self->finish(event);
  });
}

void NumberAuthScene::otherNumberTapped() {
  numberAuthQueue()->async([self = shared_from_this()] {
    if (self->state_ != State::showing) return;
    // The simulated SDK has no SMS pages: whatever number it is given, the one-tap way is left.
    const auto event = ownEvent(kNumberAuthOtherNumber, "other number");
    self->report([&](NumberAuthVerifyDelegate& d, NumberAuthHandler& h) {
      (void)d.phoneNumberForVerify(h, event);
    });
    // No finish() follows, so the state stays at showing, the page remains, and a one-tap result
    // can still come after this interrupt.
    self->report(
        [&](NumberAuthVerifyDelegate& d, NumberAuthHandler& h) { d.verifyDidInterrupt(h, event); });
  });
}

void NumberAuthScene::backTapped() {
  numberAuthQueue()->async([self = shared_from_this()] {
    // Unlike the one-tap button, back also works while a halfway answer is awaited; finish() then
    // makes a late answer void.
    if (self->state_ == State::finished) return;
    self->report([](NumberAuthVerifyDelegate& d, NumberAuthHandler& h) {
      d.verifyDidInterrupt(h, ownEvent(kNumberAuthUserCancelled, "cancelled"));
    });
    self->finish(ownEvent(kNumberAuthTemplateFinished, "template finished"));
  });
}

void NumberAuthScene::agreementTapped(const NumberAuthAgreement& agreement) {
  // The agreement is copied, since the caller's reference may be gone when the work runs.
  numberAuthQueue()->async([self = shared_from_this(), agreement] {
    if (self->state_ == State::finished) return;
    self->report([&](NumberAuthVerifyDelegate& d, NumberAuthHandler& h) {
      d.agreementDidTap(h, agreement.name, agreement.url, ownEvent("0", "agreement"));
    });
  });
}

// Must run on the SDK queue, as it writes state_. The state changes first, so taps and answers
// queued behind it are ignored and templateDidFinish is the closing report. The dismissal goes to
// the main queue, where page_ is used.
void NumberAuthScene::finish(const std::shared_ptr<NumberAuthEvent>& event) {
  state_ = State::finished;
  report([&](NumberAuthVerifyDelegate& d, NumberAuthHandler& h) { d.templateDidFinish(h, event); });
  DispatchQueue::main()->async([self = shared_from_this()] { self->dismissPage(); });
}

// Call on the main queue, because dismissPage() uses page_ without a lock. The flag is set first
// so that reports not yet begun are dropped; one already past the check in report() still
// completes.
void NumberAuthScene::stop() {
  stopped_.store(true);
  dismissPage();
}

void NumberAuthScene::dismissPage() {
  // Empty before the page is presented and after it is dismissed, so stop() after finish() does
  // nothing more here.
  if (!page_) return;
  if (page_->isBeingPresented()) {
    // A page still coming up cannot be dismissed yet; its presentation ends on a later turn.
    DispatchQueue::main()->async([self = shared_from_this()] { self->dismissPage(); });
    return;
  }
  // Cleared before the dismissal, so a repeated call returns early. A page that has already gone
  // or is going is just released.
  auto page = std::exchange(page_, nullptr);
  if (page->presentingViewController() && !page->isBeingDismissed())
    page->dismissViewControllerAnimated(true);
}

}  // namespace numberauth
