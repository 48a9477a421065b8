#include "crossover.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace genetic {

namespace {

// A set of genes, reused from call to call. Genes may take any 64-bit value, so whether a slot
// is taken is kept apart from its key: a slot is taken when its stamp equals the current epoch,
// and emptying the set only advances the epoch.
class GeneSet {
 public:
  // Empties the set and makes room for `capacity` genes at a load of at most one half, so that a
  // probe always ends at a free slot. A larger table kept from an earlier call is used only up to
  // the size this call needs.
  void reset(std::size_t capacity) {
    std::size_t size = 16;
    while (size < 2 * capacity) {
      size *= 2;
    }
    if (size > keys_.size()) {
      keys_.resize(size);
      stamps_.resize(size);
    }
    mask_ = size - 1;
    if (++epoch_ == 0) {
      std::fill(stamps_.begin(), stamps_.end(), 0);
      epoch_ = 1;
    }
  }

  // Adds `gene`; true when it was not in the set yet.
  bool insert(Gene gene) {
    for (std::size_t slot = spread(gene) & mask_;; slot = (slot + 1) & mask_) {
      if (stamps_[slot] != epoch_) {
        stamps_[slot] = epoch_;
        keys_[slot] = gene;
        return true;
      }
      if (keys_[slot] == gene) {
        return false;
      }
    }
  }

 private:
  // The splitmix64 finaliser: consecutive genes, the usual case, land far apart.
  static std::size_t spread(Gene gene) noexcept {
    gene = (gene ^ (gene >> 30)) * 0xBF58476D1CE4E5B9ULL;
    gene = (gene ^ (gene >> 27)) * 0x94D049BB133111EBULL;
    return static_cast<std::size_t>(gene ^ (gene >> 31));
  }

  std::vector<Gene> keys_;
  std::vector<std::uint32_t> stamps_;
  std::size_t mask_ = 0;
  std::uint32_t epoch_ = 0;
};

// Working space of one IPX call, kept per thread so that a call allocates only its children.
struct IpxScratch {
  GeneSet first;   // genes held by child 1
  GeneSet second;  // genes held by child 2
  std::vector<unsigned char> fixed;
};

// Writes the genes of `donor` that `child` does not hold yet, in the donor's order, into the
// child's free positions from the front.
void fill_free_positions(GeneSequence& child, const GeneSequence& donor, GeneSet& held,
                         const std::vector<unsigned char>& fixed) {
  std::size_t cursor = 0;
  for (const Gene gene : donor) {
    if (!held.insert(gene)) {
      continue;
    }
    while (cursor < child.size() && fixed[cursor] != 0) {
      ++cursor;
    }
    if (cursor == child.size()) {
      fail_index();
    }
    child[cursor++] = gene;
  }
}

// The gene that a real child value stands for. The range is checked before the cast, since
// converting a value outside the gene range is undefined.
Gene gene_of(double value) {
  if (!(value > -1.0 && value < 0x1p64)) {
    fail_missing();
  }
  return static_cast<Gene>(value);
}

std::ptrdiff_t offset(std::size_t position) {
  return static_cast<std::ptrdiff_t>(position);
}

}  // namespace

std::pair<GeneSequence, GeneSequence> IpxCrossover::cross_genes(RandomSource& random,
                                                                const GeneSequence& a,
                                                                const GeneSequence& b) const {
  thread_local IpxScratch scratch;
  const std::size_t n = a.size();
  GeneSequence first(n);
  GeneSequence second(n);
  // Each set gains at most one gene per position plus the one that finds no place.
  scratch.first.reset(n + 1);
  scratch.second.reset(n + 1);
  scratch.fixed.assign(n, 0);

  for (std::size_t i = 0; i < n; ++i) {
    if (random.random_bit()) {
      continue;
    }
    if (i >= b.size()) {
      fail_index();
    }
    first[i] = a[i];
    second[i] = b[i];
    scratch.fixed[i] = 1;
    scratch.first.insert(a[i]);
    scratch.second.insert(b[i]);
  }
  fill_free_positions(first, b, scratch.first, scratch.fixed);
  fill_free_positions(second, a, scratch.second, scratch.fixed);
  return {std::move(first), std::move(second)};
}

std::pair<GeneSequence, GeneSequence> PointCrossover::cross_genes(RandomSource& random,
                                                                  const GeneSequence& a,
                                                                  const GeneSequence& b) const {
  const std::size_t m = std::min(a.size(), b.size());
  // Checked before the draw: the bounds of the cut range need m of at least 1.
  if (m == 0) {
    fail_index();
  }
  const auto cut = static_cast<std::size_t>(random.uniform_index(1, m - 1));
  GeneSequence first(b.size());
  GeneSequence second(a.size());
  std::copy(a.begin(), a.begin() + offset(cut), first.begin());
  std::copy(b.begin() + offset(cut), b.end(), first.begin() + offset(cut));
  std::copy(b.begin(), b.begin() + offset(cut), second.begin());
  std::copy(a.begin() + offset(cut), a.end(), second.begin() + offset(cut));
  return {std::move(first), std::move(second)};
}

std::pair<GeneSequence, GeneSequence> BlendCrossover::cross_genes(RandomSource& random,
                                                                  const GeneSequence& a,
                                                                  const GeneSequence& b) const {
  const double w = 2.0 * alpha + 1.0;
  GeneSequence first(a.size());
  GeneSequence second(b.size());
  const std::size_t m = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < m; ++i) {
    const double u = random.uniform_float();
    const double gamma = u * w - alpha;
    const auto big_a = static_cast<double>(a[i]);
    const auto big_b = static_cast<double>(b[i]);
    first[i] = gene_of((1.0 - gamma) * big_b + gamma * big_a);
    second[i] = gene_of(gamma * big_b + (1.0 - gamma) * big_a);
  }
  return {std::move(first), std::move(second)};
}

std::pair<GeneSequence, GeneSequence> SimulatedBinaryCrossover::cross_genes(
    RandomSource& random, const GeneSequence& a, const GeneSequence& b) const {
  const double e = 1.0 / (eta + 1.0);
  GeneSequence first(a.size());
  GeneSequence second(b.size());
  const std::size_t m = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < m; ++i) {
    const auto big_a = static_cast<double>(a[i]);
    const auto big_b = static_cast<double>(b[i]);
    const double u = random.uniform_float();
    const double base = u < 0.5 ? 2.0 * u : 1.0 / ((1.0 - u) + (1.0 - u));
    const double beta = std::pow(base, e);
    first[i] = gene_of(0.5 * ((1.0 + beta) * big_a + (1.0 - beta) * big_b));
    second[i] = gene_of(0.5 * ((1.0 - beta) * big_a + (1.0 + beta) * big_b));
  }
  return {std::move(first), std::move(second)};
}

std::pair<Chromosome, Chromosome> CrossoverOperator::cross_chromosomes(RandomSource& random,
                                                                       const Chromosome& a,
                                                                       const Chromosome& b) const {
  auto [first, second] = cross_genes(random, a.genes, b.genes);
  return {Chromosome{std::move(first), std::nullopt}, Chromosome{std::move(second), std::nullopt}};
}

Population CrossoverOperator::cross_population(RandomSource& random, const Population& parents,
                                               Count count, double p_crossover) const {
  const std::uint64_t target = count.value_or(parents.chromosomes.size());
  Population children;
  if (target == 0) {
    return children;
  }
  const std::uint64_t pairs = parents.chromosomes.size() / 2;
  // Without a pair the target could never be reached.
  if (pairs == 0) {
    fail(kTooFewParents);
  }
  // Every visit appends two, so an odd target ends one past it. A count too large to hold ends
  // in reserve's length error instead of a wrapped size.
  const std::uint64_t visits = target / 2 + target % 2;
  children.chromosomes.reserve(std::min<std::uint64_t>(visits, children.chromosomes.max_size()) *
                               2);
  std::uint64_t pair = 0;
  do {
    const Chromosome& first = chromosome_at(parents, 2 * pair);
    const Chromosome& second = chromosome_at(parents, 2 * pair + 1);
    // Written so that a NaN probability crosses every pair.
    if (random.uniform_float() > p_crossover) {
      children.chromosomes.push_back(first);
      children.chromosomes.push_back(second);
    } else {
      auto [child_1, child_2] = cross_genes(random, first.genes, second.genes);
      children.chromosomes.push_back(Chromosome{std::move(child_1), std::nullopt});
      children.chromosomes.push_back(Chromosome{std::move(child_2), std::nullopt});
    }
    pair = pair + 1 == pairs ? 0 : pair + 1;
  } while (children.chromosomes.size() < target);
  return children;
}

}  // namespace genetic
