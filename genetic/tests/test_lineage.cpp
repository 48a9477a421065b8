/*
 * Checks how a lineage takes in populations: missing fitness is evaluated, a record is made, the
 * hall of fame is updated, and the newest population goes to the front while the caps cut at the
 * back. A simple evaluator and recorder make the results predictable, and most tests start a
 * lineage through one helper and add populations with update_lineage. The hall tests follow the
 * order in which chromosomes are offered, since ties, duplicates and NaN depend on it. The last
 * tests cover small helpers, the gene hash and the position a fault carries.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "genetic/src/lineage.hpp"
#include "test_support.hpp"

namespace genetic::testing {
namespace {

// Every ordered comparison with NaN is false, which decides the hall of fame cases below.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Scores a chromosome by its first gene, so populations can be evaluated predictably.
class FirstGeneEvaluator : public SequenceEvaluator {
 public:
  double evaluate_genes(const GeneSequence& genes) const override {
    return genes.empty() ? -1.0 : static_cast<double>(genes[0]);
  }
};

// Records only the population size, which is all the lineage tests look at.
class SizeRecorder : public PopulationRecorder {
 public:
  FitnessStatistics record_population(const Population& population) const override {
    FitnessStatistics record;
    record.size = population.chromosomes.size();
    return record;
  }
};

// Neither object has state, so all tests can share them.
const FirstGeneEvaluator kEvaluator;
const SizeRecorder kRecorder;

std::vector<double> hall_fitness(const HallOfFame& hall) {
  std::vector<double> values;
  for (const auto& entry : hall.chromosomes) {
    // value() throws when a fitness is absent, so an entry without one fails the test instead of
    // being skipped.
    values.push_back(entry.fitness.value());
  }
  return values;
}

// The hall size comes first here so that both caps can be left out; new_lineage takes it last.
Lineage lineage_with(Population first, Count n_hall_of_fame, Count n_generations = std::nullopt,
                     Count n_records = std::nullopt) {
  return new_lineage(std::move(first), kEvaluator, kRecorder, n_generations, n_records,
                     n_hall_of_fame);
}

TEST(HallOfFame, EqualFitnessRanksInAdmissionOrder) {
  const Lineage lineage = lineage_with(population_of({5, 7, 7, 6}), 3);
  const auto& hall = lineage.hall_of_fame;
  // The hall grows as 5, then 7 5, then 7 7 5. The 6 then beats the last entry, and the 5 drops
  // out. The second 7 goes behind the first because it is not strictly better.
  EXPECT_EQ(hall_fitness(hall), (std::vector<double>{7, 7, 6}));
  EXPECT_EQ(hall.chromosomes[0].genes, GeneSequence{1});  // the first 7
  EXPECT_EQ(hall.chromosomes[1].genes, GeneSequence{2});
  // `uniques` holds the genes of the current entries only, so the genes of the dropped 5 are gone.
  EXPECT_EQ(hall.uniques, (GeneSequenceSet{{1}, {2}, {3}}));
}

TEST(HallOfFame, FullHallAdmitsOnlyStrictlyBetterAndDropsTheLast) {
  Lineage lineage = lineage_with(population_of({9, 4}), 2);
  Population next;
  next.chromosomes = {chromosome({10}, 4.0), chromosome({11}, 4.5)};
  update_lineage(lineage, std::move(next), kEvaluator, kRecorder);
  const auto& hall = lineage.hall_of_fame;
  // The 4.0 only ties with the last entry and is refused, while 4.5 beats it and takes its place.
  EXPECT_EQ(hall_fitness(hall), (std::vector<double>{9, 4.5}));
  EXPECT_EQ(hall.uniques, (GeneSequenceSet{{0}, {11}}));
}

TEST(HallOfFame, RefusesDuplicateGenesWhateverTheFitness) {
  Population population;
  population.chromosomes = {chromosome({3, 1}, 1.0), chromosome({3, 1}, 8.0)};
  const Lineage lineage = lineage_with(std::move(population), 5);
  // The second chromosome has the same genes, so it is refused even though its 8.0 would rank
  // first.
  EXPECT_EQ(hall_fitness(lineage.hall_of_fame), (std::vector<double>{1.0}));
}

TEST(HallOfFame, GenesCanReturnAfterFallingOut) {
  Population first;
  first.chromosomes = {chromosome({1}, 1.0)};
  Lineage lineage = lineage_with(std::move(first), 1);
  Population second;
  second.chromosomes = {chromosome({2}, 2.0), chromosome({1}, 3.0)};
  update_lineage(lineage, std::move(second), kEvaluator, kRecorder);
  // The 2.0 pushes out genes {1}, which must also leave `uniques`. Otherwise the later chromosome
  // with the same genes and fitness 3.0 would be refused as a duplicate.
  EXPECT_EQ(lineage.hall_of_fame.chromosomes, (std::vector{chromosome({1}, 3.0)}));
  EXPECT_EQ(lineage.hall_of_fame.uniques, (GeneSequenceSet{{1}}));
}

TEST(HallOfFame, NaNEntriesAreNeverPassed) {
  Population first;
  first.chromosomes = {chromosome({0}, kNaN), chromosome({1}, 5.0)};
  const Lineage single = lineage_with(std::move(first), 1);
  ASSERT_EQ(single.hall_of_fame.chromosomes.size(), 1U);
  // The hall is full and 5.0 > NaN is false, so the NaN entry stays.
  EXPECT_TRUE(std::isnan(*single.hall_of_fame.chromosomes[0].fitness));

  Population second;
  second.chromosomes = {chromosome({0}, 3.0), chromosome({1}, kNaN), chromosome({2}, 5.0)};
  const Lineage pair = lineage_with(std::move(second), 2);
  ASSERT_EQ(pair.hall_of_fame.chromosomes.size(), 2U);
  // A newcomer to a full hall must first beat the last entry. That entry is NaN here, so 5.0 is
  // refused although it is better than the 3.0 in front.
  EXPECT_EQ(pair.hall_of_fame.chromosomes[0].genes, GeneSequence{0});
  EXPECT_EQ(pair.hall_of_fame.chromosomes[1].genes, GeneSequence{1});
  EXPECT_EQ(pair.hall_of_fame.uniques, (GeneSequenceSet{{0}, {1}}));
}

TEST(HallOfFame, NaNNewcomerIsAppendedWhenThereIsRoom) {
  Population population;
  population.chromosomes = {chromosome({0}, 2.0), chromosome({1}, kNaN), chromosome({2}, 1.0)};
  const Lineage lineage = lineage_with(std::move(population), 3);
  const auto& entries = lineage.hall_of_fame.chromosomes;
  // With room left nothing is refused: the NaN goes behind 2.0, and 1.0 goes behind the NaN
  // because it does not compare greater.
  ASSERT_EQ(entries.size(), 3U);
  EXPECT_EQ(entries[0].genes, GeneSequence{0});
  EXPECT_EQ(entries[1].genes, GeneSequence{1});
  EXPECT_EQ(entries[2].genes, GeneSequence{2});
}

TEST(HallOfFame, CapacityZeroStaysEmptyAndAbsentMeansOne) {
  const Lineage none = lineage_with(population_of({1, 2, 3}), 0);
  EXPECT_TRUE(none.hall_of_fame.chromosomes.empty());
  EXPECT_TRUE(none.hall_of_fame.uniques.empty());
  EXPECT_EQ(none.hall_of_fame.capacity, 0U);

  const Lineage one = lineage_with(population_of({2, 5, 5, 1}), std::nullopt);
  EXPECT_EQ(one.hall_of_fame.capacity, 1U);
  // Of the two 5s the first one stays, since the second is not strictly better.
  EXPECT_EQ(one.hall_of_fame.chromosomes, (std::vector{chromosome({1}, 5.0)}));
}

TEST(HallOfFame, EntryIsAnIndependentCopy) {
  Population population;
  population.chromosomes = {chromosome({4, 2}, 1.0)};
  const Lineage lineage = lineage_with(std::move(population), 1);
  EXPECT_EQ(lineage.hall_of_fame.chromosomes[0], chromosome({4, 2}, 1.0));
  EXPECT_EQ(lineage.generations.front().chromosomes[0], chromosome({4, 2}, 1.0));
  // Different buffers show that the hall has its own gene list, so a change to the stored
  // population can't reach it.
  EXPECT_NE(lineage.hall_of_fame.chromosomes[0].genes.data(),
            lineage.generations.front().chromosomes[0].genes.data());
}

TEST(Lineage, EvaluatesOnlyAbsentFitness) {
  Population population;
  population.chromosomes = {chromosome({7}), chromosome({3}, 100.0)};
  const Lineage lineage = lineage_with(std::move(population), 2);
  const auto& kept = lineage.generations.front().chromosomes;
  // The first chromosome gets its fitness from its gene 7. The second keeps 100.0, although the
  // evaluator would give 3.
  EXPECT_EQ(kept[0].fitness, 7.0);
  EXPECT_EQ(kept[1].fitness, 100.0);
}

TEST(Lineage, CapsCutAtTheBackNewestFirst) {
  struct Case {
    Count n_generations;
    Count n_records;
    std::vector<std::uint64_t> kept_generations;
    std::size_t records;
  };
  // Three populations, generations 0 to 2, go through each case. An absent cap keeps them all and
  // a cap of 0 keeps none. The two caps work apart: with no generations kept, the newest record is
  // still there.
  const std::vector<Case> cases = {
      {2, std::nullopt, {2, 1}, 3},
      {std::nullopt, 0, {2, 1, 0}, 0},
      {0, 1, {}, 1},
      {5, 5, {2, 1, 0}, 3},
  };
  for (const auto& c : cases) {
    // The first population has one chromosome and the later ones have three, so the record sizes
    // show which end is the newest.
    Lineage lineage = lineage_with(population_of({1}, 0), 1, c.n_generations, c.n_records);
    for (std::uint64_t generation = 1; generation <= 2; ++generation) {
      update_lineage(lineage, population_of({1, 2, 3}, generation), kEvaluator, kRecorder);
    }
    std::vector<std::uint64_t> kept;
    for (const auto& population : lineage.generations) {
      kept.push_back(population.generation);
    }
    EXPECT_EQ(kept, c.kept_generations);
    ASSERT_EQ(lineage.records.size(), c.records);
    if (c.records == 3) {
      EXPECT_EQ(lineage.records[0].size, 3U);  // newest first
      EXPECT_EQ(lineage.records[2].size, 1U);
    }
  }
}

TEST(Lineage, KeepsWhatItIsGivenInPlaceWithoutCopies) {
  // The gene lists handed in are the ones kept, and a kept population stays where it is while
  // newer ones arrive and older ones are cut.
  Lineage lineage = new_lineage(population_of({}), kEvaluator, kRecorder, 3, std::nullopt, 2);
  // Both lists are indexed by generation - 1 and hold the addresses that later rounds compare
  // with.
  std::vector<const Gene*> handed_in;
  std::vector<const Population*> kept_at;
  for (std::uint64_t generation = 1; generation <= 6; ++generation) {
    Population population;
    population.generation = generation;
    population.chromosomes.push_back(chromosome({generation, 0, 1}));
    population.chromosomes.push_back(chromosome({generation + 10, 1}));
    // The address must be read before the population is moved away. Moving a vector hands over its
    // buffer, so the same address has to turn up inside the lineage.
    handed_in.push_back(population.chromosomes[1].genes.data());
    update_lineage(lineage, std::move(population), kEvaluator, kRecorder);
    kept_at.push_back(&lineage.generations.front());
    ASSERT_LE(lineage.generations.size(), 3U);
    // The first population, from new_lineage, is older than all of these.
    for (std::size_t age = 0; age < std::min<std::size_t>(lineage.generations.size(), generation);
         ++age) {
      // In round 5 the ages 0, 1 and 2 give the indices 4, 3 and 2, which are generations 5, 4 and
      // 3.
      const std::size_t index = generation - 1 - age;
      EXPECT_EQ(&lineage.generations[age], kept_at[index]);
      EXPECT_EQ(lineage.generations[age].chromosomes[1].genes.data(), handed_in[index]);
    }
  }
}

TEST(Lineage, NewestPopulationOfAnEmptyQueueIsMissing) {
  const Lineage kept_none = lineage_with(population_of({1}), 1, 0);
  EXPECT_TRUE(kept_none.generations.empty());
  // A cap of 0 leaves nothing to return, so the lookup faults instead of reading from an empty
  // queue.
  EXPECT_FAULT(kMissingValue, newest_population(kept_none));

  const Lineage kept = lineage_with(population_of({1}, 4), 1);
  EXPECT_EQ(newest_population(kept).generation, 4U);
}

TEST(Lineage, ChromosomeWithoutFitnessIsMissing) {
  class Absent : public SequenceEvaluator {
   public:
    double evaluate_genes(const GeneSequence&) const override { return 0.0; }
    // Doing nothing here leaves the second chromosome without a fitness, so the fault has to come
    // from the steps after evaluation.
    void evaluate_population(Population&) const override {}
  };
  EXPECT_FAULT(kMissingValue, new_lineage(population_of({1, std::nullopt}), Absent{}, kRecorder,
                                          std::nullopt, std::nullopt, 2));
}

TEST(Utilities, ChromosomeAtAndFitnessValues) {
  const Population population = population_of({1.5, std::nullopt});
  EXPECT_EQ(chromosome_at(population, 1).genes, GeneSequence{1});
  EXPECT_FAULT(kMissingValue, chromosome_at(population, 2));

  std::vector<double> seen;
  // The values are read one at a time: 1.5 is handed out before the missing second value faults,
  // so it is already in `seen`.
  EXPECT_FAULT(kMissingValue, for (double f : fitness_values(population)) seen.push_back(f));
  EXPECT_EQ(seen, (std::vector<double>{1.5}));
}

TEST(Utilities, CumulativeFitness) {
  EXPECT_EQ(cumulative_fitness(population_of({1, 2, 3}), 0.0), (std::vector<double>{1, 3, 6}));
  // The second argument is the start of the running sum: 10 + 1 = 11, then 11 + 2 = 13.
  EXPECT_EQ(cumulative_fitness(population_of({1, 2}), 10.0), (std::vector<double>{11, 13}));
  EXPECT_TRUE(cumulative_fitness(Population{}, 0.0).empty());
  EXPECT_FAULT(kMissingValue, cumulative_fitness(population_of({1, std::nullopt, 3}), 0.0));
}

TEST(GeneSequenceHash, DistinguishesOrderAndLength) {
  const GeneSequenceHash hash;
  // A hash that only added up the genes would give both orders the same value, and one that left
  // out the length could confuse {0} with {0, 0}.
  EXPECT_NE(hash({0, 1}), hash({1, 0}));
  EXPECT_NE(hash({}), hash({0}));
  EXPECT_NE(hash({0}), hash({0, 0}));
  EXPECT_EQ(hash({3, 1, 2}), hash(GeneSequence{3, 1, 2}));
}

TEST(Fault, CarriesTextAndSourcePosition) {
  try {
    fail_index();
    FAIL() << "no fault";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.text(), kIndexOutOfRange);
    EXPECT_STREQ(fault.what(), std::string(kIndexOutOfRange).c_str());
    // The position must name this file, where fail_index is called, and not the place where the
    // exception is thrown.
    EXPECT_NE(std::string(fault.where().file_name()).find("test_lineage.cpp"), std::string::npos);
    EXPECT_GT(fault.where().line(), 0U);
  }
}

}  // namespace
}  // namespace genetic::testing
