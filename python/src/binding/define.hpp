// What a unit includes to define its classes, each of them as its data alone. The recipe, with
// the lines that each piece takes (all in namespace tessal_mosk):
//
// A value class. In the header, beside the struct:
//   struct MutatorSwap {
//     double p_swap = 0.0;
//   };
//   binding::PythonClass& python_class(binding::Type<MutatorSwap>);  // MutatorSwap
// In the unit:
//   binding::PythonClass& python_class(binding::Type<MutatorSwap>) {
//     return binding::define_class<MutatorSwap>({
//         .name = "MutatorSwap",
//         .doc = "...",
//         .fields = {binding::field<binding::Float, &MutatorSwap::p_swap>("p_swap", "...")},
//         .required = 1,
//     });
//   }
// A field is `field<Kind, &T::member>(name, attribute docstring)`, or `hidden_field<Kind,
// &T::member>(name)` for a constructor parameter without attribute; the conversion kinds are in
// convert.hpp, and one for a value of the core stands beside the class that uses it. Optional
// entries: `.parameters = {...}` (field names in constructor order), `.check = &f` (refuses the
// converted value before an instance is made), `.static_methods = {binding::static_method<&f>(
// "name", "name()\n--\n\n...")}`.
//
// A kind enumeration, its members numbered in order. In the header:
//   enum class SelectorKind : std::uint8_t { Roulette, Random };
//   binding::PythonClass& python_class(binding::Type<SelectorKind>);  // SelectorKinds
// In the unit:
//   binding::PythonClass& python_class(binding::Type<SelectorKind>) {
//     return binding::define_class<SelectorKind>({
//         .name = "SelectorKinds",
//         .doc = "...",
//         .members = {"Roulette", "Random"},
//         .constructible = true,
//     });
//   }
//
// An argument enumeration, a std::variant of its payloads, tried in order: an `object_variant`
// copies the whole value of an object of a value class, a `kind_variant` a kind member. For
// example, in the header:
//   using Recorder = std::variant<RecorderHdrHistogram, RecorderKind>;
//   Recorder extract_recorder(PyObject* object);
// In the unit:
//   Recorder extract_recorder(PyObject* object) {
//     return binding::extract_enum(
//         "Recorder", object,
//         {binding::object_variant<Recorder, RecorderHdrHistogram>("HdrHistogram"),
//          binding::kind_variant<Recorder, RecorderKind>("Kind")});
//   }
//
// Registration: one entry in the `registrations` of module.cpp, in the order of __all__:
//   &add_class<MutatorSwap>,
//
// A type of the core (genetic::Population) is declared and defined the same way in namespace
// tessal_mosk::binding, where argument-dependent lookup finds it as well (see lineage.hpp).
#pragma once

#include <type_traits>

#include "python/src/binding/argument_enum.hpp"
#include "python/src/binding/classes.hpp"
#include "python/src/binding/convert.hpp"
#include "python/src/binding/kind_class.hpp"
#include "python/src/binding/value_class.hpp"

namespace tessal_mosk::binding {

// The value class of T, built from `spec` on the first call and kept for the process.
template <class T>
requires(!std::is_enum_v<T>) PythonClass& define_class(const ValueClassSpec<T>& spec) {
  static PythonClass& cls = *new ValueClass<T>(spec);
  return cls;
}

// The kind enumeration of E, built from `spec` on the first call and kept for the process.
template <class E>
requires std::is_enum_v<E> PythonClass& define_class(const KindSpec& spec) {
  static PythonClass& cls = *new KindClass<E>(spec);
  return cls;
}

}  // namespace tessal_mosk::binding
