/*
 * Stands in for the NumberAuth SDK in tests by turning operations into text lines that a test can
 * compare as one sequence. The sdk object owns the log and hands the same one to each handler it
 * creates, so lines from both kinds of object interleave in the order they were made. The handler
 * calls its delegate at one point only, while a scene is being stopped.
 */
#pragma once
// An SDK that writes down every operation made on it, in order, and starts nothing.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sdk/NumberAuth/NumberAuthSdk.h"

namespace orvanta::testing {

class OperationLog {
 public:
  // The mutex lets one thread add lines while another adds or takes them.
  void add(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    // The exchange happens under the lock and leaves an empty list, so a second take returns only
    // the lines added since the first.
    return std::exchange(lines_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

class RecordingHandler : public numberauth::NumberAuthHandler {
 public:
  RecordingHandler(std::shared_ptr<OperationLog> log,
                   std::shared_ptr<numberauth::NumberAuthToken> token, std::string schemeCode)
      : NumberAuthHandler(std::move(token), std::move(schemeCode)), log_(std::move(log)) {}

  void setVerifyDelegate(std::weak_ptr<numberauth::NumberAuthVerifyDelegate> delegate) override {
    // A weak pointer whose delegate has already died is logged as null too, since lock() cannot
    // tell the two apart.
    log_->add(delegate.lock() ? "setVerifyDelegate" : "setVerifyDelegate(null)");
    delegate_ = delegate;
  }
  void startScene(const std::string& templateId, std::shared_ptr<UIViewController> controller,
                  std::weak_ptr<numberauth::NumberAuthPageDelegate> pageDelegate) override {
    log_->add("startScene " + templateId + (controller ? " controller" : " null") +
              (pageDelegate.lock() ? " delegate" : " null"));
    // This is a strong reference, so the controller lives at least as long as the handler or until
    // the next startScene.
    lastController = controller;
  }
  void replaceToken(std::shared_ptr<numberauth::NumberAuthToken> token) override {
    log_->add("replaceToken " + token->string());
  }
  void continueScene(const std::string& templateId, bool success) override {
    log_->add("continueScene " + templateId + (success ? " true" : " false"));
  }
  void stopScene(const std::string& templateId) override {
    log_->add("stopScene " + templateId);
    // An SDK may report while it stops; such a report must not reach the module.
    if (auto delegate = delegate_.lock()) delegate->verifyDidInterrupt(*this, nullptr);
  }
  void destroy() override { log_->add("destroy"); }

  std::weak_ptr<numberauth::NumberAuthVerifyDelegate> delegate_;
  std::shared_ptr<UIViewController> lastController;

 private:
  std::shared_ptr<OperationLog> log_;
};

class RecordingSdk : public numberauth::NumberAuthSdk {
 public:
  std::shared_ptr<OperationLog> log = std::make_shared<OperationLog>();
  std::shared_ptr<RecordingHandler> lastHandler;

  void setStatisticsEnabled(bool enabled) override {
    log->add(std::string("setStatisticsEnabled ") + (enabled ? "true" : "false"));
  }
  std::shared_ptr<numberauth::NumberAuthToken> tokenWithString(const std::string& s) override {
    log->add("tokenWithString " + s);
    return numberauth::NumberAuthToken::tokenWithString(s);
  }
  std::shared_ptr<numberauth::NumberAuthHandler> handlerWithToken(
      std::shared_ptr<numberauth::NumberAuthToken> token, const std::string& schemeCode) override {
    // The line is built before the token is moved into the handler below; after the move the
    // pointer would be null.
    log->add("handlerWithToken " + token->string() + " " + schemeCode);
    lastHandler = std::make_shared<RecordingHandler>(log, std::move(token), schemeCode);
    return lastHandler;
  }
};

}  // namespace orvanta::testing
