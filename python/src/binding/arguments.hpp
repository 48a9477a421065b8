// Matching call arguments to parameters, and the reporting of a failed conversion under the
// parameter's name.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "python/src/binding/error.hpp"
#include "python/src/binding/python.hpp"
#include "python/src/binding/ref.hpp"

namespace tessal_mosk::binding {

// What a callable entry takes: every parameter is positional-or-keyword, the first `required`
// are required, the rest default to None.
struct ArgumentSpec {
  const char* class_name;  // null for a module function
  const char* function_name;
  std::span<const char* const> parameters;
  std::size_t required;

  // "Class.__new__()" or "function()".
  std::string full_name() const;
  // "(a, b, c=None)".
  std::string signature() const;
};

// One slot per parameter, in parameter order; an empty slot is a parameter not given.
using ArgumentSlots = std::vector<Ref>;

// Arguments as a constructor receives them: a tuple and a dictionary or null.
ArgumentSlots match_arguments(const ArgumentSpec& spec, PyObject* args, PyObject* kwargs);
// Arguments as a vector call receives them: `nargs` positional values followed by one value for
// each name of the tuple `kwnames` (which may be null).
ArgumentSlots match_arguments(const ArgumentSpec& spec, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames);

// A TypeError (of exactly that type) becomes TypeError "argument '{name}': {text}" keeping the
// original's __cause__; any other error is returned unchanged.
PythonError argument_error(PythonError error, const char* name);

// Runs `convert` and reports its error under the parameter or attribute `name`.
template <class Convert>
auto convert_argument(const char* name, Convert&& convert) -> decltype(convert()) {
  try {
    return convert();
  } catch (PythonError& error) {
    throw argument_error(std::move(error), name);
  }
}

}  // namespace tessal_mosk::binding
