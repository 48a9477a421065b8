// The crossover choice of a run: the kind enumeration CrossoverKinds, the settings classes
// CrossoverBlend and CrossoverSimulatedBinary, the argument enumeration that the `crossover`
// argument becomes, and the core crossover built from it.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>

#include "genetic/src/lineage.hpp"
#include "python/src/binding/classes.hpp"
#include "python/src/binding/error.hpp"
#include "python/src/binding/python.hpp"

namespace tessal_mosk {

enum class CrossoverKind : std::uint8_t { IPX, Point, Blend, SimulatedBinary };
binding::PythonClass& python_class(binding::Type<CrossoverKind>);  // CrossoverKinds

struct CrossoverBlend {
  double alpha = 0.0;
};
binding::PythonClass& python_class(binding::Type<CrossoverBlend>);  // CrossoverBlend

struct CrossoverSimulatedBinary {
  double eta = 0.0;
};
binding::PythonClass& python_class(binding::Type<CrossoverSimulatedBinary>);
// CrossoverSimulatedBinary

// Its variants, Blend, SimulatedBinary and Kind, in the order they are tried.
using Crossover = std::variant<CrossoverBlend, CrossoverSimulatedBinary, CrossoverKind>;

// A CrossoverBlend's or CrossoverSimulatedBinary's value or a CrossoverKinds member, or the
// enumeration's TypeError.
Crossover extract_crossover(PyObject* object);

// The core crossover of the choice, or the refusal of the kinds Blend and SimulatedBinary,
// which carry no parameter.
binding::Checked<std::unique_ptr<genetic::CrossoverOperator>> make_crossover_operator(
    const Crossover& crossover);

}  // namespace tessal_mosk
