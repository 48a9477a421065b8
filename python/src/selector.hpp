// The parent selection choice of a run: the kind enumeration SelectorKinds and the argument
// enumeration that the `selector` argument becomes.
#pragma once

#include <cstdint>
#include <variant>

#include "python/src/binding/classes.hpp"
#include "python/src/binding/python.hpp"

namespace tessal_mosk {

enum class SelectorKind : std::uint8_t { Roulette, Random };

struct Selector {
  struct Kind {
    SelectorKind kind;
  };
  std::variant<Kind> choice;
};

// A SelectorKinds member, or the enumeration's TypeError.
Selector extract_selector(PyObject* object);

}  // namespace tessal_mosk

namespace tessal_mosk::binding {

template <>
ClassOf<SelectorKind>& python_class<SelectorKind>();

}  // namespace tessal_mosk::binding
