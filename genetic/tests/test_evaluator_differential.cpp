// The evaluators against the cell-by-cell reference on random matrices and sequences: the same
// fitness to the bit, or the same fault.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "genetic/src/evaluator.hpp"
#include "genetic/src/mark_counting.hpp"
#include "reference_evaluator.hpp"
#include "test_support.hpp"

namespace genetic::testing {
namespace {

// This sits at the top of the 64-bit range, so genes and offsets taken just below it make index
// and offset arithmetic wrap.
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

// A score as bits, or the text of the fault that replaced it.
struct Outcome {
  // An empty text means that a score was returned, and only then does `bits` carry a value; with a
  // fault it stays 0.
  std::string fault;
  std::uint64_t bits = 0;

  // Comparing bits instead of doubles lets a NaN equal the same NaN and keeps 0.0 apart from -0.0.
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  if (!outcome.fault.empty()) {
    return out << "fault \"" << outcome.fault << "\"";
  }
  // The value is printed both as a number and in hex, since two scores that differ in the last bit
  // can print as the same decimal. The stream goes back to decimal because the caller keeps using
  // it.
  return out << std::bit_cast<double>(outcome.bits) << " (bits " << std::hex << outcome.bits
             << std::dec << ")";
}

template <class F>
Outcome outcome_of(F&& score) {
  // Only Fault is turned into an outcome. Any other exception, such as a failed allocation, leaves
  // this function and fails the running test.
  try {
    return Outcome{"", std::bit_cast<std::uint64_t>(score())};
  } catch (const Fault& fault) {
    return Outcome{fault.text(), 0};
  }
}

class RandomCases {
 public:
  // The seed is fixed by each test, so a failing case comes back on the next run with the same
  // standard library. All draws share one engine, so adding or removing a draw changes every case
  // after it.
  explicit RandomCases(std::uint64_t seed) : engine_(seed) {}

  // The result lies in 0 to bound - 1. The bound must be at least 1, because 0 - 1 wraps and the
  // whole 64-bit range would be drawn; callers check the side first where it can be 0.
  std::uint64_t below(std::uint64_t bound) {
    return std::uniform_int_distribution<std::uint64_t>(0, bound - 1)(engine_);
  }
  bool chance(double p) { return std::bernoulli_distribution(p)(engine_); }

  // Marks of every kind (NaN, infinities, negatives, the smallest subnormal) and both zeros.
  SquareMatrix matrix(std::uint64_t side, double density) {
    static const double kMarks[] = {1.0,
                                    -1.0,
                                    0.5,
                                    std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    std::numeric_limits<double>::denorm_min(),
                                    -3.0e300};
    std::vector<double> cells(side * side);
    for (double& cell : cells) {
      if (chance(density)) {
        cell = kMarks[below(std::size(kMarks))];
      } else {
        // Unmarked cells mix both zeros, so code that tests bit patterns instead of comparing with
        // zero would give a different score.
        cell = chance(0.5) ? 0.0 : -0.0;
      }
    }
    return SquareMatrix(side, std::move(cells));
  }

  GeneSequence permutation(std::uint64_t side) {
    GeneSequence genes(side);
    std::iota(genes.begin(), genes.end(), Gene{0});
    std::shuffle(genes.begin(), genes.end(), engine_);
    return genes;
  }

  // Gives a gene that is no valid index: the side itself, which is the first one past the end, one
  // up to four beyond it, or one of the three largest 64-bit values, where a bounds check that
  // adds or multiplies first could wrap.
  Gene outside(std::uint64_t side) {
    switch (below(3)) {
      case 0:
        return side;
      case 1:
        return side + below(5);
      default:
        return kMaxU64 - below(3);
    }
  }

  // Full and partial permutations, repeats, genes outside the matrix, empty and one-gene
  // sequences, and sequences longer than the side.
  GeneSequence sequence(std::uint64_t side) {
    switch (below(8)) {
      case 0:
      case 1:
        return permutation(side);
      case 2: {
        GeneSequence genes = permutation(side);
        // The new length is 0 to side, so the resize can only shorten the permutation and adds no
        // zero genes.
        genes.resize(below(side + 1));
        return genes;
      }
      case 3: {
        // With side 0 there is no gene to draw, and below(0) would break its precondition.
        if (side == 0) {
          return {};
        }
        // The length is 0 to side + 3. A sequence longer than the side must repeat a gene, and
        // shorter ones often do.
        GeneSequence genes(below(side + 4));
        for (Gene& gene : genes) {
          gene = below(side);
        }
        return genes;
      }
      case 4: {
        // A permutation with one repeat, so the fast path gives way late.
        GeneSequence genes = permutation(side);
        if (genes.size() >= 2) {
          // The target is one of the last two positions and the source is any position but the
          // last. With five genes, position 3 or 4 takes the gene at 0 to 3; if both picks are 3,
          // the sequence stays a permutation.
          genes[genes.size() - 1 - below(2)] = genes[below(genes.size() - 1)];
        }
        return genes;
      }
      case 5: {
        GeneSequence genes = permutation(side);
        genes.resize(below(side + 1));
        // Exactly one foreign gene goes in, at any place from the front to the very end, so the
        // fault can come up early or late in the walk.
        genes.insert(genes.begin() + static_cast<std::ptrdiff_t>(below(genes.size() + 1)),
                     outside(side));
        return genes;
      }
      case 6:
        return {};
      default:
        // The braces make a list holding one gene, not a sequence of that length. The side check
        // guards below(side) when the matrix is empty.
        return {chance(0.8) && side > 0 ? below(side) : outside(side)};
    }
  }

  // Offsets are zero, small, within 2^20 of the 64-bit maximum so that adding to them can wrap, or
  // any 64-bit value.
  std::uint64_t offset() {
    switch (below(4)) {
      case 0:
        return 0;
      case 1:
        return below(1000);
      case 2:
        return kMaxU64 - below(1 << 20);
      default:
        return engine_();
    }
  }

 private:
  std::mt19937_64 engine_;
};

// The three evaluators are built once for a matrix and offset and then score many sequences, so
// anything one call leaves behind would show up in a later comparison.
struct Evaluators {
  Evaluators(const SquareMatrix& matrix, std::uint64_t offset)
      : marks(matrix, offset), distance(matrix, offset), lower_left(matrix, offset) {}
  FeedbackMarksEvaluator marks;
  FeedbackDistanceEvaluator distance;
  LowerLeftDistanceEvaluator lower_left;
};

// The matrix and offset must be the ones the evaluators were built from, because the references
// compute from these arguments directly.
void expect_same_as_reference(const SquareMatrix& matrix, std::uint64_t offset,
                              const Evaluators& evaluators, const GeneSequence& genes) {
  SCOPED_TRACE("side " + std::to_string(matrix.side()) + " offset " + std::to_string(offset) +
               " genes " + ::testing::PrintToString(genes));
  EXPECT_EQ(outcome_of([&] { return evaluators.marks.evaluate_genes(genes); }),
            outcome_of([&] { return reference_feedback_marks(matrix, offset, genes); }));
  EXPECT_EQ(outcome_of([&] { return evaluators.distance.evaluate_genes(genes); }),
            outcome_of([&] { return reference_feedback_distance(matrix, offset, genes); }));
  EXPECT_EQ(outcome_of([&] { return evaluators.lower_left.evaluate_genes(genes); }),
            outcome_of([&] { return reference_lower_left(matrix, offset, genes); }));
}

std::vector<std::uint64_t> sides_to_try() {
  // The 71 entries become the sides 0 to 70, which cover the empty matrix and both sides of the
  // 64-bit word boundary.
  std::vector<std::uint64_t> sides(71);
  std::iota(sides.begin(), sides.end(), std::uint64_t{0});
  // Word boundaries of the bit rows, and a few larger matrices.
  for (const std::uint64_t side : {127, 128, 129, 191, 192, 257, 300, 513, 700}) {
    sides.push_back(side);
  }
  return sides;
}

TEST(EvaluatorDifferential, RandomMatricesAndSequences) {
  RandomCases random(0x7e55a1);
  for (const std::uint64_t side : sides_to_try()) {
    // Density 0.0 gives only zeros and 1.0 only marks, so both extremes are met at every side.
    for (const double density : {0.0, 0.05, 0.5, 0.95, 1.0}) {
      const SquareMatrix matrix = random.matrix(side, density);
      const std::uint64_t offset = random.offset();
      const Evaluators evaluators(matrix, offset);
      // The reference works cell by cell and gets slow on large matrices, so sides up to 70 get 25
      // sequences, 127 to 300 get 6, and 513 and 700 get 2.
      const int sequences = side > 500 ? 2 : side > 100 ? 6 : 25;
      for (int s = 0; s < sequences; ++s) {
        expect_same_as_reference(matrix, offset, evaluators, random.sequence(side));
      }
      if (::testing::Test::HasFailure()) {
        return;  // one failing matrix is enough to read
      }
    }
  }
}

// Long sequences of few genes give totals well past pairs and span, so the subtractions wrap.
TEST(EvaluatorDifferential, SequencesLongerThanTheSide) {
  RandomCases random(0xa11ce);
  for (const std::uint64_t side : {1, 2, 3, 5, 64, 65}) {
    const SquareMatrix matrix = random.matrix(side, 0.7);
    const std::uint64_t offset = random.offset();
    const Evaluators evaluators(matrix, offset);
    for (int s = 0; s < 10; ++s) {
      // The length runs from the side to 4 * side + 9, for example 1 to 13 genes for side 1 and 64
      // to 265 for side 64.
      GeneSequence genes(side + random.below(3 * side + 10));
      for (Gene& gene : genes) {
        // Every gene is inside the matrix, so these cases are about repeats and not about bounds.
        gene = random.below(side);
      }
      expect_same_as_reference(matrix, offset, evaluators, genes);
    }
  }
}

TEST(EvaluatorDifferential, PopulationsFillTheSameAndStopAtTheSameFault) {
  RandomCases random(0xb0b);
  for (int round = 0; round < 40; ++round) {
    const std::uint64_t side = random.below(40);
    const SquareMatrix matrix = random.matrix(side, 0.3);
    const std::uint64_t offset = random.offset();
    const Evaluators evaluators(matrix, offset);
    Population population;
    for (std::uint64_t c = random.below(12); c > 0; --c) {
      // Most chromosomes are plain permutations, so a fault from a random sequence tends to come
      // after some chromosomes have been scored. About a fifth already have a fitness of -1.0, and
      // both sides must treat that the same way.
      population.chromosomes.push_back(
          chromosome(random.chance(0.9) ? random.permutation(side) : random.sequence(side),
                     random.chance(0.2) ? std::optional<double>(-1.0) : std::nullopt));
    }
    // The order must match `fast` below, since `kind` indexes both arrays.
    const ReferenceEvaluator references[] = {{reference_feedback_marks, matrix, offset},
                                             {reference_feedback_distance, matrix, offset},
                                             {reference_lower_left, matrix, offset}};
    const SequenceEvaluator* fast[] = {&evaluators.marks, &evaluators.distance,
                                       &evaluators.lower_left};
    for (int kind = 0; kind < 3; ++kind) {
      // Evaluation writes fitness into the population, so each evaluator works on its own copy of
      // the same start.
      Population by_fast = population;
      Population by_reference = population;
      const std::string fast_fault = fault_text([&] { fast[kind]->evaluate_population(by_fast); });
      const std::string reference_fault =
          fault_text([&] { references[kind].evaluate_population(by_reference); });
      EXPECT_EQ(fast_fault, reference_fault);
      ASSERT_EQ(by_fast.chromosomes.size(), by_reference.chromosomes.size());
      for (std::size_t c = 0; c < by_fast.chromosomes.size(); ++c) {
        const auto& a = by_fast.chromosomes[c].fitness;
        const auto& b = by_reference.chromosomes[c].fitness;
        // After a fault, which chromosomes have a fitness shows how far the evaluation got, so the
        // presence is compared one by one even when the fault texts agree.
        ASSERT_EQ(a.has_value(), b.has_value()) << "kind " << kind << " chromosome " << c;
        if (a) {
          EXPECT_EQ(std::bit_cast<std::uint64_t>(*a), std::bit_cast<std::uint64_t>(*b));
        }
      }
    }
  }
}

// The counting sum straight from its definition, for distinct genes below the side.
std::uint64_t earlier_marks_by_pairs(const SquareMatrix& matrix, const GeneSequence& genes,
                                     bool with_rows, bool weighted) {
  std::uint64_t total = 0;
  for (std::size_t k = 0; k < genes.size(); ++k) {
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < k; ++i) {
      count += is_mark(matrix.at(genes[i], genes[k])) ? 1 : 0;
      if (with_rows) {
        count += is_mark(matrix.at(genes[k], genes[i])) ? 1 : 0;
      }
    }
    // With three genes and every cell a mark, the counts are 0, 1 and 2, which gives 3, or 0 * 0 +
    // 1 * 1 + 2 * 2 = 5 when weighted. With rows each count doubles, giving 6 and 10.
    total += weighted ? k * count : count;
  }
  return total;
}

bool distinct_below(const GeneSequence& genes, std::uint64_t side) {
  // Sorting a copy puts equal genes side by side and leaves the caller's order alone. An empty
  // sequence counts as distinct.
  std::vector<Gene> sorted = genes;
  std::sort(sorted.begin(), sorted.end());
  return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end() &&
         std::all_of(genes.begin(), genes.end(), [&](Gene gene) { return gene < side; });
}

// Both forms of the counting, on rows of one word up to several 32-byte blocks (past what the
// evaluators keep in registers), against the definition.
TEST(EvaluatorDifferential, PortableAndWideCountingAgree) {
  using mark_counting::Form;
  // Without AVX2 the test goes on, and the calls with Form::kWide below must still return the same
  // results.
  if (!mark_counting::wide_available()) {
    GTEST_LOG_(INFO) << "no AVX2 here: only the portable form is checked";
  }
  RandomCases random(0xc0de);
  for (const std::uint64_t side : {0, 1, 5, 63, 64, 65, 128, 200, 256, 257, 511, 513, 700, 1100}) {
    const SquareMatrix matrix = random.matrix(side, random.chance(0.5) ? 0.05 : 0.5);
    const MarkBits marks(matrix);
    // The extra word past the stride stays zero unless a counting form writes too far. Both
    // buffers are reused for all sequences of a side, so each call has to clear what the previous
    // one left.
    BitWords portable_seen(marks.stride() + 1);
    BitWords wide_seen(marks.stride() + 1);
    for (int s = 0; s < (side > 600 ? 3 : 12); ++s) {
      const GeneSequence genes = random.sequence(side);
      const bool distinct = distinct_below(genes, side);
      for (const bool with_rows : {false, true}) {
        for (const bool weighted : {false, true}) {
          SCOPED_TRACE("side " + std::to_string(side) + " rows " + std::to_string(with_rows) +
                       " weighted " + std::to_string(weighted) + " genes " +
                       ::testing::PrintToString(genes));
          const mark_counting::Options options{.with_rows = with_rows, .weighted = weighted};
          const auto portable = mark_counting::earlier_marks(Form::kPortable, marks, genes, options,
                                                             portable_seen.data());
          const auto wide =
              mark_counting::earlier_marks(Form::kWide, marks, genes, options, wide_seen.data());
          ASSERT_EQ(portable.distinct, distinct);
          ASSERT_EQ(wide.distinct, distinct);
          // For a repeat or a gene outside the matrix only the `distinct` flag is compared; the
          // total and the contents of `seen` are not checked.
          if (!distinct) {
            continue;
          }
          const std::uint64_t expected = earlier_marks_by_pairs(matrix, genes, with_rows, weighted);
          EXPECT_EQ(portable.total, expected);
          EXPECT_EQ(wide.total, expected);
          // Both leave exactly the genes in `seen`, and nothing past its stride.
          BitWords present(marks.stride() + 1);
          for (const Gene gene : genes) {
            // The high bits choose the word and the low six the bit, so gene 130 sets bit 2 of
            // word 2. The 1 must be 64 bits wide for shifts past 31.
            present[gene >> 6] |= std::uint64_t{1} << (gene & 63);
          }
          EXPECT_EQ(portable_seen, present);
          EXPECT_EQ(wide_seen, present);
        }
      }
    }
  }
}

// Evaluators keep per-thread scratch; one evaluator read from two threads at once still gives
// the reference scores.
TEST(EvaluatorDifferential, OneEvaluatorOnTwoThreads) {
  RandomCases random(0x2);
  const SquareMatrix matrix = random.matrix(150, 0.4);
  const FeedbackDistanceEvaluator evaluator(matrix, 3);
  std::vector<GeneSequence> sequences;
  for (int s = 0; s < 40; ++s) {
    sequences.push_back(random.permutation(150));
  }
  // The expected scores are computed before the threads start, so they don't depend on the
  // threads' work.
  std::vector<double> expected;
  for (const auto& genes : sequences) {
    expected.push_back(reference_feedback_distance(matrix, 3, genes));
  }
  std::vector<double> first(sequences.size());
  std::vector<double> second(sequences.size());
  // Each thread writes only its own vector and reads the shared evaluator and sequences. Twenty
  // passes give the two threads time to overlap.
  auto work = [&](std::vector<double>& into) {
    for (int pass = 0; pass < 20; ++pass) {
      for (std::size_t s = 0; s < sequences.size(); ++s) {
        into[s] = evaluator.evaluate_genes(sequences[s]);
      }
    }
  };
  // std::thread copies its arguments, so std::ref is needed to let the worker fill the vector
  // declared here.
  std::thread a(work, std::ref(first));
  std::thread b(work, std::ref(second));
  // Both threads must have ended before their results are read.
  a.join();
  b.join();
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, expected);
}

}  // namespace
}  // namespace genetic::testing
