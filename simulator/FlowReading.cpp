/*
 * Turns YAML nodes and names taken from a flow into checked C++ values. A reader either returns a
 * value that has passed its checks or ends in StepContext::fail, which puts the step's name before
 * the message and hands it to failFlow to throw Flow::Error. Callers therefore need no error path
 * of their own, and no partial result reaches them.
 */
#include "simulator/FlowReading.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

#include "simulator/Flow.h"
#include "simulator/FlowText.h"

namespace orvanta {

namespace {
// Counted in bytes, not characters. The message in checkScreenshotName spells the limit out, so
// change both together.
constexpr std::size_t kMaximumScreenshotName = 200;
}  // namespace

void failFlow(const std::string& message) {
  throw Flow::Error("flow: " + message);
}

// Messages are written to follow the step's name: step 3 with keyword tapOn and "needs a text"
// gives "flow: step 3 (tapOn) needs a text".
void StepContext::fail(const std::string& message) const {
  std::string name = name_;
  if (!keyword_.empty()) name += " (" + keyword_ + ")";
  failFlow(name + " " + message);
}

std::string scalarText(const YAML::Node& node, const StepContext& step, const char* what) {
  if (!node.IsScalar()) step.fail("needs " + std::string(what) + " as a string");
  return node.Scalar();
}

// Only zero length counts as empty; a string of spaces passes.
std::string nonEmptyText(const YAML::Node& node, const StepContext& step, const char* what) {
  std::string text = scalarText(node, step, what);
  if (text.empty()) step.fail("needs " + std::string(what) + " that is not empty");
  return text;
}

// Numbers are read by hand: yaml-cpp's own conversion goes through a stream, which takes "1e400"
// for infinity on some libraries and leaves the rest unread on others.
double flowNumber(const YAML::Node& node, const StepContext& step, const char* what) {
  if (!node.IsScalar()) step.fail("needs " + std::string(what) + " as a number");
  const std::string& text = node.Scalar();
  const char* begin = text.data();
  const char* end = begin + text.size();
  // from_chars takes no leading plus, so "+5" is read from the 5.
  if (begin != end && *begin == '+') ++begin;
  double value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  // "1e400" sets error, "12px" stops before the end, and "inf" and "nan" parse but fail isfinite.
  if (error != std::errc() || stop != end || begin == end || !std::isfinite(value) ||
      std::fabs(value) > kMaximumFlowMagnitude)
    step.fail("needs " + std::string(what) + " as a number from -1000000 to 1000000");
  return value;
}

std::size_t flowWholeNumber(const YAML::Node& node, const StepContext& step, const char* what) {
  std::size_t value = 0;
  // A list, map or null becomes empty text and so gets the same message as a bad number.
  const std::string text = node.IsScalar() ? node.Scalar() : std::string();
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "1.5" stops at the point, and "-1" fails because from_chars reads no minus sign into an
  // unsigned type.
  if (text.empty() || error != std::errc() || stop != text.data() + text.size() || value > 10000)
    step.fail("needs " + std::string(what) + " as a whole number from 0 to 10000");
  return value;
}

bool flowBoolean(const YAML::Node& node, const StepContext& step, const char* what) {
  const std::string text = node.IsScalar() ? node.Scalar() : std::string();
  if (text == "true") return true;
  if (text == "false") return false;
  step.fail("needs " + std::string(what) + " as true or false");
}

std::set<std::string> keysOf(const YAML::Node& map, std::initializer_list<const char*> allowed,
                             const StepContext& step, const char* what) {
  std::set<std::string> keys;
  for (const auto& entry : map) {
    if (!entry.first.IsScalar())
      step.fail("has a key in " + std::string(what) + " that is not a string");
    const std::string key = entry.first.Scalar();
    bool known = false;
    for (const char* a : allowed) known = known || key == a;
    if (!known) step.fail("has " + quoted(key) + " in " + what + ", which it does not take");
    // insert reports false for a key already in the set, which is how a repeated key shows.
    if (!keys.insert(key).second) step.fail("has " + quoted(key) + " twice in " + what);
  }
  return keys;
}

std::filesystem::path fileInFlowFolder(const std::string& relative, const FileConfinement& folder,
                                       const StepContext& step, const char* verb) {
  const std::filesystem::path given(relative);
  // Must come before the join below: an absolute right-hand side would replace the root, and a NUL
  // would cut the path short at c_str().
  if (relative.empty() || given.is_absolute() || relative.find('\0') != std::string::npos)
    step.fail("needs a path relative to the flow's folder");
  const auto resolution = folder.resolve((folder.root(0) / given).string());
  if (resolution.status == FileConfinement::Status::outside)
    step.fail(std::string(verb) + " a file outside the flow's folder");
  struct stat st {};
  // A directory or a pipe exists too, so the mode is checked as well.
  if (resolution.status != FileConfinement::Status::inside || !resolution.exists ||
      ::stat(resolution.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    step.fail(std::string(verb) + " something that is not a file");
  return resolution.path;
}

void checkScreenshotName(const std::string& name, const StepContext& step) {
  bool printable = true;
  // The cast keeps UTF-8 bytes from 0x80 up from counting as negative, so accented names pass.
  for (const char c : name)
    printable = printable && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f;
  if (name.empty() || name.size() > kMaximumScreenshotName || !printable ||
      name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name.find("..") != std::string::npos)
    step.fail("needs a file name of 1 to 200 characters without a path separator or \"..\"");
}

// Default stream precision keeps six significant digits: 2.50 gives "2.5", 1000000 gives "1e+06".
std::string formatNumber(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace orvanta
