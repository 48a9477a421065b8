#include "selector.hpp"

#include <cstring>
#include <utility>

namespace genetic {

namespace {

// `n` copies of the chromosomes that `draw` picks, in draw order, made in the chromosomes of
// `storage`: assigning a copy to one of them keeps its gene list where that is long enough. The
// first draw comes before the room for all of them is reserved, so a population that cannot be
// drawn from reports its own fault even when the count is too large to hold.
template <class Draw>
Population copies_of_draws(std::uint64_t n, Population&& storage, Draw draw) {
  Population result;
  std::vector<Chromosome>& copies = result.chromosomes;
  copies = std::move(storage.chromosomes);
  if (n == 0) {
    copies.clear();
    return result;
  }
  const Chromosome* drawn = &draw();
  copies.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    if (i > 0) {
      drawn = &draw();
    }
    if (i < copies.size()) {
      copies[i] = *drawn;
    } else {
      copies.push_back(*drawn);
    }
  }
  copies.resize(n);
  return result;
}

// Two weights side by side, compared at once; a comparison gives all ones where it holds.
using Doubles = double __attribute__((vector_size(16)));
using Mask = long long __attribute__((vector_size(16)));

Doubles load_two(const double* at) {
  Doubles two;
  std::memcpy(&two, at, sizeof(two));
  return two;
}

}  // namespace

const Chromosome& RouletteSelector::select_one(RandomSource& random,
                                               const Population& population) const {
  if (weights.empty()) {
    fail_missing();
  }
  const double x = random.uniform_float() * weights.back();
  // A linear scan: the first weight that reaches x wins, also where the weights fall. A NaN on
  // either side never reaches. Blocks of eight are compared at once, two weights per vector
  // comparison (ordered, so NaN never reaches there either); the block that holds the winner is
  // then scanned one by one.
  const double* w = weights.data();
  const std::size_t size = weights.size();
  const Doubles xs = {x, x};
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    const Mask reached = (load_two(w + i) >= xs) | (load_two(w + i + 2) >= xs) |
                         (load_two(w + i + 4) >= xs) | (load_two(w + i + 6) >= xs);
    if ((reached[0] | reached[1]) != 0) {
      break;
    }
  }
  for (; i < size; ++i) {
    if (w[i] >= x) {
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
                                            Count count, Population&& storage) {
  prepare_selector(population);
  return copies_of_draws(count.value_or(population.chromosomes.size()), std::move(storage),
                         [&]() -> const Chromosome& { return select_one(random, population); });
}

const Chromosome& RandomSelector::select_one(RandomSource& random,
                                             const Population& population) const {
  return chromosome_at(population, random.uniform_index(0, population.chromosomes.size()));
}

void RandomSelector::prepare_selector(const Population&) {}

Population RandomSelector::select_parents(RandomSource& random, const Population& population,
                                          Count count, Population&& storage) {
  return copies_of_draws(count.value_or(population.chromosomes.size()), std::move(storage),
                         [&]() -> const Chromosome& { return select_one(random, population); });
}

}  // namespace genetic
