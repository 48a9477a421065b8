// The calling thread's pseudo-random generator and the four draws the core makes from it.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fault.hpp"

namespace genetic {

// The thread's stream of 64-bit words: eight xoshiro256** generators (Blackman and Vigna: small
// state, fast, pass the usual statistical batteries) whose words are taken in turn, lane 0, 1,
// ..., 7, then lane 0 again. The words are made a block at a time, the lanes advancing together
// in vector registers; eight lanes make two independent sets of four, so that one set's steps
// fill the time the other's wait on their results. Every draw still takes the next words one by
// one.
class WordStream {
 public:
  static constexpr std::size_t kLanes = 8;
  static constexpr std::size_t kBlock = 128;  // words made at a time
  using LaneState = std::array<std::uint64_t, 4>;

  // No lane may be all zero, the one state xoshiro cannot leave.
  explicit WordStream(const std::array<LaneState, kLanes>& lanes) noexcept;

  std::uint64_t next() noexcept {
    if (at_ == kBlock) [[unlikely]] {
      refill();
    }
    return block_[at_++];
  }

 private:
  friend class RandomBurst;

  // Makes the next block and starts at its first word.
  void refill() noexcept;

  // Word w of lane k at [w * kLanes + k], so that each word of the state is one vector. Both
  // arrays lie on cache lines, where vectors load and store whole.
  alignas(64) std::array<std::uint64_t, 4 * kLanes> state_;
  std::size_t at_ = kBlock;
  alignas(64) std::array<std::uint64_t, kBlock> block_{};
};

// Replaces the generator in tests, so that documented draw sequences can be replayed. Range
// checks stay with RandomSource, so a script sees only valid requests.
class DrawScript {
 public:
  virtual ~DrawScript() = default;
  virtual double uniform_float() = 0;
  virtual bool random_bit() = 0;
  virtual std::uint64_t uniform_index(std::uint64_t low, std::uint64_t high) = 0;
  virtual std::vector<std::uint64_t> sample_indices(std::uint64_t length, std::uint64_t amount) = 0;
};

// A handle to the calling thread's generator. Handles of one thread share one stream. It is
// cheap to copy and must not leave the thread that took it.
class RandomSource {
 public:
  // The generator is made and seeded from the operating system on the thread's first request,
  // and seeded afresh on the first request after the process has forked.
  static RandomSource this_thread();

  explicit RandomSource(DrawScript& script) noexcept : stream_(nullptr), script_(&script) {}

  // The top 53 bits of one word, scaled by 2^-53: a multiple of 2^-53 in [0, 1).
  double uniform_float() {
    if (script_ != nullptr) [[unlikely]] {
      return script_->uniform_float();
    }
    return float_of(*stream_);
  }

  // The most significant bit of one 32-bit word (the upper half of a 64-bit output).
  bool random_bit() {
    if (script_ != nullptr) [[unlikely]] {
      return script_->random_bit();
    }
    return bit_of(*stream_);
  }

  // Uniform over [low, high); an empty range is a fault.
  std::uint64_t uniform_index(std::uint64_t low, std::uint64_t high) {
    if (low >= high) [[unlikely]] {
      fail(kEmptyRange);
    }
    if (script_ != nullptr) [[unlikely]] {
      return script_->uniform_index(low, high);
    }
    return low + below(*stream_, high - low);
  }

  // `amount` distinct values below `length`, every ordered selection equally likely.
  std::vector<std::uint64_t> sample_indices(std::uint64_t length, std::uint64_t amount);

 private:
  friend class RandomBurst;
  // The tests' way to draw from a stream started at a state they chose, and to see which stream a
  // handle draws from; no caller has one.
  friend struct RandomSourceAtState;

  explicit RandomSource(WordStream& stream) noexcept : stream_(&stream), script_(nullptr) {}

  // How each draw turns words into its value, for the stream and for a burst alike.
  template <class Words>
  static double float_of(Words& words) noexcept {
    return static_cast<double>(words.next() >> 11) * 0x1p-53;
  }
  template <class Words>
  static bool bit_of(Words& words) noexcept {
    const auto word = static_cast<std::uint32_t>(words.next() >> 32);
    return (word >> 31) != 0;
  }
  // Lemire's multiply-and-reject method: unbiased, rarely divides.
  template <class Words>
  static std::uint64_t below(Words& words, std::uint64_t range) noexcept {
    __extension__ using u128 = unsigned __int128;
    u128 product = static_cast<u128>(words.next()) * range;
    auto low_bits = static_cast<std::uint64_t>(product);
    if (low_bits < range) {
      const std::uint64_t threshold = (0 - range) % range;
      while (low_bits < threshold) {
        product = static_cast<u128>(words.next()) * range;
        low_bits = static_cast<std::uint64_t>(product);
      }
    }
    return static_cast<std::uint64_t>(product >> 64);
  }

  WordStream* stream_;
  DrawScript* script_;
};

// Whether a uniform_float draw lies above `p`, decided on the integer the float is made of: the
// draw is m * 2^-53 for an integer m below 2^53, and it lies above p exactly when m lies above
// floor(p * 2^53), a product that scaling by a power of two makes exact. A NaN or a p of 1 or
// more is never exceeded, a negative p always.
class FloatAbove {
 public:
  explicit FloatAbove(double p) noexcept : p_(p) {
    if (!(p < 1.0)) {
      bound_ = kTop;
    } else if (p < 0.0) {
      bound_ = -1;
    } else {
      bound_ = static_cast<std::int64_t>(std::floor(p * 0x1p53));
    }
  }

  double p() const noexcept { return p_; }
  // Whether the draw made from `word` lies above p.
  bool of_word(std::uint64_t word) const noexcept {
    return static_cast<std::int64_t>(word >> 11) > bound_;
  }

 private:
  static constexpr std::int64_t kTop = (std::int64_t{1} << 53) - 1;
  double p_;
  std::int64_t bound_;
};

// A run of draws from one source that keeps the stream's position to itself. An inner loop that
// also writes gene lists can keep that position in a register, where the stream's own, reached
// through a pointer, is reloaded after every store that might touch it. The stream takes the
// position back when the burst ends, also when a fault ends it, so it goes on exactly as if
// every draw had gone through the source. The source must not draw, nor another burst of it
// live, while one of its bursts lives.
class RandomBurst {
 public:
  explicit RandomBurst(RandomSource& source) noexcept
      : stream_(source.stream_),
        script_(source.script_),
        at_(source.stream_ != nullptr ? source.stream_->at_ : 0) {}
  ~RandomBurst() {
    if (stream_ != nullptr) {
      stream_->at_ = at_;
    }
  }
  RandomBurst(const RandomBurst&) = delete;
  RandomBurst& operator=(const RandomBurst&) = delete;

  double uniform_float() {
    if (script_ != nullptr) [[unlikely]] {
      return script_->uniform_float();
    }
    return RandomSource::float_of(*this);
  }

  // uniform_float() > above.p(), by the same draw.
  bool uniform_float_above(const FloatAbove& above) {
    if (script_ != nullptr) [[unlikely]] {
      return script_->uniform_float() > above.p();
    }
    return above.of_word(next());
  }

  bool random_bit() {
    if (script_ != nullptr) [[unlikely]] {
      return script_->random_bit();
    }
    return RandomSource::bit_of(*this);
  }

  std::uint64_t uniform_index(std::uint64_t low, std::uint64_t high) {
    if (low >= high) [[unlikely]] {
      fail(kEmptyRange);
    }
    if (script_ != nullptr) [[unlikely]] {
      return script_->uniform_index(low, high);
    }
    return low + RandomSource::below(*this, high - low);
  }

 private:
  friend class RandomSource;

  std::uint64_t next() noexcept {
    if (at_ == WordStream::kBlock) [[unlikely]] {
      stream_->refill();
      at_ = 0;
    }
    return stream_->block_[at_++];
  }

  WordStream* stream_;  // null when the source replays a script
  DrawScript* script_;
  std::size_t at_;
};

}  // namespace genetic
