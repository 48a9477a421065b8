// Fitness of gene sequences: three scores of a gene order against a square matrix of marks, and
// one constant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "fault.hpp"
#include "lineage.hpp"

namespace genetic {

// An n x n matrix of doubles, n >= 0, read by (row, column) with a bounds check.
class SquareMatrix {
 public:
  SquareMatrix() = default;
  // `cells` holds side * side values row by row: cell (r, c) is cells[r * side + c].
  SquareMatrix(std::uint64_t side, std::vector<double> cells);

  std::uint64_t side() const noexcept { return side_; }

  double at(std::uint64_t row, std::uint64_t column) const {
    if (row >= side_ || column >= side_) {
      fail(kMatrixOutOfBounds);
    }
    return cells_[row * side_ + column];
  }

 private:
  std::uint64_t side_ = 0;
  std::vector<double> cells_;
};

// Storage on cache-line boundaries, so that a wide load of a bit row never straddles two lines.
template <class T>
struct CacheLineAllocator {
  using value_type = T;
  static constexpr std::align_val_t kAlignment{64};

  CacheLineAllocator() = default;
  template <class U>
  CacheLineAllocator(const CacheLineAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
      throw std::bad_array_new_length();
    }
    return static_cast<T*>(::operator new(n * sizeof(T), kAlignment));
  }
  void deallocate(T* p, std::size_t) noexcept { ::operator delete(p, kAlignment); }
  friend bool operator==(const CacheLineAllocator&, const CacheLineAllocator&) { return true; }
};

using BitWords = std::vector<std::uint64_t, CacheLineAllocator<std::uint64_t>>;

// The marks of a matrix (cells unequal to 0.0) as bit rows and bit columns, so that the marks
// between one gene and a set of genes are counted a word at a time (mark_counting.hpp).
class MarkBits {
 public:
  explicit MarkBits(const SquareMatrix& matrix);

  std::uint64_t side() const noexcept { return side_; }
  // Words that hold the bits of one row or column, and the distance between two rows: a whole
  // number of 32-byte blocks, the bits past the side zero.
  std::size_t words() const noexcept { return words_; }
  std::size_t stride() const noexcept { return stride_; }
  // Bit c of row r, at rows()[r * stride() + c / 64], and bit r of column c, at
  // columns()[c * stride() + r / 64], are set when cell (r, c) is a mark.
  const std::uint64_t* rows() const noexcept { return rows_.data(); }
  const std::uint64_t* columns() const noexcept { return columns_.data(); }
  bool mark(std::uint64_t r, std::uint64_t c) const noexcept {
    return (rows_[r * stride_ + (c >> 6)] >> (c & 63)) & 1;
  }
  // Marks in row r and in column c of the whole matrix, and whether cell (g, g) is one.
  std::uint64_t row_count(std::uint64_t r) const noexcept { return row_counts_[r]; }
  std::uint64_t column_count(std::uint64_t c) const noexcept { return column_counts_[c]; }
  std::uint64_t diagonal(std::uint64_t g) const noexcept { return diagonal_[g]; }

 private:
  std::uint64_t side_ = 0;
  std::size_t words_ = 0;
  std::size_t stride_ = 0;
  BitWords rows_;
  BitWords columns_;
  std::vector<std::uint64_t> row_counts_;
  std::vector<std::uint64_t> column_counts_;
  std::vector<std::uint8_t> diagonal_;
};

// The fields and the precomputed marks shared by the three matrix kinds.
class MatrixEvaluator : public SequenceEvaluator {
 public:
  MatrixEvaluator(SquareMatrix matrix, std::uint64_t offset);

  const SquareMatrix& matrix() const noexcept { return matrix_; }
  std::uint64_t offset() const noexcept { return offset_; }

 protected:
  SquareMatrix matrix_;
  std::uint64_t offset_;
  MarkBits marks_;
};

// Pairs of positions of n genes, less the marks above the diagonal of the reordered matrix.
class FeedbackMarksEvaluator : public MatrixEvaluator {
 public:
  using MatrixEvaluator::MatrixEvaluator;
  double evaluate_genes(const GeneSequence& genes) const override;
};

// The largest total distance of n genes, less the distances of the marks above the diagonal of
// the reordered matrix.
class FeedbackDistanceEvaluator : public MatrixEvaluator {
 public:
  using MatrixEvaluator::MatrixEvaluator;
  double evaluate_genes(const GeneSequence& genes) const override;
};

// The total distance of all marks of the reordered matrix from its bottom-left cell.
class LowerLeftDistanceEvaluator : public MatrixEvaluator {
 public:
  using MatrixEvaluator::MatrixEvaluator;
  double evaluate_genes(const GeneSequence& genes) const override;
};

// The same fitness for every sequence.
class ValueEvaluator : public SequenceEvaluator {
 public:
  explicit ValueEvaluator(double value) : value_(value) {}

  double value() const noexcept { return value_; }
  double evaluate_genes(const GeneSequence&) const override { return value_; }

 private:
  double value_;
};

}  // namespace genetic
