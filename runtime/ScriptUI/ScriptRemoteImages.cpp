/*
 * Downloads and decodes pictures away from the main thread, then hands each result to the main
 * queue, which puts it into its image view. Every image gets a block of its own, so a failed one
 * prints its line and the rest still load. The view is held weakly throughout, so a fetch does not
 * keep a replaced screen's views alive.
 */
#include "ScriptUI/ScriptRemoteImages.h"

#include <cstdio>

#include "Dispatch/Dispatch.h"
#include "Foundation/NSURL.h"
#include "UIKit/ImageCodecs.h"
#include "UIKit/UIImage.h"
#include "UIKit/UIImageView.h"
#include "modules/Fetch/HttpGet.h"

namespace orvanta {

namespace {

// A picked photo's limits.
constexpr std::size_t kMaximumBytes = std::size_t{16} << 20;
constexpr std::uint64_t kMaximumSide = 32768;
constexpr std::uint64_t kMaximumPixels = 40000000;

// The picture, or why there is none.
std::shared_ptr<UIImage> fetchPicture(const std::string& url, std::string& failure) {
  auto response = httpGet(url, kMaximumBytes);
  if (!response.ok) {
    failure = response.failure;
    return nullptr;
  }
  if (response.body.empty()) {
    failure = "the response is empty";
    return nullptr;
  }
  // The size is read before the picture is decoded, so a small file that unpacks to a huge bitmap
  // is turned away before its pixels take up memory.
  const auto size = codecs::pictureSize(response.body);
  if (!size) {
    failure = "the response is no PNG or JPEG picture";
    return nullptr;
  }
  // The sides are checked first, which keeps the product at 2^30 or less. 8000 by 5000 is exactly
  // 40,000,000 and passes; 8000 by 5001 does not.
  if (size->width < 1 || size->height < 1 || size->width > kMaximumSide ||
      size->height > kMaximumSide || size->width * size->height > kMaximumPixels) {
    failure = "the picture is larger than 32,768 pixels a side or 40,000,000 in all";
    return nullptr;
  }
  auto image = UIImage::imageWithData(response.body);
  if (!image) failure = "the picture cannot be decoded";
  return image;
}

}  // namespace

bool isRemoteImageURI(const std::string& uri) {
  if (!uri.starts_with("http://") && !uri.starts_with("https://")) return false;
  // The prefix alone would let a URL without a host through.
  const auto url = NSURL::URLWithString(uri);
  return url && (url->scheme() == "http" || url->scheme() == "https") && !url->host().empty();
}

ScriptRemoteImages::ScriptRemoteImages()
    : queue_(DispatchQueue::make("net.orvanta.ui.images", DispatchQoS::userInitiated)) {}

void ScriptRemoteImages::load(std::vector<ScriptRemoteImage> images) {
  for (auto& image : images) {
    queue_->async([image = std::move(image)] {
      std::string failure;
      auto picture = fetchPicture(image.url, failure);
      DispatchQueue::main()->async([image, picture = std::move(picture), failure] {
        if (!picture) {
          std::fprintf(stderr, "Orvanta: host.ui: the picture of %s did not load: %s\n",
                       image.path.c_str(), failure.c_str());
          return;
        }
        auto view = image.view.lock();
        if (!view) return;
        view->setImage(picture);
        // Its size may change the stacks' and lists' around it.
        for (std::shared_ptr<UIView> v = view; v; v = v->superview()) v->setNeedsLayout();
      });
    });
  }
}

}  // namespace orvanta
