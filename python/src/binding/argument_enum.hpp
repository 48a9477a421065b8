// Argument enumerations: a native choice into which one argument is converted by trying its
// variants in order. When none converts, one TypeError tells what each variant refused.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "python/src/binding/error.hpp"
#include "python/src/binding/python.hpp"

namespace tessal_mosk::binding {

template <class Choice>
struct Variant {
  const char* name;
  // Converts the variant's payload; throws the conversion's PythonError when it does not fit.
  Choice (*extract)(PyObject* object);
};

// TypeError "failed to extract field {enum}::{variant}.0" caused by the payload's error.
PythonError field_error(std::string_view enum_name, std::string_view variant, PythonError cause);

// TypeError "failed to extract enum {} ('{}')" and one line per variant with its error and the
// chain of its causes.
PythonError enum_error(std::string_view enum_name, std::span<const char* const> variants,
                       std::span<const PythonError> errors);

template <class Choice, std::size_t N>
Choice extract_enum(std::string_view enum_name, const Variant<Choice> (&variants)[N],
                    PyObject* object) {
  std::array<const char*, N> names{};
  std::vector<PythonError> errors;
  errors.reserve(N);
  for (std::size_t i = 0; i < N; ++i) {
    names[i] = variants[i].name;
    try {
      return variants[i].extract(object);
    } catch (PythonError& error) {
      errors.push_back(field_error(enum_name, variants[i].name, std::move(error)));
    }
  }
  throw enum_error(enum_name, names, errors);
}

}  // namespace tessal_mosk::binding
