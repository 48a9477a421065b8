// The simple generational search and the filling of its first population.
#pragma once

#include <cstdint>
#include <vector>

#include "generator.hpp"
#include "lineage.hpp"
#include "mutator.hpp"

namespace genetic {

// Grows `chromosomes` to `length` with generated chromosomes, or cuts it to `length`.
void fill_population(std::vector<Chromosome>& chromosomes, std::uint64_t length,
                     const RandomSequenceGenerator& generator, RandomSource& random,
                     std::uint64_t n_genes);

// The counts and probabilities of one run.
struct SimpleGaSettings {
  std::uint64_t n_genes = 0;
  Count n_chromosomes;  // the population size; a run needs it
  std::uint64_t n_generations = 0;
  Count n_records;
  Count n_hall_of_fame;
  double p_crossover = 0.0;
  double p_mutation = 0.0;
};

// Generates a first population of n_chromosomes random orders, then makes n_generations
// generations from it by selection, crossover and swap mutation; returns the lineage, which
// keeps at most n_generations populations.
Lineage run_simple_ga(const SimpleGaSettings& settings, const RandomSequenceGenerator& generator,
                      const SequenceEvaluator& evaluator, SelectionOperator& selector,
                      const CrossoverOperator& crossover, const SwapMutator& mutator,
                      const PopulationRecorder& recorder, RandomSource& random);

}  // namespace genetic
