/*
 * Turns the arguments of a Python call into one slot per parameter, or a TypeError telling why
 * they do not fit. Both overloads of match_arguments reduce their calling convention to positional
 * values and name-value pairs, then hand these to match, which fills slots from the left, then by
 * keyword, and last looks for required ones still empty. The lists hold borrowed pointers, so the
 * caller's containers must stay alive and unchanged until the slots are filled.
 */
#include "python/src/binding/arguments.hpp"

namespace tessal_mosk::binding {

namespace {

using Keyword = std::pair<PyObject*, PyObject*>;  // name, value; both borrowed

[[noreturn]] void too_many_positional(const ArgumentSpec& spec, std::size_t given) {
  const std::size_t count = spec.parameters.size();
  std::string text = spec.full_name() + " takes ";
  // With three parameters of which one is required, four values give "takes from 1 to 3 positional
  // arguments but 4 were given"; with all three required it reads "takes 3".
  if (spec.required == count) {
    text += std::to_string(count);
  } else {
    text += "from " + std::to_string(spec.required) + " to " + std::to_string(count);
  }
  text += " positional arguments but " + std::to_string(given) + (given == 1 ? " was" : " were") +
          " given";
  raise(PyExc_TypeError, text);
}

[[noreturn]] void missing_required(const ArgumentSpec& spec,
                                   const std::vector<const char*>& names) {
  std::string text = spec.full_name() + " missing " + std::to_string(names.size()) +
                     " required positional " + (names.size() == 1 ? "argument" : "arguments") +
                     ": ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i != 0) {
      // Two names read "'a' and 'b'", three read "'a', 'b', and 'c'": the comma needs at least
      // three names.
      if (names.size() > 2) {
        text += ',';
      }
      text += i + 1 == names.size() ? " and " : " ";
    }
    text += '\'';
    text += names[i];
    text += '\'';
  }
  raise(PyExc_TypeError, text);
}

// Compares the whole keyword, so that one with a NUL or a lone surrogate names no parameter.
bool names_parameter(PyObject* keyword, const char* parameter) {
  return PyUnicode_CompareWithASCIIString(keyword, parameter) == 0;
}

// The keyword goes into the text as it was given, whatever characters it holds.
[[noreturn]] void keyword_error(const ArgumentSpec& spec, const char* format, PyObject* keyword) {
  // %U takes the string object itself, so a keyword without a UTF-8 form, such as one with a lone
  // surrogate, still gets its message.
  const Ref text = check(PyUnicode_FromFormat(format, spec.full_name().c_str(), keyword));
  throw PythonError::make(PyExc_TypeError, text.get());
}

// The items of a tuple, borrowed; none for a null tuple.
std::vector<PyObject*> tuple_items(PyObject* tuple) {
  std::vector<PyObject*> items;
  if (tuple == nullptr) {
    return items;
  }
  const Py_ssize_t size = PyTuple_Size(tuple);
  if (size < 0) {
    raise_pending();
  }
  items.reserve(static_cast<std::size_t>(size));
  for (Py_ssize_t i = 0; i < size; ++i) {
    items.push_back(PyTuple_GetItem(tuple, i));
  }
  return items;
}

ArgumentSlots match(const ArgumentSpec& spec, std::span<PyObject* const> positional,
                    std::span<const Keyword> keywords) {
  const std::size_t count = spec.parameters.size();
  if (positional.size() > count) {
    too_many_positional(spec, positional.size());
  }
  ArgumentSlots slots(count);
  for (std::size_t i = 0; i < positional.size(); ++i) {
    slots[i] = Ref::borrowed(positional[i]);
  }
  for (const auto& [name, value] : keywords) {
    std::size_t at = 0;
    while (at < count && !names_parameter(name, spec.parameters[at])) {
      ++at;
    }
    if (at == count) {
      keyword_error(spec, "%s got an unexpected keyword argument '%U'", name);
    }
    // The slot may hold a positional value or an earlier keyword's; a second value is refused,
    // never put in its place.
    if (slots[at]) {
      keyword_error(spec, "%s got multiple values for argument '%U'", name);
    }
    slots[at] = Ref::borrowed(value);
  }
  // Positional values leave no gaps, so the search starts after them. With three required
  // parameters, one positional value and a keyword for the third, slots 1 and 2 are checked and
  // only the second parameter is reported.
  if (positional.size() < spec.required) {
    std::vector<const char*> missing;
    for (std::size_t i = positional.size(); i < spec.required; ++i) {
      if (!slots[i]) {
        missing.push_back(spec.parameters[i]);
      }
    }
    if (!missing.empty()) {
      missing_required(spec, missing);
    }
  }
  return slots;
}

}  // namespace

std::string ArgumentSpec::full_name() const {
  std::string name;
  if (class_name != nullptr) {
    name += class_name;
    name += '.';
  }
  name += function_name;
  name += "()";
  return name;
}

std::string ArgumentSpec::signature() const {
  std::string text = "(";
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (i != 0) {
      text += ", ";
    }
    text += parameters[i];
    if (i >= required) {
      text += "=None";
    }
  }
  text += ')';
  return text;
}

ArgumentSlots match_arguments(const ArgumentSpec& spec, PyObject* args, PyObject* kwargs) {
  const std::vector<PyObject*> positional = tuple_items(args);
  std::vector<Keyword> keywords;
  if (kwargs != nullptr) {
    Py_ssize_t at = 0;
    PyObject* name = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(kwargs, &at, &name, &value)) {
      keywords.emplace_back(name, value);
    }
  }
  return match(spec, positional, keywords);
}

ArgumentSlots match_arguments(const ArgumentSpec& spec, PyObject* const* args, Py_ssize_t nargs,
                              PyObject* kwnames) {
  const std::vector<PyObject*> names = tuple_items(kwnames);
  std::vector<Keyword> keywords;
  keywords.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Keyword values lie directly behind the positional ones: with nargs 2, names[0] belongs to
    // args[2]. nargs is used as a plain count, so it must come without the vectorcall offset flag.
    keywords.emplace_back(names[i], args[static_cast<std::size_t>(nargs) + i]);
  }
  return match(spec, std::span<PyObject* const>(args, static_cast<std::size_t>(nargs)), keywords);
}

PythonError argument_error(PythonError error, const char* name) {
  // Exactly TypeError: a subclass is the caller's own and passes untouched.
  if (reinterpret_cast<PyObject*>(Py_TYPE(error.value())) != PyExc_TypeError) {
    return error;
  }
  const Ref text = Ref::owned(PyUnicode_FromFormat("argument '%s': %U", name, error.text().get()));
  // When the text cannot be built, the interpreter's pending error is returned in place of the
  // original one.
  if (!text) {
    return PythonError::fetch();
  }
  PythonError wrapped = PythonError::make(PyExc_TypeError, text.get());
  // The wrapper is a new exception, so the cause has to be carried over by hand.
  wrapped.set_cause(error.cause());
  return wrapped;
}

}  // namespace tessal_mosk::binding
