/*
 * Checks the size, extremes, sum, mean and variance computed from the fitness values of a
 * population. Each test lists the values in a chosen order and passes them through `record`, which
 * makes a new recorder for each call, so no recorder is shared between cases. Order matters: the
 * sum is rounded step by step, and the first value decides how NaN and equal zeros show in the
 * extremes.
 */
#include <cmath>
#include <limits>

#include "genetic/src/lineage.hpp"
#include "test_support.hpp"

namespace genetic::testing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

FitnessStatistics record(const Population& population) {
  return FitnessStatisticsRecorder{}.record_population(population);
}

TEST(FitnessStatisticsRecorder, EmptyPopulationHasNegativeZeroSum) {
  const FitnessStatistics r = record(Population{});
  EXPECT_EQ(r, (FitnessStatistics{0, 0.0, 0.0, -0.0, 0.0, 0.0}));
  // -0.0 == 0.0 holds for doubles, so the sign bits need checks of their own.
  EXPECT_TRUE(std::signbit(r.sum));
  EXPECT_FALSE(std::signbit(r.min));
  EXPECT_FALSE(std::signbit(r.max));
  EXPECT_FALSE(std::signbit(r.mean));
  EXPECT_FALSE(std::signbit(r.variance));
}

TEST(FitnessStatisticsRecorder, OrdinaryValues) {
  // Population variance: squared deviations 1, 0, 1 over three.
  EXPECT_EQ(record(population_of({1, 2, 3})), (FitnessStatistics{3, 1, 3, 6, 2, 2.0 / 3.0}));
  EXPECT_EQ(record(population_of({3, 1, 2})), (FitnessStatistics{3, 1, 3, 6, 2, 2.0 / 3.0}));
  EXPECT_EQ(record(population_of({4.5})), (FitnessStatistics{1, 4.5, 4.5, 4.5, 4.5, 0.0}));
  // The mean is 0 and each squared deviation is 4, so the variance is 16 / 4.
  EXPECT_EQ(record(population_of({-2, 2, -2, 2})), (FitnessStatistics{4, -2, 2, 0, 0, 4}));
}

TEST(FitnessStatisticsRecorder, SumsInPopulationOrder) {
  // 1e16 + 1 + 1 loses both ones one at a time; any other grouping would keep them.
  const FitnessStatistics r = record(population_of({1e16, 1, 1}));
  // Doubles near 1e16 lie 2 apart, so 1e16 + 1 is a tie that rounds back to 1e16, twice over.
  EXPECT_EQ(r.sum, 1e16);
  EXPECT_EQ(r.mean, 1e16 / 3);
}

TEST(FitnessStatisticsRecorder, NaNFirstStaysTheExtremes) {
  const FitnessStatistics r = record(population_of({kNaN, 1, 2}));
  EXPECT_EQ(r.size, 3U);
  // Ordered comparisons with NaN are false, so neither 1 nor 2 displaces it.
  EXPECT_TRUE(std::isnan(r.min));
  EXPECT_TRUE(std::isnan(r.max));
  EXPECT_TRUE(std::isnan(r.sum));
  EXPECT_TRUE(std::isnan(r.mean));
  EXPECT_TRUE(std::isnan(r.variance));
}

TEST(FitnessStatisticsRecorder, NaNLaterNeverReplacesTheExtremes) {
  const FitnessStatistics r = record(population_of({1, kNaN, 2}));
  EXPECT_EQ(r.min, 1.0);
  EXPECT_EQ(r.max, 2.0);
  EXPECT_TRUE(std::isnan(r.sum));
  EXPECT_TRUE(std::isnan(r.mean));
}

TEST(FitnessStatisticsRecorder, EqualZerosKeepTheFirst) {
  const FitnessStatistics positive_first = record(population_of({0.0, -0.0}));
  EXPECT_FALSE(std::signbit(positive_first.min));
  EXPECT_FALSE(std::signbit(positive_first.max));
  // -0.0 + 0.0 gives 0.0, and adding -0.0 leaves it positive.
  EXPECT_FALSE(std::signbit(positive_first.sum));

  const FitnessStatistics negative_first = record(population_of({-0.0, 0.0}));
  EXPECT_TRUE(std::signbit(negative_first.min));
  EXPECT_TRUE(std::signbit(negative_first.max));

  // Only negative zeros: the sum starts at -0.0 and stays there.
  EXPECT_TRUE(std::signbit(record(population_of({-0.0, -0.0})).sum));
}

TEST(FitnessStatisticsRecorder, InfiniteValuesPassThrough) {
  const FitnessStatistics r = record(population_of({1, std::numeric_limits<double>::infinity()}));
  EXPECT_EQ(r.max, std::numeric_limits<double>::infinity());
  EXPECT_EQ(r.sum, std::numeric_limits<double>::infinity());
  EXPECT_TRUE(std::isnan(r.variance));  // inf - inf
}

TEST(FitnessStatisticsRecorder, AbsentFitnessFaultsWhereverItIs) {
  // First, middle, last and alone: an absent value is neither skipped nor counted as zero.
  EXPECT_FAULT(kMissingValue, record(population_of({std::nullopt, 1, 2})));
  EXPECT_FAULT(kMissingValue, record(population_of({1, std::nullopt, 2})));
  EXPECT_FAULT(kMissingValue, record(population_of({1, 2, std::nullopt})));
  EXPECT_FAULT(kMissingValue, record(population_of({std::nullopt})));
}

}  // namespace
}  // namespace genetic::testing
