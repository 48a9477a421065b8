// Module functions: called with the vector calling convention with keyword names, matched by the
// same rules as constructors.
#pragma once

#include "python/src/binding/arguments.hpp"
#include "python/src/binding/entry.hpp"
#include "python/src/binding/error.hpp"
#include "python/src/binding/python.hpp"
#include "python/src/binding/ref.hpp"

namespace tessal_mosk::binding {

// The limited API names no type for METH_FASTCALL | METH_KEYWORDS functions.
using FastcallWithKeywords = PyObject* (*)(PyObject* module, PyObject* const* args,
                                           Py_ssize_t nargs, PyObject* kwnames);

struct FunctionSpec {
  ArgumentSpec arguments;  // without a class name
  const char* doc;
  Ref (*body)(const ArgumentSlots& arguments);
};

// The body of F's entry: its arguments matched, then F's own body.
template <const FunctionSpec& F>
Ref call_function(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return F.body(match_arguments(F.arguments, args, nargs, kwnames));
}

// A method definition that lives as long as the process; its text is the name, the signature,
// "--" and the docstring.
PyMethodDef& make_method_def(const FunctionSpec& spec, FastcallWithKeywords function);

template <const FunctionSpec& F>
PyMethodDef& method_def() {
  static PyMethodDef& def = make_method_def(F, entry<&call_function<F>>);
  return def;
}

// The function object bound to `module`, carrying the module's name as its __module__.
Ref make_function(PyMethodDef& def, PyObject* module);

}  // namespace tessal_mosk::binding
