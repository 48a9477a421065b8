// The mutation choice of a run: the kind enumeration MutatorKinds, the swap mutation settings
// MutatorSwap and the argument enumeration that the `mutator` argument becomes.
#pragma once

#include <cstdint>
#include <variant>

#include "python/src/binding/classes.hpp"
#include "python/src/binding/python.hpp"

namespace tessal_mosk {

enum class MutatorKind : std::uint8_t { Swap };
binding::PythonClass& python_class(binding::Type<MutatorKind>);  // MutatorKinds

struct MutatorSwap {
  double p_swap = 0.0;
};
binding::PythonClass& python_class(binding::Type<MutatorSwap>);  // MutatorSwap

// Its one variant, Swap, is the value of a MutatorSwap.
using Mutator = std::variant<MutatorSwap>;

// A MutatorSwap's value, or the enumeration's TypeError.
Mutator extract_mutator(PyObject* object);

}  // namespace tessal_mosk
