#pragma once
// The network pictures of the script's screen: image nodes whose uri is http:// or https:// are
// drawn at their size and background at first, and their pictures are fetched after the render,
// one at a time on a queue of their own, under the fetch module's limits and a picked photo's
// (a file of 1 byte to 16 MiB, a PNG or JPEG whose header gives sides of 1 to 32,768 pixels and
// at most 40,000,000 pixels in all). A picture that arrives goes into its view if the view is
// still there; one that does not prints one line and leaves the placeholder.

#include <memory>
#include <string>
#include <vector>

class DispatchQueue;
class UIImageView;

namespace orvanta {

struct ScriptRemoteImage {
  std::weak_ptr<UIImageView> view;
  std::string url;
  std::string path;  // the node's, for the line a failure prints
};

// Whether the uri is one to fetch from the network.
bool isRemoteImageURI(const std::string& uri);

class ScriptRemoteImages {
 public:
  ScriptRemoteImages();
  // Main thread; returns at once.
  void load(std::vector<ScriptRemoteImage> images);

 private:
  std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace orvanta
