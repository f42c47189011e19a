#include "simulator/FlowReport.h"

#include <glib.h>

#include <cstdio>

#include "Foundation/AtomicFileWrite.h"

namespace orvanta {

namespace {

// Whether XML 1.0 can hold the character at all, escaped or not.
bool xmlCanHold(gunichar c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

}  // namespace

// Text for an attribute or element: the five markup characters escaped, line ends written as
// references so attributes keep them, and what XML 1.0 cannot hold at all (most control
// characters, U+FFFE and U+FFFF, broken UTF-8) replaced with U+FFFD, so that a flow's odd text
// never makes the whole report unreadable.
std::string xmlText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const auto byte = static_cast<unsigned char>(*p);
    if (byte < 0x80) {
      ++p;
      switch (byte) {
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
        case '\n':
          out += "&#10;";
          break;
        case '\r':
          out += "&#13;";
          break;
        case '\t':
          out += "&#9;";
          break;
        default:
          if (xmlCanHold(byte))
            out += static_cast<char>(byte);
          else
            out += "\xEF\xBF\xBD";
      }
      continue;
    }
    const gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      ++p;
      continue;
    }
    const char* next = g_utf8_next_char(p);
    if (xmlCanHold(c))
      out.append(p, next);
    else
      out += "\xEF\xBF\xBD";
    p = next;
  }
  return out;
}

// Element content keeps its line breaks as they are: readers show system-out as it was written.
std::string xmlContent(const std::string& text) {
  std::string out = xmlText(text);
  std::string kept;
  kept.reserve(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out.compare(i, 5, "&#10;") == 0) {
      kept += '\n';
      i += 4;
    } else {
      kept += out[i];
    }
  }
  return kept;
}

namespace {

// A negative duration is written as zero; 1.5 gives 1.500.
std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value < 0 ? 0.0 : value);
  return text;
}

}  // namespace

std::string flowReportXML(const Flow& flow, const std::vector<FlowStepOutcome>& outcomes,
                          double totalSeconds, const FlowRunOutput& output) {
  using Status = FlowStepOutcome::Status;
  std::size_t failures = 0, skipped = 0;
  for (const auto& o : outcomes) {
    failures += o.status == Status::failed || o.status == Status::running;
    skipped += o.status == Status::skipped;
  }
  const std::string name = xmlText(flow.name);
  const std::string counts = " tests=\"" + std::to_string(flow.steps.size()) + "\" failures=\"" +
                             std::to_string(failures) + "\" errors=\"0\" skipped=\"" +
                             std::to_string(skipped) + "\" time=\"" + seconds(totalSeconds) + "\"";
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites name=\"" + name + "\"" + counts + ">\n";
  xml += "  <testsuite name=\"" + name + "\"" + counts + ">\n";
  for (std::size_t i = 0; i < flow.steps.size(); ++i) {
    static const FlowStepOutcome notReached;
    const FlowStepOutcome& outcome = i < outcomes.size() ? outcomes[i] : notReached;
    xml += "    <testcase name=\"" + xmlText(flow.steps[i].text) + "\" classname=\"" + name +
           "\" time=\"" + seconds(outcome.seconds) + "\"";
    std::string body;
    std::string type = flow.stepWord;
    type += ' ';
    type += std::to_string(flow.steps[i].number);
    switch (outcome.status) {
      case Status::passed:
        break;
      case Status::failed:
        body += "      <failure message=\"" + xmlText(outcome.message) + "\" type=\"" + type + "\"";
        // Appended piece by piece: GCC 12 at -O3 takes the one expression for overlapping copies.
        if (outcome.details.empty()) {
          body += "/>\n";
        } else {
          body += '>';
          body += xmlContent(outcome.details);
          body += "</failure>\n";
        }
        break;
      case Status::running:
        body +=
            "      <failure message=\"not finished: the run ended while this step was "
            "running\" type=\"" +
            type + "\"/>\n";
        break;
      case Status::skipped:
        body += "      <skipped message=\"" + xmlText(outcome.message) + "\"/>\n";
        break;
    }
    if (!outcome.attachments.empty()) {
      body += "      <system-out>";
      for (const auto& file : outcome.attachments)
        body += "[[ATTACHMENT|" + xmlContent(file.string()) + "]]\n";
      body += "</system-out>\n";
    }
    xml += body.empty() ? "/>\n" : ">\n" + body + "    </testcase>\n";
  }
  if (!output.standardOutput.empty())
    xml += "    <system-out>" + xmlContent(output.standardOutput) + "</system-out>\n";
  if (!output.standardError.empty())
    xml += "    <system-err>" + xmlContent(output.standardError) + "</system-err>\n";
  xml += "  </testsuite>\n</testsuites>\n";
  return xml;
}

std::error_code writeFlowReport(const std::filesystem::path& file, const Flow& flow,
                                const std::vector<FlowStepOutcome>& outcomes, double totalSeconds,
                                const FlowRunOutput& output) {
  // Rewritten at every step: whole after a crash of the process is what it needs, and a flush to
  // the disk at every step would cost more than the step.
  return writeFileAtomically(file, flowReportXML(flow, outcomes, totalSeconds, output),
                             {.newFileMode = 0666, .flush = false});
}

}  // namespace orvanta
