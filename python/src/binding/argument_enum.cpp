/*
 * Builds the TypeErrors for a Python argument that fails to convert to an enum: field_error wraps
 * one variant's failure as a cause, and enum_error lists the failures per variant, writing each
 * cause chain out as text.
 */
#include "python/src/binding/argument_enum.hpp"

#include <string>
#include <unordered_set>

namespace tessal_mosk::binding {

namespace {

// The error, then ", caused by" and each cause in turn; a cause seen before ends the chain.
std::string flatten(const PythonError& error) {
  std::string text = error.describe();
  // Starts with the error itself, so a chain that loops back to it ends.
  std::unordered_set<PyObject*> seen{error.value()};
  Ref cause = error.cause();
  while (cause && seen.insert(cause.get()).second) {
    text += ", caused by ";
    text += describe_exception(cause.get());
    // PyException_GetCause returns a new reference, or null at the end of the chain, which stops
    // the loop.
    cause = Ref::owned(PyException_GetCause(cause.get()));
  }
  return text;
}

}  // namespace

PythonError field_error(std::string_view enum_name, std::string_view variant, PythonError cause) {
  std::string text = "failed to extract field ";
  text += enum_name;
  text += "::";
  text += variant;
  text += ".0";
  PythonError error = PythonError::make(PyExc_TypeError, text);
  error.set_cause(Ref::borrowed(cause.value()));
  return error;
}

PythonError enum_error(std::string_view enum_name, std::span<const char* const> variants,
                       std::span<const PythonError> errors) {
  std::string text = "failed to extract enum ";
  text += enum_name;
  text += " ('";
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (i != 0) {
      text += " | ";
    }
    text += variants[i];
  }
  text += "')";
  // Stops at the shorter list: a variant without an error appears only in the heading.
  for (std::size_t i = 0; i < variants.size() && i < errors.size(); ++i) {
    text += "\n- variant ";
    text += variants[i];
    text += " (";
    text += variants[i];
    text += "): ";
    text += flatten(errors[i]);
  }
  return PythonError::make(PyExc_TypeError, text);
}

}  // namespace tessal_mosk::binding
