/*
 * Defines the Python class of the convergence kinds, with member texts in the enumerators' order,
 * and reads an argument into `Convergence`, where a kind member is the single form tried.
 */
#include "python/src/convergence.hpp"

#include "python/src/binding/define.hpp"

namespace tessal_mosk {

binding::PythonClass& python_class(binding::Type<ConvergenceKind>) {
  return binding::define_class<ConvergenceKind>({
      .name = "ConvergenceKinds",
      .doc = "The different kinds of convergence included in the bindings.",
      .members = {"Never"},
      .constructible = true,
  });
}

Convergence extract_convergence(PyObject* object) {
  return binding::extract_enum("Convergence", object,
                               {binding::kind_variant<Convergence, ConvergenceKind>("Kind")});
}

}  // namespace tessal_mosk
