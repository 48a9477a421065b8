/*
 * Connects the fitness choice made in Python to the core's sequence evaluators. An argument
 * becomes an `Evaluator` variant of matrix or plain-value settings, and `make_sequence_evaluator`
 * consumes that variant to build the core object. Matrix settings are checked at two moments: the
 * kind when the Python object is constructed, then the kind again and the matrix's shape when the
 * evaluator is made. The kind texts are shared by the enumeration class, the constructor's check
 * and the `kinds()` set, which keeps the three in agreement.
 */
#include "python/src/evaluator.hpp"

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "python/src/binding/define.hpp"

namespace tessal_mosk {

namespace {

using binding::Ref;

// Indexed by the numeric value of `EvaluatorKind`, so the order must match the enumerators.
// `Value` has to stay last, because `matrix_kinds` takes the first three entries as the matrix
// kinds.
constexpr std::array<const char*, 4> kKindTexts = {"FeedbackDistance", "FeedbackMarks",
                                                   "LowerLeftDistance", "Value"};

// The kinds a matrix evaluator takes, by their texts: every kind but Value. Made once, so that a
// constructor's check allocates nothing.
const std::unordered_set<std::string_view>& matrix_kinds() {
  // The views point into string literals, which live as long as the process, so the static set
  // cannot dangle. Its initialisation on the first call is thread-safe by the language.
  static const std::unordered_set<std::string_view> kinds = {kKindTexts[0], kKindTexts[1],
                                                             kKindTexts[2]};
  return kinds;
}

// Builds a new Python set on each call, so a caller who changes the result does not alter what the
// constructor accepts.
Ref kinds() {
  Ref set = binding::result(PySet_New(nullptr));
  for (const std::string_view text : matrix_kinds()) {
    const Ref name = binding::result(
        PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
    // `PySet_Add` takes its own reference, so `name` can drop its one at the end of the iteration.
    binding::result_status(PySet_Add(set.get(), name.get()));
  }
  return set;
}

// The constructor's check, made after every argument converted; an assignment makes none.
void check_kind(const EvaluatorMatrix& value) {
  // For example, `Value` has index 3, its text is not among the first three, and the constructor
  // raises ValueError.
  if (!matrix_kinds().contains(kKindTexts[static_cast<std::size_t>(value.kind)])) {
    binding::raise(
        PyExc_ValueError,
        "wrong evaluator kind, only those in the EvaluatorMatrix.kinds() set are valid.");
  }
}

}  // namespace

binding::PythonClass& python_class(binding::Type<EvaluatorKind>) {
  return binding::define_class<EvaluatorKind>({
      .name = "EvaluatorKinds",
      .doc = "Kinds of evaluator implementations.",
      .members = {kKindTexts[0], kKindTexts[1], kKindTexts[2], kKindTexts[3]},
      .constructible = true,
  });
}

binding::PythonClass& python_class(binding::Type<EvaluatorMatrix>) {
  using binding::field, binding::Floats, binding::ObjectOf, binding::Optional, binding::U64;
  using M = EvaluatorMatrix;
  return binding::define_class<M>({
      .name = "EvaluatorMatrix",
      .doc = "Matrix evaluation with the given kind and optional fitness offset.",
      .fields = {field<ObjectOf<EvaluatorKind>, &M::kind>("kind",
                                                          "Evaluation calculation selection."),
                 field<Floats, &M::matrix>("matrix", "Matrix values for a square matrix."),
                 field<Optional<U64>, &M::offset>("offset", "Optional fitness offset value.")},
      .required = 2,
      .check = &check_kind,
      .static_methods = {binding::static_method<&kinds>(
          "kinds", "kinds()\n--\n\nAll available matrix evaluation kinds.")},
  });
}

binding::PythonClass& python_class(binding::Type<EvaluatorValue>) {
  return binding::define_class<EvaluatorValue>({
      .name = "EvaluatorValue",
      .doc = "Plain value evaluation.",
      .fields = {binding::field<binding::Float, &EvaluatorValue::value>("value", "")},
      .required = 1,
  });
}

Evaluator extract_evaluator(PyObject* object) {
  return binding::extract_enum("Evaluator", object,
                               {binding::object_variant<Evaluator, EvaluatorMatrix>("Matrix"),
                                binding::object_variant<Evaluator, EvaluatorValue>("Value")});
}

// Nine cells give side 3 and pass; ten also give side 3, but 3*3 is 9, so the refusal ends in "3*3
// != 10". An empty list gives side 0 and passes as a matrix without cells.
binding::Checked<genetic::SquareMatrix> to_square_matrix(std::vector<double> cells) {
  const std::uint64_t length = cells.size();
  // The side from the float square root, truncated: the floor of the root for any length that
  // fits in memory.
  const auto side = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(length)));
  if (side * side != length) {
    return binding::Refusal{"Vector should be of size dimensions^2. " + std::to_string(side) + "*" +
                            std::to_string(side) + " != " + std::to_string(length)};
  }
  return genetic::SquareMatrix(side, std::move(cells));
}

// Takes the choice by value so that the matrix cells can be moved through to the evaluator instead
// of copied.
binding::Checked<std::unique_ptr<genetic::SequenceEvaluator>> make_sequence_evaluator(
    Evaluator evaluator) {
  using Made = std::unique_ptr<genetic::SequenceEvaluator>;
  if (const auto* value = std::get_if<EvaluatorValue>(&evaluator)) {
    return Made(std::make_unique<genetic::ValueEvaluator>(value->value));
  }
  EvaluatorMatrix& settings = std::get<EvaluatorMatrix>(evaluator);
  // Needed although the constructor checks the kind, since a later assignment to `kind` is not
  // checked. Standing before the shape test, it also decides which refusal is reported when both
  // would apply.
  if (settings.kind == EvaluatorKind::Value) {
    return binding::Refusal{"unrecognized evaluator options"};
  }
  binding::Checked<genetic::SquareMatrix> square = to_square_matrix(std::move(settings.matrix));
  if (auto* refusal = std::get_if<binding::Refusal>(&square)) {
    // The refusal is moved out because it has to be rewrapped: this function's checked result has
    // a different value type from that of `square`.
    return std::move(*refusal);
  }
  genetic::SquareMatrix matrix = std::get<genetic::SquareMatrix>(std::move(square));
  // An offset left unset counts as 0.
  const std::uint64_t offset = settings.offset.value_or(0);
  switch (settings.kind) {
    case EvaluatorKind::FeedbackDistance:
      return Made(std::make_unique<genetic::FeedbackDistanceEvaluator>(std::move(matrix), offset));
    case EvaluatorKind::FeedbackMarks:
      return Made(std::make_unique<genetic::FeedbackMarksEvaluator>(std::move(matrix), offset));
    default:  // LowerLeftDistance: Value was refused above
      return Made(std::make_unique<genetic::LowerLeftDistanceEvaluator>(std::move(matrix), offset));
  }
}

}  // namespace tessal_mosk
