// The counting at the heart of the matrix scores: marks between one gene and a set of genes, a
// word of bits at a time, in a portable and a wide (AVX2) form, and the choice between them.
//
// Every count and total here is an unsigned 64-bit integer that wraps. A sum regrouped
// differently from the evaluators' cell-by-cell walks is still the same number modulo 2^64, so
// the fast paths, the walks and either form give the same score bit for bit; the evaluators pick
// a form only for speed, and the tests hold both forms to the same results.
#pragma once

#include <cstddef>
#include <cstdint>

#include "evaluator.hpp"
#include "lineage.hpp"

namespace genetic::mark_counting {

// What `earlier_marks` adds up at each position k: the marks into the gene at k from the genes
// seen, plus, `with_rows`, the marks from it to them; times k when `weighted`, else once.
struct Options {
  bool with_rows = false;
  bool weighted = false;
};

struct EarlierMarks {
  bool distinct = false;
  std::uint64_t total = 0;
};

enum class Form { kPortable, kWide };

// For distinct genes all below the side, walked in order with `seen` the genes of earlier
// positions: `total` is the sum over positions k of the terms `options` names, the marks into
// the gene at k being its bit column masked by `seen`. `distinct` is false, and `total`
// meaningless, when a gene repeats or lies outside the matrix. `seen` must hold
// MarkBits::stride() words, 32-byte aligned; it is cleared first and, for distinct genes, ends
// holding them all. The wide form, asked for where it is not available, gives the portable one.
EarlierMarks earlier_marks(Form form, const MarkBits& marks, const GeneSequence& genes,
                           Options options, std::uint64_t* seen) noexcept;

// Whether this CPU runs the wide form.
bool wide_available() noexcept;

// The wide counting pays off from two words a row on; for one the portable one is quicker.
inline Form quicker_form(const MarkBits& marks) noexcept {
  return marks.words() > 1 ? Form::kWide : Form::kPortable;
}

// The bits set in both `a` and `b`, over `words` words.
std::uint64_t and_count(const std::uint64_t* a, const std::uint64_t* b, std::size_t words) noexcept;

}  // namespace genetic::mark_counting
