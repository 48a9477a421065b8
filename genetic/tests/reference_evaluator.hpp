// The matrix scores computed the plain way, one bounds-checked cell read at a time in the order
// the walk visits them. The tests and the benchmarks hold the evaluators to these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "genetic/src/evaluator.hpp"
#include "genetic/src/fault.hpp"
#include "genetic/src/lineage.hpp"

namespace genetic::testing {

// A NaN cell counts as a mark, since it compares unequal to zero; -0.0 does not.
inline bool is_mark(double cell) {
  return cell != 0.0;
}

// Counts the marks at cells (earlier gene, later gene) and takes them from the number of pairs. An
// empty sequence faults; a single gene forms no pair, so no cell is read.
inline double reference_feedback_marks(const SquareMatrix& matrix, std::uint64_t offset,
                                       const GeneSequence& genes) {
  if (genes.empty()) {
    fail_index();
  }
  std::uint64_t count = 0;
  for (std::size_t i = 0; i + 1 < genes.size(); ++i) {
    for (std::size_t k = i + 1; k < genes.size(); ++k) {
      if (is_mark(matrix.at(genes[i], genes[k]))) {
        count += 1;
      }
    }
  }
  const std::uint64_t n = matrix.side();
  // For side 4 this is 6 pairs, so 2 marks and offset 1 score 5. The matrix side sets it, not the
  // number of genes.
  const std::uint64_t pairs = ((n - 1) * n) >> 1;
  return static_cast<double>(pairs - count + offset);
}

inline double reference_feedback_distance(const SquareMatrix& matrix, std::uint64_t offset,
                                          const GeneSequence& genes) {
  if (genes.empty()) {
    fail_index();
  }
  std::uint64_t total = 0;
  for (std::size_t i = 0; i + 1 < genes.size(); ++i) {
    for (std::size_t k = i + 1; k < genes.size(); ++k) {
      if (is_mark(matrix.at(genes[i], genes[k]))) {
        total += static_cast<std::uint64_t>(k - i);
      }
    }
  }
  const std::uint64_t n = matrix.side();
  // The sum of k - i over the pairs of n positions: for n = 4, 3 * 1 + 2 * 2 + 1 * 3 = 10, which
  // is 15 * 4 / 6.
  const std::uint64_t span = ((n * n) - 1) * n / 6;
  return static_cast<double>(span - total + offset);
}

inline double reference_lower_left(const SquareMatrix& matrix, std::uint64_t offset,
                                   const GeneSequence& genes) {
  const std::uint64_t len = genes.size();
  std::uint64_t total = 0;
  // Here the diagonal and both triangles count, and an empty sequence scores the offset alone
  // instead of faulting.
  for (std::uint64_t i = 0; i < len; ++i) {
    for (std::uint64_t k = 0; k < len; ++k) {
      if (is_mark(matrix.at(genes[i], genes[k]))) {
        // The steps from the lower left corner: with three genes, i = 2 and k = 0 weigh 0, while i
        // = 0 and k = 2 weigh 4.
        total += (len - 1 - i) + k;
      }
    }
  }
  return static_cast<double>(total + offset);
}

using ReferenceScore = double (*)(const SquareMatrix&, std::uint64_t, const GeneSequence&);

// A reference score behind the evaluator interface, so whole populations can be compared.
class ReferenceEvaluator : public SequenceEvaluator {
 public:
  ReferenceEvaluator(ReferenceScore score, SquareMatrix matrix, std::uint64_t offset)
      : score_(score), matrix_(std::move(matrix)), offset_(offset) {}

  double evaluate_genes(const GeneSequence& genes) const override {
    return score_(matrix_, offset_, genes);
  }

 private:
  ReferenceScore score_;
  SquareMatrix matrix_;
  std::uint64_t offset_;
};

}  // namespace genetic::testing
