#pragma once
// A PNG's chunks measured from their headers before a decoder sees them. libpng allocates each
// metadata chunk whole as its header declares it, and keeps what it read, so a file whose header
// lies (a text chunk claiming 2 GiB) or that is mostly metadata would cost memory out of
// proportion to its picture. Private to ImageIO.

#include <vips/vips.h>

#include <cstdint>

namespace ImageIOInternal {

// Largest data of one chunk other than the image data, in bytes: libpng's own default for a
// chunk it allocates.
inline constexpr std::int64_t kMaxPngMetadataChunk = 8'000'000;
// Largest data of all chunks other than the image data together, in bytes.
inline constexpr std::int64_t kMaxPngMetadataTotal = 16'000'000;

// Walks the chunk headers from the source's start, skipping over their data, and leaves the
// source at its start again. False when a chunk other than the image data declares more than the
// file holds or more than the limits above, when the chunks together pass the total, when a
// length is not a valid PNG length, or when the source cannot be read or rewound. A file that
// ends early is left for the decoder to refuse.
bool pngChunksWithinLimits(VipsSource* source);

}  // namespace ImageIOInternal
