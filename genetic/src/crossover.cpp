#include "crossover.hpp"

namespace genetic {

std::pair<Chromosome, Chromosome> CrossoverOperator::cross_chromosomes(RandomSource& random,
                                                                       const Chromosome& a,
                                                                       const Chromosome& b) const {
  auto [first, second] = cross_genes(random, a.genes, b.genes);
  return {Chromosome{std::move(first), std::nullopt}, Chromosome{std::move(second), std::nullopt}};
}

Population CrossoverOperator::cross_population(RandomSource&, const Population&, Count,
                                               double) const {
  fail_missing();  // replaced by the population crossover
}

}  // namespace genetic
