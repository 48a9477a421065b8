#include "simple.hpp"

#include <new>
#include <utility>

#include "crossover.hpp"
#include "evaluator.hpp"

namespace genetic {

namespace {

// The working space that IPX and the matrix evaluators keep per thread serves the calls of one
// run. It is given back when the run ends, however it ends, so that nothing of a run stays
// behind it.
struct RunWorkingSpace {
  // A thread's first touch of the working space registers its release at the thread's exit,
  // which takes a little memory: touched here, before the run allocates anything, it does not
  // meet a memory that the run has exhausted.
  RunWorkingSpace() noexcept {
    static_cast<void>(ipx_working_space_bytes());
    static_cast<void>(evaluator_working_space_bytes());
  }
  RunWorkingSpace(const RunWorkingSpace&) = delete;
  RunWorkingSpace& operator=(const RunWorkingSpace&) = delete;
  ~RunWorkingSpace() {
    release_ipx_working_space();
    release_evaluator_working_space();
  }
};

}  // namespace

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
  const RunWorkingSpace working_space;

  // 2. The first population, generation 0, generated straight into its list.
  Population first;
  fill_population(first.chromosomes, n, generator, random, settings.n_genes);

  // 3. The lineage evaluates, admits, records and keeps the first population.
  Lineage lineage = new_lineage(std::move(first), evaluator, recorder, settings.n_generations,
                                settings.n_records, settings.n_hall_of_fame);

  // 4. One cycle per generation. The parents of a cycle are not needed after its crossover; their
  // gene lists take the copies of the next cycle's parents, so that only the children, which the
  // lineage keeps, need new ones.
  Population spent_parents;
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
      Population parents = selector.select_parents(random, newest, n, std::move(spent_parents));
      // 4.4 Children, by pairs of parents; an odd n may give one more.
      Population children = crossover.cross_population(random, parents, n, settings.p_crossover);
      // 4.5 The next population: the children, handed on to be mutated, cut back to n.
      next = mutator.mutate_population(random, std::move(children), n, settings.p_mutation);
      // 4.6 Its generation number.
      next.generation = newest.generation + 1;
      // 4.7 The parents are done with; their lists wait for the next cycle. Through the lineage
      // update they hold no more than they did within the cycle, which the next cycle's grown
      // lineage outweighs; after the last cycle nothing would reuse them, so they end here, and
      // the run's peak of memory stays where it was.
      if (next.generation < settings.n_generations) {
        spent_parents = std::move(parents);
      }
    }
    // 4.8 The lineage evaluates, admits, records and keeps it.
    update_lineage(lineage, std::move(next), evaluator, recorder);
  }
  // 5. The lineage goes to the caller.
  return lineage;
}

}  // namespace genetic
