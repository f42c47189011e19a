#pragma once

#include <string>

// The folder for the app's temporary files, with a trailing slash: the folder "tmp" of its data
// container, as on the device, so that what the app sets aside stays with the rest of its data.
// Empty when there is no container or the folder cannot be made (see
// NSFileManager::temporaryDirectory).
std::string NSTemporaryDirectory();
