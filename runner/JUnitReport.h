#pragma once
// JUnit XML reports as the flows' processes write them, read back and merged into one: a
// testsuite per flow, its steps as test cases.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

struct JUnitCase {
  enum class Status { passed, failed, skipped };
  std::string name;
  std::string className;
  double seconds = 0;
  Status status = Status::passed;
  std::string message;  // of the failure or the skipping
  std::string type;     // of the failure
  std::string detail;   // the failure's text (a stack, say)
  std::string systemOut;
  std::string systemErr;
};

struct JUnitSuite {
  std::string name;
  double seconds = 0;
  std::vector<JUnitCase> cases;
  std::string systemOut;
  std::string systemErr;

  std::size_t count(JUnitCase::Status status) const;
  bool failed() const { return count(JUnitCase::Status::failed) > 0; }
  // The paths of the [[ATTACHMENT|path]] lines of its output and its cases' output, in order.
  std::vector<std::string> attachments() const;
};

// The suites of a report file; nothing when it cannot be read or is not a JUnit report.
std::optional<std::vector<JUnitSuite>> readJUnitReport(const std::filesystem::path& file);

// One report of all the suites, as a document.
std::string junitReportXML(const std::string& name, const std::vector<JUnitSuite>& suites);

// Text for XML's attributes and elements: the markup characters escaped, and what XML 1.0 cannot
// hold replaced by U+FFFD.
std::string xmlEscaped(const std::string& text);

}  // namespace orvanta
