#pragma once
// A flow's `carrier` map, read into the simulated carrier's configuration:
//
//   carrier:
//     number: "13912345678"            # the SIM's number
//     tokens: [good-token]             # accepted tokens; absent: any non-empty token
//     agreements:                      # links of the agreement text; absent: the carrier's own
//       - {name: 《用户协议》, url: "https://example.com/terms"}
//     templates:
//       sign-in: {outcome: verify, nodeName: phoneVerify, resultCode: "600000", innerCode: 7}
//
// outcome is verify, halfway, fail or interrupt. A code written as a quoted string, or plain text
// that is not a number, reaches the SDK's delegate as a string; a plain number as a number.

#include <yaml-cpp/yaml.h>

#include "sdk/NumberAuth/NumberAuthCarrier.h"

namespace orvanta {

// Throws Flow::Error with a one-line message naming what is wrong.
numberauth::NumberAuthCarrierConfiguration carrierFromFlow(const YAML::Node& carrier);

}  // namespace orvanta
