/*
 * Carries an activity's type, fixed at construction, together with a web page URL that can be set
 * later.
 */
#pragma once

#include <memory>
#include <string>

#include "Foundation/NSURL.h"

inline constexpr const char* NSUserActivityTypeBrowsingWeb = "NSUserActivityTypeBrowsingWeb";

class NSUserActivity : public NSObject {
 public:
  explicit NSUserActivity(std::string activityType) : activityType_(std::move(activityType)) {}
  const std::string& activityType() const { return activityType_; }
  const std::shared_ptr<NSURL>& webpageURL() const { return webpageURL_; }
  /* The URL object is shared, not copied; it is null until set, and passing null clears it. */
  void setWebpageURL(std::shared_ptr<NSURL> url) { webpageURL_ = std::move(url); }

 private:
  std::string activityType_;
  std::shared_ptr<NSURL> webpageURL_;
};
