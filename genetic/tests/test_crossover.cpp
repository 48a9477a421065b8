#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "genetic/src/crossover.hpp"
#include "scripted_random.hpp"
#include "test_support.hpp"

namespace genetic::testing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr Gene kMaxGene = std::numeric_limits<Gene>::max();

using Children = std::pair<GeneSequence, GeneSequence>;
using Log = std::vector<std::string>;

Log repeated(const std::string& draw, std::size_t times) {
  return Log(times, draw);
}

// ---- IPX ----

Children ipx(const GeneSequence& a, const GeneSequence& b, std::deque<bool> bits,
             Log* log = nullptr) {
  ScriptedDraws script;
  script.bits = std::move(bits);
  RandomSource random(script);
  // The script dies with this call, so its log is copied out on return and on a throw alike. The
  // fault tests need it to see how many bits were drawn before the fault.
  const auto guard = [&] {
    if (log != nullptr) {
      *log = script.log;
    }
  };
  try {
    Children children = IpxCrossover{}.cross_genes(random, a, b);
    guard();
    return children;
  } catch (...) {
    guard();
    throw;
  }
}

// A false bit fixes a position, a true bit frees it. Child 1 starts as 0 _ _ 3 _ and takes 4, 2,
// 1, the genes of b it lacks, in b's order; child 2 starts as 4 _ _ 1 _ and takes 0, 2, 3 from a.
TEST(IpxCrossover, FixesByBitThenFillsInTheOtherParentsOrder) {
  Log log;
  // Positions 0 and 3 fixed.
  const Children children = ipx({0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {0, 1, 1, 0, 1}, &log);
  EXPECT_EQ(children.first, (GeneSequence{0, 4, 2, 3, 1}));
  EXPECT_EQ(children.second, (GeneSequence{4, 0, 2, 1, 3}));
  EXPECT_EQ(log, repeated("bit", 5));
}

TEST(IpxCrossover, AllFixedGivesTheParentsAndAllFreeSwapsThem) {
  const GeneSequence a{3, 0, 4, 1, 2};
  const GeneSequence b{1, 4, 2, 0, 3};
  EXPECT_EQ(ipx(a, b, {0, 0, 0, 0, 0}), (Children{a, b}));
  EXPECT_EQ(ipx(a, b, {1, 1, 1, 1, 1}), (Children{b, a}));
}

TEST(IpxCrossover, ArbitraryGeneValuesAreKeptApart) {
  // Values that a table indexed by the low bits, or an empty-slot marker of 0 or ~0, would mix up.
  const GeneSequence a{0, kMaxGene, Gene{1} << 63, Gene{1} << 32, 1, kMaxGene - 1};
  GeneSequence b = a;
  std::reverse(b.begin(), b.end());
  EXPECT_EQ(ipx(a, b, {1, 1, 1, 1, 1, 1}), (Children{b, a}));
  // Child 1 holds 0 and kMaxGene - 1 from its fixed ends, so b's copies of those two are skipped
  // and its other four genes fill the middle in b's order.
  EXPECT_EQ(ipx(a, b, {0, 1, 1, 1, 1, 0}).first,
            (GeneSequence{0, 1, Gene{1} << 32, Gene{1} << 63, kMaxGene, kMaxGene - 1}));
}

// Both children take the length of a, whatever the length of b; a free position that receives no
// gene stays 0.
TEST(IpxCrossover, ParentsOfDifferentLengths) {
  // No new gene in b for the free position of child 1, which keeps its 0.
  EXPECT_EQ(ipx({0, 1, 2}, {0, 1}, {0, 0, 1}), (Children{{0, 1, 0}, {0, 1, 2}}));
  // A duplicate in b is placed once.
  EXPECT_EQ(ipx({0, 1, 2}, {2, 2, 0}, {1, 1, 1}), (Children{{2, 0, 0}, {0, 1, 2}}));
  EXPECT_EQ(ipx({}, {}, {}), (Children{}));
}

TEST(IpxCrossover, Faults) {
  Log log;
  // The first gene of b finds no free position; nothing is drawn for an empty a.
  EXPECT_FAULT(kIndexOutOfRange, ipx({}, {7}, {}, &log));
  EXPECT_EQ(log, Log{});
  // Position 2 is fixed but b has no position 2; the bits stop at the fault.
  EXPECT_FAULT(kIndexOutOfRange, ipx({0, 1, 2}, {0, 1}, {1, 1, 0, 1}, &log));
  EXPECT_EQ(log, repeated("bit", 3));
  // More new genes in b than free positions in child 1.
  EXPECT_FAULT(kIndexOutOfRange, ipx({0, 1}, {2, 3, 4}, {1, 1}));
  // Child 2 overflows: a holds three distinct genes, b fixes two equal ones at positions 0 and 1.
  EXPECT_FAULT(kIndexOutOfRange, ipx({0, 1, 2}, {5, 5, 5}, {0, 0, 1}));
}

// Straightforward model of the crossover, for comparing on parents that are not permutations.
Children ipx_model(const GeneSequence& a, const GeneSequence& b, const std::vector<bool>& bits,
                   bool& faulted) {
  // Set first, so that both early returns below report a fault; it is cleared once both children
  // are filled.
  faulted = true;
  const std::size_t n = a.size();
  Children children{GeneSequence(n), GeneSequence(n)};
  std::vector<bool> fixed(n);
  std::unordered_set<Gene> held_1;
  std::unordered_set<Gene> held_2;
  for (std::size_t i = 0; i < n; ++i) {
    if (!bits[i]) {
      // A fixed position needs a gene from both parents, so one that b lacks is a fault. A free
      // position past the end of b is not.
      if (i >= b.size()) {
        return {};
      }
      children.first[i] = a[i];
      children.second[i] = b[i];
      fixed[i] = true;
      held_1.insert(a[i]);
      held_2.insert(b[i]);
    }
  }
  // Places the donor's genes that the child lacks into its free positions, left to right. Returns
  // false when a new gene finds no free position.
  const auto fill = [&](GeneSequence& child, const GeneSequence& donor,
                        std::unordered_set<Gene>& held) {
    std::size_t cursor = 0;
    for (const Gene gene : donor) {
      // The insertion fails for a gene the child holds already, whether fixed there or placed a
      // moment ago, so a gene repeated in the donor is placed once.
      if (held.insert(gene).second) {
        while (cursor < n && fixed[cursor]) {
          ++cursor;
        }
        // Tested only with a new gene in hand: a child that is exactly full is no fault as long as
        // the rest of the donor brings nothing new.
        if (cursor == n) {
          return false;
        }
        child[cursor++] = gene;
      }
    }
    return true;
  };
  if (!fill(children.first, b, held_1) || !fill(children.second, a, held_2)) {
    return {};
  }
  faulted = false;
  return children;
}

TEST(IpxCrossover, AgreesWithASimpleModelOnArbitraryParents) {
  RandomSource random = RandomSource::this_thread();
  // The lengths run from 0 to 39, so either parent may be empty or the shorter one.
  for (int round = 0; round < 2000; ++round) {
    // Few distinct values, so parents repeat genes; lengths differ and change from call to call.
    const std::uint64_t alphabet = 1 + random.uniform_index(0, 12);
    const auto genes = [&](std::uint64_t length) {
      GeneSequence sequence(length);
      for (Gene& gene : sequence) {
        // With an alphabet of 1 to 12 values the genes lie at the very top of the 64-bit range,
        // kMaxGene - 11 at the lowest.
        gene = kMaxGene - random.uniform_index(0, alphabet);
      }
      return sequence;
    };
    const GeneSequence a = genes(random.uniform_index(0, 40));
    const GeneSequence b = genes(random.uniform_index(0, 40));
    std::vector<bool> bits(a.size());
    std::deque<bool> script_bits;
    for (std::size_t i = 0; i < a.size(); ++i) {
      // The same bits are kept twice, indexed for the model and queued for the script, so both
      // crossings fix the same positions.
      bits[i] = random.random_bit();
      script_bits.push_back(bits[i]);
    }
    bool model_faulted = false;
    const Children expected = ipx_model(a, b, bits, model_faulted);
    // The model also decides which parents must fault, so a missing fault fails the test just as a
    // wrong child does.
    if (model_faulted) {
      EXPECT_FAULT(kIndexOutOfRange, ipx(a, b, script_bits));
    } else {
      EXPECT_EQ(ipx(a, b, script_bits), expected);
    }
  }
}

TEST(IpxCrossover, ChildrenOfTwoPermutationsArePermutationsOfTheirGenes) {
  RandomSource random = RandomSource::this_thread();
  const IpxCrossover crossover;
  // The sizes drop from 1000 to 3, so a short crossing also follows a long one on this thread, for
  // which IPX keeps its working space between calls.
  for (const std::uint64_t n : {0, 1, 2, 7, 64, 1000, 3, 257}) {
    for (int round = 0; round < 20; ++round) {
      // Distinct genes spread over the whole 64-bit range.
      std::unordered_set<Gene> distinct;
      while (distinct.size() < n) {
        // The scaled float alone is a multiple of 2048, since a draw has 53 bits; the xor varies
        // the lowest ten bits as well. The largest draw gives 2^64 - 2048, which still fits a
        // gene.
        distinct.insert(static_cast<Gene>(random.uniform_float() * 0x1p64) ^
                        random.uniform_index(0, 1024));
      }
      GeneSequence a(distinct.begin(), distinct.end());
      GeneSequence b = a;
      // Both parents start in the same order, the one the set happened to yield, so each is put
      // into a random order of its own.
      const auto shuffle = [&](GeneSequence& genes) {
        const auto order = random.sample_indices(n, n);
        GeneSequence shuffled(n);
        for (std::size_t i = 0; i < n; ++i) {
          shuffled[i] = genes[order[i]];
        }
        genes = std::move(shuffled);
      };
      shuffle(a);
      shuffle(b);
      auto [first, second] = crossover.cross_genes(random, a, b);
      GeneSequence sorted = a;
      std::sort(sorted.begin(), sorted.end());
      std::sort(first.begin(), first.end());
      std::sort(second.begin(), second.end());
      // Equal sorted lists mean that no gene was lost, doubled or invented, wherever it ended up.
      ASSERT_EQ(first, sorted);
      ASSERT_EQ(second, sorted);
    }
  }
}

// Bits drawn before the model's crossover ends: one per position of a, unless a fixed position
// that b lacks stops the fixing step there.
std::size_t ipx_bits_drawn(const GeneSequence& a, const GeneSequence& b,
                           const std::vector<bool>& bits) {
  // The fixing step ends early only at a position that b lacks. With three genes in a, two in b
  // and the third bit false, i = 2 gives 3 bits. A fault while filling comes after the bits of all
  // positions are drawn, so it does not shorten the count.
  for (std::size_t i = b.size(); i < a.size(); ++i) {
    if (!bits[i]) {
      return i + 1;
    }
  }
  return a.size();
}

TEST(IpxCrossover, SmallGenesAgreeWithTheModelOnEveryKindOfParent) {
  // Parents whose genes all lie below a few times their lengths are crossed with a table indexed
  // by gene; these cases mix such parents with ones just past that bound or holding one huge
  // gene, which take the hashed sets, with repeats, missing genes and unequal lengths.
  std::mt19937_64 engine(20240613);
  // The bound must not be zero, as it is the modulus.
  const auto below = [&](std::uint64_t bound) { return engine() % bound; };
  // kKinds counts the kinds before it, so round % kKinds takes them in turn, 1500 rounds each.
  enum Kind { kPermutations, kFewValues, kNearTheBound, kOneHugeGene, kKinds };
  for (int round = 0; round < 6000; ++round) {
    const auto kind = static_cast<Kind>(round % kKinds);
    const std::size_t la = below(70);
    std::size_t lb = la;
    // Permutations keep equal lengths, because b is made as a copy of a. Of the other kinds about
    // a third of the rounds draw a new length for b.
    if (kind != kPermutations && below(3) == 0) {
      lb = below(80);
    }
    GeneSequence a(la);
    GeneSequence b(lb);
    if (kind == kPermutations) {
      std::iota(a.begin(), a.end(), Gene{0});
      b = a;
      std::shuffle(a.begin(), a.end(), engine);
      std::shuffle(b.begin(), b.end(), engine);
    } else {
      const std::uint64_t bound = kind == kFewValues ? 1 + below(12) : 8 * (la + lb) + 130;
      for (Gene& gene : a) {
        gene = below(bound);
      }
      for (Gene& gene : b) {
        gene = below(bound);
      }
      // A huge gene needs a parent with room for it, so two empty parents are left alone.
      if (kind == kOneHugeGene && !(a.empty() && b.empty())) {
        // An empty a leaves b, an empty b leaves a, and otherwise a coin decides. The parent
        // chosen has at least one gene, so the index drawn below has a range.
        GeneSequence& parent = a.empty() || (!b.empty() && below(2) == 0) ? b : a;
        parent[below(parent.size())] = below(2) == 0 ? kMaxGene : Gene{1} << 40;
      }
    }
    std::vector<bool> bits(la);
    std::deque<bool> script_bits;
    for (std::size_t i = 0; i < la; ++i) {
      bits[i] = below(2) == 0;
      script_bits.push_back(bits[i]);
    }
    bool model_faulted = false;
    const Children expected = ipx_model(a, b, bits, model_faulted);
    Log log;
    if (model_faulted) {
      EXPECT_FAULT(kIndexOutOfRange, ipx(a, b, script_bits, &log)) << "round " << round;
    } else {
      EXPECT_EQ(ipx(a, b, script_bits, &log), expected) << "round " << round;
    }
    // Compared after a fault too, since the helper hands the log out in both cases.
    EXPECT_EQ(log, repeated("bit", ipx_bits_drawn(a, b, bits))) << "round " << round;
  }
}

TEST(IpxCrossover, ChildrenOfTwoOrdersOfTheFirstIndicesAreOrdersOfThem) {
  // The usual parents of a run, crossed with the thread's own generator.
  RandomSource random = RandomSource::this_thread();
  const IpxCrossover crossover;
  for (const std::uint64_t n : {1, 2, 3, 64, 100, 257, 1000}) {
    GeneSequence sorted(n);
    std::iota(sorted.begin(), sorted.end(), Gene{0});
    for (int round = 0; round < 20; ++round) {
      const GeneSequence a = random.sample_indices(n, n);
      const GeneSequence b = random.sample_indices(n, n);
      auto [first, second] = crossover.cross_genes(random, a, b);
      // Counted before the children are sorted, while their positions still match those of the
      // parents.
      std::size_t kept = 0;
      for (std::size_t i = 0; i < n; ++i) {
        kept += first[i] == a[i] && second[i] == b[i] ? 1 : 0;
      }
      std::sort(first.begin(), first.end());
      std::sort(second.begin(), second.end());
      ASSERT_EQ(first, sorted);
      ASSERT_EQ(second, sorted);
      if (n == 1000) {
        // About half the positions are fixed, which keep both parents' genes.
        EXPECT_GT(kept, 400U);
      }
    }
  }
}

// ---- single point ----

Children point(const GeneSequence& a, const GeneSequence& b, std::deque<std::uint64_t> offsets,
               Log* log = nullptr) {
  ScriptedDraws script;
  script.indices = std::move(offsets);
  RandomSource random(script);
  try {
    Children children = PointCrossover{}.cross_genes(random, a, b);
    if (log != nullptr) {
      *log = script.log;
    }
    return children;
  } catch (...) {
    if (log != nullptr) {
      *log = script.log;
    }
    throw;
  }
}

TEST(PointCrossover, SwapsTheHeadsAtTheCut) {
  struct Case {
    GeneSequence a, b;
    std::uint64_t offset;  // from the lowest cut, 1
    std::string draw;
    Children children;
  };
  // The cut is drawn from [1, shorter length - 1), so lengths 5 and 3 ask for "index 1 2" and
  // leave 1 as the sole cut. Child 1 is the head of a up to the cut followed by the tail of b, and
  // so has b's length. Offset 2 in "index 1 5" cuts at 3: 10, 11, 12, then 23, 24, 25.
  const std::vector<Case> cases = {
      {{10, 11, 12}, {20, 21, 22}, 0, "index 1 2", {{10, 21, 22}, {20, 11, 12}}},
      {{10, 11, 12, 13, 14}, {20, 21, 22}, 0, "index 1 2", {{10, 21, 22}, {20, 11, 12, 13, 14}}},
      {{20, 21, 22}, {10, 11, 12, 13, 14}, 0, "index 1 2", {{20, 11, 12, 13, 14}, {10, 21, 22}}},
      {{10, 11, 12, 13, 14, 15},
       {20, 21, 22, 23, 24, 25},
       2,
       "index 1 5",
       {{10, 11, 12, 23, 24, 25}, {20, 21, 22, 13, 14, 15}}},
      {{10, 11, 12, 13, 14, 15},
       {20, 21, 22, 23, 24, 25},
       3,
       "index 1 5",
       {{10, 11, 12, 13, 24, 25}, {20, 21, 22, 23, 14, 15}}},
  };
  for (const Case& c : cases) {
    Log log;
    EXPECT_EQ(point(c.a, c.b, {c.offset}, &log), c.children);
    EXPECT_EQ(log, Log{c.draw});
  }
}

TEST(PointCrossover, Faults) {
  Log log;
  // The shorter parent has 2 genes, then 1, so the cut would come from [1, 1) or [1, 0).
  // RandomSource refuses an empty range before it asks the script, hence the empty log.
  for (const auto& [a, b] : std::vector<Children>{{{1, 2}, {3, 4, 5}}, {{1, 2, 3}, {4}}}) {
    EXPECT_FAULT(kEmptyRange, point(a, b, {}, &log));
    EXPECT_EQ(log, Log{});
  }
  // A parent without genes is told apart from one that is merely too short, by a different fault,
  // and again nothing is drawn.
  for (const auto& [a, b] : std::vector<Children>{{{}, {1, 2, 3}}, {{1, 2, 3}, {}}, {{}, {}}}) {
    EXPECT_FAULT(kIndexOutOfRange, point(a, b, {}, &log));
    EXPECT_EQ(log, Log{});
  }
}

// ---- blend and simulated binary ----

template <class Crossover>
Children real(const Crossover& crossover, const GeneSequence& a, const GeneSequence& b,
              std::deque<double> floats, Log* log = nullptr) {
  ScriptedDraws script;
  script.floats = std::move(floats);
  RandomSource random(script);
  try {
    Children children = crossover.cross_genes(random, a, b);
    if (log != nullptr) {
      *log = script.log;
    }
    return children;
  } catch (...) {
    if (log != nullptr) {
      *log = script.log;
    }
    throw;
  }
}

// With gamma = (1 + 2 * alpha) * draw - alpha, child 1 takes gamma * a + (1 - gamma) * b and child
// 2 the same with the weights exchanged. For alpha 1 and draw 2.5 / 3, gamma is 3 * 2.5 / 3 - 1 =
// 1.5.
TEST(BlendCrossover, MixesTheGenesWithTheDrawnWeight) {
  // alpha 0: gamma is the draw. x1 = 0.75 * 10 + 0.25 * 2, x2 = 0.25 * 10 + 0.75 * 2.
  EXPECT_EQ(real(BlendCrossover(0.0), {2}, {10}, {0.25}), (Children{{8}, {4}}));
  // 7.9 and 2.1 truncate toward zero.
  EXPECT_EQ(real(BlendCrossover(0.0), {0}, {10}, {0.21}), (Children{{7}, {2}}));
  // alpha 1 with gamma 1.5: x1 = -0.5 gives 0, x2 = 1.5 gives 1.
  EXPECT_EQ(real(BlendCrossover(1.0), {0}, {1}, {2.5 / 3.0}), (Children{{0}, {1}}));
  // Each position draws its own weight.
  EXPECT_EQ(real(BlendCrossover(0.0), {0, 0}, {8, 8}, {0.5, 0.25}), (Children{{4, 6}, {4, 2}}));
}

// Truncation comes into the range check: -0.5 still becomes gene 0, as in the test above, while -1
// and below fault.
TEST(BlendCrossover, ValuesOutsideTheGeneRangeFault) {
  Log log;
  // alpha 0.5, gamma 1.4: x1 = -3.6.
  EXPECT_FAULT(kMissingValue, real(BlendCrossover(0.5), {0}, {9}, {0.95}, &log));
  EXPECT_EQ(log, Log{"float"});
  // alpha 1.5, gamma 2: x1 = -1 exactly.
  EXPECT_FAULT(kMissingValue, real(BlendCrossover(1.5), {0}, {1}, {0.875}));
  // The fault stops the call at the first position out of range.
  EXPECT_FAULT(kMissingValue, real(BlendCrossover(0.5), {0, 0, 0}, {9, 9, 9}, {0.5, 0.95}, &log));
  EXPECT_EQ(log, repeated("float", 2));
  // A NaN alpha makes gamma and both values NaN, which is no gene either.
  EXPECT_FAULT(kMissingValue, real(BlendCrossover(kNaN), {1}, {2}, {0.5}));
}

TEST(BlendCrossover, ValuesAtTheTopOfTheGeneRange) {
  // The largest double below 2^64 is a gene; the largest gene rounds to 2^64, which is not.
  constexpr Gene kTop = kMaxGene - 2047;
  // Doubles just below 2^64 lie 2048 apart, so kTop, which is 2^64 - 2048, converts exactly, and
  // its two halves add up to it without rounding.
  EXPECT_EQ(real(BlendCrossover(0.0), {kTop}, {kTop}, {0.5}), (Children{{kTop}, {kTop}}));
  EXPECT_FAULT(kMissingValue, real(BlendCrossover(0.0), {kMaxGene}, {kMaxGene}, {0.5}));
}

TEST(BlendCrossover, WithoutAlphaStaysBetweenTheParents) {
  RandomSource random = RandomSource::this_thread();
  const BlendCrossover crossover(0.0);
  for (int round = 0; round < 200; ++round) {
    GeneSequence a(50);
    GeneSequence b(50);
    for (std::size_t i = 0; i < a.size(); ++i) {
      // Genes below 2^53 convert to double exactly, so the bounds checked below are not blurred by
      // the conversion.
      a[i] = random.uniform_index(0, Gene{1} << 53);
      b[i] = random.uniform_index(0, Gene{1} << 53);
    }
    const auto [first, second] = crossover.cross_genes(random, a, b);
    for (std::size_t i = 0; i < a.size(); ++i) {
      // std::minmax returns references, here into a and b, which outlive them.
      const auto [low, high] = std::minmax(a[i], b[i]);
      ASSERT_GE(first[i], low);
      ASSERT_LE(first[i], high);
      ASSERT_GE(second[i], low);
      ASSERT_LE(second[i], high);
    }
  }
}

// Up to the middle beta is (2 * U)^(1 / (eta + 1)), so U = 0.5 gives 1 whatever finite exponent
// eta sets. The children are 0.5 * ((1 + beta) * a + (1 - beta) * b) and its mirror image, which
// beta 1 turns into a and b.
TEST(SimulatedBinaryCrossover, MiddleDrawKeepsTheParentsAndZeroDrawAveragesThem) {
  // U = 0.5 gives beta 1.
  EXPECT_EQ(real(SimulatedBinaryCrossover(2.0), {3, 1000}, {17, 5}, {0.5, 0.5}),
            (Children{{3, 1000}, {17, 5}}));
  // U = 0 gives beta 0: both take the truncated mean, 5.5.
  EXPECT_EQ(real(SimulatedBinaryCrossover(2.0), {3}, {8}, {0.0}), (Children{{5}, {5}}));
}

// Above the middle the base is 1 / (2 * (1 - U)), which exceeds 1, so beta does too and the
// children move outside the span of their parents.
TEST(SimulatedBinaryCrossover, DrawAboveTheMiddleSpreadsTheParents) {
  // eta 1, U 0.75: base 2, beta sqrt(2); x1 = 0.5 * ((1 + b) * 10 + (1 - b) * 4) = 11.24,
  // x2 = 0.5 * ((1 - b) * 10 + (1 + b) * 4) = 2.76.
  EXPECT_EQ(real(SimulatedBinaryCrossover(1.0), {10}, {4}, {0.75}), (Children{{11}, {2}}));
  // Far apart parents leave the gene range.
  EXPECT_FAULT(kMissingValue, real(SimulatedBinaryCrossover(1.0), {0}, {100}, {0.75}));
}

TEST(SimulatedBinaryCrossover, InfiniteExponent) {
  // eta -1 makes the exponent 1 / (eta + 1) a division by zero, which is infinity for doubles. The
  // bases for U = 0.25, 0.5 and 0.75 are 0.5, 1 and 2, and their infinite powers are 0, 1 and
  // infinity.
  const SimulatedBinaryCrossover crossover(-1.0);
  // Below 0.5 beta is 0, at 0.5 it is 1.
  EXPECT_EQ(real(crossover, {3, 3}, {8, 8}, {0.25, 0.5}), (Children{{5, 3}, {5, 8}}));
  // Above 0.5 beta is infinite and the value NaN.
  Log log;
  EXPECT_FAULT(kMissingValue, real(crossover, {3, 3, 3}, {8, 8, 8}, {0.25, 0.5, 0.75}, &log));
  EXPECT_EQ(log, repeated("float", 3));
  // The draw keeps the base away from 1, since 1 raised to a NaN power is 1 in the C library and
  // would pass the parents through; base 0.5 gives NaN.
  EXPECT_FAULT(kMissingValue, real(SimulatedBinaryCrossover(kNaN), {1}, {2}, {0.25}));
}

// Unlike in IPX, each child here has the length of its own parent: child 1 that of a, child 2 that
// of b. One weight is drawn per position that both parents have.
TEST(RealCrossovers, PositionsPastTheShorterParentStayZero) {
  Log log;
  EXPECT_EQ(real(BlendCrossover(0.0), {5, 6, 7}, {5}, {0.3}, &log), (Children{{5, 0, 0}, {5}}));
  EXPECT_EQ(log, Log{"float"});
  EXPECT_EQ(real(SimulatedBinaryCrossover(2.0), {5, 6, 7}, {5}, {0.3}, &log),
            (Children{{5, 0, 0}, {5}}));
  EXPECT_EQ(log, Log{"float"});
  EXPECT_EQ(real(BlendCrossover(0.0), {5}, {5, 6, 7}, {0.3}), (Children{{5}, {5, 0, 0}}));
  // An empty a leaves no shared position, so the empty script is never asked.
  EXPECT_EQ(real(SimulatedBinaryCrossover(2.0), {}, {5, 6}, {}), (Children{{}, {0, 0}}));
}

// ---- chromosomes and populations ----

TEST(CrossChromosomes, ChildrenHaveNoFitness) {
  ScriptedDraws script;
  script.bits = {1, 1};
  RandomSource random(script);
  const auto [first, second] =
      IpxCrossover{}.cross_chromosomes(random, chromosome({0, 1}, 3.0), chromosome({1, 0}, 4.0));
  // Both bits free their positions, so the children are the parents swapped. The fitness values 3
  // and 4 belonged to the parents and must not follow the genes.
  EXPECT_EQ(first, chromosome({1, 0}));
  EXPECT_EQ(second, chromosome({0, 1}));
}

// Makes children that show which parents they came from, and draws one bit so that the order of
// the draws can be checked.
class MarkingCrossover : public CrossoverOperator {
 public:
  std::pair<GeneSequence, GeneSequence> cross_genes(RandomSource& random, const GeneSequence& a,
                                                    const GeneSequence& b) const override {
    random.random_bit();
    // Parents {0} and {1} give {0, 1} and {1, 0}: a crossed child has two genes where a copied
    // one-gene parent has one, and their order tells which parent came first.
    GeneSequence ab = a;
    ab.insert(ab.end(), b.begin(), b.end());
    GeneSequence ba = b;
    ba.insert(ba.end(), a.begin(), a.end());
    return {std::move(ab), std::move(ba)};
  }
};

// The script is a member, so a test fills it before the call and reads its log afterwards.
class CrossPopulation : public ::testing::Test {
 protected:
  // Parent i has the genes {i} and the fitness 10 + i.
  static Population parents(std::uint64_t size, std::uint64_t generation = 0) {
    Population population;
    population.generation = generation;
    for (Gene i = 0; i < size; ++i) {
      population.chromosomes.push_back(chromosome({i}, 10.0 + static_cast<double>(i)));
    }
    return population;
  }

  Population cross(const Population& from, Count count, double p_crossover) {
    RandomSource random(script);
    return MarkingCrossover{}.cross_population(random, from, count, p_crossover);
  }

  // The parents whose copies the result holds, in order.
  static std::vector<Gene> copied(const Population& result) {
    std::vector<Gene> genes;
    for (const Chromosome& c : result.chromosomes) {
      // A crossed child would fail here with its two genes, and a copy that lost or exchanged its
      // fitness fails on the next check.
      EXPECT_EQ(c.genes.size(), 1U);
      EXPECT_EQ(c.fitness, 10.0 + static_cast<double>(c.genes[0]));
      genes.push_back(c.genes[0]);
    }
    return genes;
  }

  ScriptedDraws script;
};

TEST_F(CrossPopulation, VisitsThePairsCyclicallyUntilTheTargetIsReached) {
  struct Case {
    std::uint64_t parents;
    Count count;
    std::vector<Gene> copied;
  };
  // A visit adds two chromosomes, so an odd target is passed by one: 3 gives 4. Without a count
  // the target is the number of parents; five of them give the pairs (0, 1), (2, 3) and (0, 1)
  // again, six copies in all.
  const std::vector<Case> cases = {
      {4, std::nullopt, {0, 1, 2, 3}},
      {4, 10, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}},
      {4, 3, {0, 1, 2, 3}},
      // The odd parent is in no pair.
      {5, 5, {0, 1, 2, 3, 0, 1}},
      {5, std::nullopt, {0, 1, 2, 3, 0, 1}},
      {2, 1, {0, 1}},
  };
  for (const Case& c : cases) {
    script = ScriptedDraws{};
    script.floats.assign(c.copied.size() / 2, 0.5);
    // A draw is never negative, so with probability -1 it always lies above and the pair is
    // copied, at the cost of one float per visit.
    const Population result = cross(parents(c.parents), c.count, -1.0);
    EXPECT_EQ(copied(result), c.copied);
    EXPECT_EQ(script.log, repeated("float", c.copied.size() / 2));
    EXPECT_TRUE(script.exhausted());
  }
}

TEST_F(CrossPopulation, EachVisitDecidesAnewAndCrossesWithFreshDraws) {
  script.floats = {0.7, 0.5, 0.1};
  script.bits = {false, false};
  const Population result = cross(parents(4), 6, 0.5);
  const Population expected{{chromosome({0}, 10.0), chromosome({1}, 11.0),  // 0.7 > 0.5: copied
                             chromosome({2, 3}), chromosome({3, 2}),        // 0.5: crossed
                             chromosome({0, 1}), chromosome({1, 0})},       // revisited, crossed
                            0};
  EXPECT_EQ(result, expected);
  // The float that decides comes before the draws of the crossing it allows; the copied pair
  // leaves a float and no bit.
  EXPECT_EQ(script.log, (Log{"float", "float", "bit", "float", "bit"}));
}

TEST_F(CrossPopulation, ProbabilityDecidesByTheDraw) {
  struct Case {
    double p_crossover;
    double draw;
    bool crossed;
  };
  // A pair is copied when the draw lies above p_crossover, so an equal draw still crosses. 0.5 +
  // 2^-53 is the next double after 0.5, 2^-53 the smallest draw above zero and 1 - 2^-53 the
  // largest. A comparison with NaN is false, so NaN crosses whatever is drawn.
  const std::vector<Case> cases = {
      {0.5, 0.5, true},      {0.5, 0.5 + 0x1p-53, false}, {0.0, 0.0, true},
      {0.0, 0x1p-53, false}, {-1.0, 0.0, false},          {1.0, 1.0 - 0x1p-53, true},
      {kNaN, 0.0, true},     {kNaN, 1.0 - 0x1p-53, true},
  };
  for (const Case& c : cases) {
    script = ScriptedDraws{};
    script.floats = {c.draw};
    // Offered in each case, but taken only by those that cross.
    script.bits = {false};
    const Population result = cross(parents(2), 2, c.p_crossover);
    const Population expected =
        c.crossed ? Population{{chromosome({0, 1}), chromosome({1, 0})}, 0} : parents(2);
    EXPECT_EQ(result, expected) << "p_crossover " << c.p_crossover << ", draw " << c.draw;
  }
}

TEST_F(CrossPopulation, CopiesKeepAnAbsentFitness) {
  script.floats = {0.5};
  const Population from{{chromosome({4}), chromosome({5}, 2.0)}, 3};
  // A missing fitness is copied as missing beside one that is present, while the generation, 3 in
  // the parents, starts again at 0.
  EXPECT_EQ(cross(from, std::nullopt, -1.0), (Population{from.chromosomes, 0}));
}

TEST_F(CrossPopulation, CrossingEverythingLeavesNoFitness) {
  // No draw lies above any of these, NaN included, so the three visits that a target of 5 needs
  // all cross and leave six children.
  for (const double p : {kNaN, 1.0, 7.0}) {
    script = ScriptedDraws{};
    script.floats.assign(3, 0.99);
    script.bits.assign(3, false);
    const Population result = cross(parents(4), 5, p);
    ASSERT_EQ(result.chromosomes.size(), 6U);
    for (const Chromosome& c : result.chromosomes) {
      EXPECT_EQ(c.genes.size(), 2U);
      EXPECT_FALSE(c.fitness);
    }
  }
}

TEST_F(CrossPopulation, ResultIsGenerationZeroAndParentsStayAsTheyWere) {
  const Population from = parents(4, 7);
  const Population before = from;
  // The first pair crosses and the second is copied, so both paths are checked for leaving the
  // parents unchanged.
  script.floats = {0.0, 0.9};
  script.bits = {true};
  const Population result = cross(from, std::nullopt, 0.5);
  EXPECT_EQ(result.generation, 0U);
  EXPECT_EQ(result.chromosomes.size(), 4U);
  EXPECT_EQ(from, before);
}

TEST_F(CrossPopulation, ZeroTargetDrawsNothing) {
  EXPECT_EQ(cross(parents(0, 7), std::nullopt, 1.0), Population{});
  // A zero target is settled before the parents are counted: none or one of them is no fault here,
  // though it is for any larger target.
  for (const std::uint64_t size : {0, 1, 4}) {
    EXPECT_EQ(cross(parents(size, 7), 0, 1.0), Population{});
  }
  EXPECT_EQ(script.log, Log{});
}

TEST_F(CrossPopulation, FewerThanTwoParentsCannotMakeATarget) {
  EXPECT_FAULT(kTooFewParents, cross(parents(1), std::nullopt, 1.0));
  EXPECT_FAULT(kTooFewParents, cross(parents(1), 1, 1.0));
  // Two parents are needed even with probability -1, where the pairs would merely be copied.
  EXPECT_FAULT(kTooFewParents, cross(parents(0), 3, -1.0));
  EXPECT_EQ(script.log, Log{});
}

TEST_F(CrossPopulation, AFaultOfTheGeneCrossoverEndsTheCall) {
  // The draw 0.0 lets the pair cross, and two genes per parent leave the empty cut range [1, 1),
  // so the fault comes from inside the gene crossover.
  script.floats = {0.0};
  RandomSource random(script);
  const Population from{{chromosome({0, 1}), chromosome({1, 0})}, 0};
  EXPECT_FAULT(kEmptyRange, PointCrossover{}.cross_population(random, from, 2, 1.0));
}

TEST(CrossOperators, ACountTooLargeToHoldThrows) {
  // Two chromosomes a visit: a count near 2^64 must not wrap into a small reservation.
  RandomSource random = RandomSource::this_thread();
  const Population from{{chromosome({0, 1}), chromosome({1, 0})}, 0};
  // Rounded up to an even number, 2^64 - 1 would wrap to 0, while 2^62 does not wrap but is more
  // chromosomes than a vector can hold. The type of the exception is left open.
  for (const std::uint64_t count : {std::uint64_t{1} << 62, ~std::uint64_t{0}}) {
    EXPECT_ANY_THROW(IpxCrossover{}.cross_population(random, from, count, 0.5));
  }
}

TEST(CrossOperators, PopulationCrossingUsesTheOperatorsOwnGeneCrossover) {
  ScriptedDraws script;
  // The first float decides that the pair crosses, the second is the blend weight: 0.75 * 10 +
  // 0.25 * 2 = 8 and 0.25 * 10 + 0.75 * 2 = 4.
  script.floats = {0.0, 0.25};
  RandomSource random(script);
  const Population from{{chromosome({2}, 1.0), chromosome({10}, 1.0)}, 0};
  const BlendCrossover blend(0.0);
  // Called through the base class, so the shared pairing code has to reach the blend's own
  // cross_genes by virtual dispatch.
  const CrossoverOperator& crossover = blend;
  EXPECT_EQ(crossover.cross_population(random, from, std::nullopt, 1.0),
            (Population{{chromosome({8}), chromosome({4})}, 0}));
}

}  // namespace
}  // namespace genetic::testing
