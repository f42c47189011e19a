/*
 * Reads JUnit XML into suites and cases, and writes a list of suites back as one document. Reading
 * is driven by GMarkup, which calls startElement, text and endElement in document order; they
 * share a Reading that holds the suites so far and says where the next text belongs. Writing first
 * adds up the totals, since they stand in the root element's attributes, and then writes each
 * suite with its cases and output. The attachment paths are not stored but picked out of the
 * output each time they are asked for.
 */
#include "runner/JUnitReport.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "simulator/FlowReport.h"

namespace orvanta {

namespace {

// Three decimals without a unit, as the time attribute takes it: 1.5 gives 1.500, and a negative
// time gives 0.000.
std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value < 0 ? 0.0 : value);
  return text;
}

// GMarkup passes names and values as two parallel arrays ended by a null pointer, so both pointers
// advance together. The result belongs to the parser and must be copied before the callback
// returns.
const char* attribute(const char** names, const char** values, const char* wanted) {
  for (; *names; ++names, ++values)
    if (std::string_view(*names) == wanted) return *values;
  return nullptr;
}

// A missing attribute or text that does not start with a number gives 0.
double secondsOf(const char* text) {
  return text ? std::strtod(text, nullptr) : 0;
}

// Where the text of the element being read goes.
enum class Into { nothing, suiteOut, suiteErr, caseOut, caseErr, caseDetail };

// The parser's state between callbacks. New cases and text go to the last suite in the list, and
// inCase decides whether output belongs to that suite or to its last case.
struct Reading {
  std::vector<JUnitSuite> suites;
  Into into = Into::nothing;
  bool inCase = false;
};

void startElement(GMarkupParseContext*, const char* element, const char** names,
                  const char** values, gpointer data, GError**) {
  auto& r = *static_cast<Reading*>(data);
  const std::string_view name = element;
  // Each start and end tag resets the target, so the line breaks and indentation between elements
  // are not taken for output.
  r.into = Into::nothing;
  if (name == "testsuite") {
    JUnitSuite suite;
    if (const char* n = attribute(names, values, "name")) suite.name = n;
    suite.seconds = secondsOf(attribute(names, values, "time"));
    r.suites.push_back(std::move(suite));
    return;
  }
  // Elements before the first testsuite, such as the testsuites root, are passed over.
  if (r.suites.empty()) return;
  auto& suite = r.suites.back();
  if (name == "testcase") {
    JUnitCase testCase;
    if (const char* n = attribute(names, values, "name")) testCase.name = n;
    if (const char* c = attribute(names, values, "classname")) testCase.className = c;
    testCase.seconds = secondsOf(attribute(names, values, "time"));
    suite.cases.push_back(std::move(testCase));
    r.inCase = true;
  } else if ((name == "failure" || name == "error" || name == "skipped") && r.inCase) {
    auto& testCase = suite.cases.back();
    // An error element counts as a failure too, so the two are no longer told apart after reading.
    testCase.status = name == "skipped" ? JUnitCase::Status::skipped : JUnitCase::Status::failed;
    if (const char* m = attribute(names, values, "message")) testCase.message = m;
    if (const char* t = attribute(names, values, "type")) testCase.type = t;
    r.into = Into::caseDetail;
  } else if (name == "system-out") {
    r.into = r.inCase ? Into::caseOut : Into::suiteOut;
  } else if (name == "system-err") {
    r.into = r.inCase ? Into::caseErr : Into::suiteErr;
  }
}

void endElement(GMarkupParseContext*, const char* element, gpointer data, GError**) {
  auto& r = *static_cast<Reading*>(data);
  if (std::string_view(element) == "testcase") r.inCase = false;
  r.into = Into::nothing;
}

void text(GMarkupParseContext*, const char* text, gsize length, gpointer data, GError**) {
  auto& r = *static_cast<Reading*>(data);
  if (r.suites.empty() || r.into == Into::nothing) return;
  auto& suite = r.suites.back();
  // GMarkup's text is not zero-terminated and one element's text may come in several pieces, hence
  // the explicit length here and the appending below.
  const std::string_view chunk(text, length);
  switch (r.into) {
    case Into::suiteOut:
      suite.systemOut += chunk;
      break;
    case Into::suiteErr:
      suite.systemErr += chunk;
      break;
    case Into::caseOut:
      suite.cases.back().systemOut += chunk;
      break;
    case Into::caseErr:
      suite.cases.back().systemErr += chunk;
      break;
    case Into::caseDetail:
      suite.cases.back().detail += chunk;
      break;
    case Into::nothing:
      break;
  }
}

// Takes at most one path from each line, and the marker may stand anywhere in it. A line without
// the closing brackets is skipped.
void attachmentsIn(const std::string& output, std::vector<std::string>& paths) {
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    const auto start = line.find("[[ATTACHMENT|");
    if (start == std::string::npos) continue;
    const auto end = line.find("]]", start);
    if (end == std::string::npos) continue;
    // The marker is 13 characters long. For [[ATTACHMENT|a.png]] start is 0 and end is 18, which
    // leaves the 5 characters of a.png.
    paths.push_back(line.substr(start + 13, end - start - 13));
  }
}

// Empty content gives no element at all, which junitReportXML relies on to see whether a case has
// any output.
std::string element(const char* name, const std::string& content, const char* indent) {
  if (content.empty()) return "";
  return std::string(indent) + "<" + name + ">" + xmlContent(content) + "</" + name + ">\n";
}

}  // namespace

std::size_t JUnitSuite::count(JUnitCase::Status status) const {
  std::size_t n = 0;
  for (const auto& c : cases) n += c.status == status;
  return n;
}

std::vector<std::string> JUnitSuite::attachments() const {
  std::vector<std::string> paths;
  attachmentsIn(systemOut, paths);
  for (const auto& c : cases) attachmentsIn(c.systemOut, paths);
  return paths;
}

std::optional<std::vector<JUnitSuite>> readJUnitReport(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  const std::string xml = content.str();
  static const GMarkupParser parser{startElement, endElement, text, nullptr, nullptr};
  Reading reading;
  // The context keeps a pointer to reading, so reading must live until the context is freed.
  GMarkupParseContext* context = g_markup_parse_context_new(
      &parser, static_cast<GMarkupParseFlags>(G_MARKUP_IGNORE_QUALIFIED), &reading, nullptr);
  GError* error = nullptr;
  // The declaration line is not markup that GMarkup reads.
  std::string_view body = xml;
  if (body.starts_with("<?xml")) body.remove_prefix(std::min(body.size(), body.find("?>") + 2));
  // The second call runs only if the first succeeded. It catches a document that stops too early,
  // for example with elements still open.
  const bool read = g_markup_parse_context_parse(context, body.data(), body.size(), &error) &&
                    g_markup_parse_context_end_parse(context, &error);
  g_clear_error(&error);
  g_markup_parse_context_free(context);
  // Well-formed XML without a testsuite is refused as well, so a returned list holds at least one
  // suite.
  if (!read || reading.suites.empty()) return std::nullopt;
  return reading.suites;
}

std::string junitReportXML(const std::string& name, const std::vector<JUnitSuite>& suites) {
  using Status = JUnitCase::Status;
  std::size_t tests = 0, failures = 0, skipped = 0;
  double total = 0;
  for (const auto& s : suites) {
    tests += s.cases.size();
    failures += s.count(Status::failed);
    skipped += s.count(Status::skipped);
    total += s.seconds;
  }
  // Shared by the root and each suite, so both carry the same attributes. Errors are always 0
  // because failures already include them.
  auto counts = [](std::size_t tests, std::size_t failures, std::size_t skipped, double time) {
    return " tests=\"" + std::to_string(tests) + "\" failures=\"" + std::to_string(failures) +
           "\" errors=\"0\" skipped=\"" + std::to_string(skipped) + "\" time=\"" + seconds(time) +
           "\"";
  };
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites name=\"" + xmlText(name) + "\"" + counts(tests, failures, skipped, total) +
         ">\n";
  for (const auto& suite : suites) {
    xml += "  <testsuite name=\"" + xmlText(suite.name) + "\"" +
           counts(suite.cases.size(), suite.count(Status::failed), suite.count(Status::skipped),
                  suite.seconds) +
           ">\n";
    for (const auto& c : suite.cases) {
      // A case without a class name takes its suite's name.
      xml += "    <testcase name=\"" + xmlText(c.name) + "\" classname=\"" +
             xmlText(c.className.empty() ? suite.name : c.className) + "\" time=\"" +
             seconds(c.seconds) + "\"";
      // Built ahead of the opening tag's end, because whether there is any output decides how the
      // tag is closed.
      const std::string inside = element("system-out", c.systemOut, "      ") +
                                 element("system-err", c.systemErr, "      ");
      // A passed case without output is written as a single self-closing element. Failed and
      // skipped cases need a body in any case.
      if (c.status == Status::passed && inside.empty()) {
        xml += "/>\n";
        continue;
      }
      xml += ">\n";
      if (c.status == Status::failed)
        xml += "      <failure message=\"" + xmlText(c.message) + "\" type=\"" + xmlText(c.type) +
               "\">" + xmlContent(c.detail) + "</failure>\n";
      else if (c.status == Status::skipped)
        xml += "      <skipped message=\"" + xmlText(c.message) + "\"/>\n";
      // The case's output follows its failure or skipped element.
      xml += inside + "    </testcase>\n";
    }
    // The suite's own output comes after its cases, indented one level less than theirs.
    xml += element("system-out", suite.systemOut, "    ");
    xml += element("system-err", suite.systemErr, "    ");
    xml += "  </testsuite>\n";
  }
  xml += "</testsuites>\n";
  return xml;
}

}  // namespace orvanta
