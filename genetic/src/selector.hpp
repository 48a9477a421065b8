// Parent selection: by fitness-proportionate roulette, or uniformly at random.
#pragma once

#include <vector>

#include "lineage.hpp"

namespace genetic {

// Draws chromosome i with a chance that follows its fitness. The running fitness sums of the
// population last prepared are kept in `weights`.
class RouletteSelector : public SelectionOperator {
 public:
  std::vector<double> weights;

  const Chromosome& select_one(RandomSource& random, const Population& population) const override;
  void prepare_selector(const Population& population) override;
  using SelectionOperator::select_parents;
  Population select_parents(RandomSource& random, const Population& population, Count count,
                            Population&& storage) override;
};

// Draws every chromosome with the same chance; fitness is never read.
class RandomSelector : public SelectionOperator {
 public:
  const Chromosome& select_one(RandomSource& random, const Population& population) const override;
  void prepare_selector(const Population& population) override;
  using SelectionOperator::select_parents;
  Population select_parents(RandomSource& random, const Population& population, Count count,
                            Population&& storage) override;
};

}  // namespace genetic
