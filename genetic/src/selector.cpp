#include "selector.hpp"

namespace genetic {

namespace {

// `n` copies of the chromosomes that `draw` picks, in draw order. The first draw comes before the
// room for all of them is reserved, so a population that cannot be drawn from reports its own
// fault even when the count is too large to hold.
template <class Draw>
Population copies_of_draws(std::uint64_t n, Draw draw) {
  Population result;
  if (n == 0) {
    return result;
  }
  const Chromosome& first = draw();
  result.chromosomes.reserve(n);
  result.chromosomes.push_back(first);
  for (std::uint64_t i = 1; i < n; ++i) {
    result.chromosomes.push_back(draw());
  }
  return result;
}

}  // namespace

const Chromosome& RouletteSelector::select_one(RandomSource& random,
                                               const Population& population) const {
  if (weights.empty()) {
    fail_missing();
  }
  const double x = random.uniform_float() * weights.back();
  // A linear scan: the first weight that reaches x wins, also where the weights fall. A NaN on
  // either side never reaches.
  for (std::uint64_t i = 0; i < weights.size(); ++i) {
    if (weights[i] >= x) {
      return chromosome_at(population, i);
    }
  }
  if (population.chromosomes.empty()) {
    fail_missing();
  }
  return population.chromosomes.back();
}

void RouletteSelector::prepare_selector(const Population& population) {
  // Computed before the old weights go, so a missing fitness leaves them as they were.
  weights = cumulative_fitness(population, 0.0);
}

Population RouletteSelector::select_parents(RandomSource& random, const Population& population,
                                            Count count) {
  prepare_selector(population);
  return copies_of_draws(count.value_or(population.chromosomes.size()),
                         [&]() -> const Chromosome& { return select_one(random, population); });
}

const Chromosome& RandomSelector::select_one(RandomSource& random,
                                             const Population& population) const {
  return chromosome_at(population, random.uniform_index(0, population.chromosomes.size()));
}

void RandomSelector::prepare_selector(const Population&) {}

Population RandomSelector::select_parents(RandomSource& random, const Population& population,
                                          Count count) {
  return copies_of_draws(count.value_or(population.chromosomes.size()),
                         [&]() -> const Chromosome& { return select_one(random, population); });
}

}  // namespace genetic
