#pragma once
// What the photo picker offers and how many items the person may choose.

#include <cstdint>
#include <memory>
#include <string>

// Which kinds of asset the picker shows.
class PHPickerFilter {
 public:
  static std::shared_ptr<PHPickerFilter> imagesFilter();
  static std::shared_ptr<PHPickerFilter> videosFilter();
  // The uniform type that the shown assets conform to.
  const std::string& typeIdentifier() const { return typeIdentifier_; }

  explicit PHPickerFilter(std::string typeIdentifier)
      : typeIdentifier_(std::move(typeIdentifier)) {}

 private:
  std::string typeIdentifier_;
};

// In which form the picked assets are handed over: `current` keeps the file as the library holds
// it (a HEIC stays HEIC); `compatible` may convert it; `automatic` lets the system choose.
enum class PHPickerConfigurationAssetRepresentationMode { automatic, current, compatible };

struct PHPickerConfiguration {
  // 0 for no limit.
  std::int64_t selectionLimit = 1;
  // Null shows every kind of asset.
  std::shared_ptr<PHPickerFilter> filter;
  PHPickerConfigurationAssetRepresentationMode preferredAssetRepresentationMode =
      PHPickerConfigurationAssetRepresentationMode::automatic;
};
