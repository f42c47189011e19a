#pragma once
// Where SQLite puts the files it makes for itself (large sorts, temporary tables and indices,
// statement journals, VACUUM's copy). Left to the library they go to the system's temporary
// folder, outside the app's container, and to whichever folder it finds next when that one
// cannot be written.

#include <string>

namespace orvanta {

// The name of a VFS that works as the default one but opens every temporary file in `folder`
// (an absolute path), making the folder when it is missing; a temporary file that cannot be
// made there fails the statement rather than going elsewhere. Registered once per folder, for
// the rest of the process.
const char* temporaryFilesVfs(const std::string& folder);

}  // namespace orvanta
