// The parent selection choice of a run: the kind enumeration SelectorKinds and the argument
// enumeration that the `selector` argument becomes.
#pragma once

#include <cstdint>
#include <variant>

#include "python/src/binding/classes.hpp"
#include "python/src/binding/python.hpp"

namespace tessal_mosk {

enum class SelectorKind : std::uint8_t { Roulette, Random };
binding::PythonClass& python_class(binding::Type<SelectorKind>);  // SelectorKinds

// Its one variant, Kind, is a SelectorKinds member.
using Selector = std::variant<SelectorKind>;

// A SelectorKinds member, or the enumeration's TypeError.
Selector extract_selector(PyObject* object);

}  // namespace tessal_mosk
