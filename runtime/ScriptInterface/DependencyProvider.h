#pragma once
// Supplies the script host with the third-party components it should load. This shell links
// everything statically and registers its modules through the module bridge, so it provides none.

namespace orvanta {

class DependencyProvider {
 public:
  DependencyProvider() = default;
  virtual ~DependencyProvider() = default;
};

}  // namespace orvanta
