#pragma once

#include <string>

// The folder for the process's temporary files, with a trailing slash: $TMPDIR when it is set to
// an absolute path, else /tmp/.
std::string NSTemporaryDirectory();
