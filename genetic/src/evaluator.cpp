#include "evaluator.hpp"

namespace genetic {

double& SequenceEvaluator::evaluate_chromosome(Chromosome& chromosome) const {
  if (!chromosome.fitness) {
    chromosome.fitness = evaluate_genes(chromosome.genes);
  }
  return *chromosome.fitness;
}

void SequenceEvaluator::evaluate_population(Population& population) const {
  for (Chromosome& chromosome : population.chromosomes) {
    if (!chromosome.fitness) {
      chromosome.fitness = evaluate_genes(chromosome.genes);
    }
  }
}

}  // namespace genetic
