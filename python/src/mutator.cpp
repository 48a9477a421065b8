#include "python/src/mutator.hpp"

#include "python/src/binding/argument_enum.hpp"
#include "python/src/binding/convert.hpp"
#include "python/src/binding/kind_class.hpp"
#include "python/src/binding/value_class.hpp"

namespace tessal_mosk {

Mutator extract_mutator(PyObject* object) {
  static constexpr binding::Variant<Mutator> variants[] = {
      {"Swap",
       [](PyObject* o) {
         return Mutator{Mutator::Swap{binding::ObjectOf<MutatorSwap>::from_python(o).p_swap}};
       }},
  };
  return binding::extract_enum("Mutator", variants, object);
}

}  // namespace tessal_mosk

namespace tessal_mosk::binding {

template <>
KindClass<MutatorKind>& python_class<MutatorKind>() {
  static constexpr const char* members[] = {"Swap"};
  static auto& cls = make_class<KindClass<MutatorKind>>(KindSpec{
      .name = "MutatorKinds",
      .doc = "Mutator kinds to select from.",
      .members = members,
      .constructible = false,
  });
  return cls;
}

template <>
ValueClass<MutatorSwap>& python_class<MutatorSwap>() {
  static constexpr Field<MutatorSwap> fields[] = {
      field<Float, &MutatorSwap::p_swap>("p_swap", "Probability that a position is swapped."),
  };
  static auto& cls = make_class<ValueClass<MutatorSwap>>(ValueClassSpec<MutatorSwap>{
      .name = "MutatorSwap",
      .doc = "Swap mutation by independently checking each position to be swapped with a random "
             "other.\n\n`p_swap` represents the probability that a position is swapped.",
      .fields = fields,
      .required = 1,
  });
  return cls;
}

}  // namespace tessal_mosk::binding
