// Broken preconditions inside the core. A fault ends the whole call in progress; the Python
// module turns it into its internal-error exception.
#pragma once

#include <exception>
#include <source_location>
#include <string>
#include <string_view>

namespace genetic {

// The fixed sentences of the faults that are named by role, the same at every place.
inline constexpr std::string_view kMissingValue = "A required value is missing.";
inline constexpr std::string_view kIndexOutOfRange = "A position or range lies outside the list.";
// Faults named by their own text.
inline constexpr std::string_view kEmptyRange = "cannot sample empty range";
inline constexpr std::string_view kMatrixOutOfBounds = "Matrix index out of bounds.";

class Fault : public std::exception {
 public:
  explicit Fault(std::string text,
                 std::source_location where = std::source_location::current()) noexcept;

  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& text() const noexcept { return text_; }
  const std::source_location& where() const noexcept { return where_; }

 private:
  std::string text_;
  std::source_location where_;
};

[[noreturn]] void fail(std::string_view text,
                       std::source_location where = std::source_location::current());
[[noreturn]] void fail_missing(std::source_location where = std::source_location::current());
[[noreturn]] void fail_index(std::source_location where = std::source_location::current());

}  // namespace genetic
