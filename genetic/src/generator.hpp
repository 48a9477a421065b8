// Makes the chromosomes of a run's first population.
#pragma once

#include <cstdint>

#include "lineage.hpp"

namespace genetic {

class RandomSequenceGenerator {
 public:
  // A uniformly random order of 0 .. n_genes - 1, without fitness.
  Chromosome generate_chromosome(RandomSource& random, std::uint64_t n_genes) const;
};

}  // namespace genetic
