#include "selector.hpp"

#include <cstring>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// Four weights fill one AVX2 register; baseline x86-64 compares them in halves. The form is
// chosen when the library loads.
#define GENETIC_SCAN_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define GENETIC_SCAN_CLONES
#endif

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

// The start of the first block of sixteen weights that holds one reaching x, or of the weights
// past the last whole block. Four weights are compared at once (ordered, so NaN never reaches
// there either); a comparison gives all ones where it holds.
GENETIC_SCAN_CLONES
std::size_t first_block_reaching(const double* w, std::size_t size, double x) noexcept {
  using Doubles = double __attribute__((vector_size(32)));
  using Mask = long long __attribute__((vector_size(32)));
  const Doubles xs = {x, x, x, x};
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    Doubles first;
    Doubles second;
    Doubles third;
    Doubles fourth;
    std::memcpy(&first, w + i, sizeof(first));
    std::memcpy(&second, w + i + 4, sizeof(second));
    std::memcpy(&third, w + i + 8, sizeof(third));
    std::memcpy(&fourth, w + i + 12, sizeof(fourth));
    const Mask reached = (first >= xs) | (second >= xs) | (third >= xs) | (fourth >= xs);
    if ((reached[0] | reached[1] | reached[2] | reached[3]) != 0) {
      break;
    }
  }
  return i;
}

}  // namespace

const Chromosome& RouletteSelector::select_one(RandomSource& random,
                                               const Population& population) const {
  if (weights.empty()) {
    fail_missing();
  }
  const double x = random.uniform_float() * weights.back();
  // A linear scan: the first weight that reaches x wins, also where the weights fall. A NaN on
  // either side never reaches. Whole blocks are passed over while none of their weights reaches;
  // the block that holds the winner is then scanned one by one.
  const double* w = weights.data();
  const std::size_t size = weights.size();
  for (std::size_t i = first_block_reaching(w, size, x); i < size; ++i) {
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
