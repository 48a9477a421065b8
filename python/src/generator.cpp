/*
 * Defines the Python class of the generator kinds, declared not constructible unlike the
 * convergence, crossover and evaluator kinds, and reads an argument into `Generator` by trying its
 * single kind variant.
 */
#include "python/src/generator.hpp"

#include "python/src/binding/define.hpp"

namespace tessal_mosk {

binding::PythonClass& python_class(binding::Type<GeneratorKind>) {
  return binding::define_class<GeneratorKind>({
      .name = "GeneratorKinds",
      .doc = "Generator kinds. Primary use is for generators without further parameters.",
      .members = {"RandomSequence"},
      .constructible = false,
  });
}

Generator extract_generator(PyObject* object) {
  return binding::extract_enum("Generator", object,
                               {binding::kind_variant<Generator, GeneratorKind>("Kind")});
}

}  // namespace tessal_mosk
