#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "genetic/src/selector.hpp"
#include "scripted_random.hpp"
#include "test_support.hpp"

namespace genetic::testing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

double above(double u) {
  return std::nextafter(u, 1.0);
}
double below(double u) {
  return std::nextafter(u, 0.0);
}
constexpr double kLastFloat = 1.0 - 0x1p-53;  // the largest value uniform_float gives

// population_of gives chromosome i the genes {i}, so the first gene names the one drawn.
std::vector<Gene> drawn(const Population& result) {
  std::vector<Gene> indices;
  for (const auto& c : result.chromosomes) {
    indices.push_back(c.genes.at(0));
  }
  return indices;
}

Population population_from(const std::vector<std::optional<double>>& fitness) {
  Population population;
  for (std::size_t i = 0; i < fitness.size(); ++i) {
    population.chromosomes.push_back(chromosome({i}, fitness[i]));
  }
  return population;
}

struct RouletteCase {
  const char* name;
  std::vector<std::optional<double>> fitness;
  std::vector<double> u;
  std::vector<Gene> expected;
};

TEST(RouletteSelector, ThresholdsFollowTheRunningSums) {
  const std::vector<RouletteCase> cases = {
      // weights 2 3 4, x = 4u
      {"2 1 1",
       {2, 1, 1},
       {0.0, 0.5, above(0.5), 0.75, above(0.75), kLastFloat},
       {0, 0, 1, 1, 2, 2}},
      // weights 1 1 2: chromosome 1 never comes
      {"1 0 1", {1, 0, 1}, {0.0, 0.5, above(0.5), kLastFloat}, {0, 0, 2, 2}},
      // weights -1 -4, x = -4u: falling weights; below the first threshold nothing reaches x
      {"-1 -3", {-1, -3}, {0.25, above(0.25), kLastFloat, below(0.25), 0.0}, {0, 0, 0, 1, 1}},
      {"all zero", {0, 0, 0}, {0.0, 0.5, kLastFloat}, {0, 0, 0}},
      {"zero first", {0, 1}, {0.0, 0x1p-53}, {0, 1}},
      // NaN poisons its weight and all later ones, the total among them
      {"NaN", {1, kNaN, 2}, {0.0, 0.5, kLastFloat}, {2, 2, 2}},
      {"NaN first", {kNaN, 1}, {0.0, 0.5}, {1, 1}},
      // total +inf: x is +inf (NaN for u 0, which falls back to the last)
      {"infinite", {1, kInf, 2}, {0.5, 0.0}, {1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedDraws script;
    script.floats.assign(c.u.begin(), c.u.end());
    RandomSource random(script);
    RouletteSelector selector;
    const Population parents =
        selector.select_parents(random, population_from(c.fitness), c.u.size());
    EXPECT_EQ(drawn(parents), c.expected);
    EXPECT_EQ(script.log, std::vector<std::string>(c.u.size(), "float"));
  }
}

TEST(RouletteSelector, AgreesWithAPlainScanOnLongWeightLists) {
  // Weight lists long enough to be scanned by blocks, with the winner at every place of a block
  // and past it; NaN, infinite, negative and falling weights; populations shorter than the list.
  std::mt19937_64 engine(77);
  const auto below_n = [&](std::uint64_t n) { return engine() % n; };
  const double specials[] = {kNaN, kInf, -kInf, 0.0, -0.0, -3.0, 1e300};
  for (int round = 0; round < 4000; ++round) {
    const std::size_t size = below_n(60);
    std::vector<double> weights(size);
    double sum = 0.0;
    for (double& w : weights) {
      sum += static_cast<double>(below_n(1000)) / 8;
      w = sum;
    }
    if (round % 2 == 1) {
      for (int k = static_cast<int>(below_n(4)); k > 0 && size > 0; --k) {
        weights[below_n(size)] = specials[below_n(std::size(specials))];
      }
    }
    const std::size_t population_size = below_n(4) == 0 ? below_n(size + 1) : size;
    Population population;
    for (std::size_t i = 0; i < population_size; ++i) {
      population.chromosomes.push_back(chromosome({i}, 1.0));
    }
    const double u = below_n(8) == 0 ? (below_n(2) == 0 ? 0.0 : kLastFloat)
                                     : static_cast<double>(engine() >> 11) * 0x1p-53;

    // The plain scan, step by step.
    std::string expected_fault;
    Gene expected = 0;
    if (weights.empty()) {
      expected_fault = std::string(kMissingValue);
    } else {
      const double x = u * weights.back();
      std::size_t i = 0;
      while (i < size && !(weights[i] >= x)) {
        ++i;
      }
      const std::size_t index = i < size ? i : population_size - 1;
      if ((i < size && i >= population_size) || (i == size && population_size == 0)) {
        expected_fault = std::string(kMissingValue);
      } else {
        expected = index;
      }
    }

    ScriptedDraws script;
    if (!weights.empty()) {
      script.floats = {u};
    }
    RandomSource random(script);
    RouletteSelector selector;
    selector.weights = weights;
    Gene got = 0;
    const std::string fault =
        fault_text([&] { got = selector.select_one(random, population).genes.at(0); });
    ASSERT_EQ(fault, expected_fault) << "round " << round;
    if (fault.empty()) {
      ASSERT_EQ(got, expected) << "round " << round;
    }
  }
}

TEST(RouletteSelector, WeightsAreTheRunningSumsOfTheLastPopulation) {
  ScriptedDraws script;
  RandomSource random(script);
  RouletteSelector selector;
  EXPECT_TRUE(selector.weights.empty());

  selector.prepare_selector(population_of({2, 1, 1}));
  EXPECT_EQ(selector.weights, (std::vector<double>{2, 3, 4}));

  // Rebuilt on every call, also when nothing is drawn.
  EXPECT_TRUE(selector.select_parents(random, population_of({-1, -3}), 0).chromosomes.empty());
  EXPECT_EQ(selector.weights, (std::vector<double>{-1, -4}));
  EXPECT_TRUE(script.log.empty());

  // A missing fitness faults before the old weights are replaced.
  EXPECT_FAULT(kMissingValue, selector.select_parents(random, population_of({1, std::nullopt}), 0));
  EXPECT_EQ(selector.weights, (std::vector<double>{-1, -4}));
  EXPECT_FAULT(kMissingValue, selector.prepare_selector(population_of({std::nullopt})));
  EXPECT_EQ(selector.weights, (std::vector<double>{-1, -4}));

  selector.prepare_selector(Population{});
  EXPECT_TRUE(selector.weights.empty());
}

TEST(RouletteSelector, FaultsWhenNothingCanBeDrawn) {
  ScriptedDraws script;
  script.floats = {0.9, 0.9, 0.0, 0.9};
  RandomSource random(script);

  RouletteSelector never_prepared;
  EXPECT_FAULT(kMissingValue, never_prepared.select_one(random, population_of({1, 2})));
  EXPECT_TRUE(script.log.empty());

  RouletteSelector selector;
  EXPECT_FAULT(kMissingValue, selector.select_parents(random, Population{}, 1));
  EXPECT_TRUE(selector.select_parents(random, Population{}, std::nullopt).chromosomes.empty());
  EXPECT_TRUE(script.log.empty());

  // Weights 1 2 3 kept from a larger population; x = 2.7 picks index 2.
  selector.prepare_selector(population_of({1, 1, 1}));
  EXPECT_FAULT(kMissingValue, selector.select_one(random, population_of({1, 1})));
  // Falling back to the last chromosome of an empty population.
  selector.prepare_selector(population_of({1, kNaN}));
  EXPECT_FAULT(kMissingValue, selector.select_one(random, Population{}));
  // An index inside the smaller population is still served from it.
  selector.prepare_selector(population_of({1, 1, 1}));
  EXPECT_EQ(selector.select_one(random, population_of({7, 8})).fitness, 7.0);
  // A weight past the smaller population's end falls through to chromosome_at.
  EXPECT_FAULT(kMissingValue, selector.select_one(random, population_of({7})));
}

TEST(RouletteSelector, CopiesWithReplacementIntoAFreshPopulation) {
  ScriptedDraws script;
  script.floats = {0.9, 0.1, 0.9, 0.9, 0.1};
  RandomSource random(script);
  RouletteSelector selector;
  Population input = population_of({1, 1}, 7);

  const Population all = selector.select_parents(random, input, std::nullopt);
  EXPECT_EQ(all.chromosomes, (std::vector{chromosome({1}, 1.0), chromosome({0}, 1.0)}));
  EXPECT_EQ(all.generation, 0U);

  Population more = selector.select_parents(random, input, 3);
  EXPECT_EQ(drawn(more), (std::vector<Gene>{1, 1, 0}));
  more.chromosomes[0].genes[0] = 99;
  EXPECT_EQ(input, population_of({1, 1}, 7));
}

TEST(RandomSelector, DrawsOneIndexPerChromosome) {
  ScriptedDraws script;
  script.indices = {2, 0, 2, 1};
  RandomSource random(script);
  RandomSelector selector;
  const Population input = population_of({1, std::nullopt, 3}, 5);

  const Population result = selector.select_parents(random, input, 4);
  EXPECT_EQ(result.chromosomes, (std::vector{chromosome({2}, 3.0), chromosome({0}, 1.0),
                                             chromosome({2}, 3.0), chromosome({1})}));
  EXPECT_EQ(result.generation, 0U);
  EXPECT_EQ(script.log, std::vector<std::string>(4, "index 0 3"));
  EXPECT_EQ(input, population_of({1, std::nullopt, 3}, 5));
}

TEST(RandomSelector, CountsAndFaults) {
  ScriptedDraws script;
  script.indices = {1, 0};
  RandomSource random(script);
  RandomSelector selector;

  EXPECT_EQ(drawn(selector.select_parents(random, population_of({1, 2}), std::nullopt)),
            (std::vector<Gene>{1, 0}));
  EXPECT_TRUE(selector.select_parents(random, population_of({1, 2}), 0).chromosomes.empty());
  EXPECT_TRUE(selector.select_parents(random, Population{}, 0).chromosomes.empty());
  EXPECT_TRUE(selector.select_parents(random, Population{}, std::nullopt).chromosomes.empty());
  EXPECT_EQ(script.log.size(), 2U);

  EXPECT_FAULT(kEmptyRange, selector.select_parents(random, Population{}, 1));
  EXPECT_FAULT(kEmptyRange, selector.select_one(random, Population{}));
}

TEST(Selectors, ACountTooLargeToHoldThrows) {
  RandomSource random = RandomSource::this_thread();
  const Population input = population_of({1, 2});
  RouletteSelector roulette;
  RandomSelector uniform;
  EXPECT_ANY_THROW(roulette.select_parents(random, input, std::uint64_t{1} << 62));
  EXPECT_ANY_THROW(uniform.select_parents(random, input, std::uint64_t{1} << 62));
  // An empty population reports its own fault first.
  EXPECT_FAULT(kMissingValue,
               roulette.select_parents(random, Population{}, std::uint64_t{1} << 62));
  EXPECT_FAULT(kEmptyRange, uniform.select_parents(random, Population{}, std::uint64_t{1} << 62));
}

TEST(Selectors, SelectionIntoGivenUpStorageDrawsAndCopiesTheSame) {
  // The run hands the parents of one cycle to the next selection: their lists are refilled in
  // place, whatever they held, and the result is what a fresh selection gives.
  struct Case {
    const char* name;
    std::size_t storage;  // chromosomes given up, each with a list of three genes
    Count count;
  };
  const Case cases[] = {{"none", 0, 5}, {"fewer", 2, 5},   {"as many", 5, 5},
                        {"more", 7, 5}, {"count 0", 3, 0}, {"count absent", 6, std::nullopt}};
  RouletteSelector roulette;
  RandomSelector uniform;
  for (const Case& c : cases) {
    for (SelectionOperator* selector :
         {static_cast<SelectionOperator*>(&roulette), static_cast<SelectionOperator*>(&uniform)}) {
      SCOPED_TRACE(std::string(c.name) + (selector == &roulette ? ", roulette" : ", random"));
      const auto draws = [] {
        auto script = std::make_unique<ScriptedDraws>();
        script->floats = {0.9, 0.2, 0.6, 0.99, 0.1};
        script->indices = {3, 1, 0, 2, 1};
        return script;
      };
      const auto fresh_script = draws();
      RandomSource fresh_random(*fresh_script);
      // Random selection copies an absent fitness as it stands; roulette needs every one.
      const Population from = selector == &roulette ? population_of({1, 2, 3, 0.5}, 4)
                                                    : population_of({1, std::nullopt, 3, 0.5}, 4);
      const Population fresh = selector->select_parents(fresh_random, from, c.count);

      Population storage;
      std::vector<const Gene*> lists;
      for (std::size_t i = 0; i < c.storage; ++i) {
        storage.chromosomes.push_back(chromosome({7, 7, 7}, 9.0));
        lists.push_back(storage.chromosomes.back().genes.data());
      }
      storage.generation = 8;
      const auto script = draws();
      RandomSource random(*script);
      const Population reused = selector->select_parents(random, from, c.count, std::move(storage));

      EXPECT_EQ(reused, fresh);
      EXPECT_EQ(script->log, fresh_script->log);
      for (std::size_t i = 0; i < std::min(lists.size(), reused.chromosomes.size()); ++i) {
        EXPECT_EQ(reused.chromosomes[i].genes.data(), lists[i]) << i;
      }
    }
  }
}

}  // namespace
}  // namespace genetic::testing
