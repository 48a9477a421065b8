/*
 * Checks that chromosomes are generated as random orders of the genes 0 to n - 1, and that a
 * population is grown or cut to a wanted length. Tests with scripted draws fix the outcome and
 * read the log to see which draws were made. Tests with the thread's real random source check what
 * must hold for any draw, or how often each order turns up.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "genetic/src/generator.hpp"
#include "genetic/src/simple.hpp"
#include "scripted_random.hpp"
#include "test_support.hpp"

namespace genetic::testing {
namespace {

TEST(RandomSequenceGenerator, SmallCounts) {
  RandomSource random = RandomSource::this_thread();
  const RandomSequenceGenerator generator;
  EXPECT_EQ(generator.generate_chromosome(random, 0), Chromosome{});
  EXPECT_EQ(generator.generate_chromosome(random, 1), chromosome({0}));
}

TEST(RandomSequenceGenerator, EveryOrderOfFiveIsAboutEquallyLikely) {
  RandomSource random = RandomSource::this_thread();
  const RandomSequenceGenerator generator;
  constexpr int kDraws = 120000;
  std::map<GeneSequence, int> counts;
  for (int i = 0; i < kDraws; ++i) {
    const Chromosome c = generator.generate_chromosome(random, 5);
    ASSERT_FALSE(c.fitness);
    ++counts[c.genes];
  }
  // Five genes have 5! = 120 orders, so 120000 draws give 1000 each on average. An order that did
  // not come up would be missing from the map and fail here.
  ASSERT_EQ(counts.size(), 120U);
  for (const auto& [genes, count] : counts) {
    GeneSequence sorted = genes;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (GeneSequence{0, 1, 2, 3, 4}));
    // Expected 1000 per order, sd about 31.6; six sd practically never fails by chance.
    EXPECT_NEAR(count, 1000, 190);
  }
}

TEST(RandomSequenceGenerator, TakesTheSampleInDrawnOrder) {
  ScriptedDraws script;
  script.samples = {{2, 0, 1}};
  RandomSource random(script);
  EXPECT_EQ(RandomSequenceGenerator{}.generate_chromosome(random, 3).genes, (GeneSequence{2, 0, 1}));
  // One sample of 3 out of 3 is drawn for the whole chromosome, not one draw per gene.
  EXPECT_EQ(script.log, (std::vector<std::string>{"sample 3 3"}));
}

TEST(RandomSequenceGenerator, AnImpossibleGeneCountFailsCleanly) {
  RandomSource random = RandomSource::this_thread();
  const RandomSequenceGenerator generator;
  for (const std::uint64_t n : {std::uint64_t{1} << 62, ~std::uint64_t{0}}) {
    // Neither count can be held in memory. The kind of exception is left open.
    EXPECT_ANY_THROW(generator.generate_chromosome(random, n));
  }
}

TEST(FillPopulation, GrowsKeepsAndCuts) {
  ScriptedDraws script;
  RandomSource random(script);
  const RandomSequenceGenerator generator;

  std::vector<Chromosome> chromosomes;
  fill_population(chromosomes, 3, generator, random, 4);
  ASSERT_EQ(chromosomes.size(), 3U);
  for (const auto& c : chromosomes) {
    EXPECT_EQ(c, chromosome({0, 1, 2, 3}));
  }
  EXPECT_EQ(script.log.size(), 3U);

  // These values mark the first two chromosomes, so the checks below can tell kept ones from newly
  // drawn ones.
  chromosomes[0].fitness = 1.0;
  chromosomes[1].fitness = 2.0;
  fill_population(chromosomes, 3, generator, random, 4);
  EXPECT_EQ(script.log.size(), 3U);  // equal length draws nothing
  fill_population(chromosomes, 2, generator, random, 4);
  EXPECT_EQ(script.log.size(), 3U);
  ASSERT_EQ(chromosomes.size(), 2U);
  EXPECT_EQ(chromosomes[0].fitness, 1.0);
  EXPECT_EQ(chromosomes[1].fitness, 2.0);

  // The new gene count of 2 applies only to the two chromosomes that are added; the kept ones are
  // not redrawn.
  fill_population(chromosomes, 4, generator, random, 2);
  ASSERT_EQ(chromosomes.size(), 4U);
  EXPECT_EQ(chromosomes[0].fitness, 1.0);
  EXPECT_EQ(chromosomes[3], chromosome({0, 1}));
}

TEST(FillPopulation, RealDrawsArePermutations) {
  RandomSource random = RandomSource::this_thread();
  std::vector<Chromosome> chromosomes;
  fill_population(chromosomes, 3, RandomSequenceGenerator{}, random, 7);
  ASSERT_EQ(chromosomes.size(), 3U);
  // The loop takes a copy, so sorting does not touch the population.
  for (auto c : chromosomes) {
    EXPECT_FALSE(c.fitness);
    std::sort(c.genes.begin(), c.genes.end());
    GeneSequence expected(7);
    std::iota(expected.begin(), expected.end(), Gene{0});
    EXPECT_EQ(c.genes, expected);
  }
}

TEST(FillPopulation, AnImpossibleLengthFailsCleanly) {
  RandomSource random = RandomSource::this_thread();
  std::vector<Chromosome> chromosomes;
  // With no genes per chromosome, the failure comes from the population length alone, and the
  // vector must be left as it was.
  EXPECT_THROW(fill_population(chromosomes, ~std::uint64_t{0}, RandomSequenceGenerator{}, random, 0),
               std::bad_alloc);
  EXPECT_TRUE(chromosomes.empty());
}

}  // namespace
}  // namespace genetic::testing
