#include "mark_counting.hpp"

#include <algorithm>
#include <bit>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define GENETIC_WIDE_COUNTING 1
// Baseline x86-64 has no popcount instruction; the portable counting is also built for CPUs
// that have one and chosen when the library loads.
#if !defined(__POPCNT__)
#define GENETIC_POPCOUNT_CLONES __attribute__((target_clones("popcnt", "default")))
#endif
#endif
#ifndef GENETIC_POPCOUNT_CLONES
#define GENETIC_POPCOUNT_CLONES
#endif

namespace genetic::mark_counting {
namespace {

std::uint64_t bit_of(Gene gene) {
  return std::uint64_t{1} << (gene & 63);
}

// For genes all below the side, whose bits are set in the `words` words of `seen`: whether none of
// them repeats, that is, whether they set as many bits as there are genes. Looked at once at the
// end, it spares every position a test of its own.
inline bool all_distinct(const std::uint64_t* seen, std::size_t words, std::size_t genes) {
  std::size_t bits = 0;
  for (std::size_t w = 0; w < words; ++w) {
    bits += static_cast<std::size_t>(std::popcount(seen[w]));
  }
  return bits == genes;
}

// False when `gene` lies outside the matrix or is in `seen` already.
inline bool is_new(Gene gene, std::uint64_t side, const std::uint64_t* seen) {
  return gene < side && (seen[gene >> 6] & bit_of(gene)) == 0;
}

// Each form is a Kernel with units(marks), the words or the blocks of one row, and
// count<kWithRows, kWeighted, kUnits>, for rows of exactly kUnits units or, with kUnits 0, of any
// number. The options and a row of one or two units are fixed when compiling, so that each case
// has loops of its own and those of the short rows unroll.
template <class Kernel, bool kWithRows, bool kWeighted>
[[gnu::always_inline]] inline EarlierMarks sized(const MarkBits& marks, const GeneSequence& genes,
                                                 std::uint64_t* seen) {
  switch (Kernel::units(marks)) {
    case 1:
      return Kernel::template count<kWithRows, kWeighted, 1>(marks, genes, seen);
    case 2:
      return Kernel::template count<kWithRows, kWeighted, 2>(marks, genes, seen);
    default:
      return Kernel::template count<kWithRows, kWeighted, 0>(marks, genes, seen);
  }
}

template <class Kernel>
[[gnu::always_inline]] inline EarlierMarks with_options(Options options, const MarkBits& marks,
                                                        const GeneSequence& genes,
                                                        std::uint64_t* seen) {
  if (options.with_rows) {
    return options.weighted ? sized<Kernel, true, true>(marks, genes, seen)
                            : sized<Kernel, true, false>(marks, genes, seen);
  }
  return options.weighted ? sized<Kernel, false, true>(marks, genes, seen)
                          : sized<Kernel, false, false>(marks, genes, seen);
}

// As Portable::count, for rows of one word, with `seen` held in a register: kept in memory, each
// position's bit would be stored and loaded back by the next position's count, a chain through the
// store buffer. A repeated gene only leaves fewer bits set, which all_distinct sees at the end.
// `seen` is written out at the end.
template <bool kWithRows, bool kWeighted>
[[gnu::always_inline]] inline EarlierMarks portable_one_word(const MarkBits& marks,
                                                             const GeneSequence& genes,
                                                             std::uint64_t* seen) {
  const std::uint64_t side = marks.side();
  const std::size_t stride = marks.stride();
  const std::uint64_t* const rows = marks.rows();
  const std::uint64_t* const columns = marks.columns();
  std::uint64_t earlier = 0;
  std::uint64_t total = 0;
  for (std::size_t k = 0; k < genes.size(); ++k) {
    const Gene gene = genes[k];
    if (gene >= side) {
      return {};
    }
    std::uint64_t count =
        static_cast<std::uint64_t>(std::popcount(columns[gene * stride] & earlier));
    if constexpr (kWithRows) {
      count += static_cast<std::uint64_t>(std::popcount(rows[gene * stride] & earlier));
    }
    total += kWeighted ? k * count : count;
    earlier |= bit_of(gene);
  }
  std::fill_n(seen, stride, std::uint64_t{0});
  seen[0] = earlier;
  if (!all_distinct(seen, 1, genes.size())) {
    return {};
  }
  return {true, total};
}

// A word at a time; most matrices worth ordering fit in one or two words a row.
struct Portable {
  static std::size_t units(const MarkBits& marks) { return marks.words(); }

  template <bool kWithRows, bool kWeighted, std::size_t kWords>
  [[gnu::always_inline]] static EarlierMarks count(const MarkBits& marks, const GeneSequence& genes,
                                                   std::uint64_t* seen) {
    if constexpr (kWords == 1) {
      return portable_one_word<kWithRows, kWeighted>(marks, genes, seen);
    }
    // Locals, so that the stores into `seen` do not make the compiler reload them.
    const std::uint64_t side = marks.side();
    const std::size_t words = kWords != 0 ? kWords : marks.words();
    const std::size_t stride = marks.stride();
    const std::uint64_t* const rows = marks.rows();
    const std::uint64_t* const columns = marks.columns();
    std::fill_n(seen, stride, std::uint64_t{0});
    std::uint64_t total = 0;
    for (std::size_t k = 0; k < genes.size(); ++k) {
      const Gene gene = genes[k];
      if (!is_new(gene, side, seen)) {
        return {};
      }
      const std::uint64_t* const column = columns + gene * stride;
      std::uint64_t count = 0;
      for (std::size_t w = 0; w < words; ++w) {
        count += static_cast<std::uint64_t>(std::popcount(column[w] & seen[w]));
      }
      if constexpr (kWithRows) {
        const std::uint64_t* const row = rows + gene * stride;
        for (std::size_t w = 0; w < words; ++w) {
          count += static_cast<std::uint64_t>(std::popcount(row[w] & seen[w]));
        }
      }
      total += kWeighted ? k * count : count;
      seen[gene >> 6] |= bit_of(gene);
    }
    return {true, total};
  }
};

GENETIC_POPCOUNT_CLONES
EarlierMarks portable_any(Options options, const MarkBits& marks, const GeneSequence& genes,
                          std::uint64_t* seen) {
  return with_options<Portable>(options, marks, genes, seen);
}

#ifdef GENETIC_WIDE_COUNTING

// Bits set in each byte, by two lookups of four bits each.
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i byte_counts(__m256i v) {
  const __m256i table = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2,
                                         1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i low = _mm256_set1_epi8(0x0f);
  return _mm256_add_epi8(
      _mm256_shuffle_epi8(table, _mm256_and_si256(v, low)),
      _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(v, 4), low)));
}

[[gnu::target("avx2"), gnu::always_inline]] inline std::uint64_t lane_sum(__m256i v) {
  return static_cast<std::uint64_t>(_mm256_extract_epi64(v, 0)) +
         static_cast<std::uint64_t>(_mm256_extract_epi64(v, 1)) +
         static_cast<std::uint64_t>(_mm256_extract_epi64(v, 2)) +
         static_cast<std::uint64_t>(_mm256_extract_epi64(v, 3));
}

// Four words at a time. Each lane of `counted` keeps the running sum of the counts so far; the
// weighted sum comes from the running sums added up once more:
// sum_k k * c_k = len * sum_k c_k - sum_j (c_0 + ... + c_j), all modulo 2^64.
// `seen` is updated with a whole-block store, so the next block load is forwarded from it.
template <bool kWithRows, bool kWeighted>
[[gnu::target("avx2"), gnu::always_inline]] inline EarlierMarks wide_blocks(
    const MarkBits& marks, const GeneSequence& genes, std::uint64_t* seen) {
  const std::uint64_t side = marks.side();
  const std::size_t stride = marks.stride();
  const std::size_t blocks = stride / 4;
  const std::uint64_t* const rows = marks.rows();
  const std::uint64_t* const columns = marks.columns();
  std::fill_n(seen, stride, std::uint64_t{0});
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lanes = _mm256_setr_epi64x(0, 1, 2, 3);
  const __m256i one = _mm256_set1_epi64x(1);
  __m256i counted = zero;
  __m256i running = zero;
  for (const Gene gene : genes) {
    if (!is_new(gene, side, seen)) {
      return {};
    }
    const auto* column = reinterpret_cast<const __m256i*>(columns + gene * stride);
    const auto* row = reinterpret_cast<const __m256i*>(rows + gene * stride);
    auto* seen_blocks = reinterpret_cast<__m256i*>(seen);
    __m256i count = zero;
    for (std::size_t b = 0; b < blocks; ++b) {
      const __m256i earlier = _mm256_load_si256(seen_blocks + b);
      __m256i bytes = byte_counts(_mm256_and_si256(_mm256_load_si256(column + b), earlier));
      if constexpr (kWithRows) {
        bytes = _mm256_add_epi8(bytes,
                                byte_counts(_mm256_and_si256(_mm256_load_si256(row + b), earlier)));
      }
      count = _mm256_add_epi64(count, _mm256_sad_epu8(bytes, zero));
    }
    counted = _mm256_add_epi64(counted, count);
    if constexpr (kWeighted) {
      running = _mm256_add_epi64(running, counted);
    }
    const __m256i in_lane =
        _mm256_cmpeq_epi64(lanes, _mm256_set1_epi64x(static_cast<long long>((gene >> 6) & 3)));
    const __m256i bit =
        _mm256_sllv_epi64(one, _mm256_set1_epi64x(static_cast<long long>(gene & 63)));
    __m256i* const block = seen_blocks + (gene >> 8);
    _mm256_store_si256(block,
                       _mm256_or_si256(_mm256_load_si256(block), _mm256_and_si256(in_lane, bit)));
  }
  if constexpr (kWeighted) {
    return {true, genes.size() * lane_sum(counted) - lane_sum(running)};
  }
  return {true, lane_sum(counted)};
}

// The bit of each of the 256 genes of a block, set alone in a block of its own: one load gives a
// gene its bit where shifting a one into place would take a round trip through the vector unit.
struct OneHotBlocks {
  alignas(64) std::uint64_t words[256][4];
};

constexpr OneHotBlocks make_one_hot_blocks() {
  OneHotBlocks table{};
  for (std::size_t gene = 0; gene < 256; ++gene) {
    table.words[gene][gene >> 6] = std::uint64_t{1} << (gene & 63);
  }
  return table;
}

inline constexpr OneHotBlocks kOneHot = make_one_hot_blocks();

// Row b of kBlocks blocks, all ones in block b and zero in the others: masks a gene's bit to the
// block it falls in, also a load.
template <std::size_t kBlocks>
struct BlockSelect {
  alignas(64) std::uint64_t words[kBlocks][kBlocks][4];
};

template <std::size_t kBlocks>
constexpr BlockSelect<kBlocks> make_block_select() {
  BlockSelect<kBlocks> table{};
  for (std::size_t b = 0; b < kBlocks; ++b) {
    for (std::size_t w = 0; w < 4; ++w) {
      table.words[b][b][w] = ~std::uint64_t{0};
    }
  }
  return table;
}

template <std::size_t kBlocks>
inline constexpr BlockSelect<kBlocks> kBlockSelect = make_block_select<kBlocks>();

// As wide_blocks, for rows of up to kBlocks blocks, with `seen` held in registers: no store and
// reload of it stands between one position and the next. It is written out at the end. A gene
// outside the matrix is refused at once, before its column is read; a repeated one only leaves
// fewer bits set, which all_distinct sees at the end, so that no position waits on a test.
template <bool kWithRows, bool kWeighted, std::size_t kBlocks>
[[gnu::target("avx2"), gnu::always_inline]] inline EarlierMarks wide_registers(
    const MarkBits& marks, const GeneSequence& genes, std::uint64_t* seen) {
  const std::uint64_t side = marks.side();
  const std::size_t stride = marks.stride();
  const std::uint64_t* const rows = marks.rows();
  const std::uint64_t* const columns = marks.columns();
  const __m256i zero = _mm256_setzero_si256();
  __m256i earlier[kBlocks];
  for (std::size_t b = 0; b < kBlocks; ++b) {
    earlier[b] = zero;
  }
  __m256i counted = zero;
  __m256i running = zero;
  for (const Gene gene : genes) {
    if (gene >= side) {
      return {};
    }
    const __m256i bit =
        _mm256_load_si256(reinterpret_cast<const __m256i*>(kOneHot.words[gene & 255]));
    __m256i own[kBlocks];
    for (std::size_t b = 0; b < kBlocks; ++b) {
      own[b] = kBlocks == 1
                   ? bit
                   : _mm256_and_si256(bit, _mm256_load_si256(reinterpret_cast<const __m256i*>(
                                               kBlockSelect<kBlocks>.words[gene >> 8][b])));
    }
    const auto* column = reinterpret_cast<const __m256i*>(columns + gene * stride);
    const auto* row = reinterpret_cast<const __m256i*>(rows + gene * stride);
    __m256i bytes = zero;
    for (std::size_t b = 0; b < kBlocks; ++b) {
      bytes = _mm256_add_epi8(
          bytes, byte_counts(_mm256_and_si256(_mm256_load_si256(column + b), earlier[b])));
      if constexpr (kWithRows) {
        bytes = _mm256_add_epi8(
            bytes, byte_counts(_mm256_and_si256(_mm256_load_si256(row + b), earlier[b])));
      }
    }
    // At most 2 * 8 * kBlocks per byte: no byte overflows.
    counted = _mm256_add_epi64(counted, _mm256_sad_epu8(bytes, zero));
    if constexpr (kWeighted) {
      running = _mm256_add_epi64(running, counted);
    }
    for (std::size_t b = 0; b < kBlocks; ++b) {
      earlier[b] = _mm256_or_si256(earlier[b], own[b]);
    }
  }
  for (std::size_t b = 0; b < kBlocks; ++b) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(seen) + b, earlier[b]);
  }
  if (!all_distinct(seen, kBlocks * 4, genes.size())) {
    return {};
  }
  if constexpr (kWeighted) {
    return {true, genes.size() * lane_sum(counted) - lane_sum(running)};
  }
  return {true, lane_sum(counted)};
}

// A 32-byte block at a time; matrices of up to 512 elements take one or two blocks a row.
struct Wide {
  static std::size_t units(const MarkBits& marks) { return marks.stride() / 4; }

  template <bool kWithRows, bool kWeighted, std::size_t kBlocks>
  [[gnu::target("avx2")]] static EarlierMarks count(const MarkBits& marks,
                                                    const GeneSequence& genes,
                                                    std::uint64_t* seen) {
    if constexpr (kBlocks == 0) {
      return wide_blocks<kWithRows, kWeighted>(marks, genes, seen);
    } else {
      return wide_registers<kWithRows, kWeighted, kBlocks>(marks, genes, seen);
    }
  }
};

bool cpu_has_avx2() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

#endif

}  // namespace

bool wide_available() noexcept {
#ifdef GENETIC_WIDE_COUNTING
  static const bool available = cpu_has_avx2();
  return available;
#else
  return false;
#endif
}

EarlierMarks earlier_marks(Form form, const MarkBits& marks, const GeneSequence& genes,
                           Options options, std::uint64_t* seen) noexcept {
#ifdef GENETIC_WIDE_COUNTING
  if (form == Form::kWide && wide_available()) {
    return with_options<Wide>(options, marks, genes, seen);
  }
#else
  (void)form;
#endif
  return portable_any(options, marks, genes, seen);
}

GENETIC_POPCOUNT_CLONES
std::uint64_t and_count(const std::uint64_t* a, const std::uint64_t* b,
                        std::size_t words) noexcept {
  std::uint64_t count = 0;
  for (std::size_t w = 0; w < words; ++w) {
    count += static_cast<std::uint64_t>(std::popcount(a[w] & b[w]));
  }
  return count;
}

}  // namespace genetic::mark_counting
