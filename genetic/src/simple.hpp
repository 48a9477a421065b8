// The simple generational search and the filling of its first population.
#pragma once

#include <cstdint>
#include <vector>

#include "generator.hpp"
#include "lineage.hpp"

namespace genetic {

// Grows `chromosomes` to `length` with generated chromosomes, or cuts it to `length`.
void fill_population(std::vector<Chromosome>& chromosomes, std::uint64_t length,
                     const RandomSequenceGenerator& generator, RandomSource& random,
                     std::uint64_t n_genes);

}  // namespace genetic
