/*
 * Tests evaluators that score a gene sequence against a square matrix. Position (r, c) of a
 * sequence stands for the matrix cell M(genes[r], genes[c]), and a nonzero cell is a mark. Two
 * kinds start from a total fixed by the matrix side and subtract for marks above the diagonal; a
 * third adds up a weight for each mark. The offset is then added modulo 2^64 before the result
 * becomes a double. Population tests check that such scores go into chromosomes without a fitness,
 * in order, until a fault stops the run.
 */
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "genetic/src/evaluator.hpp"
#include "test_support.hpp"

namespace genetic::testing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();
// 2^64 - 2 and 2^64 - 3 both round to this float.
constexpr double kTwoTo64 = 18446744073709551616.0;

// Selects one of the three matrix evaluators, so that a test can loop over them or name one in a
// case table. A new enumerator needs a case in both name_of and make.
enum class Kind { kMarks, kDistance, kLowerLeft };

const char* name_of(Kind kind) {
  switch (kind) {
    case Kind::kMarks:
      return "FeedbackMarks";
    case Kind::kDistance:
      return "FeedbackDistance";
    case Kind::kLowerLeft:
      return "LowerLeftDistance";
  }
  return "";
}

// Builds the evaluator behind its base class, so callers run the same checks through
// evaluate_genes and evaluate_population for each kind. The matrix is taken by value and moved on,
// which leaves a caller's named matrix usable for the next case.
std::unique_ptr<SequenceEvaluator> make(Kind kind, SquareMatrix matrix, std::uint64_t offset = 0) {
  switch (kind) {
    case Kind::kMarks:
      return std::make_unique<FeedbackMarksEvaluator>(std::move(matrix), offset);
    case Kind::kDistance:
      return std::make_unique<FeedbackDistanceEvaluator>(std::move(matrix), offset);
    case Kind::kLowerLeft:
      return std::make_unique<LowerLeftDistanceEvaluator>(std::move(matrix), offset);
  }
  // Reached only by a value that is no enumerator. Callers dereference the result at once, so a
  // kind without a case above would crash the test rather than fail it.
  return nullptr;
}

// The 3 x 3 matrix of the examples: one mark, at row 0, column 1.
SquareMatrix one_mark() {
  return SquareMatrix(3, {0, 1, 0, 0, 0, 0, 0, 0, 0});
}

TEST(SquareMatrix, ReadsCellsRowByRow) {
  const SquareMatrix matrix(3, {0, 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(matrix.side(), 3u);
  for (std::uint64_t r = 0; r < 3; ++r) {
    for (std::uint64_t c = 0; c < 3; ++c) {
      EXPECT_EQ(matrix.at(r, c), static_cast<double>(r * 3 + c)) << r << "," << c;
    }
  }
}

TEST(SquareMatrix, ReadOutsideIsAFault) {
  const SquareMatrix matrix(2, {1, 2, 3, 4});
  EXPECT_FAULT(kMatrixOutOfBounds, matrix.at(2, 0));
  // Column 2 needs its own check: the row-by-row position 0 * 2 + 2 = 2 is a valid index into the
  // four cells, so a check of the flat index alone would return 3 here.
  EXPECT_FAULT(kMatrixOutOfBounds, matrix.at(0, 2));
  EXPECT_FAULT(kMatrixOutOfBounds, matrix.at(kMaxU64, 1));
  const SquareMatrix empty;
  EXPECT_EQ(empty.side(), 0u);
  EXPECT_FAULT(kMatrixOutOfBounds, empty.at(0, 0));
}

TEST(SquareMatrix, CellsMustFillTheSquare) {
  const std::string text = "A square matrix needs side * side cells.";
  // Three cells are too few for side 2, and the next line has one too many for side 0, so the
  // count must match exactly.
  EXPECT_FAULT(text, SquareMatrix(2, {1, 2, 3}));
  EXPECT_FAULT(text, SquareMatrix(0, {1}));
  // 2^32 squared wraps to 0; an empty list must not pass for it.
  EXPECT_FAULT(text, SquareMatrix(std::uint64_t{1} << 32, {}));
  EXPECT_FAULT("", SquareMatrix(0, {}));
}

// A sequence with its expected scores on the one_mark matrix at offset 0.
struct Example {
  GeneSequence genes;
  // Pairs of the side, 3 * 2 / 2 = 3, less one for each mark above the diagonal. {0, 1, 2} puts
  // the mark at (0, 1) and scores 2; {1, 0, 2} puts it at (1, 0), below the diagonal, and keeps 3.
  double marks;
  // The span is the sum of c - r over all cells above the diagonal, 1 + 2 + 1 = 4 for side 3, less
  // c - r for each mark there. {0, 2, 1} moves the mark to (0, 2), so 4 - 2 = 2.
  double distance;
  // Each mark at (r, c) adds (len - 1 - r) + c, its distance from the lower left corner. For {0,
  // 1, 2} the mark at (0, 1) gives 2 + 1 = 3; for {1, 2, 0} it sits at (2, 0), the corner itself,
  // and gives 0. Here len is the sequence length, so {0, 1} gives 1 + 1 = 2.
  double lower_left;
};

TEST(MatrixEvaluators, WorkedExamples) {
  const std::vector<Example> examples = {
      {{0, 1, 2}, 2.0, 3.0, 3.0},
      {{1, 0, 2}, 3.0, 4.0, 1.0},
      {{0, 2, 1}, 2.0, 2.0, 4.0},
      {{1, 2, 0}, 3.0, 4.0, 0.0},
      // The feedback kinds count pairs and span from the matrix side, not the sequence length.
      {{0, 1}, 2.0, 3.0, 2.0},
  };
  // The same six evaluators score every example in turn, so a score that depended on an earlier
  // call would show up as a mismatch.
  const FeedbackMarksEvaluator marks(one_mark(), 0);
  const FeedbackDistanceEvaluator distance(one_mark(), 0);
  const LowerLeftDistanceEvaluator lower_left(one_mark(), 0);
  const FeedbackMarksEvaluator marks_plus(one_mark(), 10);
  const FeedbackDistanceEvaluator distance_plus(one_mark(), 10);
  const LowerLeftDistanceEvaluator lower_left_plus(one_mark(), 10);
  for (const auto& example : examples) {
    SCOPED_TRACE(::testing::PrintToString(example.genes));
    EXPECT_EQ(marks.evaluate_genes(example.genes), example.marks);
    EXPECT_EQ(distance.evaluate_genes(example.genes), example.distance);
    EXPECT_EQ(lower_left.evaluate_genes(example.genes), example.lower_left);
    EXPECT_EQ(marks_plus.evaluate_genes(example.genes), example.marks + 10);
    EXPECT_EQ(distance_plus.evaluate_genes(example.genes), example.distance + 10);
    EXPECT_EQ(lower_left_plus.evaluate_genes(example.genes), example.lower_left + 10);
  }
}

TEST(MatrixEvaluators, KeepTheirFields) {
  const FeedbackDistanceEvaluator evaluator(one_mark(), 7);
  EXPECT_EQ(evaluator.offset(), 7u);
  EXPECT_EQ(evaluator.matrix().side(), 3u);
  EXPECT_EQ(evaluator.matrix().at(0, 1), 1.0);
}

// One gene has no cell above the diagonal, so the feedback kinds return their full total plus the
// offset: 3 + 5 and 4 + 5 for side 3, and 0 + 5 for the empty matrix.
TEST(MatrixEvaluators, OneGeneSequence) {
  // The feedback kinds read no cell, so a gene outside the matrix scores pairs or span too.
  for (const Gene gene : {Gene{0}, Gene{2}, Gene{3}, kMaxU64}) {
    EXPECT_EQ(FeedbackMarksEvaluator(one_mark(), 5).evaluate_genes({gene}), 3.0 + 5);
    EXPECT_EQ(FeedbackDistanceEvaluator(one_mark(), 5).evaluate_genes({gene}), 4.0 + 5);
  }
  EXPECT_EQ(FeedbackMarksEvaluator(SquareMatrix(), 5).evaluate_genes({0}), 5.0);
  EXPECT_EQ(FeedbackDistanceEvaluator(SquareMatrix(), 5).evaluate_genes({0}), 5.0);
  // The lower-left kind reads the diagonal cell, which weighs len - 1 = 0.
  const LowerLeftDistanceEvaluator lower_left(SquareMatrix(2, {1, 1, 1, 1}), 5);
  EXPECT_EQ(lower_left.evaluate_genes({1}), 5.0);
  EXPECT_FAULT(kMatrixOutOfBounds, lower_left.evaluate_genes({2}));
  EXPECT_FAULT(kMatrixOutOfBounds,
               LowerLeftDistanceEvaluator(SquareMatrix(), 5).evaluate_genes({0}));
}

// The feedback kinds fault on an empty sequence even when the matrix is empty too, and with a
// different fault than for a gene outside the matrix. The lower-left kind has nothing to add up
// and returns its offset.
TEST(MatrixEvaluators, EmptySequence) {
  EXPECT_FAULT(kIndexOutOfRange, FeedbackMarksEvaluator(one_mark(), 0).evaluate_genes({}));
  EXPECT_FAULT(kIndexOutOfRange, FeedbackDistanceEvaluator(one_mark(), 0).evaluate_genes({}));
  EXPECT_FAULT(kIndexOutOfRange, FeedbackMarksEvaluator(SquareMatrix(), 0).evaluate_genes({}));
  EXPECT_EQ(LowerLeftDistanceEvaluator(one_mark(), 4).evaluate_genes({}), 4.0);
  EXPECT_EQ(LowerLeftDistanceEvaluator(SquareMatrix(), 4).evaluate_genes({}), 4.0);
}

// The test is a plain comparison with zero, without tolerance or sign: NaN compares unequal to
// zero and counts, the smallest denormal counts, and -0.0 equals zero and does not.
TEST(MatrixEvaluators, AMarkIsACellUnequalToZero) {
  struct Case {
    double cell;
    bool mark;
  };
  const std::vector<Case> cases = {
      {kNaN, true},  {-0.0, false}, {0.0, false}, {kInf, true},
      {-kInf, true}, {-1.5, true},  {1.0, true},  {std::numeric_limits<double>::denorm_min(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    // A 2 x 2 matrix whose only candidate mark is cell (0, 1); pairs and span are 1.
    const SquareMatrix matrix(2, {0, c.cell, 0, 0});
    // A mark at (0, 1) takes 1 from a total of 1, for pairs and span alike. In the lower-left kind
    // the same mark weighs (2 - 1 - 0) + 1 = 2.
    const double expected = c.mark ? 0.0 : 1.0;
    EXPECT_EQ(FeedbackMarksEvaluator(matrix, 0).evaluate_genes({0, 1}), expected);
    EXPECT_EQ(FeedbackDistanceEvaluator(matrix, 0).evaluate_genes({0, 1}), expected);
    EXPECT_EQ(LowerLeftDistanceEvaluator(matrix, 0).evaluate_genes({0, 1}), c.mark ? 2.0 : 0.0);
  }
}

// The subtraction may pass below zero as long as the offset is added before the conversion to
// double. With 2^64 - 2 and offset 5 the sum wraps to 3; converting first would lose the small
// part and give 2^64.
TEST(MatrixEvaluators, ScoresWrapModulo2To64) {
  struct Case {
    Kind kind;
    SquareMatrix matrix;
    GeneSequence genes;
    std::uint64_t offset;
    double expected;
  };
  // With every cell a mark, the genes do not matter, only the length. A sequence longer than the
  // side can then hold more marks than the side has pairs, which drives the score below zero. Four
  // genes give a total distance of 3 * 1 + 2 * 2 + 1 * 3 = 10 against a span of 1.
  const SquareMatrix full(2, {1, 1, 1, 1});
  const std::vector<Case> cases = {
      // pairs 1, three marks above the diagonal: 2^64 - 2, rounded to 2^64.
      {Kind::kMarks, full, {0, 0, 0}, 0, kTwoTo64},
      {Kind::kMarks, full, {0, 0, 0}, 5, 3.0},
      // span 1, total distance 1 + 2 + 1.
      {Kind::kDistance, full, {0, 0, 0}, 0, kTwoTo64},
      {Kind::kDistance, full, {0, 0, 0}, 5, 2.0},
      {Kind::kDistance, full, {1, 0, 1, 0}, 9, 1.0 - 10 + 9},
      // Total 4 of four marks, offset 2^64 - 1.
      {Kind::kLowerLeft, full, {0, 1}, kMaxU64, 3.0},
      {Kind::kLowerLeft, full, {1, 1}, kMaxU64, 3.0},
      {Kind::kMarks, full, {0, 1}, kMaxU64, kTwoTo64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(name_of(c.kind)) + " " + ::testing::PrintToString(c.genes));
    EXPECT_EQ(make(c.kind, c.matrix, c.offset)->evaluate_genes(c.genes), c.expected);
  }
}

TEST(MatrixEvaluators, RepeatedGenesAreScoredCellByCell) {
  const SquareMatrix matrix(3, {1, 1, 0, 0, 0, 1, 1, 0, 0});
  // Above the diagonal only R(0, 1) = M(0, 0) is a mark.
  EXPECT_EQ(FeedbackMarksEvaluator(matrix, 0).evaluate_genes({0, 0, 2}), 3.0 - 1);
  // The mark at (0, 1) has distance 1, taken from the span of 4.
  EXPECT_EQ(FeedbackDistanceEvaluator(matrix, 0).evaluate_genes({0, 0, 2}), 4.0 - 1);
  // M(0, 0) lies at (0, 0) (0, 1) (1, 0) (1, 1) and M(2, 0) at (2, 0) (2, 1): 2+3+1+2 + 0+1.
  EXPECT_EQ(LowerLeftDistanceEvaluator(matrix, 0).evaluate_genes({0, 0, 2}), 9.0);
}

// The mark is M(1, 1), and gene 1 occurs once in each sequence, so it lands on the diagonal at (p,
// p). Its weight (len - 1 - p) + p does not depend on p: 2 for three genes, 1 for two.
TEST(MatrixEvaluators, DiagonalMarkWeighsLenMinusOneInLowerLeft) {
  const LowerLeftDistanceEvaluator evaluator(SquareMatrix(3, {0, 0, 0, 0, 1, 0, 0, 0, 0}), 0);
  for (const GeneSequence& genes :
       {GeneSequence{0, 1, 2}, GeneSequence{1, 2, 0}, GeneSequence{2, 0, 1}, GeneSequence{1, 0}}) {
    EXPECT_EQ(evaluator.evaluate_genes(genes), static_cast<double>(genes.size() - 1));
  }
}

// From two genes on, each gene belongs to at least one pair above the diagonal, so even the
// feedback kinds read a cell for it, wherever it stands in the sequence.
TEST(MatrixEvaluators, GeneOutsideTheMatrixIsAFaultFromTwoGenes) {
  const std::vector<GeneSequence> outside = {{0, 3},       {3, 0},    {0, 1, 5},   {5, 5},
                                             {2, 1, 0, 3}, {0, 0, 3}, {kMaxU64, 0}};
  for (const Kind kind : {Kind::kMarks, Kind::kDistance, Kind::kLowerLeft}) {
    const auto evaluator = make(kind, one_mark());
    for (const auto& genes : outside) {
      SCOPED_TRACE(std::string(name_of(kind)) + " " + ::testing::PrintToString(genes));
      EXPECT_FAULT(kMatrixOutOfBounds, evaluator->evaluate_genes(genes));
    }
    EXPECT_FAULT(kMatrixOutOfBounds, make(kind, SquareMatrix())->evaluate_genes({0, 0}));
  }
}

// A population whose third chromosome reads outside the 3 x 3 matrix.
Population mixed_population() {
  // The 99.0 differs from the score of {1, 0, 2} in each kind, so overwriting it would be noticed.
  // The last chromosome is valid but follows the faulting one, which shows whether evaluation went
  // on after the fault.
  Population population;
  population.generation = 4;
  population.chromosomes = {chromosome({0, 1, 2}), chromosome({1, 0, 2}, 99.0), chromosome({0, 5}),
                            chromosome({1, 2, 0})};
  return population;
}

TEST(EvaluatePopulation, FillsOnlyAbsentFitness) {
  Population population = mixed_population();
  // Replaces the faulting genes, so that the run reaches the last chromosome.
  population.chromosomes[2].genes = {0, 2, 1};
  FeedbackMarksEvaluator(one_mark(), 0).evaluate_population(population);
  EXPECT_EQ(population.generation, 4u);
  ASSERT_EQ(population.chromosomes.size(), 4u);
  EXPECT_EQ(population.chromosomes[0], chromosome({0, 1, 2}, 2.0));
  EXPECT_EQ(population.chromosomes[1], chromosome({1, 0, 2}, 99.0));  // not its score, kept
  EXPECT_EQ(population.chromosomes[2], chromosome({0, 2, 1}, 2.0));
  EXPECT_EQ(population.chromosomes[3], chromosome({1, 2, 0}, 3.0));
}

TEST(EvaluatePopulation, WorkedExamplesFillTheAbsentAndKeepThePresent) {
  const std::vector<Example> examples = {
      {{0, 1, 2}, 2.0, 3.0, 3.0}, {{1, 0, 2}, 3.0, 4.0, 1.0}, {{0, 2, 1}, 2.0, 2.0, 4.0},
      {{1, 2, 0}, 3.0, 4.0, 0.0}, {{0, 1}, 2.0, 3.0, 2.0},
  };
  // Present values that are not the scores: an ordinary one, NaN (present, not absent) and -0.0.
  const std::vector<std::optional<double>> given = {std::nullopt, 99.0, std::nullopt, kNaN, -0.0};
  for (const Kind kind : {Kind::kMarks, Kind::kDistance, Kind::kLowerLeft}) {
    SCOPED_TRACE(name_of(kind));
    Population population;
    population.generation = 6;
    // examples and given are parallel lists of five entries; a new example needs an entry in both.
    for (std::size_t i = 0; i < examples.size(); ++i) {
      population.chromosomes.push_back(chromosome(examples[i].genes, given[i]));
    }
    make(kind, one_mark())->evaluate_population(population);
    EXPECT_EQ(population.generation, 6u);
    ASSERT_EQ(population.chromosomes.size(), examples.size());
    for (std::size_t i = 0; i < examples.size(); ++i) {
      SCOPED_TRACE(::testing::PrintToString(examples[i].genes));
      const Chromosome& c = population.chromosomes[i];
      EXPECT_EQ(c.genes, examples[i].genes);
      ASSERT_TRUE(c.fitness.has_value());
      // Tests presence, not value, so -0.0 takes this branch as well.
      if (given[i]) {
        // Compares bits because NaN is unequal to itself and -0.0 equals 0.0; a plain comparison
        // would fail on the first and miss a lost sign on the second.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*c.fitness),
                  std::bit_cast<std::uint64_t>(*given[i]));
        continue;
      }
      const double score = kind == Kind::kMarks      ? examples[i].marks
                           : kind == Kind::kDistance ? examples[i].distance
                                                     : examples[i].lower_left;
      EXPECT_EQ(*c.fitness, score);
    }
  }
}

TEST(EvaluatePopulation, FaultKeepsEarlierFitnessAndLeavesTheRest) {
  for (const Kind kind : {Kind::kMarks, Kind::kDistance, Kind::kLowerLeft}) {
    SCOPED_TRACE(name_of(kind));
    Population population = mixed_population();
    // Evaluation runs in order and does not roll back: the first chromosome is scored, the second
    // keeps its 99.0, and the third faults before a fitness is stored.
    EXPECT_FAULT(kMatrixOutOfBounds, make(kind, one_mark())->evaluate_population(population));
    Population expected = mixed_population();
    expected.chromosomes[0].fitness = make(kind, one_mark())->evaluate_genes({0, 1, 2});
    EXPECT_EQ(population, expected);
    EXPECT_FALSE(population.chromosomes[2].fitness.has_value());
    EXPECT_FALSE(population.chromosomes[3].fitness.has_value());
  }
}

TEST(EvaluateChromosome, ReturnsTheStoredFitness) {
  const FeedbackMarksEvaluator evaluator(one_mark(), 0);
  Chromosome absent = chromosome({1, 0, 2});
  double& filled = evaluator.evaluate_chromosome(absent);
  EXPECT_EQ(filled, 3.0);
  // The returned reference must point into the chromosome itself, not at a copy, so that a write
  // through it changes the stored fitness.
  EXPECT_EQ(&filled, &*absent.fitness);
  // A present fitness is returned without reading the genes, which would be a fault here.
  Chromosome present = chromosome({7, 8}, 1.5);
  double& kept = evaluator.evaluate_chromosome(present);
  EXPECT_EQ(kept, 1.5);
  EXPECT_EQ(&kept, &*present.fitness);
}

// No matrix is involved, so the empty sequence and the largest gene, which fault in some matrix
// kinds, both give the value.
TEST(ValueEvaluator, GivesItsValueForAnySequence) {
  const ValueEvaluator evaluator(2.5);
  EXPECT_EQ(evaluator.value(), 2.5);
  for (const GeneSequence& genes : {GeneSequence{}, GeneSequence{kMaxU64}, GeneSequence{3, 3, 3}}) {
    EXPECT_EQ(evaluator.evaluate_genes(genes), 2.5);
  }
  Population population = population_of({std::nullopt, 1.0});
  // Absent fitness with empty genes: the value must still be filled in, while the present 1.0
  // stays.
  population.chromosomes[0].genes = {};
  evaluator.evaluate_population(population);
  EXPECT_EQ(population.chromosomes[0].fitness, 2.5);
  EXPECT_EQ(population.chromosomes[1].fitness, 1.0);
  // NaN passes through as the value and needs isnan, since an equality check on it would fail.
  EXPECT_TRUE(std::isnan(ValueEvaluator(kNaN).evaluate_genes({0})));
}

}  // namespace
}  // namespace genetic::testing
