// The convergence choice of a run: the kind enumeration ConvergenceKinds and the argument
// enumeration that the `convergence` argument becomes.
#pragma once

#include <cstdint>
#include <variant>

#include "python/src/binding/classes.hpp"
#include "python/src/binding/python.hpp"

namespace tessal_mosk {

enum class ConvergenceKind : std::uint8_t { Never };

struct Convergence {
  struct Kind {
    ConvergenceKind kind;
  };
  std::variant<Kind> choice;
};

// A ConvergenceKinds member, or the enumeration's TypeError.
Convergence extract_convergence(PyObject* object);

}  // namespace tessal_mosk

namespace tessal_mosk::binding {

template <>
ClassOf<ConvergenceKind>& python_class<ConvergenceKind>();

}  // namespace tessal_mosk::binding
