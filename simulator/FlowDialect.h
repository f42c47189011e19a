#pragma once
// Flows in the dialect mobile teams already keep their UI flows in: a config document (`appId`,
// `name`, `tags`, `env`), a `---` line, then a bare list of commands:
//
//   appId: net.orvanta.app
//   name: Add a note
//   env: {TITLE: Groceries}
//   ---
//   - launchApp: {clearState: true}
//   - tapOn: "New note"
//   - inputText: ${TITLE}
//   - assertVisible: {text: "Groc.*", enabled: true}
//   - runFlow: {file: common/back-home.yaml, when: {visible: Back}}
//   - repeat: {while: {notVisible: Done}, commands: [{scroll: {}}]}
//
// The commands become the same steps as the shell's own format; `${NAME}` in any string takes
// the -e NAME=VALUE of the command line or the config's `env`. A command outside those the shell
// carries out, or one it cannot carry out (assertTrue), is refused before launch with one line.

#include <filesystem>
#include <string>

#include "simulator/Flow.h"

namespace orvanta {

// Whether the text is a flow in the common dialect: a map holding `appId`, then a list.
bool isFlowDialect(const std::string& text);

// Reads a flow in the common dialect; `file` is where it lies (files that runFlow names are
// relative to its folder). Throws Flow::Error.
Flow parseFlowDialect(const std::string& text, const std::filesystem::path& file,
                      const Flow::Environment& environment);

}  // namespace orvanta
