// The generator choice of a run: the kind enumeration GeneratorKinds and the argument
// enumeration that the `generator` argument becomes.
#pragma once

#include <cstdint>
#include <variant>

#include "python/src/binding/classes.hpp"
#include "python/src/binding/python.hpp"

namespace tessal_mosk {

enum class GeneratorKind : std::uint8_t { RandomSequence };
binding::PythonClass& python_class(binding::Type<GeneratorKind>);  // GeneratorKinds

// Its one variant, Kind, is a GeneratorKinds member.
using Generator = std::variant<GeneratorKind>;

// A GeneratorKinds member, or the enumeration's TypeError.
Generator extract_generator(PyObject* object);

}  // namespace tessal_mosk
