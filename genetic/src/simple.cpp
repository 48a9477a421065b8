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
  // 1. The population size: without one the run ends before anything is drawn.
  if (!settings.n_chromosomes) {
    fail_missing();
  }
  const std::uint64_t n = *settings.n_chromosomes;

  // 2. The first population, generation 0, generated straight into its list.
  Population first;
  fill_population(first.chromosomes, n, generator, random, settings.n_genes);

  // 3. The lineage evaluates, admits, records and keeps the first population.
  Lineage lineage = new_lineage(std::move(first), evaluator, recorder, settings.n_generations,
                                settings.n_records, settings.n_hall_of_fame);

  // 4. One cycle per generation.
  for (;;) {
    // 4.1 The newest population. With n_generations 0 the lineage has already cut the first one
    // away, and this is the missing-value fault.
    const Population& newest = newest_population(lineage);
    // 4.2 Done once the newest is generation n_generations.
    if (newest.generation >= settings.n_generations) {
      break;
    }
    Population next;
    {
      // 4.3 Parents, drawn from the newest population.
      const Population parents = selector.select_parents(random, newest, n);
      // 4.4 Children, by pairs of parents; an odd n may give one more.
      Population children = crossover.cross_population(random, parents, n, settings.p_crossover);
      // 4.5 The next population: the children, handed on to be mutated, cut back to n.
      next = mutator.mutate_population(random, std::move(children), n, settings.p_mutation);
      // 4.6 Its generation number.
      next.generation = newest.generation + 1;
    }  // 4.7 Parents and children end here, before the lineage grows.
    // 4.8 The lineage evaluates, admits, records and keeps it.
    update_lineage(lineage, std::move(next), evaluator, recorder);
  }
  // 5. The lineage goes to the caller.
  return lineage;
}

}  // namespace genetic
