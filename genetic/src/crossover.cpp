#include "crossover.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <vector>

namespace genetic {

// ---- IPX ----
//
// Two ways to the same children by the same draws: sets of genes kept in hash tables, for any
// genes, and, for parents of small genes, a table indexed by gene.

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

// The hashed way's working space, kept per thread so that a call allocates only its children.
struct HashedScratch {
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

// IPX for any genes: each bit is drawn as its position is reached, and the genes each child holds
// are a hash set.
std::pair<GeneSequence, GeneSequence> ipx_hashed(RandomSource& random, const GeneSequence& a,
                                                 const GeneSequence& b, HashedScratch& scratch) {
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

// The table way's working space, kept per thread like the hashed one.
struct TableScratch {
  // Per gene value, bit 0 when child 1 holds it, bit 1 for child 2.
  std::vector<unsigned char> held;
  std::vector<unsigned char> fixed;
  std::vector<std::size_t> free_at;  // the free positions, ascending
  // The genes each child takes from the other parent, in that parent's order.
  std::vector<Gene> fill_first;
  std::vector<Gene> fill_second;
};

// The size of a table indexed by gene that covers every gene of a and b, when that table is
// small enough (linear in the parents' lengths) to beat hashing; 0 otherwise.
std::size_t gene_table_size(const GeneSequence& a, const GeneSequence& b) {
  // An OR instead of a maximum: it vectorises, and bounds the largest gene by a power of two.
  Gene any = 0;
  for (const Gene gene : a) {
    any |= gene;
  }
  for (const Gene gene : b) {
    any |= gene;
  }
  const std::size_t limit = std::max<std::size_t>(64, 4 * (a.size() + b.size()));
  const int bits = std::bit_width(any);
  if (bits >= 63 || (std::size_t{1} << bits) > limit) {
    return 0;
  }
  return std::size_t{1} << bits;
}

// Appends to `fill` the genes of `donor` whose `bit` is clear in `held`, setting it as it goes,
// so that a repeated gene is taken once; returns how many it took. Written without branches: the
// outcome for a random order is a coin toss that a branch would mispredict.
std::size_t collect_new_genes(const GeneSequence& donor, std::vector<unsigned char>& held,
                              unsigned char bit, std::vector<Gene>& fill) {
  Gene* out = fill.data();
  unsigned char* marks = held.data();
  std::size_t taken = 0;
  for (const Gene gene : donor) {
    const unsigned char mark = marks[gene];
    marks[gene] = mark | bit;
    out[taken] = gene;
    taken += (mark & bit) == 0 ? 1 : 0;
  }
  return taken;
}

// IPX on parents whose genes all index a table of `table` entries and where b is at least as
// long as a, so that no fixed position can fall outside b. Same draws and results as the hashed
// way; only the sets are a table of marks.
std::pair<GeneSequence, GeneSequence> ipx_with_table(RandomSource& random, const GeneSequence& a,
                                                     const GeneSequence& b, std::size_t table,
                                                     TableScratch& scratch) {
  const std::size_t n = a.size();
  scratch.held.assign(table, 0);
  scratch.free_at.resize(n);
  scratch.fixed.resize(n);
  GeneSequence first(n);
  GeneSequence second(n);
  // Plain pointers: the stores into the byte table may alias anything, so the vectors' own
  // pointers would be read again after each of them.
  const Gene* from_a = a.data();
  const Gene* from_b = b.data();
  Gene* to_first = first.data();
  Gene* to_second = second.data();
  unsigned char* held = scratch.held.data();
  std::size_t* free_at = scratch.free_at.data();
  unsigned char* fixed = scratch.fixed.data();
  // All the bits first, in a loop of their own that keeps the generator in registers.
  {
    RandomBurst draws(random);
    for (std::size_t i = 0; i < n; ++i) {
      fixed[i] = draws.random_bit() ? 0 : 1;
    }
  }
  // Fixing, without branches on the bits, which are coin tosses: a free position gets 0 for now
  // and joins the list of free positions.
  std::size_t free = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char fix = fixed[i];
    const Gene keep = Gene{0} - fix;
    to_first[i] = from_a[i] & keep;
    to_second[i] = from_b[i] & keep;
    held[from_a[i]] |= fix;
    held[from_b[i]] |= static_cast<unsigned char>(fix << 1);
    free_at[free] = i;
    free += 1 - fix;
  }
  scratch.fill_first.resize(b.size());
  scratch.fill_second.resize(n);
  const std::size_t taken_first = collect_new_genes(b, scratch.held, 1, scratch.fill_first);
  if (taken_first > free) {
    fail_index();
  }
  const std::size_t taken_second = collect_new_genes(a, scratch.held, 2, scratch.fill_second);
  if (taken_second > free) {
    fail_index();
  }
  // The free positions from the front; those left without a gene keep their 0.
  const Gene* fill_first = scratch.fill_first.data();
  const Gene* fill_second = scratch.fill_second.data();
  for (std::size_t k = 0; k < taken_first; ++k) {
    to_first[free_at[k]] = fill_first[k];
  }
  for (std::size_t k = 0; k < taken_second; ++k) {
    to_second[free_at[k]] = fill_second[k];
  }
  return {std::move(first), std::move(second)};
}

// Both ways' working space, one per thread.
struct IpxScratch {
  HashedScratch hashed;
  TableScratch table;
};

}  // namespace

std::pair<GeneSequence, GeneSequence> IpxCrossover::cross_genes(RandomSource& random,
                                                                const GeneSequence& a,
                                                                const GeneSequence& b) const {
  thread_local IpxScratch scratch;
  // The table way needs a b at least as long as a, and genes small enough for a table.
  if (b.size() >= a.size()) {
    if (const std::size_t table = gene_table_size(a, b); table != 0) {
      return ipx_with_table(random, a, b, table, scratch.table);
    }
  }
  return ipx_hashed(random, a, b, scratch.hashed);
}

// ---- single point, blend and simulated binary ----

namespace {

std::ptrdiff_t offset(std::size_t position) {
  return static_cast<std::ptrdiff_t>(position);
}

// The gene that a real child value stands for. The range is checked before the cast, since
// converting a value outside the gene range is undefined.
Gene gene_of(double value) {
  if (!(value > -1.0 && value < 0x1p64)) {
    fail_missing();
  }
  return static_cast<Gene>(value);
}

}  // namespace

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

// ---- chromosomes and populations ----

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
      // Called by its own name, so bound when compiling: the children are those of cross_genes,
      // whatever a derived operator makes of cross_chromosomes.
      auto [child_1, child_2] = CrossoverOperator::cross_chromosomes(random, first, second);
      children.chromosomes.push_back(std::move(child_1));
      children.chromosomes.push_back(std::move(child_2));
    }
    pair = pair + 1 == pairs ? 0 : pair + 1;
  } while (children.chromosomes.size() < target);
  return children;
}

}  // namespace genetic
