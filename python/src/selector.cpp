#include "python/src/selector.hpp"

#include "python/src/binding/argument_enum.hpp"
#include "python/src/binding/convert.hpp"
#include "python/src/binding/kind_class.hpp"

namespace tessal_mosk {

Selector extract_selector(PyObject* object) {
  static constexpr binding::Variant<Selector> variants[] = {
      {"Kind",
       [](PyObject* o) {
         return Selector{Selector::Kind{binding::ObjectOf<SelectorKind>::from_python(o)}};
       }},
  };
  return binding::extract_enum("Selector", variants, object);
}

}  // namespace tessal_mosk

namespace tessal_mosk::binding {

template <>
KindClass<SelectorKind>& python_class<SelectorKind>() {
  static constexpr const char* members[] = {"Roulette", "Random"};
  static auto& cls = make_class<KindClass<SelectorKind>>(KindSpec{
      .name = "SelectorKinds",
      .doc = "Selector kinds. What individual selection method to use.",
      .members = members,
      .constructible = true,
  });
  return cls;
}

}  // namespace tessal_mosk::binding
