#include "python/src/convergence.hpp"

#include "python/src/binding/argument_enum.hpp"
#include "python/src/binding/convert.hpp"
#include "python/src/binding/kind_class.hpp"

namespace tessal_mosk {

Convergence extract_convergence(PyObject* object) {
  static constexpr binding::Variant<Convergence> variants[] = {
      {"Kind",
       [](PyObject* o) {
         return Convergence{Convergence::Kind{binding::ObjectOf<ConvergenceKind>::from_python(o)}};
       }},
  };
  return binding::extract_enum("Convergence", variants, object);
}

}  // namespace tessal_mosk

namespace tessal_mosk::binding {

template <>
KindClass<ConvergenceKind>& python_class<ConvergenceKind>() {
  static constexpr const char* members[] = {"Never"};
  static auto& cls = make_class<KindClass<ConvergenceKind>>(KindSpec{
      .name = "ConvergenceKinds",
      .doc = "The different kinds of convergence included in the bindings.",
      .members = members,
      .constructible = true,
  });
  return cls;
}

}  // namespace tessal_mosk::binding
