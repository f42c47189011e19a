#pragma once
// Reading a flow's YAML values, shared by both formats of flow file: each check names the step
// and what it needs in one line, and throws Flow::Error.

#include <yaml-cpp/yaml.h>

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "Foundation/FileConfinement.h"

namespace orvanta {

// Points and factors beyond this are typing errors; they would only overflow the geometry.
constexpr double kMaximumFlowMagnitude = 1e6;
// A step that waits longer than an hour is a mistake, not a flow.
constexpr double kMaximumStepTimeoutSeconds = 3600;

[[noreturn]] void failFlow(const std::string& message);

// Messages name a step by its number and, once known, its keyword.
class StepContext {
 public:
  explicit StepContext(std::string name) : name_(std::move(name)) {}
  explicit StepContext(std::size_t number) : name_("step " + std::to_string(number)) {}
  void setKeyword(std::string keyword) { keyword_ = std::move(keyword); }
  [[noreturn]] void fail(const std::string& message) const;

 private:
  std::string name_;
  std::string keyword_;
};

std::string scalarText(const YAML::Node& node, const StepContext& step, const char* what);
std::string nonEmptyText(const YAML::Node& node, const StepContext& step, const char* what);
// A number from -1000000 to 1000000.
double flowNumber(const YAML::Node& node, const StepContext& step, const char* what);
// A whole number from 0 to 10000.
std::size_t flowWholeNumber(const YAML::Node& node, const StepContext& step, const char* what);
// true or false, as YAML writes them.
bool flowBoolean(const YAML::Node& node, const StepContext& step, const char* what);
// The keys of a map, checked against what it may hold.
std::set<std::string> keysOf(const YAML::Node& map, std::initializer_list<const char*> allowed,
                             const StepContext& step, const char* what);
// A regular file inside `folder`, named relative to it.
std::filesystem::path fileInFlowFolder(const std::string& relative, const FileConfinement& folder,
                                       const StepContext& step, const char* verb);
void checkScreenshotName(const std::string& name, const StepContext& step);
std::string formatNumber(double value);

}  // namespace orvanta
