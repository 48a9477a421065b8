// Argument enumerations: a native choice (a std::variant of the payloads) into which one argument
// is converted by trying its variants in order. When none converts, one TypeError tells what each
// variant refused.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "python/src/binding/classes.hpp"
#include "python/src/binding/error.hpp"
#include "python/src/binding/python.hpp"

namespace tessal_mosk::binding {

template <class Choice>
struct Variant {
  const char* name;
  // Whether the object is of the variant's class, the one case where `extract` can convert it.
  bool (*holds)(PyObject* object);
  // Converts the variant's payload; throws the conversion's PythonError when it does not fit.
  Choice (*extract)(PyObject* object);
  // The error `extract` throws for an object of another class, made without the throw.
  PythonError (*refusal)(PyObject* object);
};

template <class T>
bool holds_instance(PyObject* object) {
  return python_class<T>().is_instance(object);
}

// The payload is a copy of the value of an instance of T's class.
template <class Choice, class T>
Choice extract_instance(PyObject* object) {
  return Choice(std::in_place_type<T>, read_instance<T>(object));
}

// The variant whose payload is the whole value of an object of the value class T.
template <class Choice, class T>
constexpr Variant<Choice> object_variant(const char* name) {
  static_assert(!std::is_enum_v<T>, "a kind member is a kind_variant");
  return {name, &holds_instance<T>, &extract_instance<Choice, T>, &cast_refusal<T>};
}

// The variant whose payload is a member of the kind enumeration E.
template <class Choice, class E>
constexpr Variant<Choice> kind_variant(const char* name) {
  static_assert(std::is_enum_v<E>, "an object of a value class is an object_variant");
  return {name, &holds_instance<E>, &extract_instance<Choice, E>, &cast_refusal<E>};
}

// TypeError "failed to extract field {enum}::{variant}.0" caused by the payload's error.
PythonError field_error(std::string_view enum_name, std::string_view variant, PythonError cause);

// TypeError "failed to extract enum {} ('{}')" and one line per variant with its error and the
// chain of its causes.
PythonError enum_error(std::string_view enum_name, std::span<const char* const> variants,
                       std::span<const PythonError> errors);

// The payload of the first of `variants` that converts `object`, or the enumeration's TypeError.
// Only the variant of the object's own class can convert it, so that one is tried first: the
// others' refusals, each a Python exception, are needed only for the error. When it does not
// convert either (or no variant holds the object), every variant is tried in order, those of
// other classes refusing without a throw.
template <class Choice>
Choice extract_enum(std::string_view enum_name, PyObject* object,
                    std::initializer_list<Variant<Choice>> variants) {
  try {
    for (const Variant<Choice>& variant : variants) {
      if (variant.holds(object)) {
        return variant.extract(object);
      }
    }
  } catch (PythonError&) {
  }
  std::vector<PythonError> errors;
  errors.reserve(variants.size());
  for (const Variant<Choice>& variant : variants) {
    try {
      if (variant.holds(object)) {
        return variant.extract(object);
      }
      errors.push_back(field_error(enum_name, variant.name, variant.refusal(object)));
    } catch (PythonError& error) {
      errors.push_back(field_error(enum_name, variant.name, std::move(error)));
    }
  }
  std::vector<const char*> names;
  for (const Variant<Choice>& variant : variants) {
    names.push_back(variant.name);
  }
  throw enum_error(enum_name, names, errors);
}

}  // namespace tessal_mosk::binding
