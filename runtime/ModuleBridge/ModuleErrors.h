#pragma once
// The one way a module makes its errors: a table of its failure cases, each with the end of its
// code and its message, read through ModuleErrors. The code is the module's prefix and the case's
// name ("ERR_SHARING" and "NOT_FOUND" give "ERR_SHARING_NOT_FOUND"); a case with no name has the
// prefix alone. Rows follow the enumeration's order; a table that does not is refused when the
// ModuleErrors is made, which for a constexpr one means the module does not build.

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ModuleBridge/Exception.h"

namespace orvanta {

template <class Case>
struct ModuleErrorCase {
  Case failure;
  std::string_view name;
  std::string_view message;
};

template <class Case>
class ModuleErrors {
 public:
  template <std::size_t N>
  constexpr ModuleErrors(std::string_view prefix, const ModuleErrorCase<Case> (&table)[N])
      : prefix_(prefix), table_(table) {
    for (std::size_t i = 0; i < N; ++i)
      if (static_cast<std::size_t>(table[i].failure) != i)
        throw std::logic_error("a module's error table must list every case in order");
  }

  // The error for the case, with the table's message.
  ModuleError operator()(Case failure) const {
    const auto& row = table_[static_cast<std::size_t>(failure)];
    return ModuleError(code(row), std::string(row.message));
  }
  // The error for the case, with a message of the moment in place of the table's: one that names
  // what failed in more detail, and never holds an argument's value.
  ModuleError operator()(Case failure, std::string message) const {
    return ModuleError(code(table_[static_cast<std::size_t>(failure)]), std::move(message));
  }

 private:
  std::string code(const ModuleErrorCase<Case>& row) const {
    std::string code(prefix_);
    if (!row.name.empty()) code.append("_").append(row.name);
    return code;
  }

  std::string_view prefix_;
  std::span<const ModuleErrorCase<Case>> table_;
};

template <class Case, std::size_t N>
ModuleErrors(std::string_view, const ModuleErrorCase<Case> (&)[N]) -> ModuleErrors<Case>;

}  // namespace orvanta
