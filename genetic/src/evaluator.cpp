#include "evaluator.hpp"

#include <algorithm>
#include <bit>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define GENETIC_WIDE_COUNTING 1
// Baseline x86-64 has no popcount instruction; the portable counting is also built for CPUs
// that have one and chosen when the library loads.
#if !defined(__POPCNT__)
#define GENETIC_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#endif
#endif
#ifndef GENETIC_POPCOUNT_CLONES
#define GENETIC_POPCOUNT_CLONES
#endif

namespace genetic {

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

MatrixEvaluator::MatrixEvaluator(SquareMatrix matrix, std::uint64_t offset)
    : matrix_(std::move(matrix)), offset_(offset), marks_(matrix_) {}

namespace mark_counting {
namespace {

std::uint64_t bit_of(Gene gene) {
  return std::uint64_t{1} << (gene & 63);
}

// False when `gene` lies outside the matrix or is in `seen` already.
inline bool is_new(Gene gene, std::uint64_t side, const std::uint64_t* seen) {
  return gene < side && (seen[gene >> 6] & bit_of(gene)) == 0;
}

// kWords is the words of a row when known when compiling (so the word loops unroll), else 0.
template <bool kWithRows, bool kWeighted, std::size_t kWords = 0>
[[gnu::always_inline]] inline EarlierMarks portable(const MarkBits& marks,
                                                    const GeneSequence& genes,
                                                    std::uint64_t* seen) {
  // Locals, so that the stores into `seen` do not make the compiler reload them.
  const std::uint64_t side = marks.side();
  const std::size_t words = kWords != 0 ? kWords : marks.words();
  const std::size_t stride = marks.stride();
  const std::uint64_t* const rows = marks.rows();
  const std::uint64_t* const columns = marks.columns();
  std::fill_n(seen, stride, std::uint64_t{0});
  std::uint64_t total = 0;
  for (std::size_t k = 0; k < genes.size(); ++k) {
    const Gene gene = genes[k];
    if (!is_new(gene, side, seen)) {
      return {};
    }
    const std::uint64_t* const column = columns + gene * stride;
    std::uint64_t count = 0;
    for (std::size_t w = 0; w < words; ++w) {
      count += static_cast<std::uint64_t>(std::popcount(column[w] & seen[w]));
    }
    if constexpr (kWithRows) {
      const std::uint64_t* const row = rows + gene * stride;
      for (std::size_t w = 0; w < words; ++w) {
        count += static_cast<std::uint64_t>(std::popcount(row[w] & seen[w]));
      }
    }
    total += kWeighted ? k * count : count;
    seen[gene >> 6] |= bit_of(gene);
  }
  return {true, total};
}

// Most matrices worth ordering fit in one or two words a row.
template <bool kWithRows, bool kWeighted>
[[gnu::always_inline]] inline EarlierMarks portable_sized(const MarkBits& marks,
                                                          const GeneSequence& genes,
                                                          std::uint64_t* seen) {
  switch (marks.words()) {
    case 1:
      return portable<kWithRows, kWeighted, 1>(marks, genes, seen);
    case 2:
      return portable<kWithRows, kWeighted, 2>(marks, genes, seen);
    default:
      return portable<kWithRows, kWeighted>(marks, genes, seen);
  }
}

GENETIC_POPCOUNT_CLONES
EarlierMarks portable_any(const MarkBits& marks, const GeneSequence& genes, bool with_rows,
                          bool weighted, std::uint64_t* seen) {
  if (with_rows) {
    return weighted ? portable_sized<true, true>(marks, genes, seen)
                    : portable_sized<true, false>(marks, genes, seen);
  }
  return weighted ? portable_sized<false, true>(marks, genes, seen)
                  : portable_sized<false, false>(marks, genes, seen);
}

#ifdef GENETIC_WIDE_COUNTING

// Bits set in each byte, by two lookups of four bits each.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i byte_counts(__m256i v) {
  const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2,
                                         1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i low = _mm256_set1_epi8(0x0f);
  return _mm256_add_epi8(
      _mm256_shuffle_epi8(table, _mm256_and_si256(v, low)),
      _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(v, 4), low)));
}

[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t lane_sum(__m256i v) {
  return static_cast<std::uint64_t>(_mm256_extract_epi64(v, 0)) +
         static_cast<std::uint64_t>(_mm256_extract_epi64(v, 1)) +
         static_cast<std::uint64_t>(_mm256_extract_epi64(v, 2)) +
         static_cast<std::uint64_t>(_mm256_extract_epi64(v, 3));
}

// Four words at a time. Each lane of `counted` keeps the running sum of the counts so far; the
// weighted sum comes from the running sums added up once more:
// sum_k k * c_k = len * sum_k c_k - sum_j (c_0 + ... + c_j), all modulo 2^64.
// `seen` is updated with a whole-block store, so the next block load is forwarded from it.
template <bool kWithRows, bool kWeighted>
[[gnu::target("avx2"), gnu::always_inline]] inline EarlierMarks wide_blocks(
    const MarkBits& marks, const GeneSequence& genes, std::uint64_t* seen) {
  const std::uint64_t side = marks.side();
  const std::size_t stride = marks.stride();
  const std::size_t blocks = stride / 4;
  const std::uint64_t* const rows = marks.rows();
  const std::uint64_t* const columns = marks.columns();
  std::fill_n(seen, stride, std::uint64_t{0});
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lanes = _mm256_setr_epi64x(0, 1, 2, 3);
  const __m256i one = _mm256_set1_epi64x(1);
  __m256i counted = zero;
  __m256i running = zero;
  for (const Gene gene : genes) {
    if (!is_new(gene, side, seen)) {
      return {};
    }
    const auto* column = reinterpret_cast<const __m256i*>(columns + gene * stride);
    const auto* row = reinterpret_cast<const __m256i*>(rows + gene * stride);
    auto* seen_blocks = reinterpret_cast<__m256i*>(seen);
    __m256i count = zero;
    for (std::size_t b = 0; b < blocks; ++b) {
      const __m256i earlier = _mm256_load_si256(seen_blocks + b);
      __m256i bytes = byte_counts(_mm256_and_si256(_mm256_load_si256(column + b), earlier));
      if constexpr (kWithRows) {
        bytes = _mm256_add_epi8(bytes,
                                byte_counts(_mm256_and_si256(_mm256_load_si256(row + b), earlier)));
      }
      count = _mm256_add_epi64(count, _mm256_sad_epu8(bytes, zero));
    }
    counted = _mm256_add_epi64(counted, count);
    if constexpr (kWeighted) {
      running = _mm256_add_epi64(running, counted);
    }
    const __m256i in_lane =
        _mm256_cmpeq_epi64(lanes, _mm256_set1_epi64x(static_cast<long long>((gene >> 6) & 3)));
    const __m256i bit =
        _mm256_sllv_epi64(one, _mm256_set1_epi64x(static_cast<long long>(gene & 63)));
    __m256i* const block = seen_blocks + (gene >> 8);
    _mm256_store_si256(block,
                       _mm256_or_si256(_mm256_load_si256(block), _mm256_and_si256(in_lane, bit)));
  }
  if constexpr (kWeighted) {
    return {true, genes.size() * lane_sum(counted) - lane_sum(running)};
  }
  return {true, lane_sum(counted)};
}

// As wide_blocks, for rows of up to kBlocks blocks, with `seen` held in registers: no store and
// reload of it stands between one position and the next. It is written out at the end.
template <bool kWithRows, bool kWeighted, std::size_t kBlocks>
[[gnu::target("avx2"), gnu::always_inline]] inline EarlierMarks wide_registers(
    const MarkBits& marks, const GeneSequence& genes, std::uint64_t* seen) {
  const std::uint64_t side = marks.side();
  const std::size_t stride = marks.stride();
  const std::uint64_t* const rows = marks.rows();
  const std::uint64_t* const columns = marks.columns();
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lanes = _mm256_setr_epi64x(0, 1, 2, 3);
  const __m256i one = _mm256_set1_epi64x(1);
  __m256i earlier[kBlocks];
  for (std::size_t b = 0; b < kBlocks; ++b) {
    earlier[b] = zero;
  }
  __m256i counted = zero;
  __m256i running = zero;
  for (const Gene gene : genes) {
    if (gene >= side) {
      return {};
    }
    const __m256i in_lane =
        _mm256_cmpeq_epi64(lanes, _mm256_set1_epi64x(static_cast<long long>((gene >> 6) & 3)));
    const __m256i bit = _mm256_and_si256(
        in_lane, _mm256_sllv_epi64(one, _mm256_set1_epi64x(static_cast<long long>(gene & 63))));
    __m256i own[kBlocks];
    int fresh = 1;
    for (std::size_t b = 0; b < kBlocks; ++b) {
      // A mask rather than a choice: which block a gene falls in is a coin toss.
      const long long here = -static_cast<long long>((gene >> 8) == b);
      own[b] = _mm256_and_si256(bit, _mm256_set1_epi64x(here));
      fresh &= _mm256_testz_si256(earlier[b], own[b]);
    }
    if (!fresh) {
      return {};
    }
    const auto* column = reinterpret_cast<const __m256i*>(columns + gene * stride);
    const auto* row = reinterpret_cast<const __m256i*>(rows + gene * stride);
    __m256i bytes = zero;
    for (std::size_t b = 0; b < kBlocks; ++b) {
      bytes = _mm256_add_epi8(
          bytes, byte_counts(_mm256_and_si256(_mm256_load_si256(column + b), earlier[b])));
      if constexpr (kWithRows) {
        bytes = _mm256_add_epi8(
            bytes, byte_counts(_mm256_and_si256(_mm256_load_si256(row + b), earlier[b])));
      }
    }
    // At most 2 * 8 * kBlocks per byte: no byte overflows.
    counted = _mm256_add_epi64(counted, _mm256_sad_epu8(bytes, zero));
    if constexpr (kWeighted) {
      running = _mm256_add_epi64(running, counted);
    }
    for (std::size_t b = 0; b < kBlocks; ++b) {
      earlier[b] = _mm256_or_si256(earlier[b], own[b]);
    }
  }
  for (std::size_t b = 0; b < kBlocks; ++b) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(seen) + b, earlier[b]);
  }
  if constexpr (kWeighted) {
    return {true, genes.size() * lane_sum(counted) - lane_sum(running)};
  }
  return {true, lane_sum(counted)};
}

// Matrices of up to 512 elements take one or two blocks a row.
template <bool kWithRows, bool kWeighted>
[[gnu::target("avx2")]] EarlierMarks wide(const MarkBits& marks, const GeneSequence& genes,
                                          std::uint64_t* seen) {
  switch (marks.stride() / 4) {
    case 1:
      return wide_registers<kWithRows, kWeighted, 1>(marks, genes, seen);
    case 2:
      return wide_registers<kWithRows, kWeighted, 2>(marks, genes, seen);
    default:
      return wide_blocks<kWithRows, kWeighted>(marks, genes, seen);
  }
}

bool cpu_has_avx2() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

#endif

}  // namespace

bool wide_available() noexcept {
#ifdef GENETIC_WIDE_COUNTING
  static const bool available = cpu_has_avx2();
  return available;
#else
  return false;
#endif
}

EarlierMarks earlier_marks(Form form, const MarkBits& marks, const GeneSequence& genes,
                           bool with_rows, bool weighted, std::uint64_t* seen) noexcept {
#ifdef GENETIC_WIDE_COUNTING
  if (form == Form::kWide && wide_available()) {
    if (with_rows) {
      return weighted ? wide<true, true>(marks, genes, seen)
                      : wide<true, false>(marks, genes, seen);
    }
    return weighted ? wide<false, true>(marks, genes, seen)
                    : wide<false, false>(marks, genes, seen);
  }
#else
  (void)form;
#endif
  return portable_any(marks, genes, with_rows, weighted, seen);
}

}  // namespace mark_counting

namespace {

using mark_counting::EarlierMarks;

// All scores below are unsigned 64-bit integers that wrap; a sum regrouped differently from the
// cell-by-cell walk is still the same number modulo 2^64, so every path gives the same score.

// One bitset of the given words, 32-byte aligned. It belongs to the thread and only ever grows,
// so a warm evaluation allocates nothing, and const evaluators stay safe on different threads.
std::uint64_t* scratch(std::size_t words) {
  thread_local BitWords bits;
  if (bits.size() < words) {
    bits.resize(words);
  }
  return bits.data();
}

// The wide counting pays off from three words a row on; below that the portable one is quicker.
mark_counting::Form form_for(const MarkBits& marks) {
  return marks.words() > 2 ? mark_counting::Form::kWide : mark_counting::Form::kPortable;
}

GENETIC_POPCOUNT_CLONES
std::uint64_t and_count(const std::uint64_t* a, const std::uint64_t* b, std::size_t words) {
  std::uint64_t count = 0;
  for (std::size_t w = 0; w < words; ++w) {
    count += static_cast<std::uint64_t>(std::popcount(a[w] & b[w]));
  }
  return count;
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
  const EarlierMarks earlier = mark_counting::earlier_marks(form_for(marks), marks, genes, false,
                                                            false, scratch(marks.stride()));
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
      mark_counting::earlier_marks(form_for(marks), marks, genes, true, true, present);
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
