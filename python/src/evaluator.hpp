// The fitness choice of a run: the kind enumeration EvaluatorKinds, the settings classes
// EvaluatorMatrix and EvaluatorValue, the argument enumeration that the `evaluator` argument
// becomes, and the core evaluator built from it.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "genetic/src/evaluator.hpp"
#include "genetic/src/lineage.hpp"
#include "python/src/binding/classes.hpp"
#include "python/src/binding/error.hpp"
#include "python/src/binding/python.hpp"

namespace tessal_mosk {

// The member names are also the kinds' texts.
enum class EvaluatorKind : std::uint8_t {
  FeedbackDistance,
  FeedbackMarks,
  LowerLeftDistance,
  Value
};
binding::PythonClass& python_class(binding::Type<EvaluatorKind>);  // EvaluatorKinds

struct EvaluatorMatrix {
  EvaluatorKind kind = EvaluatorKind::FeedbackDistance;
  std::vector<double> matrix;  // row by row; its length is checked by a run
  genetic::Count offset;
};
binding::PythonClass& python_class(binding::Type<EvaluatorMatrix>);  // EvaluatorMatrix

struct EvaluatorValue {
  double value = 0.0;
};
binding::PythonClass& python_class(binding::Type<EvaluatorValue>);  // EvaluatorValue

// Its variants, Matrix and Value, in the order they are tried.
using Evaluator = std::variant<EvaluatorMatrix, EvaluatorValue>;

// An EvaluatorMatrix's or an EvaluatorValue's value, or the enumeration's TypeError.
Evaluator extract_evaluator(PyObject* object);

// The square matrix whose cell (r, c) is cells[r * n + c], or the refusal of a length that is
// no square.
binding::Checked<genetic::SquareMatrix> to_square_matrix(std::vector<double> cells);

// The core evaluator of the choice, or the refusal of the kind Value as a matrix kind or of a
// matrix that is not square.
binding::Checked<std::unique_ptr<genetic::SequenceEvaluator>> make_sequence_evaluator(
    Evaluator evaluator);

}  // namespace tessal_mosk
