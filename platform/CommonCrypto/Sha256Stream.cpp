/*
 * Feeds data of any length to a backend that accepts only whole 64-byte blocks. Leftover bytes
 * wait in buffer_ between updates, and finish adds the padding and the total length.
 */
#include "CommonCrypto/Sha256Stream.h"

#include <cstring>

#include "CommonCrypto/SecureWipe.h"

namespace commoncrypto::detail {

Sha256Stream::Sha256Stream(const Sha256Backend& backend, const uint32_t state[8], uint64_t absorbed)
    : backend_(&backend), length_(absorbed) {
  std::memcpy(state_, state, sizeof state_);
}

Sha256Stream::~Sha256Stream() {
  secureWipe(state_, sizeof state_);
  secureWipe(buffer_, sizeof buffer_);
}

void Sha256Stream::update(const uint8_t* data, size_t length) {
  if (length == 0) return;
  length_ += length;
  // Between calls buffered_ stays below 64. A started block is completed first; if the data does
  // not fill it, nothing is compressed yet.
  if (buffered_ > 0) {
    const size_t taken =
        length < kSha256BlockSize - buffered_ ? length : kSha256BlockSize - buffered_;
    std::memcpy(buffer_ + buffered_, data, taken);
    buffered_ += taken;
    data += taken;
    length -= taken;
    if (buffered_ < kSha256BlockSize) return;
    backend_->compress(state_, buffer_, 1);
    buffered_ = 0;
  }
  const size_t whole = length / kSha256BlockSize;
  // Whole blocks are compressed straight from the caller's memory, without a copy through buffer_.
  if (whole > 0) backend_->compress(state_, data, whole);
  buffered_ = length % kSha256BlockSize;
  std::memcpy(buffer_, data + whole * kSha256BlockSize, buffered_);
}

void Sha256Stream::finish(uint32_t digest[8]) {
  constexpr size_t kLengthOffset = kSha256BlockSize - 8;
  const uint64_t bits = length_ * 8;
  buffer_[buffered_++] = 0x80;
  // The length needs the last 8 bytes. With 55 bytes buffered the 0x80 marker still fits before
  // it; with 56 the padding spills into a second block.
  if (buffered_ > kLengthOffset) {
    std::memset(buffer_ + buffered_, 0, kSha256BlockSize - buffered_);
    backend_->compress(state_, buffer_, 1);
    buffered_ = 0;
  }
  std::memset(buffer_ + buffered_, 0, kLengthOffset - buffered_);
  for (size_t i = 0; i < 8; ++i)
    buffer_[kLengthOffset + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  backend_->compress(state_, buffer_, 1);
  std::memcpy(digest, state_, sizeof state_);
}

}  // namespace commoncrypto::detail
