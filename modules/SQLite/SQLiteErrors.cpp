#include "modules/SQLite/SQLiteErrors.h"

namespace orvanta {

namespace {

constexpr std::size_t kHead = 120;
constexpr std::size_t kTail = 60;

// Moves a cut back to the start of a UTF-8 sequence, so neither piece holds half a character.
std::size_t characterStart(const std::string& text, std::size_t at) {
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

}  // namespace

std::string shortenedMessage(std::string message) {
  if (message.size() <= kHead + kTail + 8) return message;
  const std::size_t head = characterStart(message, kHead);
  const std::size_t tail = characterStart(message, message.size() - kTail);
  return message.substr(0, head) + " ... (" + std::to_string(tail - head) + " bytes cut) ... " +
         message.substr(tail);
}

}  // namespace orvanta
