#pragma once
// Runs verification templates for one scheme code and one token. Its operations are called on
// the main queue; it reports to its verification delegate on the SDK's own thread. Once
// destroyed it starts nothing and reports nothing more.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "Foundation/NSObject.h"
#include "sdk/NumberAuth/NumberAuthPageDelegate.h"
#include "sdk/NumberAuth/NumberAuthToken.h"
#include "sdk/NumberAuth/NumberAuthVerifyDelegate.h"

class UIViewController;

namespace numberauth {

class NumberAuthScene;

class NumberAuthHandler : public NSObject, public std::enable_shared_from_this<NumberAuthHandler> {
 public:
  NumberAuthHandler(std::shared_ptr<NumberAuthToken> token, std::string schemeCode);
  ~NumberAuthHandler() override;

  // The handler does not keep its delegates alive.
  virtual void setVerifyDelegate(std::weak_ptr<NumberAuthVerifyDelegate> delegate);
  // Authenticates the token, then shows the phone-number page over the controller, styled by
  // the page delegate. A scene already running for the same template is stopped first.
  virtual void startScene(const std::string& templateId,
                          std::shared_ptr<UIViewController> viewController,
                          std::weak_ptr<NumberAuthPageDelegate> pageDelegate);
  virtual void replaceToken(std::shared_ptr<NumberAuthToken> token);
  // Answers a template that waits after a halfway success; does nothing for any other.
  virtual void continueScene(const std::string& templateId, bool success);
  // Dismisses the template's page; the template reports nothing more.
  virtual void stopScene(const std::string& templateId);
  virtual void destroy();

  const std::string& schemeCode() const { return schemeCode_; }
  std::shared_ptr<NumberAuthToken> token() const;
  bool isDestroyed() const { return destroyed_.load(); }
  std::shared_ptr<NumberAuthVerifyDelegate> verifyDelegate() const;

 private:
  friend class NumberAuthScene;
  std::string nextMaskedToken(const std::string& templateId);
  void setToken(std::shared_ptr<NumberAuthToken> token);

  const std::string schemeCode_;
  std::atomic<bool> destroyed_{false};
  mutable std::mutex mutex_;  // guards everything below
  std::shared_ptr<NumberAuthToken> token_;
  std::weak_ptr<NumberAuthVerifyDelegate> delegate_;
  std::map<std::string, std::shared_ptr<NumberAuthScene>> scenes_;
  unsigned long long verifications_ = 0;
};

}  // namespace numberauth
