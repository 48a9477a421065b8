#include "evaluator.hpp"

#include <algorithm>
#include <utility>

#include "mark_counting.hpp"

namespace genetic {

// ---- the matrix and its marks ----

SquareMatrix::SquareMatrix(std::uint64_t side, std::vector<double> cells)
    : side_(side), cells_(std::move(cells)) {
  // Checked by division, since side * side may wrap for a side that could never be filled.
  const bool square =
      side == 0 ? cells_.empty() : cells_.size() % side == 0 && cells_.size() / side == side;
  if (!square) {
    fail("A square matrix needs side * side cells.");
  }
}

MarkBits::MarkBits(const SquareMatrix& matrix)
    : side_(matrix.side()),
      words_((matrix.side() + 63) / 64),
      stride_((words_ + 3) / 4 * 4),
      rows_(matrix.side() * stride_, 0),
      columns_(matrix.side() * stride_, 0),
      row_counts_(matrix.side(), 0),
      column_counts_(matrix.side(), 0),
      diagonal_(matrix.side(), 0) {
  for (std::uint64_t r = 0; r < side_; ++r) {
    for (std::uint64_t c = 0; c < side_; ++c) {
      // NaN compares unequal and is a mark; -0.0 compares equal and is not.
      if (matrix.at(r, c) != 0.0) {
        rows_[r * stride_ + (c >> 6)] |= std::uint64_t{1} << (c & 63);
        columns_[c * stride_ + (r >> 6)] |= std::uint64_t{1} << (r & 63);
        ++row_counts_[r];
        ++column_counts_[c];
        if (r == c) {
          diagonal_[r] = 1;
        }
      }
    }
  }
}

// ---- the scores ----
//
// Each score has a fast path, for distinct genes, and beside it the cell-by-cell walk that any
// other sequence takes; both wrap modulo 2^64, so they agree bit for bit (mark_counting.hpp).

namespace {

using mark_counting::and_count;
using mark_counting::EarlierMarks;
using mark_counting::Options;

// One bitset of the given words, 32-byte aligned. It belongs to the thread and only ever grows,
// so a warm evaluation allocates nothing, and const evaluators stay safe on different threads.
std::uint64_t* scratch(std::size_t words) {
  thread_local BitWords bits;
  if (bits.size() < words) {
    bits.resize(words);
  }
  return bits.data();
}

// The walks below read every gene, so one outside the matrix is the fault.
void check_every_read(const GeneSequence& genes, std::uint64_t side) {
  for (const Gene gene : genes) {
    if (gene >= side) {
      fail(kMatrixOutOfBounds);
    }
  }
}

// Marks above the diagonal of the reordered matrix, cell by cell: for repeated genes.
std::uint64_t walk_marks_above(const MarkBits& marks, const GeneSequence& genes) {
  check_every_read(genes, marks.side());
  std::uint64_t count = 0;
  for (std::size_t i = 0; i + 1 < genes.size(); ++i) {
    for (std::size_t k = i + 1; k < genes.size(); ++k) {
      count += marks.mark(genes[i], genes[k]) ? 1 : 0;
    }
  }
  return count;
}

// With distinct genes, the marks above the diagonal are those into each gene from the genes of
// earlier positions.
std::uint64_t marks_above(const MarkBits& marks, const GeneSequence& genes) {
  if (genes.size() < 2) {
    return 0;  // no cell is read
  }
  const EarlierMarks earlier = mark_counting::earlier_marks(
      mark_counting::quicker_form(marks), marks, genes,
      Options{.with_rows = false, .weighted = false}, scratch(marks.stride()));
  return earlier.distinct ? earlier.total : walk_marks_above(marks, genes);
}

std::uint64_t walk_distance_above(const MarkBits& marks, const GeneSequence& genes) {
  check_every_read(genes, marks.side());
  std::uint64_t total = 0;
  for (std::size_t i = 0; i + 1 < genes.size(); ++i) {
    for (std::size_t k = i + 1; k < genes.size(); ++k) {
      total += marks.mark(genes[i], genes[k]) ? static_cast<std::uint64_t>(k - i) : 0;
    }
  }
  return total;
}

// The sum of k - i over marked pairs i < k is the sum of k times in(k), the marks into position
// k from earlier ones, less the sum of k times out(k), the marks from position k to later ones.
// With distinct genes, out(k) is the marks of its row among the genes present, less its diagonal
// mark, less back(k), the marks from it to earlier positions; so the total is the sum of
// k * (in(k) + back(k)), counted in one pass, less the sum of k * (row marks among the present
// - diagonal mark).
std::uint64_t distance_above(const MarkBits& marks, const GeneSequence& genes) {
  if (genes.size() < 2) {
    return 0;
  }
  std::uint64_t* const present = scratch(marks.stride());
  const EarlierMarks earlier =
      mark_counting::earlier_marks(mark_counting::quicker_form(marks), marks, genes,
                                   Options{.with_rows = true, .weighted = true}, present);
  if (!earlier.distinct) {
    return walk_distance_above(marks, genes);
  }
  std::uint64_t later = 0;
  const bool all_present = genes.size() == marks.side();
  for (std::size_t k = 0; k < genes.size(); ++k) {
    const Gene gene = genes[k];
    const std::uint64_t row_marks =
        all_present ? marks.row_count(gene)
                    : and_count(marks.rows() + gene * marks.stride(), present, marks.words());
    later += k * (row_marks - marks.diagonal(gene));
  }
  return earlier.total - later;
}

std::uint64_t walk_lower_left(const MarkBits& marks, const GeneSequence& genes) {
  check_every_read(genes, marks.side());
  const std::uint64_t last = genes.size() - 1;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < genes.size(); ++i) {
    for (std::size_t k = 0; k < genes.size(); ++k) {
      total += marks.mark(genes[i], genes[k]) ? (last - i) + k : 0;
    }
  }
  return total;
}

// Cell (i, k) weighs (len - 1 - i) + k, so the total is the sum of (len - 1 - i) times the marks
// in row i plus k times the marks in column k, counted among the genes present. A diagonal mark
// lies in both and so weighs (len - 1 - i) + i, as in the walk.
std::uint64_t lower_left(const MarkBits& marks, const GeneSequence& genes) {
  if (genes.empty()) {
    return 0;
  }
  const std::uint64_t side = marks.side();
  const std::size_t words = marks.words();
  const std::size_t stride = marks.stride();
  std::uint64_t* const present = scratch(stride);
  std::fill_n(present, stride, std::uint64_t{0});
  for (const Gene gene : genes) {
    if (gene >= side || (present[gene >> 6] >> (gene & 63)) & 1) {
      return walk_lower_left(marks, genes);
    }
    present[gene >> 6] |= std::uint64_t{1} << (gene & 63);
  }
  const std::uint64_t last = genes.size() - 1;
  std::uint64_t total = 0;
  if (genes.size() == side) {
    // Every gene is present: the whole rows and columns count.
    for (std::size_t i = 0; i < genes.size(); ++i) {
      total += (last - i) * marks.row_count(genes[i]) + i * marks.column_count(genes[i]);
    }
    return total;
  }
  for (std::size_t i = 0; i < genes.size(); ++i) {
    const Gene gene = genes[i];
    total += (last - i) * and_count(marks.rows() + gene * stride, present, words) +
             i * and_count(marks.columns() + gene * stride, present, words);
  }
  return total;
}

}  // namespace

// ---- the evaluators ----

MatrixEvaluator::MatrixEvaluator(SquareMatrix matrix, std::uint64_t offset)
    : matrix_(std::move(matrix)), offset_(offset), marks_(matrix_) {}

double FeedbackMarksEvaluator::evaluate_genes(const GeneSequence& genes) const {
  if (genes.empty()) {
    fail_index();  // positions 0 .. len - 2 form no range
  }
  const std::uint64_t n = matrix_.side();
  const std::uint64_t pairs = ((n - 1) * n) >> 1;
  return static_cast<double>(pairs - marks_above(marks_, genes) + offset_);
}

double FeedbackDistanceEvaluator::evaluate_genes(const GeneSequence& genes) const {
  if (genes.empty()) {
    fail_index();
  }
  const std::uint64_t n = matrix_.side();
  const std::uint64_t span = ((n * n) - 1) * n / 6;
  return static_cast<double>(span - distance_above(marks_, genes) + offset_);
}

double LowerLeftDistanceEvaluator::evaluate_genes(const GeneSequence& genes) const {
  return static_cast<double>(lower_left(marks_, genes) + offset_);
}

double& SequenceEvaluator::evaluate_chromosome(Chromosome& chromosome) const {
  if (!chromosome.fitness) {
    chromosome.fitness = evaluate_genes(chromosome.genes);
  }
  return *chromosome.fitness;
}

void SequenceEvaluator::evaluate_population(Population& population) const {
  for (Chromosome& chromosome : population.chromosomes) {
    if (!chromosome.fitness) {
      chromosome.fitness = evaluate_genes(chromosome.genes);
    }
  }
}

}  // namespace genetic
