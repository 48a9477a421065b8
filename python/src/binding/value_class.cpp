/*
 * Turns a constructor's parameter names into positions in the field list, and faults when the
 * counts differ or a name is unknown.
 */
#include "python/src/binding/value_class.hpp"

#include <string_view>

#include "genetic/src/fault.hpp"

namespace tessal_mosk::binding {

std::vector<std::size_t> parameter_fields(std::span<const char* const> field_names,
                                          std::span<const char* const> parameters) {
  if (parameters.size() != field_names.size()) {
    genetic::fail("a class's constructor must take each of its fields once");
  }
  std::vector<std::size_t> order;
  for (const char* parameter : parameters) {
    std::size_t at = 0;
    // Names are compared by text, not by pointer: fields "a", "b" with parameters "b", "a" give 1,
    // 0.
    while (at < field_names.size() && std::string_view(field_names[at]) != parameter) {
      ++at;
    }
    if (at == field_names.size()) {
      genetic::fail("a class's constructor must take each of its fields once");
    }
    order.push_back(at);
  }
  return order;
}

}  // namespace tessal_mosk::binding
