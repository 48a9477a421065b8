// The mutation choice of a run: the kind enumeration MutatorKinds, the swap mutation settings
// MutatorSwap and the argument enumeration that the `mutator` argument becomes.
#pragma once

#include <cstdint>
#include <variant>

#include "python/src/binding/classes.hpp"
#include "python/src/binding/python.hpp"

namespace tessal_mosk {

enum class MutatorKind : std::uint8_t { Swap };

struct MutatorSwap {
  double p_swap = 0.0;
};

struct Mutator {
  struct Swap {
    double p_swap;
  };
  std::variant<Swap> choice;
};

// The p_swap of a MutatorSwap, or the enumeration's TypeError.
Mutator extract_mutator(PyObject* object);

}  // namespace tessal_mosk

namespace tessal_mosk::binding {

template <>
ClassOf<MutatorKind>& python_class<MutatorKind>();
template <>
ClassOf<MutatorSwap>& python_class<MutatorSwap>();

}  // namespace tessal_mosk::binding
