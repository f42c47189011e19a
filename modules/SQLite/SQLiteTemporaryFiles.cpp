#include "modules/SQLite/SQLiteTemporaryFiles.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace orvanta {

namespace {

// A temporary file's name lives in its own file structure, after the default VFS's part of it:
// the default VFS keeps the name it was given until the file closes.
struct FolderVfs {
  sqlite3_vfs vfs{};
  sqlite3_vfs* base = nullptr;
  std::string folder;
  std::string name;
  int baseFileSize = 0;  // where the name starts in a file structure
};

FolderVfs& of(sqlite3_vfs* vfs) {
  return *static_cast<FolderVfs*>(vfs->pAppData);
}

int openFile(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  FolderVfs& self = of(vfs);
  if (name) return self.base->xOpen(self.base, name, file, flags, outFlags);
  if (::mkdir(self.folder.c_str(), 0700) != 0 && errno != EEXIST) return SQLITE_CANTOPEN;
  char* path = reinterpret_cast<char*>(file) + self.baseFileSize;
  const std::size_t room = static_cast<std::size_t>(vfs->mxPathname) + 1;
  // Made anew, never opened if it is there: the file is the library's alone, and it is removed
  // from the folder as soon as it is open.
  flags |= SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE | SQLITE_OPEN_DELETEONCLOSE;
  int rc = SQLITE_CANTOPEN;
  for (int attempt = 0; attempt < 4 && rc == SQLITE_CANTOPEN; ++attempt) {
    std::uint64_t random = 0;
    sqlite3_randomness(sizeof random, &random);
    const int length =
        std::snprintf(path, room, "%s/sqlite-%016" PRIx64, self.folder.c_str(), random);
    if (length < 0 || static_cast<std::size_t>(length) >= room) return SQLITE_CANTOPEN;
    rc = self.base->xOpen(self.base, path, file, flags, outFlags);
  }
  return rc;
}

sqlite3_vfs* base(sqlite3_vfs* vfs) {
  return of(vfs).base;
}

std::unique_ptr<FolderVfs> makeVfs(const std::string& folder, int index) {
  auto self = std::make_unique<FolderVfs>();
  self->base = sqlite3_vfs_find(nullptr);
  self->folder = folder;
  self->name = "orvanta-temporary-" + std::to_string(index);
  // Rounded up so that the name after it does not disturb the alignment of the next allocation.
  self->baseFileSize = (self->base->szOsFile + 7) & ~7;
  sqlite3_vfs& vfs = self->vfs;
  vfs.iVersion = 2;
  vfs.szOsFile = self->baseFileSize + self->base->mxPathname + 1;
  vfs.mxPathname = self->base->mxPathname;
  vfs.zName = self->name.c_str();
  vfs.pAppData = self.get();
  vfs.xOpen = openFile;
  vfs.xDelete = [](sqlite3_vfs* v, const char* name, int syncDir) {
    return base(v)->xDelete(base(v), name, syncDir);
  };
  vfs.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* result) {
    return base(v)->xAccess(base(v), name, flags, result);
  };
  vfs.xFullPathname = [](sqlite3_vfs* v, const char* name, int size, char* out) {
    return base(v)->xFullPathname(base(v), name, size, out);
  };
  vfs.xDlOpen = [](sqlite3_vfs* v, const char* name) { return base(v)->xDlOpen(base(v), name); };
  vfs.xDlError = [](sqlite3_vfs* v, int size, char* out) { base(v)->xDlError(base(v), size, out); };
  vfs.xDlSym = [](sqlite3_vfs* v, void* handle, const char* symbol) {
    return base(v)->xDlSym(base(v), handle, symbol);
  };
  vfs.xDlClose = [](sqlite3_vfs* v, void* handle) { base(v)->xDlClose(base(v), handle); };
  vfs.xRandomness = [](sqlite3_vfs* v, int size, char* out) {
    return base(v)->xRandomness(base(v), size, out);
  };
  vfs.xSleep = [](sqlite3_vfs* v, int microseconds) {
    return base(v)->xSleep(base(v), microseconds);
  };
  vfs.xCurrentTime = [](sqlite3_vfs* v, double* now) {
    return base(v)->xCurrentTime(base(v), now);
  };
  vfs.xGetLastError = [](sqlite3_vfs* v, int size, char* out) {
    return base(v)->xGetLastError(base(v), size, out);
  };
  vfs.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* now) {
    return base(v)->xCurrentTimeInt64(base(v), now);
  };
  return self;
}

}  // namespace

const char* temporaryFilesVfs(const std::string& folder) {
  static std::mutex mutex;
  // Never freed: a connection may still use its VFS while the process ends.
  static auto* registered = new std::map<std::string, std::unique_ptr<FolderVfs>>();
  std::lock_guard lock(mutex);
  auto& entry = (*registered)[folder];
  if (!entry) {
    auto made = makeVfs(folder, static_cast<int>(registered->size()));
    if (sqlite3_vfs_register(&made->vfs, 0) != SQLITE_OK) {
      registered->erase(folder);
      return nullptr;
    }
    entry = std::move(made);
  }
  return entry->name.c_str();
}

}  // namespace orvanta
