#include "mutator.hpp"

#include <utility>

namespace genetic {

namespace {

// Draws the mutation test of one copy and, when it passes, walks and exchanges its positions. A
// copy whose genes were exchanged loses its fitness, which was its source's: the lineage then
// scores it afresh, where the old value would be a fitness its genes do not have. Inlined, so
// that the burst's position stays in a register through the walk.
[[gnu::always_inline]] inline void mutate_copy(RandomBurst& draws, Chromosome& copy,
                                               double p_mutation, double p_swap) {
  // NaN or at most 0 never mutates; 1 or more always does.
  if (!(p_mutation > draws.uniform_float())) {
    return;
  }
  GeneSequence& genes = copy.genes;
  const std::uint64_t length = genes.size();
  // Compared as integers: the test of every position need not make its draw a float.
  const FloatAbove keep(p_swap);
  bool exchanged = false;
  for (std::uint64_t j = 0; j < length; ++j) {
    // Exchanged unless the draw is above p_swap, so a NaN p_swap exchanges every position.
    if (draws.uniform_float_above(keep)) {
      continue;
    }
    // Uniform over every position but j; a single gene has no partner and faults here.
    std::uint64_t k = draws.uniform_index(0, length - 1);
    if (k >= j) {
      ++k;
    }
    std::swap(genes[j], genes[k]);
    exchanged = true;
  }
  if (exchanged) {
    copy.fitness.reset();
  }
}

}  // namespace

Population SwapMutator::mutate_population(RandomSource& random, const Population& source, Count n,
                                          double p_mutation) const {
  const std::vector<Chromosome>& from = source.chromosomes;
  const std::uint64_t target = n.value_or(from.size());
  Population result;
  if (target == 0) {
    return result;
  }
  // Nothing to copy: taking the source in turn would never reach the count.
  if (from.empty()) {
    fail(kMutateEmptyPopulation);
  }
  result.chromosomes.reserve(target);
  RandomBurst draws(random);
  std::size_t at = 0;
  for (std::uint64_t made = 0; made < target; ++made) {
    Chromosome copy = from[at];
    if (++at == from.size()) {
      at = 0;
    }
    mutate_copy(draws, copy, p_mutation, p_swap);
    result.chromosomes.push_back(std::move(copy));
  }
  return result;
}

Population SwapMutator::mutate_population(RandomSource& random, Population&& source, Count n,
                                          double p_mutation) const {
  const std::uint64_t target = n.value_or(source.chromosomes.size());
  // A source that must be taken more than once still needs copies.
  if (target > source.chromosomes.size()) {
    return mutate_population(random, static_cast<const Population&>(source), n, p_mutation);
  }
  // Each chromosome up to the target is visited exactly once: it is its own copy.
  Population result;
  result.chromosomes = std::move(source.chromosomes);
  result.chromosomes.resize(target);
  RandomBurst draws(random);
  for (Chromosome& copy : result.chromosomes) {
    mutate_copy(draws, copy, p_mutation, p_swap);
  }
  return result;
}

}  // namespace genetic
