// Each matrix evaluator against the cell-by-cell reference, on random permutations of the whole
// matrix at two mark densities. Names read evaluate/<kind>/<fast|reference>/n:<side>/density:<%>,
// so scripts/bench can pair them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "genetic/src/evaluator.hpp"
#include "genetic/tests/reference_evaluator.hpp"

namespace {

using genetic::Gene;
using genetic::GeneSequence;
using genetic::SequenceEvaluator;
using genetic::SquareMatrix;

// Each value stands for one fast evaluator and the reference function it is timed against. A new
// value needs a case in name_of, make_fast and make_reference, and a place in the registration
// list below.
enum class Kind { kFeedbackMarks, kFeedbackDistance, kLowerLeftDistance };

const char* name_of(Kind kind) {
  switch (kind) {
    case Kind::kFeedbackMarks:
      return "FeedbackMarks";
    case Kind::kFeedbackDistance:
      return "FeedbackDistance";
    case Kind::kLowerLeftDistance:
      return "LowerLeftDistance";
  }
  return "";
}

// Cells are marks with probability `density_percent` / 100; the seed depends only on the
// size, so both implementations see the same matrix and sequences.
SquareMatrix random_matrix(std::mt19937_64& engine, std::uint64_t side, int density_percent) {
  // The division is done in floating point: 5 gives 0.05, where an integer division would give 0
  // and an empty matrix.
  std::bernoulli_distribution mark(density_percent / 100.0);
  std::vector<double> cells(side * side);
  for (double& cell : cells) {
    cell = mark(engine) ? 1.0 : 0.0;
  }
  return SquareMatrix(side, std::move(cells));
}

std::vector<GeneSequence> random_permutations(std::mt19937_64& engine, std::uint64_t side,
                                              int count) {
  std::vector<GeneSequence> sequences(count, GeneSequence(side));
  for (GeneSequence& genes : sequences) {
    // Every sequence starts as 0 to side - 1 and is then shuffled, so it holds each row index of
    // the matrix exactly once.
    std::iota(genes.begin(), genes.end(), Gene{0});
    std::shuffle(genes.begin(), genes.end(), engine);
  }
  return sequences;
}

// Takes the matrix by value and moves it into the evaluator. An unlisted kind gives nullptr, which
// evaluate_permutations would dereference without a check.
std::unique_ptr<SequenceEvaluator> make_fast(Kind kind, SquareMatrix matrix) {
  switch (kind) {
    case Kind::kFeedbackMarks:
      return std::make_unique<genetic::FeedbackMarksEvaluator>(std::move(matrix), 0);
    case Kind::kFeedbackDistance:
      return std::make_unique<genetic::FeedbackDistanceEvaluator>(std::move(matrix), 0);
    case Kind::kLowerLeftDistance:
      return std::make_unique<genetic::LowerLeftDistanceEvaluator>(std::move(matrix), 0);
  }
  return nullptr;
}

// One class serves all kinds here; the scoring function passed in makes the difference. The last
// argument matches make_fast, so a pair differs only in its implementation.
std::unique_ptr<SequenceEvaluator> make_reference(Kind kind, SquareMatrix matrix) {
  using genetic::testing::ReferenceEvaluator;
  switch (kind) {
    case Kind::kFeedbackMarks:
      return std::make_unique<ReferenceEvaluator>(genetic::testing::reference_feedback_marks,
                                                  std::move(matrix), 0);
    case Kind::kFeedbackDistance:
      return std::make_unique<ReferenceEvaluator>(genetic::testing::reference_feedback_distance,
                                                  std::move(matrix), 0);
    case Kind::kLowerLeftDistance:
      return std::make_unique<ReferenceEvaluator>(genetic::testing::reference_lower_left,
                                                  std::move(matrix), 0);
  }
  return nullptr;
}

void evaluate_permutations(benchmark::State& state, Kind kind, bool fast, std::uint64_t side,
                           int density_percent) {
  // Side 16 at density 5 seeds with 1605, at density 50 with 1650. Kind and `fast` stay out of the
  // seed, so the two sides of a pair draw the same data, as does a repeated call by the library.
  std::mt19937_64 engine(side * 100 + static_cast<std::uint64_t>(density_percent));
  // Matrix and sequences come from the same engine, so the order of these two draws is part of
  // what makes the data repeatable.
  SquareMatrix matrix = random_matrix(engine, side, density_percent);
  // Enough different orders that no one sequence stays in the branch predictor.
  const std::vector<GeneSequence> sequences = random_permutations(engine, side, 64);
  const auto evaluator =
      fast ? make_fast(kind, std::move(matrix)) : make_reference(kind, std::move(matrix));
  std::size_t next = 0;
  for (auto _ : state) {
    double fitness = evaluator->evaluate_genes(sequences[next]);
    // Without this the result is unused and the compiler could drop the evaluation being timed.
    benchmark::DoNotOptimize(fitness);
    // Goes round the 64 sequences: after index 63 comes 0.
    next = (next + 1) % sequences.size();
  }
  // One item is one evaluation, so the reported item rate is evaluations per second.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// The initialiser runs for its side effect, registering the benchmarks during static
// initialisation; the value itself carries nothing.
const bool registered = [] {
  for (const Kind kind :
       {Kind::kFeedbackMarks, Kind::kFeedbackDistance, Kind::kLowerLeftDistance}) {
    for (const std::uint64_t side : {16, 64, 128, 256, 512}) {
      for (const int density : {5, 50}) {
        for (const bool fast : {true, false}) {
          // The first name built is evaluate/FeedbackMarks/fast/n:16/density:5; its partner
          // differs only in having "reference" for "fast".
          const std::string name = std::string("evaluate/") + name_of(kind) +
                                   (fast ? "/fast" : "/reference") + "/n:" + std::to_string(side) +
                                   "/density:" + std::to_string(density);
          benchmark::RegisterBenchmark(name.c_str(), evaluate_permutations, kind, fast, side,
                                       density)
              ->Unit(benchmark::kMicrosecond);
        }
      }
    }
  }
  return true;
}();

}  // namespace
