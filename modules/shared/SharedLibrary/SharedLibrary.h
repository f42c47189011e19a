#pragma once
// A library that only some bundles need, loaded when first needed rather than at launch: the
// process then pays for its loading only when it is used. Once loaded it stays loaded, since
// libraries of this kind register handlers that run at exit.

#include <initializer_list>
#include <stdexcept>
#include <string>

namespace orvanta {

class SharedLibrary {
 public:
  // The library, or one of its functions, cannot be had.
  class Unavailable : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  // Loads the first of `names` that loads. Throws Unavailable, naming the first of them, when
  // none does.
  explicit SharedLibrary(std::initializer_list<const char*> names);

  // The named function, as type F (the function's own type, from its header). Throws Unavailable.
  template <class F>
  F* function(const char* name) const {
    return reinterpret_cast<F*>(symbol(name));
  }

  const std::string& name() const { return name_; }

 private:
  void* symbol(const char* name) const;

  std::string name_;
  void* handle_ = nullptr;
};

}  // namespace orvanta
