// The convergence choice of a run: the kind enumeration ConvergenceKinds and the argument
// enumeration that the `convergence` argument becomes.
#pragma once

#include <cstdint>
#include <variant>

#include "python/src/binding/classes.hpp"
#include "python/src/binding/python.hpp"

namespace tessal_mosk {

enum class ConvergenceKind : std::uint8_t { Never };
binding::PythonClass& python_class(binding::Type<ConvergenceKind>);  // ConvergenceKinds

// Its one variant, Kind, is a ConvergenceKinds member.
using Convergence = std::variant<ConvergenceKind>;

// A ConvergenceKinds member, or the enumeration's TypeError.
Convergence extract_convergence(PyObject* object);

}  // namespace tessal_mosk
