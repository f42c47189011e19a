#pragma once
// One running verification template: token authentication, the page, the person's taps on it
// and the carrier's answer. Its steps run in order on the SDK's thread; the page is shown and
// dismissed on the main queue. A stopped scene reports nothing more.

#include <atomic>
#include <memory>
#include <string>

#include "sdk/NumberAuth/NumberAuthCarrier.h"
#include "sdk/NumberAuth/NumberAuthEvent.h"
#include "sdk/NumberAuth/NumberAuthPageDelegate.h"
#include "sdk/NumberAuth/NumberAuthQueue.h"
#include "sdk/NumberAuth/NumberAuthVerifyDelegate.h"

class UIViewController;

namespace numberauth {

class NumberAuthHandler;
class PhoneVerifyViewController;

class NumberAuthScene : public std::enable_shared_from_this<NumberAuthScene> {
 public:
  NumberAuthScene(std::weak_ptr<NumberAuthHandler> handler, std::string templateId,
                  std::weak_ptr<UIViewController> presenter,
                  std::weak_ptr<NumberAuthPageDelegate> pageDelegate);

  const std::string& templateId() const { return templateId_; }

  // Queues the scene's first steps on the SDK's thread.
  void start();
  // The halfway answer, and continue scene: settles a scene that waits after a halfway success.
  void resolveHalfway(bool success);
  // Main queue: no more reports; the page goes away.
  void stop();

  // The person on the page, main queue.
  void oneTapTapped(bool agreementChecked);
  void otherNumberTapped();
  void backTapped();
  void agreementTapped(const NumberAuthAgreement& agreement);
  void pageDidAppear();

 private:
  enum class State { starting, showing, waitingHalfway, finished };

  // SDK thread: calls the report with the delegate and the handler unless the scene is stopped,
  // the handler destroyed or the delegate gone.
  template <class Report>
  void report(Report&& report);
  void run();
  void presentPage(std::shared_ptr<class PhoneVerifyPageModel> model);
  void finish(const std::shared_ptr<NumberAuthEvent>& event);
  void dismissPage();
  std::shared_ptr<NumberAuthEvent> templateEvent() const;
  static std::shared_ptr<NumberAuthEvent> ownEvent(const char* code, const char* message);

  const std::weak_ptr<NumberAuthHandler> handler_;
  const std::string templateId_;
  const std::weak_ptr<UIViewController> presenter_;
  const std::weak_ptr<NumberAuthPageDelegate> pageDelegate_;
  std::atomic<bool> stopped_{false};
  // SDK thread only.
  State state_ = State::starting;
  NumberAuthTemplate template_;
  // Main queue only.
  std::shared_ptr<UIViewController> page_;
};

}  // namespace numberauth
