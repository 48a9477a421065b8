/*
 * Describes the selection kinds to Python and turns the `selector` argument into a Selector.
 */
#include "python/src/selector.hpp"

#include "python/src/binding/define.hpp"

namespace tessal_mosk {

binding::PythonClass& python_class(binding::Type<SelectorKind>) {
  return binding::define_class<SelectorKind>({
      .name = "SelectorKinds",
      .doc = "Selector kinds. What individual selection method to use.",
      .members = {"Roulette", "Random"},
      .constructible = true,
  });
}

// search treats every kind other than Roulette as Random, so a new kind needs its own branch
// there.
Selector extract_selector(PyObject* object) {
  return binding::extract_enum("Selector", object,
                               {binding::kind_variant<Selector, SelectorKind>("Kind")});
}

}  // namespace tessal_mosk
