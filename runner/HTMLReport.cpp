/*
 * Builds one HTML page from the results of several flows, with the totals in the title and heading
 * and a section for each flow. htmlReport walks the flows, and addFlow appends each section to a
 * single growing string. A section's pictures come from the attachment lines in the suite's output
 * and from a look through the flow's screenshot folder with picturesIn, whose times are compared
 * with those in flow.earlier. Text taken from a report is escaped before it enters the page, and
 * picture addresses are percent-encoded.
 */
#include "runner/HTMLReport.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "simulator/FlowReport.h"

namespace orvanta {

namespace {

namespace fs = std::filesystem;

// HTML takes XML's escaping; line breaks stay, for the output shown as it was written.
std::string escaped(const std::string& text) {
  return xmlContent(text);
}

// A file address relative to the page, each segment percent-encoded where a URL needs it.
std::string href(const fs::path& picture, const fs::path& folder) {
  std::error_code ec;
  // The error_code overload gives an empty path instead of throwing, and the picture's own path is
  // then used. With the page in out, out/shots/a b.png becomes shots/a%20b.png.
  fs::path relative = fs::relative(picture, folder, ec);
  if (ec || relative.empty()) relative = picture;
  std::string out;
  // The bytes are read as unsigned because isalnum must not get a negative value, and so that a
  // byte above 7F prints as two hex digits: é in UTF-8 gives %C3%A9.
  for (const unsigned char c : relative.generic_string()) {
    if (std::isalnum(c) ||
        std::string_view("-._~/").find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      // Room for the percent sign, two hex digits and the terminating zero.
      char code[4];
      std::snprintf(code, sizeof code, "%%%02X", c);
      out += code;
    }
  }
  return out;
}

std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", value);
  return text;
}

// Copies the output line by line, each with its line break, and drops the lines that begin with
// the 13-character marker. A marker further along a line does not remove that line. A last line
// without a break is kept as it is.
std::string withoutAttachments(const std::string& output) {
  std::string kept;
  std::size_t start = 0;
  while (start < output.size()) {
    std::size_t end = output.find('\n', start);
    end = end == std::string::npos ? output.size() : end + 1;
    if (output.compare(start, 13, "[[ATTACHMENT|") != 0) kept.append(output, start, end - start);
    start = end;
  }
  return kept;
}

// Attached pictures come first, in the order the output names them, then the others found in the
// folder. A relative attachment path is taken as relative to the screenshot folder.
std::vector<fs::path> picturesOf(const HTMLFlow& flow) {
  std::vector<fs::path> pictures;
  std::set<fs::path> seen;
  for (const auto& attached : flow.suite.attachments()) {
    fs::path path = attached;
    if (flow.screenshots && path.is_relative()) path = *flow.screenshots / path;
    // Comparing normalized paths makes shots/./a.png and shots/a.png one picture, so a file
    // attached twice is shown once.
    if (seen.insert(path.lexically_normal()).second) pictures.push_back(path);
  }
  if (flow.screenshots) {
    std::vector<fs::path> found;
    for (const auto& [path, written] : picturesIn(*flow.screenshots)) {
      // A picture that was in the folder earlier is shown only if its write time has changed
      // since, which keeps out those left by a previous run. The lookup is by exact path, so
      // flow.earlier must spell the folder as flow.screenshots does.
      const auto earlier = flow.earlier.find(path);
      if (!seen.count(path.lexically_normal()) &&
          (earlier == flow.earlier.end() || earlier->second != written))
        found.push_back(path);
    }
    pictures.insert(pictures.end(), found.begin(), found.end());
  }
  return pictures;
}

// Goes into the page unescaped. The class names must match those addFlow writes, including the
// status- prefix on table cells.
const char* style = R"(
body { font: 15px/1.4 system-ui, sans-serif; margin: 24px; color: #1c1c1e; background: #f2f2f7; }
h1 { font-size: 22px; }
section { background: #fff; border-radius: 12px; padding: 16px 20px; margin: 0 0 20px; }
section.failed { border-left: 6px solid #d70015; }
section.passed { border-left: 6px solid #248a3d; }
h2 { font-size: 18px; margin: 0 0 8px; }
p.file { font-size: 13px; color: #636366; margin: -4px 0 8px; }
.badge { font-size: 13px; padding: 2px 8px; border-radius: 8px; color: #fff; margin-right: 8px; }
.failed .badge { background: #d70015; } .passed .badge { background: #248a3d; }
table { border-collapse: collapse; margin: 8px 0; }
td { padding: 3px 12px 3px 0; vertical-align: top; }
td.status-failed { color: #d70015; font-weight: 600; } td.status-skipped { color: #8e8e93; }
.failure { color: #d70015; white-space: pre-wrap; font-family: ui-monospace, monospace; }
pre { background: #f2f2f7; padding: 8px; overflow: auto; max-height: 320px; white-space: pre-wrap; }
.pictures { display: flex; flex-wrap: wrap; gap: 12px; }
figure { margin: 0; } figcaption { font-size: 13px; color: #636366; }
figure img { width: 240px; border: 1px solid #d1d1d6; border-radius: 8px; }
)";

void addFlow(std::string& page, const HTMLFlow& flow, const fs::path& folder) {
  using Status = JUnitCase::Status;
  const auto& suite = flow.suite;
  // The section's state comes from flow.passed, not from the cases, so a flow can be shown as
  // failed without any failed step.
  const char* state = flow.passed ? "passed" : "failed";
  page += "<section class=\"" + std::string(state) + "\">\n<h2><span class=\"badge\">" +
          (flow.passed ? "PASSED" : "FAILED") + "</span>" + escaped(suite.name) + " <small>" +
          seconds(suite.seconds) + "</small></h2>\n";
  if (!flow.file.empty())
    page += "<p class=\"file\">" + escaped(flow.file.filename().string()) + "</p>\n";
  // Only the first failed step's message stands at the top; the details of each failed step follow
  // in the table.
  for (const auto& c : suite.cases)
    if (c.status == Status::failed) {
      page += "<p class=\"failure\">" + escaped(c.message) + "</p>\n";
      break;
    }
  page += "<table>\n";
  for (const auto& c : suite.cases) {
    const char* status = c.status == Status::passed   ? "passed"
                         : c.status == Status::failed ? "failed"
                                                      : "skipped";
    page += "<tr><td class=\"status-" + std::string(status) + "\">" + status + "</td><td>" +
            escaped(c.name) + "</td><td>" + seconds(c.seconds) + "</td></tr>\n";
    if (c.status == Status::failed && !c.detail.empty())
      page += "<tr><td></td><td colspan=\"2\"><pre class=\"failure\">" + escaped(c.detail) +
              "</pre></td></tr>\n";
  }
  page += "</table>\n";
  // The attachment lines are for CI systems; the page shows the pictures themselves.
  std::string output = withoutAttachments(suite.systemOut);
  for (const auto& c : suite.cases) output += withoutAttachments(c.systemOut);
  std::string errors = suite.systemErr;
  for (const auto& c : suite.cases) errors += c.systemErr;
  if (!output.empty()) page += "<h3>Console</h3>\n<pre>" + escaped(output) + "</pre>\n";
  if (!errors.empty()) page += "<h3>Standard error</h3>\n<pre>" + escaped(errors) + "</pre>\n";
  const auto pictures = picturesOf(flow);
  if (!pictures.empty()) {
    page += "<div class=\"pictures\">\n";
    for (const auto& picture : pictures) {
      // Encoding leaves no quote or markup character in the address, so it goes into both
      // attributes without HTML escaping.
      const std::string address = href(picture, folder);
      page += "<figure><a href=\"" + address + "\"><img src=\"" + address + "\" alt=\"" +
              escaped(picture.filename().string()) + "\" loading=\"lazy\"></a><figcaption>" +
              escaped(picture.stem().string()) + "</figcaption></figure>\n";
    }
    page += "</div>\n";
  }
  page += "</section>\n";
}

}  // namespace

// Looks at the folder itself and not its subfolders; a folder that is not there gives an empty
// map. The extension must be exactly .png, in lower case.
std::map<fs::path, fs::file_time_type> picturesIn(const fs::path& folder) {
  std::map<fs::path, fs::file_time_type> pictures;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return pictures;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().extension() != ".png") continue;
    const auto written = entry.last_write_time(ec);
    // A file whose time cannot be read, perhaps because it has just been removed, is left out.
    if (!ec) pictures.emplace(entry.path(), written);
  }
  return pictures;
}

std::string htmlReport(const std::vector<HTMLFlow>& flows, const fs::path& folder) {
  std::size_t failed = 0;
  for (const auto& flow : flows) failed += !flow.passed;
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>Flows: " +
      std::to_string(flows.size() - failed) + " passed, " + std::to_string(failed) +
      " failed</title>\n<style>" + style + "</style>\n</head>\n<body>\n<h1>" +
      std::to_string(flows.size()) + (flows.size() == 1 ? " flow: " : " flows: ") +
      std::to_string(flows.size() - failed) + " passed, " + std::to_string(failed) +
      " failed</h1>\n";
  // Two passes over the flows: the first takes those with passed false, the second the rest. Each
  // group keeps the given order, so A passed, B failed, C passed comes out as B, A, C.
  for (const bool failedFirst : {true, false})
    for (const auto& flow : flows)
      if (flow.passed != failedFirst) addFlow(page, flow, folder);
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace orvanta
