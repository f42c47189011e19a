#pragma once
// Opening a path beneath a directory held open, with no symbolic link followed at any step and no
// step above that directory. A path checked by name and then opened by name can be changed in
// between (a folder on it swapped for a link); a path opened this way cannot lead anywhere else.

#include <sys/types.h>

#include <string>

#include "Foundation/FileDescriptor.h"

// Opens `relative` ("a/b/c", no "..", no leading '/'; "" is `directory` itself) beneath the open
// directory `directory` with `flags` (O_CLOEXEC is always added). An invalid descriptor with
// errno set otherwise: ELOOP when a link is met on the way or at the end, EXDEV when the path
// would leave `directory`.
FileDescriptor openBeneath(int directory, const std::string& relative, int flags, mode_t mode = 0);

// The same by a walk of one component at a time, each opened with O_NOFOLLOW: what openBeneath
// falls back on where the kernel has no openat2 (before 5.6, or filtered by a sandbox).
FileDescriptor openBeneathByWalk(int directory, const std::string& relative, int flags,
                                 mode_t mode = 0);

// The folder that holds `relative`, opened beneath `directory` for the *at() calls, and the last
// component in `name` ("" when `relative` is ""; then the folder is `directory` itself, reopened).
FileDescriptor openParentBeneath(int directory, const std::string& relative, std::string& name);
