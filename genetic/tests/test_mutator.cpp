/*
 * Checks SwapMutator draw by draw against scripted random numbers. Each copy first draws one float
 * for the mutation test; a chosen copy then draws one float per position, and each position that
 * passes also draws an index for its partner. The scripts must follow that order, and the logs
 * show that no draw is added or left out. Later tests use real draws for what must hold in any
 * case, and seeded draws to compare mutating a copied source with mutating one that is given up.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "genetic/src/mutator.hpp"
#include "scripted_random.hpp"
#include "test_support.hpp"

namespace genetic::testing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using Log = std::vector<std::string>;

// The generation defaults to 0, which is also what the mutator's results have, whatever the
// generation of the source.
Population population(std::vector<Chromosome> chromosomes, std::uint64_t generation = 0) {
  return Population{std::move(chromosomes), generation};
}

TEST(SwapMutator, VisitsTheSourceInTurnUntilTheCount) {
  ScriptedDraws script;
  script.floats = {0.5, 0.5, 0.5, 0.5, 0.5};
  RandomSource random(script);
  const Chromosome a = chromosome({1, 2}, 3.5);
  const Chromosome b = chromosome({2, 1});
  const Population source = population({a, b}, 4);

  const Population result = SwapMutator{1.0}.mutate_population(random, source, 5, 0.0);
  // With p_mutation 0.0 no draw is below the limit, so the copies keep their genes and fitness.
  // Five copies of two chromosomes give a, b, a, b, a.
  EXPECT_EQ(result, population({a, b, a, b, a}));
  EXPECT_EQ(script.log, Log(5, "float"));  // one mutation test per copy, none passed
  EXPECT_EQ(source, population({a, b}, 4));
}

TEST(SwapMutator, CountAbsentOrZero) {
  ScriptedDraws script;
  script.floats = {0.1, 0.2, 0.3};
  RandomSource random(script);
  const Population source =
      population({chromosome({0, 1}, 1.0), chromosome({1, 0}), chromosome({0, 1}, 2.0)}, 9);

  // An absent count makes one copy of each source chromosome.
  EXPECT_EQ(SwapMutator{1.0}.mutate_population(random, source, std::nullopt, 0.0),
            population(source.chromosomes));
  EXPECT_EQ(script.log.size(), 3U);

  EXPECT_EQ(SwapMutator{1.0}.mutate_population(random, source, 0, 1.0), Population{});
  EXPECT_EQ(SwapMutator{1.0}.mutate_population(random, Population{}, 0, 1.0), Population{});
  EXPECT_EQ(SwapMutator{1.0}.mutate_population(random, Population{}, std::nullopt, 1.0),
            Population{});
  // The count is still three from the first call: a count of zero and an empty source draw
  // nothing.
  EXPECT_EQ(script.log.size(), 3U);
}

TEST(SwapMutator, AnEmptySourceCannotFillAPositiveCount) {
  ScriptedDraws script;
  RandomSource random(script);
  EXPECT_FAULT(kMutateEmptyPopulation,
               SwapMutator{1.0}.mutate_population(random, Population{}, 1, 1.0));
  // Even a count that could not be allocated gives this fault, so the empty source must be noticed
  // before any memory is reserved.
  EXPECT_FAULT(kMutateEmptyPopulation, SwapMutator{1.0}.mutate_population(
                                           random, Population{}, std::uint64_t{1} << 62, 1.0));
  EXPECT_TRUE(script.log.empty());
}

TEST(SwapMutator, MutationTestIsStrict) {
  ScriptedDraws script;
  // p_mutation 0.5: a draw of 0.5 is not below it; the next smaller float is.
  script.floats = {0.5, std::nextafter(0.5, 0.0), 0.9, 0.9};
  RandomSource random(script);
  const Population source = population({chromosome({0, 1})});
  SwapMutator{0.5}.mutate_population(random, source, 2, 0.5);
  // Copy 1 takes one float; copy 2 takes one and then two for its positions. Had copy 1 been
  // chosen, the second float would have passed as a swap and an index draw would be in the log.
  EXPECT_EQ(script.log, (Log{"float", "float", "float", "float"}));
}

TEST(SwapMutator, PartnerSkipsThePositionItself) {
  ScriptedDraws script;
  // p_swap 0.5: j 0 stays (0.9 > 0.5); j 1 swaps at exactly 0.5 with k 0; j 2 draws k 2, which
  // becomes 3; j 3 stays.
  script.floats = {0.0, 0.9, 0.5, 0.1, 0.6};
  // The index is drawn among the other three positions, and values from j upward move up by one: 0
  // at j 1 stays 0, and 2 at j 2 becomes 3.
  script.indices = {0, 2};
  RandomSource random(script);
  const Population source = population({chromosome({10, 11, 12, 13}, 2.0)});

  const Population result = SwapMutator{0.5}.mutate_population(random, source, 1, 1.0);
  EXPECT_EQ(result, population({chromosome({11, 10, 13, 12})}));
  // The upper bound of an index draw is exclusive, so "index 0 3" stands for the three possible
  // partners among four genes.
  EXPECT_EQ(script.log,
            (Log{"float", "float", "float", "index 0 3", "float", "index 0 3", "float"}));
}

TEST(SwapMutator, WalkSeesEarlierExchanges) {
  // Every position exchanges with its right neighbour (the last with the first): the gene at 0
  // is carried along to the end and then swapped back to the front.
  ScriptedDraws script;
  script.floats = {0.0, 0.0, 0.0, 0.0};
  script.indices = {0, 1, 0};  // j 0 -> 1, j 1 -> 2, j 2 -> 0
  RandomSource random(script);
  const Population result =
      SwapMutator{1.0}.mutate_population(random, population({chromosome({7, 8, 9})}), 1, 1.0);
  // The steps are 8 7 9, then 8 9 7, then 7 9 8. Had each exchange read the original order, the
  // result would be different.
  EXPECT_EQ(result.chromosomes.at(0).genes, (GeneSequence{7, 9, 8}));
}

TEST(SwapMutator, TwoGenesSwapTwiceBackToTheStart) {
  // A position is left alone only when its draw is greater than p_swap. No draw is greater than
  // NaN, so NaN swaps at every position, as 1.0 and 2.0 do.
  for (const double p_swap : {1.0, kNaN, 2.0}) {
    SCOPED_TRACE(p_swap);
    ScriptedDraws script;
    script.floats = {0.3, 0.99, 0.99};
    script.indices = {0, 0};
    RandomSource random(script);
    const Population result =
        SwapMutator{p_swap}.mutate_population(random, population({chromosome({4, 6})}), 1, 1.0);
    EXPECT_EQ(result, population({chromosome({4, 6})}));
    EXPECT_EQ(script.log, (Log{"float", "float", "index 0 1", "float", "index 0 1"}));
    EXPECT_TRUE(script.exhausted());
  }
}

TEST(SwapMutator, SwapThresholds) {
  struct Case {
    double p_swap;
    double t;
    bool swaps;
  };
  // A draw equal to p_swap still swaps, so p_swap 0.0 swaps on a draw of exactly 0.0 but not on
  // 2^-53, and a negative p_swap does not swap at all.
  const std::vector<Case> cases = {
      {-0.5, 0.0, false}, {0.0, 0.0, true},   {0.0, 0x1p-53, false},
      {0.25, 0.25, true}, {0.25, 0.5, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "p_swap " << c.p_swap << " t " << c.t);
    ScriptedDraws script;
    script.floats = {0.0, c.t, 0.99};  // only position 0 can pass; position 1 draws 0.99
    if (c.swaps) {
      script.indices = {0};
    }
    RandomSource random(script);
    const Population result =
        SwapMutator{c.p_swap}.mutate_population(random, population({chromosome({4, 6})}), 1, 1.0);
    const GeneSequence expected = c.swaps ? GeneSequence{6, 4} : GeneSequence{4, 6};
    EXPECT_EQ(result.chromosomes.at(0).genes, expected);
    // There is one float for the mutation test and one for each of the two positions, plus one
    // index draw when position 0 swaps.
    EXPECT_EQ(script.log.size(), c.swaps ? 4U : 3U);
  }
}

TEST(SwapMutator, NaNMutationProbabilityMutatesNothing) {
  ScriptedDraws script;
  script.floats = {0.0, 0.0};
  RandomSource random(script);
  const Population source = population({chromosome({0, 1, 2}, 1.0), chromosome({2, 1, 0})});
  // The mutation test asks whether the draw is below p_mutation, which is false for NaN even with
  // a draw of 0.0. NaN therefore blocks mutation here, while as p_swap it lets every position
  // swap.
  EXPECT_EQ(SwapMutator{kNaN}.mutate_population(random, source, std::nullopt, kNaN),
            population(source.chromosomes));
  EXPECT_EQ(script.log, (Log{"float", "float"}));
}

TEST(SwapMutator, OneGeneAndNoGenes) {
  ScriptedDraws script;
  script.floats = {0.0, 0.0};
  RandomSource random(script);
  // The copy is chosen and its only position passes, but there is no other position to draw from,
  // so the index range is empty.
  EXPECT_FAULT(kEmptyRange,
               SwapMutator{1.0}.mutate_population(random, population({chromosome({0})}), 1, 1.0));

  ScriptedDraws failing_swap;
  // The draw 0.7 is above p_swap 0.5, so no partner is needed; the single gene causes no fault and
  // the fitness stays.
  failing_swap.floats = {0.0, 0.7};
  RandomSource random2(failing_swap);
  EXPECT_EQ(SwapMutator{0.5}.mutate_population(random2, population({chromosome({0}, 1.5)}), 1, 1.0),
            population({chromosome({0}, 1.5)}));

  ScriptedDraws unmutated;
  // A draw of 0.0 is not below p_mutation 0.0, so the copy is not chosen and its position draws
  // nothing.
  unmutated.floats = {0.0};
  RandomSource random3(unmutated);
  EXPECT_EQ(SwapMutator{1.0}.mutate_population(random3, population({chromosome({0})}), 1, 0.0),
            population({chromosome({0})}));

  // A copy without genes still draws its mutation test, and nothing more.
  ScriptedDraws empty_genes;
  empty_genes.floats = {0.0, 0.0};
  RandomSource random4(empty_genes);
  EXPECT_EQ(SwapMutator{1.0}.mutate_population(random4, population({chromosome({}, 2.0)}), 2, 1.0),
            population({chromosome({}, 2.0), chromosome({}, 2.0)}));
  EXPECT_EQ(empty_genes.log, (Log{"float", "float"}));
}

TEST(SwapMutator, ACopyWhoseGenesWereExchangedLosesItsFitness) {
  // Copy 1 is not chosen; copy 2 is chosen but neither position passes; copy 3 exchanges its
  // first position; copy 4 exchanges both, which brings its genes back to the source's order.
  ScriptedDraws script;
  // The draws split by copy into 0.9, then 0.1 0.8 0.8, then 0.1 0.0 0.8, then 0.1 0.0 0.0. A
  // first value below 0.5 chooses the copy, and the later values are tested for each position.
  script.floats = {0.9, 0.1, 0.8, 0.8, 0.1, 0.0, 0.8, 0.1, 0.0, 0.0};
  script.indices = {0, 0, 0};
  RandomSource random(script);
  EXPECT_EQ(
      SwapMutator{0.5}.mutate_population(random, population({chromosome({4, 6}, 3.5)}), 4, 0.5),
      population({chromosome({4, 6}, 3.5), chromosome({4, 6}, 3.5), chromosome({6, 4}),
                  chromosome({4, 6})}));
  // Copy 4 ends with the source's genes but without fitness: what counts is that an exchange took
  // place, not whether the final order differs.
  EXPECT_TRUE(script.exhausted());

  // The same where a given-up source is mutated in place.
  ScriptedDraws in_place;
  // The first chromosome is chosen, swaps at position 0 and stops at 0.9. The second is chosen
  // too, but neither position passes, so it keeps its 2.0.
  in_place.floats = {0.0, 0.0, 0.9, 0.0, 0.9, 0.9};
  in_place.indices = {0};
  RandomSource random2(in_place);
  EXPECT_EQ(SwapMutator{0.5}.mutate_population(
                random2, population({chromosome({1, 2}, 1.0), chromosome({3, 4}, 2.0)}), 2, 1.0),
            population({chromosome({2, 1}), chromosome({3, 4}, 2.0)}));
  EXPECT_TRUE(in_place.exhausted());
}

TEST(SwapMutator, MutatedCopiesKeepTheirGenes) {
  RandomSource random = RandomSource::this_thread();
  GeneSequence genes(20);
  std::iota(genes.begin(), genes.end(), Gene{0});
  // Reversing the tail makes the source order differ from plain counting, so a result rebuilt from
  // 0 upward would not pass as a copy.
  std::reverse(genes.begin() + 5, genes.end());
  const Population source = population({chromosome(genes, 3.5), chromosome({5, 5, 1, 9, 1})});

  const Population result = SwapMutator{0.3}.mutate_population(random, source, 200, 1.0);
  ASSERT_EQ(result.chromosomes.size(), 200U);
  int changed = 0;
  for (std::size_t i = 0; i < result.chromosomes.size(); ++i) {
    // The source has two chromosomes taken in turn, so even copies come from the first and odd
    // ones from the second.
    const Chromosome& from = source.chromosomes[i % 2];
    const Chromosome& copy = result.chromosomes[i];
    // A copy whose genes changed was exchanged, so it has no fitness.
    if (copy.genes != from.genes) {
      EXPECT_FALSE(copy.fitness);
    }
    // Exchanges only move genes, so repeats such as the two 5s and two 1s must be there in the
    // same number.
    EXPECT_TRUE(std::is_permutation(copy.genes.begin(), copy.genes.end(), from.genes.begin(),
                                    from.genes.end()));
    changed += copy.genes != from.genes ? 1 : 0;
  }
  // p_swap 0.3 over 20 positions leaves a copy unchanged about once in 10^3 times.
  EXPECT_GT(changed, 50);
}

TEST(SwapMutator, ACountTooLargeToHoldThrows) {
  RandomSource random = RandomSource::this_thread();
  EXPECT_ANY_THROW(SwapMutator{1.0}.mutate_population(random, population({chromosome({0, 1})}),
                                                      std::uint64_t{1} << 62, 0.0));
}

TEST(SwapMutator, AGivenUpSourceGivesTheSameCopiesAndDraws) {
  // Sources that are taken once, in part, or more than once; one-gene and empty gene lists; every
  // kind of probability.
  const std::vector<Population> sources = {
      population({}),
      population({chromosome({3, 1, 2}, 2.5)}, 6),
      population({chromosome({0, 1, 2, 3, 4, 5}), chromosome({5, 4, 3, 2, 1, 0}, -1.0),
                  chromosome({}, 4.0), chromosome({2, 2, 7, 7}), chromosome({9, 8}, 0.5)}),
      population({chromosome({4, 1, 0, 2, 3}), chromosome({7}), chromosome({1, 0})}),
  };
  // The sources have 0, 1, 5 and 3 chromosomes, so these counts take none, some, exactly all, or
  // several rounds of them.
  const std::vector<Count> counts = {std::nullopt, 0, 1, 2, 3, 5, 6, 11};
  const std::vector<std::pair<double, double>> probabilities = {
      {0.5, 0.3}, {1.0, 1.0}, {1.0, kNaN}, {kNaN, 1.0}, {0.0, 0.5}, {0.7, -1.0}};
  std::uint64_t seed = 0;
  for (std::size_t s = 0; s < sources.size(); ++s) {
    for (const Count& count : counts) {
      for (const auto& [p_mutation, p_swap] : probabilities) {
        // Each combination gets its own seed, and both runs below start from that same seed, so
        // any difference comes from how the source is passed.
        ++seed;
        const SwapMutator mutator{p_swap};
        SeededDraws copying_script(seed);
        SeededDraws moving_script(seed);
        RandomSource copying(copying_script);
        RandomSource moving(moving_script);
        Population expected;
        const std::string expected_fault = fault_text(
            [&] { expected = mutator.mutate_population(copying, sources[s], count, p_mutation); });
        // The source is copied first because moving from it would leave nothing for the
        // combinations that follow.
        Population given_up = sources[s];
        Population result;
        const std::string fault = fault_text([&] {
          // std::move passes the population as an rvalue, whereas the call above passes a const
          // one that must be copied.
          result = mutator.mutate_population(moving, std::move(given_up), count, p_mutation);
        });
        const std::string where = "source " + std::to_string(s) + ", count " +
                                  (count ? std::to_string(*count) : "absent") + ", p_mutation " +
                                  std::to_string(p_mutation) + ", p_swap " + std::to_string(p_swap);
        EXPECT_EQ(fault, expected_fault) << where;
        // When both runs fault, both results are still the empty populations they started as, so
        // this check holds there too.
        EXPECT_EQ(result, expected) << where;
        // Equal logs show that giving up the source changes neither the number nor the order of
        // the draws, even where the results alone would agree.
        EXPECT_EQ(moving_script.log, copying_script.log) << where;
      }
    }
  }
}

}  // namespace
}  // namespace genetic::testing
