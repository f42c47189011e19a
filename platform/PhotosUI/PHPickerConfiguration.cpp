/*
 * Builds the two ready-made filters, each a new object holding just the uniform type its assets
 * conform to.
 */
#include "PhotosUI/PHPickerConfiguration.h"

#include "UniformTypeIdentifiers/UTType.h"

std::shared_ptr<PHPickerFilter> PHPickerFilter::imagesFilter() {
  return std::make_shared<PHPickerFilter>(UTType::image().identifier());
}

std::shared_ptr<PHPickerFilter> PHPickerFilter::videosFilter() {
  return std::make_shared<PHPickerFilter>("public.movie");
}
