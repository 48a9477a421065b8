#include "mutator.hpp"

#include <utility>

namespace genetic {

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
  std::size_t at = 0;
  for (std::uint64_t made = 0; made < target; ++made) {
    Chromosome copy = from[at];
    if (++at == from.size()) {
      at = 0;
    }
    // NaN or at most 0 never mutates; 1 or more always does.
    if (p_mutation > random.uniform_float()) {
      GeneSequence& genes = copy.genes;
      const std::uint64_t length = genes.size();
      for (std::uint64_t j = 0; j < length; ++j) {
        // Exchanged unless the draw is above p_swap, so a NaN p_swap exchanges every position.
        if (random.uniform_float() > p_swap) {
          continue;
        }
        // Uniform over every position but j; a single gene has no partner and faults here.
        std::uint64_t k = random.uniform_index(0, length - 1);
        if (k >= j) {
          ++k;
        }
        std::swap(genes[j], genes[k]);
      }
    }
    result.chromosomes.push_back(std::move(copy));
  }
  return result;
}

}  // namespace genetic
