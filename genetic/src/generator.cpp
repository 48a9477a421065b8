/*
 * Drawing n_genes indices out of n_genes makes the sample a whole ordering, not a subset.
 */
#include "generator.hpp"

namespace genetic {

Chromosome RandomSequenceGenerator::generate_chromosome(RandomSource& random,
                                                        std::uint64_t n_genes) const {
  return Chromosome{random.sample_indices(n_genes, n_genes), std::nullopt};
}

}  // namespace genetic
