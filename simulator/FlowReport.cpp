/*
 * Builds the whole report as one string in memory, then hands it to an atomic file write. Steps
 * and outcomes are paired by index, so both lists must be in the same order. Text from the flow
 * and from outcome messages goes through xmlText before it is put between quotes, and durations go
 * through seconds.
 */
#include "simulator/FlowReport.h"

#include <glib.h>

#include <cstdio>

#include "Foundation/AtomicFileWrite.h"

namespace orvanta {

namespace {

// Text for an attribute or element: the five markup characters escaped, and what XML 1.0 cannot
// hold at all (control characters, broken UTF-8) replaced, so that a flow's odd text never makes
// the whole report unreadable.
std::string xmlText(const std::string& text) {
  std::string valid;
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    // g_utf8_validate leaves bad at the first byte it rejects, a NUL included, or at end. One byte
    // is replaced at a time: for a, 0xFF, b the a is kept, 0xFF becomes U+FFFD and the scan
    // resumes at b.
    const char* bad = nullptr;
    g_utf8_validate(p, end - p, &bad);
    valid.append(p, bad);
    if (bad == end) break;
    valid += "\xEF\xBF\xBD";  // U+FFFD
    p = bad + 1;
  }
  std::string out;
  for (const char c : valid) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // The test needs the unsigned copy: where char is signed, bytes from 0x80 up are negative
        // and would pass for control characters. A newline becomes a reference because a parser
        // turns a literal one in an attribute into a space.
        if (u < 0x20 && c != '\n' && c != '\t')
          out += "\xEF\xBF\xBD";
        else if (c == '\n')
          out += "&#10;";
        else
          out += c;
    }
  }
  return out;
}

// A negative duration is written as zero; 1.5 gives 1.500.
std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value < 0 ? 0.0 : value);
  return text;
}

}  // namespace

std::string flowReportXML(const Flow& flow, const std::vector<FlowStepOutcome>& outcomes,
                          double totalSeconds) {
  using Status = FlowStepOutcome::Status;
  std::size_t failures = 0, skipped = 0;
  for (const auto& o : outcomes) {
    failures += o.status == Status::failed;
    skipped += o.status == Status::skipped;
  }
  const std::string name = xmlText(flow.name);
  // The single suite holds all the cases, so the same totals serve both elements.
  const std::string counts = " tests=\"" + std::to_string(flow.steps.size()) + "\" failures=\"" +
                             std::to_string(failures) + "\" errors=\"0\" skipped=\"" +
                             std::to_string(skipped) + "\" time=\"" + seconds(totalSeconds) + "\"";
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites name=\"" + name + "\"" + counts + ">\n";
  xml += "  <testsuite name=\"" + name + "\"" + counts + ">\n";
  for (std::size_t i = 0; i < flow.steps.size(); ++i) {
    // A step without an entry is written from a default outcome: skipped, zero seconds, no
    // message.
    const FlowStepOutcome outcome = i < outcomes.size() ? outcomes[i] : FlowStepOutcome{};
    xml += "    <testcase name=\"" + xmlText(flow.steps[i].text) + "\" classname=\"" + name +
           "\" time=\"" + seconds(outcome.seconds) + "\"";
    switch (outcome.status) {
      case Status::passed:
        xml += "/>\n";
        break;
      case Status::failed:
        xml += ">\n      <failure message=\"" + xmlText(outcome.message) + "\" type=\"step " +
               std::to_string(flow.steps[i].number) + "\"/>\n    </testcase>\n";
        break;
      case Status::skipped:
        xml +=
            ">\n      <skipped message=\"" + xmlText(outcome.message) + "\"/>\n    </testcase>\n";
        break;
    }
  }
  xml += "  </testsuite>\n</testsuites>\n";
  return xml;
}

std::error_code writeFlowReport(const std::filesystem::path& file, const Flow& flow,
                                const std::vector<FlowStepOutcome>& outcomes, double totalSeconds) {
  return writeFileAtomically(file, flowReportXML(flow, outcomes, totalSeconds));
}

}  // namespace orvanta
