// The statistics of a run: the record class FitnessStatistics, the kind enumeration
// RecorderKinds, the histogram settings RecorderHdrHistogram and the argument enumeration that
// the `recorder` argument becomes.
#pragma once

#include <cstdint>
#include <variant>

#include "genetic/src/lineage.hpp"
#include "python/src/binding/classes.hpp"
#include "python/src/binding/python.hpp"

namespace tessal_mosk::binding {

PythonClass& python_class(Type<genetic::FitnessStatistics>);

}  // namespace tessal_mosk::binding

namespace tessal_mosk {

enum class RecorderKind : std::uint8_t { FitnessStatistics, HdrHistogram };
binding::PythonClass& python_class(binding::Type<RecorderKind>);  // RecorderKinds

// Settings of a histogram recorder, which no run accepts; `sigfig` has no attribute.
struct RecorderHdrHistogram {
  std::uint8_t sigfig = 0;
};
binding::PythonClass& python_class(binding::Type<RecorderHdrHistogram>);  // RecorderHdrHistogram

// Its variants, HdrHistogram and Kind, in the order they are tried.
using Recorder = std::variant<RecorderHdrHistogram, RecorderKind>;

// A RecorderHdrHistogram's value or a RecorderKinds member, or the enumeration's TypeError.
Recorder extract_recorder(PyObject* object);

}  // namespace tessal_mosk
