#include "simple.hpp"

#include <new>
#include <utility>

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

Lineage run_simple_ga(const SimpleGaSettings& settings, const RandomSequenceGenerator& generator,
                      const SequenceEvaluator& evaluator, SelectionOperator& selector,
                      const CrossoverOperator& crossover, const SwapMutator& mutator,
                      const PopulationRecorder& recorder, RandomSource& random) {
  if (!settings.n_chromosomes) {
    fail_missing();
  }
  const std::uint64_t n = *settings.n_chromosomes;

  Population first;
  fill_population(first.chromosomes, n, generator, random, settings.n_genes);
  Lineage lineage = new_lineage(std::move(first), evaluator, recorder, settings.n_generations,
                                settings.n_records, settings.n_hall_of_fame);

  for (;;) {
    // With n_generations 0 the lineage has already cut the first population away.
    const Population& newest = newest_population(lineage);
    if (newest.generation >= settings.n_generations) {
      break;
    }
    const std::uint64_t generation = newest.generation + 1;
    Population next;
    {
      // Parents and children live only for this block, so they are gone before the update.
      const Population parents = selector.select_parents(random, newest, n);
      Population children = crossover.cross_population(random, parents, n, settings.p_crossover);
      next = mutator.mutate_population(random, std::move(children), n, settings.p_mutation);
    }
    next.generation = generation;
    update_lineage(lineage, std::move(next), evaluator, recorder);
  }
  return lineage;
}

}  // namespace genetic
