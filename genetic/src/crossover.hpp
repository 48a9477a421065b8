// Crossover of gene sequences and of populations.
#pragma once

#include <cstddef>
#include <string_view>
#include <utility>

#include "lineage.hpp"

namespace genetic {

// Keeps the genes of a at randomly fixed positions of child 1 (b's at those of child 2) and
// fills the free positions with the other parent's genes that the child lacks, in that parent's
// order. Children of two permutations of one gene set are permutations of that set.
class IpxCrossover final : public CrossoverOperator {
 public:
  std::pair<GeneSequence, GeneSequence> cross_genes(RandomSource& random, const GeneSequence& a,
                                                    const GeneSequence& b) const override;
};

// Swaps the heads of the parents at one random cut, which leaves at least two genes of the
// shorter parent after it.
class PointCrossover final : public CrossoverOperator {
 public:
  std::pair<GeneSequence, GeneSequence> cross_genes(RandomSource& random, const GeneSequence& a,
                                                    const GeneSequence& b) const override;
};

// Mixes the two genes at a position as reals, with a weight drawn from [-alpha, 1 + alpha).
class BlendCrossover final : public CrossoverOperator {
 public:
  explicit BlendCrossover(double alpha) noexcept : alpha(alpha) {}

  std::pair<GeneSequence, GeneSequence> cross_genes(RandomSource& random, const GeneSequence& a,
                                                    const GeneSequence& b) const override;

  double alpha;
};

// Spreads the two genes at a position apart or together by a factor whose distribution narrows
// as eta grows.
class SimulatedBinaryCrossover final : public CrossoverOperator {
 public:
  explicit SimulatedBinaryCrossover(double eta) noexcept : eta(eta) {}

  std::pair<GeneSequence, GeneSequence> cross_genes(RandomSource& random, const GeneSequence& a,
                                                    const GeneSequence& b) const override;

  double eta;
};

// IPX keeps its working space per thread from call to call, so that the crossings of a run
// allocate only their children; the run gives it back when it ends (run_simple_ga). The bytes it
// holds, which tests read.
std::size_t ipx_working_space_bytes() noexcept;
void release_ipx_working_space() noexcept;

// The fault of a population crossover that has a target but no pair of parents to make it from.
inline constexpr std::string_view kTooFewParents =
    "crossing a population needs at least two parents";

}  // namespace genetic
