/*
 * Builds method definitions from function specs, and function objects from those definitions.
 */
#include "python/src/binding/function.hpp"

#include <string>

namespace tessal_mosk::binding {

PyMethodDef& make_method_def(const FunctionSpec& spec, FastcallWithKeywords function) {
  // Both live as long as the process: function objects point into them.
  const auto* doc = new std::string(std::string(spec.arguments.function_name) +
                                    spec.arguments.signature() + "\n--\n\n" + spec.doc);
  // The interpreter stores functions as PyCFunction and picks the real signature by the flags, so
  // these must match the parameters of FastcallWithKeywords.
  return *new PyMethodDef{spec.arguments.function_name,
                          reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function)),
                          METH_FASTCALL | METH_KEYWORDS, doc->c_str()};
}

Ref make_function(PyMethodDef& def, PyObject* module) {
  const Ref module_name = check(PyModule_GetNameObject(module));
  Ref function = check(PyCFunction_NewEx(&def, module, module_name.get()));
  // A name that cannot be read, or is not a str, raises before the function reaches the caller.
  const Ref name = check(PyObject_GetAttrString(function.get(), "__name__"));
  if (!PyUnicode_Check(name.get())) {
    raise(PyExc_TypeError, cast_error_text(name.get(), "str"));
  }
  return function;
}

}  // namespace tessal_mosk::binding
