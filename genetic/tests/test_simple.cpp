#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>
#include <string>
#include <vector>

#include "genetic/src/crossover.hpp"
#include "genetic/src/evaluator.hpp"
#include "genetic/src/selector.hpp"
#include "genetic/src/simple.hpp"
#include "scripted_random.hpp"
#include "test_support.hpp"

namespace genetic::testing {
namespace {

using Log = std::vector<std::string>;

// Scores a sequence by its first gene and counts how many sequences it scored.
class FirstGeneEvaluator : public SequenceEvaluator {
 public:
  mutable int calls = 0;
  double evaluate_genes(const GeneSequence& genes) const override {
    ++calls;
    return genes.empty() ? 0.0 : static_cast<double>(genes[0]);
  }
};

// Copies the parents in turn, two per visit with one bit drawn per visit, so an odd count gets
// one chromosome more, as pairwise crossover gives.
class CopyingCrossover : public CrossoverOperator {
 public:
  bool forget_fitness = false;

  std::pair<GeneSequence, GeneSequence> cross_genes(RandomSource&, const GeneSequence& a,
                                                    const GeneSequence& b) const override {
    return {a, b};
  }
  Population cross_population(RandomSource& random, const Population& parents, Count count,
                              double) const override {
    const std::uint64_t target = count.value_or(parents.chromosomes.size());
    Population children;
    std::uint64_t at = 0;
    while (children.chromosomes.size() < target) {
      random.random_bit();
      for (int i = 0; i < 2; ++i) {
        children.chromosomes.push_back(chromosome_at(parents, at));
        if (forget_fitness) {
          children.chromosomes.back().fitness.reset();
        }
        at = (at + 1) % parents.chromosomes.size();
      }
    }
    return children;
  }
};

class CountingRecorder : public PopulationRecorder {
 public:
  mutable int calls = 0;
  FitnessStatistics record_population(const Population& population) const override {
    ++calls;
    return FitnessStatisticsRecorder{}.record_population(population);
  }
};

std::vector<std::uint64_t> generation_numbers(const Lineage& lineage) {
  std::vector<std::uint64_t> numbers;
  for (const auto& population : lineage.generations) {
    numbers.push_back(population.generation);
  }
  return numbers;
}

bool is_permutation_of_indices(const GeneSequence& genes) {
  GeneSequence sorted = genes;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    if (sorted[i] != i) {
      return false;
    }
  }
  return true;
}

struct RunCase {
  const char* name;
  Count n_chromosomes;
  std::uint64_t n_generations;
  Count n_records;
  Count n_hall_of_fame;
  std::vector<std::uint64_t> kept;
  std::size_t n_kept_records;
};

TEST(RunSimpleGa, LengthsOfWhatTheLineageKeeps) {
  const std::vector<RunCase> cases = {
      {"one generation", 4, 1, std::nullopt, std::nullopt, {1}, 2},
      {"three generations", 4, 3, std::nullopt, std::nullopt, {3, 2, 1}, 4},
      {"no chromosomes", 0, 3, std::nullopt, std::nullopt, {3, 2, 1}, 4},
      {"odd size, crossover gives one more", 3, 3, std::nullopt, 2, {3, 2, 1}, 4},
      {"no records, no hall", 4, 2, 0, 0, {2, 1}, 0},
      {"two records", 4, 3, 2, 5, {3, 2, 1}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RandomSource random = RandomSource::this_thread();
    const SimpleGaSettings settings{
        5, c.n_chromosomes, c.n_generations, c.n_records, c.n_hall_of_fame, 0.7, 0.5};
    RandomSelector selector;
    const Lineage lineage =
        run_simple_ga(settings, RandomSequenceGenerator{}, FirstGeneEvaluator{}, selector,
                      CopyingCrossover{}, SwapMutator{0.3}, FitnessStatisticsRecorder{}, random);
    const std::uint64_t n = *c.n_chromosomes;

    EXPECT_EQ(generation_numbers(lineage), c.kept);
    for (const auto& population : lineage.generations) {
      EXPECT_EQ(population.chromosomes.size(), n);
    }
    ASSERT_EQ(lineage.records.size(), c.n_kept_records);
    for (const auto& record : lineage.records) {
      EXPECT_EQ(record.size, n);
    }
    EXPECT_EQ(lineage.n_generations, c.n_generations);
    EXPECT_EQ(lineage.n_records, c.n_records);
    EXPECT_EQ(lineage.hall_of_fame.capacity, c.n_hall_of_fame.value_or(1));
    EXPECT_LE(lineage.hall_of_fame.chromosomes.size(), lineage.hall_of_fame.capacity);
    if (n == 0 || lineage.hall_of_fame.capacity == 0) {
      EXPECT_TRUE(lineage.hall_of_fame.chromosomes.empty());
      EXPECT_TRUE(lineage.hall_of_fame.uniques.empty());
    } else {
      EXPECT_FALSE(lineage.hall_of_fame.chromosomes.empty());
    }
    if (n == 0) {
      for (const auto& record : lineage.records) {
        EXPECT_EQ(record, (FitnessStatistics{0, 0.0, 0.0, -0.0, 0.0, 0.0}));
        EXPECT_TRUE(std::signbit(record.sum));
      }
    }
  }
}

TEST(RunSimpleGa, DrawsInOrderAndSelectsFromTheNewest) {
  const GeneSequence a{0, 1, 2};
  const GeneSequence b{1, 2, 0};
  const GeneSequence c{2, 0, 1};
  ScriptedDraws script;
  script.samples = {a, b, c};
  // Cycle 1 picks C C A from A B C; cycle 2 picks A C C from C C A.
  script.indices = {2, 2, 0, 2, 0, 1};
  script.bits = {true, false, true, false};
  script.floats = {0.9, 0.9, 0.9, 0.9, 0.9, 0.9};  // no copy passes the mutation test
  RandomSource random(script);

  const SimpleGaSettings settings{3, 3, 2, std::nullopt, 2, 0.5, 0.5};
  FirstGeneEvaluator evaluator;
  RandomSelector selector;
  const Lineage lineage =
      run_simple_ga(settings, RandomSequenceGenerator{}, evaluator, selector, CopyingCrossover{},
                    SwapMutator{1.0}, FitnessStatisticsRecorder{}, random);

  const Log cycle = {"index 0 3", "index 0 3", "index 0 3", "bit",
                     "bit",       "float",     "float",     "float"};
  Log expected(3, "sample 3 3");
  expected.insert(expected.end(), cycle.begin(), cycle.end());
  expected.insert(expected.end(), cycle.begin(), cycle.end());
  EXPECT_EQ(script.log, expected);
  EXPECT_TRUE(script.exhausted());

  ASSERT_EQ(generation_numbers(lineage), (std::vector<std::uint64_t>{2, 1}));
  EXPECT_EQ(lineage.generations[0].chromosomes,
            (std::vector{chromosome(a, 0.0), chromosome(c, 2.0), chromosome(c, 2.0)}));
  EXPECT_EQ(lineage.generations[1].chromosomes,
            (std::vector{chromosome(c, 2.0), chromosome(c, 2.0), chromosome(a, 0.0)}));
  // Copies keep their fitness, so only the first population needed scoring.
  EXPECT_EQ(evaluator.calls, 3);

  ASSERT_EQ(lineage.records.size(), 3U);
  const FitnessStatistics& newest = lineage.records[0];
  EXPECT_EQ(newest.size, 3U);
  EXPECT_EQ(newest.min, 0.0);
  EXPECT_EQ(newest.max, 2.0);
  EXPECT_EQ(newest.sum, 4.0);
  EXPECT_EQ(newest.mean, 4.0 / 3);
  EXPECT_DOUBLE_EQ(newest.variance, 8.0 / 9);
  EXPECT_EQ(lineage.records[2], (FitnessStatistics{3, 0, 2, 3, 1, 2.0 / 3}));
  EXPECT_EQ(lineage.hall_of_fame.chromosomes,
            (std::vector{chromosome(c, 2.0), chromosome(b, 1.0)}));
}

TEST(RunSimpleGa, RouletteRunWithMutationKeepsPermutations) {
  RandomSource random = RandomSource::this_thread();
  const SimpleGaSettings settings{8, 6, 10, std::nullopt, 4, 0.7, 0.8};
  RouletteSelector selector;
  CopyingCrossover crossover;
  crossover.forget_fitness = true;
  FirstGeneEvaluator evaluator;
  const Lineage lineage =
      run_simple_ga(settings, RandomSequenceGenerator{}, evaluator, selector, crossover,
                    SwapMutator{0.2}, FitnessStatisticsRecorder{}, random);

  EXPECT_EQ(generation_numbers(lineage),
            (std::vector<std::uint64_t>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_EQ(lineage.records.size(), 11U);
  EXPECT_EQ(evaluator.calls, 66);  // every child arrives without fitness
  for (const auto& population : lineage.generations) {
    ASSERT_EQ(population.chromosomes.size(), 6U);
    for (const auto& c : population.chromosomes) {
      EXPECT_TRUE(is_permutation_of_indices(c.genes));
      ASSERT_TRUE(c.fitness);
      EXPECT_EQ(*c.fitness, static_cast<double>(c.genes[0]));
    }
  }
  // The selector's weights are those of the last population it selected from.
  EXPECT_EQ(selector.weights, cumulative_fitness(lineage.generations[1], 0.0));
  const auto& hall = lineage.hall_of_fame.chromosomes;
  ASSERT_FALSE(hall.empty());
  EXPECT_LE(hall.size(), 4U);
  for (std::size_t i = 1; i < hall.size(); ++i) {
    EXPECT_GE(*hall[i - 1].fitness, *hall[i].fitness);
  }
}

TEST(RunSimpleGa, ScriptedRunWithRouletteIpxAndSwap) {
  // Feedback marks of the 3 x 3 matrix with its one mark at (0, 1): 2 when 0 stands before 1,
  // else 3.
  const FeedbackMarksEvaluator evaluator(SquareMatrix(3, {0, 1, 0, 0, 0, 0, 0, 0, 0}), 0);
  const GeneSequence a{0, 1, 2};  // 2
  const GeneSequence c{1, 2, 0};  // 3
  const GeneSequence d{2, 0, 1};  // 2
  const GeneSequence e{0, 2, 1};  // 2; made by exchanging genes of a copy of c, so scored anew
  ScriptedDraws script;
  script.samples = {a, c};
  script.floats = {
      // cycle 1, weights 2 5: x = 1.5 picks a, x = 2.5 picks c; the pair is crossed (0.25)
      0.3, 0.5, 0.25,
      // child 1 is chosen (0.2): position 0 exchanges (0.1), 1 and 2 stay; child 2 is not (0.6)
      0.2, 0.1, 0.9, 0.9, 0.6,
      // cycle 2, weights 2 5: x = 4.5 twice picks c; the pair is copied (0.75)
      0.9, 0.9, 0.75,
      // copy 1 is chosen (0.0) and position 0 exchanges at exactly p_swap; copy 2 is not (0.5)
      0.0, 0.5, 0.99, 0.99, 0.5};
  script.bits = {true, true, false};  // only position 2 fixed: children 1 0 2 and 1 2 0
  script.indices = {1, 1};            // partner 1 of 0 .. 1, past position 0: position 2
  RandomSource random(script);

  const SimpleGaSettings settings{3, 2, 2, std::nullopt, 3, 0.5, 0.5};
  RouletteSelector selector;
  const Lineage lineage =
      run_simple_ga(settings, RandomSequenceGenerator{}, evaluator, selector, IpxCrossover{},
                    SwapMutator{0.5}, FitnessStatisticsRecorder{}, random);

  const Log mutate_first_of_two = {"float", "float", "index 0 2", "float", "float", "float"};
  Log expected = {"sample 3 3", "sample 3 3", "float", "float", "float", "bit", "bit", "bit"};
  expected.insert(expected.end(), mutate_first_of_two.begin(), mutate_first_of_two.end());
  expected.insert(expected.end(), {"float", "float", "float"});
  expected.insert(expected.end(), mutate_first_of_two.begin(), mutate_first_of_two.end());
  EXPECT_EQ(script.log, expected);
  EXPECT_TRUE(script.exhausted());

  ASSERT_EQ(generation_numbers(lineage), (std::vector<std::uint64_t>{2, 1}));
  EXPECT_EQ(lineage.generations[1].chromosomes,
            (std::vector{chromosome(d, 2.0), chromosome(c, 3.0)}));
  EXPECT_EQ(lineage.generations[0].chromosomes,
            (std::vector{chromosome(e, 2.0), chromosome(c, 3.0)}));
  EXPECT_EQ(selector.weights, (std::vector<double>{2, 5}));

  EXPECT_EQ(lineage.records,
            (std::deque<FitnessStatistics>{
                {2, 2, 3, 5, 2.5, 0.25}, {2, 2, 3, 5, 2.5, 0.25}, {2, 2, 3, 5, 2.5, 0.25}}));
  // d came in third behind the equal a, and e, equal to both, found no room; c came back twice
  // and was refused as a duplicate.
  EXPECT_EQ(lineage.hall_of_fame.chromosomes,
            (std::vector{chromosome(c, 3.0), chromosome(a, 2.0), chromosome(d, 2.0)}));
  EXPECT_EQ(lineage.hall_of_fame.uniques, (GeneSequenceSet{a, c, d}));
}

TEST(RunSimpleGa, RecordsDescribeTheKeptPopulationsAndTheHallHoldsTheBest) {
  RandomSource random = RandomSource::this_thread();
  // Random marks over 7 elements; an odd population size, so crossover gives one more.
  std::vector<double> cells(49);
  for (double& cell : cells) {
    cell = random.uniform_float() < 0.3 ? 1.0 : 0.0;
  }
  const LowerLeftDistanceEvaluator evaluator(SquareMatrix(7, cells), 0);
  for (const Count n_records : {Count{}, Count{3}}) {
    SCOPED_TRACE(n_records ? "three records" : "all records");
    const SimpleGaSettings settings{7, 5, 6, n_records, 4, 0.8, 0.6};
    RouletteSelector selector;
    const Lineage lineage =
        run_simple_ga(settings, RandomSequenceGenerator{}, evaluator, selector, IpxCrossover{},
                      SwapMutator{0.3}, FitnessStatisticsRecorder{}, random);

    ASSERT_EQ(lineage.generations.size(), 6U);
    ASSERT_EQ(lineage.records.size(), n_records.value_or(7));
    // The k-th record from the front is the statistics of the k-th population from the front.
    for (std::size_t k = 0; k < lineage.records.size() && k < lineage.generations.size(); ++k) {
      const Population& population = lineage.generations[k];
      EXPECT_EQ(population.generation, 6 - k);
      EXPECT_EQ(lineage.records[k], FitnessStatisticsRecorder{}.record_population(population));
      ASSERT_EQ(population.chromosomes.size(), 5U);
      for (const Chromosome& c : population.chromosomes) {
        EXPECT_TRUE(is_permutation_of_indices(c.genes));
      }
    }

    const HallOfFame& hall = lineage.hall_of_fame;
    ASSERT_FALSE(hall.chromosomes.empty());
    ASSERT_LE(hall.chromosomes.size(), 4U);
    GeneSequenceSet entries;
    for (std::size_t i = 0; i < hall.chromosomes.size(); ++i) {
      ASSERT_TRUE(hall.chromosomes[i].fitness);
      entries.insert(hall.chromosomes[i].genes);
      if (i > 0) {
        EXPECT_GE(*hall.chromosomes[i - 1].fitness, *hall.chromosomes[i].fitness);
      }
    }
    EXPECT_EQ(entries.size(), hall.chromosomes.size());
    EXPECT_EQ(hall.uniques, entries);
    // Every population went through the hall, also those whose records or populations are gone.
    const double best = *hall.chromosomes[0].fitness;
    for (const auto& population : lineage.generations) {
      for (const Chromosome& c : population.chromosomes) {
        EXPECT_LE(*c.fitness, best);
      }
    }
    if (!n_records) {
      double top = lineage.records[0].max;
      for (const auto& record : lineage.records) {
        top = std::max(top, record.max);
      }
      EXPECT_EQ(best, top);
    }
  }
}

TEST(RunSimpleGa, AbsentPopulationSizeFaultsBeforeAnyDraw) {
  ScriptedDraws script;
  RandomSource random(script);
  FirstGeneEvaluator evaluator;
  CountingRecorder recorder;
  RandomSelector selector;
  const SimpleGaSettings settings{4, std::nullopt, 3, 2, 2, 0.5, 0.5};
  EXPECT_FAULT(kMissingValue,
               run_simple_ga(settings, RandomSequenceGenerator{}, evaluator, selector,
                             CopyingCrossover{}, SwapMutator{0.5}, recorder, random));
  EXPECT_TRUE(script.log.empty());
  EXPECT_EQ(evaluator.calls, 0);
  EXPECT_EQ(recorder.calls, 0);
}

TEST(RunSimpleGa, ZeroGenerationsFaultsAfterTheFirstPopulation) {
  ScriptedDraws script;
  RandomSource random(script);
  FirstGeneEvaluator evaluator;
  CountingRecorder recorder;
  RandomSelector selector;
  const SimpleGaSettings settings{4, 3, 0, std::nullopt, std::nullopt, 0.5, 0.5};
  EXPECT_FAULT(kMissingValue,
               run_simple_ga(settings, RandomSequenceGenerator{}, evaluator, selector,
                             CopyingCrossover{}, SwapMutator{0.5}, recorder, random));
  EXPECT_EQ(script.log, Log(3, "sample 4 4"));
  EXPECT_EQ(evaluator.calls, 3);
  EXPECT_EQ(recorder.calls, 1);
}

TEST(RunSimpleGa, SizesTooLargeToHoldThrow) {
  RandomSource random = RandomSource::this_thread();
  RandomSelector selector;
  const auto run = [&](std::uint64_t n_genes, std::uint64_t n_chromosomes) {
    const SimpleGaSettings settings{n_genes,      n_chromosomes, 2,  std::nullopt,
                                    std::nullopt, 0.5,           0.5};
    return run_simple_ga(settings, RandomSequenceGenerator{}, FirstGeneEvaluator{}, selector,
                         CopyingCrossover{}, SwapMutator{0.5}, FitnessStatisticsRecorder{}, random);
  };
  constexpr std::uint64_t kHuge = std::uint64_t{1} << 62;
  EXPECT_ANY_THROW(run(4, kHuge));
  EXPECT_ANY_THROW(run(kHuge, 1));
  EXPECT_ANY_THROW(run(kHuge, kHuge));
  EXPECT_ANY_THROW(run(~std::uint64_t{0}, 3));
}

// Scores a sequence by its genes weighted by position, so that most orders score apart.
class PositionWeightedEvaluator : public SequenceEvaluator {
 public:
  double evaluate_genes(const GeneSequence& genes) const override {
    double score = 0.0;
    for (std::size_t i = 0; i < genes.size(); ++i) {
      score += static_cast<double>((i + 1) * genes[i]);
    }
    return score;
  }
};

TEST(RunSimpleGa, ReplaysTheCycleOfSelectionCrossoverAndMutationStepByStep) {
  // The run against its cycle written out with every operator taking its input by reference, on
  // equal seeded draws: the same lineage from the same draws.
  struct Case {
    std::uint64_t n_chromosomes;
    bool roulette;
  };
  for (const Case c : {Case{8, true}, Case{7, true}, Case{9, false}}) {
    const SimpleGaSettings settings{12, c.n_chromosomes, 15, 10, 3, 0.7, 0.4};
    const PositionWeightedEvaluator evaluator;
    const IpxCrossover crossover;
    const SwapMutator mutator{0.2};
    const FitnessStatisticsRecorder recorder;
    RouletteSelector roulette;
    RandomSelector uniform;
    SelectionOperator& selector = c.roulette ? static_cast<SelectionOperator&>(roulette) : uniform;

    SeededDraws run_script(c.n_chromosomes);
    RandomSource run_random(run_script);
    const Lineage run = run_simple_ga(settings, RandomSequenceGenerator{}, evaluator, selector,
                                      crossover, mutator, recorder, run_random);

    SeededDraws step_script(c.n_chromosomes);
    RandomSource random(step_script);
    Population first;
    fill_population(first.chromosomes, c.n_chromosomes, RandomSequenceGenerator{}, random,
                    settings.n_genes);
    Lineage steps = new_lineage(std::move(first), evaluator, recorder, settings.n_generations,
                                settings.n_records, settings.n_hall_of_fame);
    while (newest_population(steps).generation < settings.n_generations) {
      const Population& newest = newest_population(steps);
      const std::uint64_t generation = newest.generation + 1;
      const Population parents = selector.select_parents(random, newest, c.n_chromosomes);
      const Population children =
          crossover.cross_population(random, parents, c.n_chromosomes, settings.p_crossover);
      Population next =
          mutator.mutate_population(random, children, c.n_chromosomes, settings.p_mutation);
      next.generation = generation;
      update_lineage(steps, std::move(next), evaluator, recorder);
    }

    EXPECT_EQ(run.generations, steps.generations) << c.n_chromosomes;
    EXPECT_EQ(run.records, steps.records) << c.n_chromosomes;
    EXPECT_EQ(run.hall_of_fame, steps.hall_of_fame) << c.n_chromosomes;
    EXPECT_EQ(run_script.log, step_script.log) << c.n_chromosomes;
    // The cycle mutated and crossed something, or the comparison would show little.
    EXPECT_NE(run.generations.front(), run.generations.back()) << c.n_chromosomes;
  }
}

TEST(RunSimpleGa, AGeneOutsideTheMatrixInALaterGenerationEndsTheRun) {
  // The first population and the children of the first cycle are orders of 0 .. 2; blend
  // crossover makes the gene 3 only in the second cycle.
  const FeedbackMarksEvaluator evaluator(SquareMatrix(3, {0, 1, 0, 0, 0, 1, 1, 0, 0}), 0);
  ScriptedDraws script;
  script.samples = {{0, 1, 2}, {0, 2, 1}};
  script.indices = {0, 1, 0, 1};  // the parents in their order, both cycles
  // alpha 1.5: a draw of 0.375 gives gamma 0, so the children are the parents swapped; a draw
  // of 0 gives gamma -1.5, taking the genes 1 and 2 at the last position to 3.5 and -0.5.
  script.floats = {// cycle 1: crossed, gamma 0 throughout, neither child mutated
                   0.25, 0.375, 0.375, 0.375, 0.9, 0.9,
                   // cycle 2: crossed, gamma -1.5 at the last position, neither child mutated
                   0.25, 0.375, 0.375, 0.0, 0.9, 0.9};
  RandomSource random(script);

  const SimpleGaSettings settings{3, 2, 4, std::nullopt, std::nullopt, 0.5, 0.5};
  RandomSelector selector;
  EXPECT_FAULT(kMatrixOutOfBounds, run_simple_ga(settings, RandomSequenceGenerator{}, evaluator,
                                                 selector, BlendCrossover{1.5}, SwapMutator{0.5},
                                                 FitnessStatisticsRecorder{}, random));
  // The fault came when the second cycle's children were scored, after every one of its draws.
  EXPECT_TRUE(script.exhausted());
  const Log cycle = {"index 0 2", "index 0 2", "float", "float",
                     "float",     "float",     "float", "float"};
  Log expected(2, "sample 3 3");
  expected.insert(expected.end(), cycle.begin(), cycle.end());
  expected.insert(expected.end(), cycle.begin(), cycle.end());
  EXPECT_EQ(script.log, expected);
}

}  // namespace
}  // namespace genetic::testing
