#include "python/src/generator.hpp"

#include "python/src/binding/argument_enum.hpp"
#include "python/src/binding/convert.hpp"
#include "python/src/binding/kind_class.hpp"

namespace tessal_mosk {

Generator extract_generator(PyObject* object) {
  static constexpr binding::Variant<Generator> variants[] = {
      {"Kind",
       [](PyObject* o) {
         return Generator{Generator::Kind{binding::ObjectOf<GeneratorKind>::from_python(o)}};
       }},
  };
  return binding::extract_enum("Generator", variants, object);
}

}  // namespace tessal_mosk

namespace tessal_mosk::binding {

template <>
KindClass<GeneratorKind>& python_class<GeneratorKind>() {
  static constexpr const char* members[] = {"RandomSequence"};
  static auto& cls = make_class<KindClass<GeneratorKind>>(KindSpec{
      .name = "GeneratorKinds",
      .doc = "Generator kinds. Primary use is for generators without further parameters.",
      .members = members,
      .constructible = false,
  });
  return cls;
}

}  // namespace tessal_mosk::binding
