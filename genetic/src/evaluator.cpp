#include "evaluator.hpp"

#include <algorithm>
#include <bit>
#include <utility>

namespace genetic {

// The bit-row counting pays off only with a popcount instruction. Baseline x86-64 lacks it, so
// the counting functions are also built for CPUs that have it and chosen when the library loads.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__POPCNT__)
#define GENETIC_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#else
#define GENETIC_POPCOUNT_CLONES
#endif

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
      rows_(matrix.side() * words_, 0),
      columns_(matrix.side() * words_, 0),
      row_counts_(matrix.side(), 0),
      column_counts_(matrix.side(), 0) {
  for (std::uint64_t r = 0; r < side_; ++r) {
    for (std::uint64_t c = 0; c < side_; ++c) {
      // NaN compares unequal and is a mark; -0.0 compares equal and is not.
      if (matrix.at(r, c) != 0.0) {
        rows_[r * words_ + (c >> 6)] |= std::uint64_t{1} << (c & 63);
        columns_[c * words_ + (r >> 6)] |= std::uint64_t{1} << (r & 63);
        ++row_counts_[r];
        ++column_counts_[c];
      }
    }
  }
}

MatrixEvaluator::MatrixEvaluator(SquareMatrix matrix, std::uint64_t offset)
    : matrix_(std::move(matrix)), offset_(offset), marks_(matrix_) {}

namespace {

// All scores below are unsigned 64-bit integers that wrap; a sum regrouped differently from the
// cell-by-cell walk is still the same number modulo 2^64, so every path gives the same score.

std::uint64_t bit_of(Gene gene) {
  return std::uint64_t{1} << (gene & 63);
}

// One zeroed bitset of `words` words. It belongs to the thread and only ever grows, so a warm
// evaluation allocates nothing, and const evaluators stay safe on different threads.
std::uint64_t* cleared_scratch(std::size_t words) {
  thread_local std::vector<std::uint64_t> scratch;
  if (scratch.size() < words) {
    scratch.resize(words);
  }
  std::fill_n(scratch.data(), words, std::uint64_t{0});
  return scratch.data();
}

inline std::uint64_t and_count(const std::uint64_t* a, const std::uint64_t* b, std::size_t words) {
  std::uint64_t count = 0;
  for (std::size_t w = 0; w < words; ++w) {
    count += static_cast<std::uint64_t>(std::popcount(a[w] & b[w]));
  }
  return count;
}

// False when `gene` lies outside the matrix or is in `seen` already: where the bit-row paths
// give way to the cell-by-cell walk, which also raises the walk's faults.
inline bool is_new(Gene gene, std::uint64_t side, const std::uint64_t* seen) {
  return gene < side && (seen[gene >> 6] & bit_of(gene)) == 0;
}

// Every gene of the sequence is read by the walk, so one outside the matrix is the fault.
void check_every_read(const GeneSequence& genes, std::uint64_t side) {
  for (const Gene gene : genes) {
    if (gene >= side) {
      fail(kMatrixOutOfBounds);
    }
  }
}

// Marks above the diagonal of the reordered matrix, by walking the cells.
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

// With distinct genes, the marks into position k from earlier positions are the column of its
// gene masked by the genes seen so far.
GENETIC_POPCOUNT_CLONES
std::uint64_t marks_above(const MarkBits& marks, const GeneSequence& genes) {
  if (genes.size() < 2) {
    return 0;  // no cell is read
  }
  // Locals, so the stores into `seen` do not make the compiler reload them.
  const std::uint64_t side = marks.side();
  const std::size_t words = marks.words();
  const std::uint64_t* const columns = marks.columns();
  std::uint64_t* const seen = cleared_scratch(words);
  std::uint64_t count = 0;
  for (const Gene gene : genes) {
    if (!is_new(gene, side, seen)) {
      return walk_marks_above(marks, genes);
    }
    count += and_count(columns + gene * words, seen, words);
    seen[gene >> 6] |= bit_of(gene);
  }
  return count;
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

// The sum of k - i over marked pairs i < k is the sum of k times the marks into position k from
// earlier ones, less the sum of i times the marks out of position i to later ones.
GENETIC_POPCOUNT_CLONES
std::uint64_t distance_above(const MarkBits& marks, const GeneSequence& genes) {
  if (genes.size() < 2) {
    return 0;
  }
  const std::uint64_t side = marks.side();
  const std::size_t words = marks.words();
  const std::uint64_t* const rows = marks.rows();
  const std::uint64_t* const columns = marks.columns();
  std::uint64_t* const seen = cleared_scratch(words);
  std::uint64_t into = 0;
  std::uint64_t out_of = 0;
  if (genes.size() == side) {
    // When every gene comes once, the genes after position i are all but those seen and its
    // own, so one pass counts both directions.
    for (std::size_t k = 0; k < genes.size(); ++k) {
      const Gene gene = genes[k];
      if (!is_new(gene, side, seen)) {
        return walk_distance_above(marks, genes);
      }
      const std::uint64_t* const row = rows + gene * words;
      const std::uint64_t* const column = columns + gene * words;
      std::uint64_t in = 0;
      std::uint64_t back = 0;
      for (std::size_t w = 0; w < words; ++w) {
        in += static_cast<std::uint64_t>(std::popcount(column[w] & seen[w]));
        back += static_cast<std::uint64_t>(std::popcount(row[w] & seen[w]));
      }
      const std::uint64_t diagonal = (row[gene >> 6] >> (gene & 63)) & 1;
      into += k * in;
      out_of += k * (marks.row_count(gene) - diagonal - back);
      seen[gene >> 6] |= bit_of(gene);
    }
    return into - out_of;
  }
  for (std::size_t k = 0; k < genes.size(); ++k) {
    const Gene gene = genes[k];
    if (!is_new(gene, side, seen)) {
      return walk_distance_above(marks, genes);
    }
    into += k * and_count(columns + gene * words, seen, words);
    seen[gene >> 6] |= bit_of(gene);
  }
  // `seen` holds every gene now; taking them out in order leaves the genes of later positions.
  for (std::size_t i = 0; i < genes.size(); ++i) {
    const Gene gene = genes[i];
    seen[gene >> 6] &= ~bit_of(gene);
    out_of += i * and_count(rows + gene * words, seen, words);
  }
  return into - out_of;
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
GENETIC_POPCOUNT_CLONES
std::uint64_t lower_left(const MarkBits& marks, const GeneSequence& genes) {
  if (genes.empty()) {
    return 0;
  }
  const std::uint64_t side = marks.side();
  const std::size_t words = marks.words();
  std::uint64_t* const present = cleared_scratch(words);
  for (const Gene gene : genes) {
    if (!is_new(gene, side, present)) {
      return walk_lower_left(marks, genes);
    }
    present[gene >> 6] |= bit_of(gene);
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
  const std::uint64_t* const rows = marks.rows();
  const std::uint64_t* const columns = marks.columns();
  for (std::size_t i = 0; i < genes.size(); ++i) {
    const Gene gene = genes[i];
    total += (last - i) * and_count(rows + gene * words, present, words) +
             i * and_count(columns + gene * words, present, words);
  }
  return total;
}

}  // namespace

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
