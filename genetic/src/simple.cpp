#include "simple.hpp"

#include <new>

namespace genetic {

void fill_population(std::vector<Chromosome>& chromosomes, std::uint64_t length,
                     const RandomSequenceGenerator& generator, RandomSource& random,
                     std::uint64_t n_genes) {
  const std::uint64_t current = chromosomes.size();
  if (current >= length) {
    chromosomes.resize(length);
    return;
  }
  if (length > chromosomes.max_size()) {
    throw std::bad_alloc();
  }
  chromosomes.reserve(length);
  for (std::uint64_t i = current; i < length; ++i) {
    chromosomes.push_back(generator.generate_chromosome(random, n_genes));
  }
}

}  // namespace genetic
