/*
 * Describes the mutation classes to Python and turns the `mutator` argument into a Mutator. Only a
 * MutatorSwap converts, so a MutatorKinds member ends in the TypeError.
 */
#include "python/src/mutator.hpp"

#include "python/src/binding/define.hpp"

namespace tessal_mosk {

binding::PythonClass& python_class(binding::Type<MutatorKind>) {
  return binding::define_class<MutatorKind>({
      .name = "MutatorKinds",
      .doc = "Mutator kinds to select from.",
      .members = {"Swap"},
      .constructible = false,
  });
}

binding::PythonClass& python_class(binding::Type<MutatorSwap>) {
  return binding::define_class<MutatorSwap>({
      .name = "MutatorSwap",
      .doc = "Swap mutation by independently checking each position to be swapped with a random "
             "other.\n\n`p_swap` represents the probability that a position is swapped.",
      .fields = {binding::field<binding::Float, &MutatorSwap::p_swap>(
          "p_swap", "Probability that a position is swapped.")},
      .required = 1,
  });
}

// A second variant would also need a branch in search, whose std::get<MutatorSwap> throws
// std::bad_variant_access for any other alternative.
Mutator extract_mutator(PyObject* object) {
  return binding::extract_enum("Mutator", object,
                               {binding::object_variant<Mutator, MutatorSwap>("Swap")});
}

}  // namespace tessal_mosk
