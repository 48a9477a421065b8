// Swap mutation of a population.
#pragma once

#include <string_view>

#include "lineage.hpp"

namespace genetic {

// The text of the fault for a count that an empty source cannot supply.
inline constexpr std::string_view kMutateEmptyPopulation =
    "cannot mutate an empty population into a non-empty one";

class SwapMutator {
 public:
  // The chance that a position of a copy chosen for mutation is exchanged with another.
  double p_swap = 0.0;

  // `n` copies (the source's size when absent) of the source's chromosomes, taken in turn and
  // from the start again as often as needed. Each copy is mutated with probability
  // `p_mutation`; a copy whose genes were exchanged has no fitness, any other keeps its own.
  Population mutate_population(RandomSource& random, const Population& source, Count n,
                               double p_mutation) const;
  // The same result and draws from a source that the caller gives up: chromosomes visited once
  // are mutated where they are instead of being copied first.
  Population mutate_population(RandomSource& random, Population&& source, Count n,
                               double p_mutation) const;
};

}  // namespace genetic
