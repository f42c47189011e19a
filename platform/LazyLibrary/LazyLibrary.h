#pragma once
// A library that only some runs need (drawing, text layout, image coding, cryptography, fonts,
// the network), loaded by its first use rather than at launch: a bundle that never draws or hashes
// then never pays for loading it and all it depends on. Once loaded it stays loaded, since such
// libraries keep caches and handlers for the life of the process.

#include <mutex>
#include <stdexcept>
#include <string>

namespace orvanta {

// The library, or one of its functions, cannot be had.
class LibraryUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Opens a library and looks up its functions, remembering the first thing that failed.
class LibraryLoader {
 public:
  explicit LibraryLoader(const char* soname);
  template <class F>
  void operator()(F*& slot, const char* name) {
    slot = reinterpret_cast<F*>(symbol(name));
  }
  // For a library whose own set-up can fail once its functions are found.
  void fail(std::string why) {
    if (failure_.empty()) failure_ = std::move(why);
  }
  // Empty when the library and every function asked for were found.
  const std::string& failure() const { return failure_; }

 private:
  void* symbol(const char* name);

  std::string soname_;
  void* handle_ = nullptr;
  std::string failure_;
};

// Writes "Orvanta: <what>" on standard error the first time `flag` is passed: a library that is
// missing is said once, not at every draw that goes without it.
void reportLibraryUnavailable(std::once_flag& flag, const LibraryUnavailable& error);

// The functions of one library, as a struct of pointers filled by `Fill(LibraryLoader&,
// Functions&)`, loaded once by the first call of get() from any thread. Kept as objects that are
// never destroyed, so that work still drawing while the process exits finds them whole.
template <class Functions>
class LazyLibrary {
 public:
  using Fill = void (*)(LibraryLoader&, Functions&);
  LazyLibrary(const char* soname, Fill fill) : soname_(soname), fill_(fill) {}

  // Throws LibraryUnavailable, naming the library and what is missing, on this and every later
  // call when the library cannot be loaded.
  const Functions& get() {
    std::call_once(loaded_, [this] {
      LibraryLoader loader(soname_);
      if (loader.failure().empty()) fill_(loader, functions_);
      failure_ = loader.failure();
    });
    if (!failure_.empty()) throw LibraryUnavailable(failure_);
    return functions_;
  }

  // The functions, or null after reporting once why the library cannot be had: for callers
  // whose own failure (no image, text of no size) is the platform's answer.
  const Functions* getOrReport() {
    try {
      return &get();
    } catch (const LibraryUnavailable& error) {
      reportLibraryUnavailable(reported_, error);
      return nullptr;
    }
  }

 private:
  const char* soname_;
  Fill fill_;
  std::once_flag loaded_;
  std::once_flag reported_;
  Functions functions_{};
  std::string failure_;
};

}  // namespace orvanta
