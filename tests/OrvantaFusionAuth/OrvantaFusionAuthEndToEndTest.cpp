// Verifications through the real shell: a bundle that sets up, starts a template and prints every
// "onEvent" it gets, a simulated carrier and a person, both from a flow.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "RunApp.h"

namespace orvanta {
namespace {

namespace fs = std::filesystem;

// The head of each flow: the simulated carrier accepts only the token "good", and the template id
// picks the outcome. Whether a code is quoted matters: 7 and 600011 are YAML numbers, not strings,
// and so are missing from the events expected below, while "-2" gets through.
const char* kCarrier = R"(carrier:
  number: "13912345678"
  tokens: [good]
  agreements: [{name: 《用户协议》, url: "https://orvanta.example/terms"}]
  templates:
    ok: {outcome: verify, nodeName: phoneVerify, resultCode: "600000", innerCode: 7}
    half: {outcome: halfway, nodeName: halfNode, resultCode: "600001", innerCode: "-2"}
    no: {outcome: fail, nodeName: failNode, resultCode: 600011}
)";

// Builds the script for one run. The listener is added before initialize, so the token's own event
// is not missed. The sorted key list given to JSON.stringify fixes the order of the properties,
// which lets events be compared as text. Token and template id are pasted between quotes
// unescaped, so they must hold no quote or backslash.
std::string bundle(const std::string& token, const std::string& templateId) {
  return R"(
"use strict";
host.registerApplication("main", async () => {
  const auth = host.modules.OrvantaFusionAuth;
  auth.addListener("onEvent", async (e) => {
    console.log("event " + JSON.stringify(e, Object.keys(e).sort()));
    if (e.type === "halfwayVerifySuccess") await auth.continueScene(true);
    if (e.type === "templateFinish") {
      await auth.destroy();
      host.exit(0);
    }
  });
  await auth.initialize("scheme", ")" +
         token + R"(");
  await auth.start(")" +
         templateId + R"(");
});
)";
}

// In the first case the button is tapped before the box is ticked, which gives only the 600002
// event; the same tap after ticking verifies. In the halfway case the script's continueScene(true)
// leads to a second success with a new token, MT-half-2 after MT-half-1.
TEST(OrvantaFusionAuthEndToEnd, EachOutcomeReachesTheScript) {
  const struct {
    const char* what;
    // `steps` is pasted below "steps:" in the flow, so its lines bring their own YAML indentation.
    std::string token, templateId, steps;
    // The complete list in order: a missing, additional or misplaced event fails the case.
    std::vector<std::string> events;
  } cases[] = {
      {"verified after the box is ticked",
       "good",
       "ok",
       "  - waitFor: PhoneVerifyViewController\n  - tapOn: 本机号码一键验证\n"
       "  - tapOn: 同意协议\n  - tapOn: 本机号码一键验证\n",
       {R"({"type":"tokenAuthSuccess"})", R"({"errorCode":"600001","type":"authEvent"})",
        R"({"errorCode":"600002","type":"authEvent"})",
        R"({"errorCode":"600000","nodeName":"phoneVerify","token":"MT-ok-1","type":"verifySuccess"})",
        R"({"errorCode":"600000","type":"templateFinish"})"}},
      {"halfway, continued with true",
       "good",
       "half",
       "  - waitFor: PhoneVerifyViewController\n  - tapOn: 同意协议\n  - tapOn: 本机号码一键验证\n",
       {R"({"type":"tokenAuthSuccess"})", R"({"errorCode":"600001","type":"authEvent"})",
        R"({"errorCode":"600001","innerCode":"-2","nodeName":"halfNode","token":"MT-half-1","type":"halfwayVerifySuccess"})",
        R"({"errorCode":"600001","innerCode":"-2","nodeName":"halfNode","token":"MT-half-2","type":"verifySuccess"})",
        R"({"errorCode":"600001","innerCode":"-2","type":"templateFinish"})"}},
      {"failed, its numeric code left out",
       "good",
       "no",
       "  - waitFor: PhoneVerifyViewController\n  - tapOn: 同意协议\n  - tapOn: 本机号码一键验证\n",
       {R"({"type":"tokenAuthSuccess"})", R"({"errorCode":"600001","type":"authEvent"})",
        R"({"nodeName":"failNode","type":"verifyFailed"})", R"({"type":"templateFinish"})"}},
      // No step: a flow that runs out of steps ends the run, and this one has nothing to wait for.
      {"a refused token",
       "stale",
       "ok",
       "",
       {R"({"errorCode":"600003","type":"tokenAuthFailure"})",
        R"({"errorCode":"600008","type":"templateFinish"})"}},
      {"an agreement read, then the page left",
       "good",
       "ok",
       "  - waitFor: PhoneVerifyViewController\n  - tapOn: 《用户协议》\n"
       "  - waitFor: SFSafariViewController\n  - assertVisible: orvanta.example\n"
       "  - tapOn: 完成\n  - waitFor: PhoneVerifyViewController\n  - tapOn: 返回\n",
       {R"({"type":"tokenAuthSuccess"})", R"({"errorCode":"600001","type":"authEvent"})",
        R"({"errorCode":"600005","type":"verifyInterrupt"})",
        R"({"errorCode":"600008","type":"templateFinish"})"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path folder = testing::makeTemporaryFolder();
    const fs::path flow = folder / "flow.yaml";
    // The unnamed stream is closed at the end of this statement, so the flow is fully written
    // before the app starts. No steps are written as an explicit empty list, since a bare "steps:"
    // is null in YAML.
    std::ofstream(flow) << kCarrier << (c.steps.empty() ? "steps: []\n" : "steps:\n" + c.steps);
    auto run = testing::runApp(bundle(c.token, c.templateId), {"--flow", flow.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> events;
    std::istringstream out(run.out);
    // Only lines that begin with "event " count; cutting off these 6 characters leaves the JSON,
    // and other output is ignored.
    for (std::string line; std::getline(out, line);)
      if (line.rfind("event ", 0) == 0) events.push_back(line.substr(6));
    EXPECT_EQ(events, c.events) << run.err;
    fs::remove_all(folder);
  }
}

// The outcome "maybe" is not one the carrier knows. The run must end with status 2, before the
// script prints anything, and the error text must name the key at fault.
TEST(OrvantaFusionAuthEndToEnd, AMalformedCarrierStopsTheRunBeforeLaunch) {
  const fs::path folder = testing::makeTemporaryFolder();
  const fs::path flow = folder / "flow.yaml";
  std::ofstream(flow) << "carrier: {templates: {t: {outcome: maybe}}}\nsteps: []\n";
  auto run = testing::runApp("host.registerApplication('main', () => console.log('launched'));",
                             {"--flow", flow.string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out.find("launched"), std::string::npos);
  EXPECT_NE(run.err.find("outcome"), std::string::npos) << run.err;
  fs::remove_all(folder);
}

TEST(OrvantaFusionAuthEndToEnd, ExitWhileThePageIsUpEndsTheRun) {
  const fs::path folder = testing::makeTemporaryFolder();
  const fs::path flow = folder / "flow.yaml";
  // The flow would wait a long while for a screen that never comes; the script's exit wins.
  std::ofstream(flow) << kCarrier
                      << "steps:\n  - waitFor: SFSafariViewController\n    timeout: 50\n";
  // The first "authEvent" follows the accepted token, so the script calls exit in the middle of a
  // verification, without destroying the module first.
  auto run = testing::runApp(R"(
host.registerApplication("main", async () => {
  const auth = host.modules.OrvantaFusionAuth;
  auth.addListener("onEvent", (e) => { if (e.type === "authEvent") host.exit(3); });
  await auth.initialize("scheme", "good");
  await auth.start("ok");
});
)",
                             {"--flow", flow.string()});
  // The script's own status must come out, distinct from the 0 of a finished run and the 2 of a
  // malformed flow.
  EXPECT_EQ(run.status, 3) << run.err;
  fs::remove_all(folder);
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

// Runs the packaged example app instead of a script built here, once for each of its sign-in
// flows.
TEST(OrvantaFusionAuthEndToEnd, TheExampleAppSignsInThroughItsFlows) {
  const struct {
    const char* flow;
    const char* last;  // the last event the sign-in screen prints
  } cases[] = {
      {"sign-in.yaml", R"({"errorCode":"600000","type":"templateFinish"})"},
      {"sign-in-halfway.yaml",
       R"({"errorCode":"600010","innerCode":"-3","type":"templateFinish"})"},
      {"sign-in-refused-token.yaml", R"({"errorCode":"600008","type":"templateFinish"})"},
      {"sign-in-agreement.yaml", R"({"errorCode":"600008","type":"templateFinish"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flow);
    // A new folder for each flow, so a screenshot found in it can only come from this run.
    const std::string shots = testing::makeTemporaryFolder();
    auto run = testing::runPackage(
        {"--flow", testing::examplesPath() + "/flows/" + c.flow, "--screenshots", shots});
    EXPECT_EQ(run.status, 0) << run.err;
    // The app prints its events behind "sign-in event "; the expected line may stand anywhere in
    // the output, so the events before it are not compared.
    EXPECT_NE(run.out.find(std::string("sign-in event ") + c.last), std::string::npos) << run.out;
    // At least one screenshot must have been written. The alias `fs` from above still holds here,
    // since the unnamed namespaces of one source file are the same namespace.
    EXPECT_FALSE(fs::is_empty(shots));
    fs::remove_all(shots);
  }
}

}  // namespace
}  // namespace orvanta
