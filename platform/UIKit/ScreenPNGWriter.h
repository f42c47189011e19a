#pragma once
// PNG encoding fast enough for a flow that takes a screenshot at every step: the rows are
// filtered and deflated in strips on several threads at once, and the strips joined into one
// standard zlib stream, as parallel compressors do. Opaque pixels only (screens have no alpha).

#include <cstdint>
#include <optional>
#include <vector>

#include "UIKit/ImageCodecs.h"

namespace orvanta::codecs {

std::optional<std::vector<uint8_t>> encodeOpaquePNGInStrips(const NativePixels& pixels,
                                                            int compressionLevel);

}  // namespace orvanta::codecs
