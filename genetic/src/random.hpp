// The calling thread's pseudo-random generator and the four draws the core makes from it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "fault.hpp"

namespace genetic {

// xoshiro256** (Blackman and Vigna): small state, fast, passes the usual statistical batteries.
class Xoshiro256 {
 public:
  explicit Xoshiro256(const std::array<std::uint64_t, 4>& state) noexcept : s_(state) {}

  std::uint64_t next() noexcept {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
  }

 private:
  static constexpr std::uint64_t rotl(std::uint64_t x, int k) noexcept {
    return (x << k) | (x >> (64 - k));
  }
  std::array<std::uint64_t, 4> s_;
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
  // The generator is made and seeded from the operating system on the thread's first request.
  static RandomSource this_thread();

  explicit RandomSource(DrawScript& script) noexcept : engine_(nullptr), script_(&script) {}

  // The top 53 bits of one word, scaled by 2^-53: a multiple of 2^-53 in [0, 1).
  double uniform_float() {
    if (script_ != nullptr) [[unlikely]] {
      return script_->uniform_float();
    }
    return float_of(*engine_);
  }

  // The most significant bit of one 32-bit word (the upper half of a 64-bit output).
  bool random_bit() {
    if (script_ != nullptr) [[unlikely]] {
      return script_->random_bit();
    }
    return bit_of(*engine_);
  }

  // Uniform over [low, high); an empty range is a fault.
  std::uint64_t uniform_index(std::uint64_t low, std::uint64_t high) {
    if (low >= high) [[unlikely]] {
      fail(kEmptyRange);
    }
    if (script_ != nullptr) [[unlikely]] {
      return script_->uniform_index(low, high);
    }
    return low + below(*engine_, high - low);
  }

  // `amount` distinct values below `length`, every ordered selection equally likely.
  std::vector<std::uint64_t> sample_indices(std::uint64_t length, std::uint64_t amount);

 private:
  friend class RandomBurst;
  // The tests' way to draw from a generator started at a state they chose; no caller has one.
  friend struct RandomSourceAtState;

  explicit RandomSource(Xoshiro256& engine) noexcept : engine_(&engine), script_(nullptr) {}

  // How each draw turns engine words into its value; RandomBurst draws the same way.
  static double float_of(Xoshiro256& engine) noexcept {
    return static_cast<double>(engine.next() >> 11) * 0x1p-53;
  }
  static bool bit_of(Xoshiro256& engine) noexcept {
    const auto word = static_cast<std::uint32_t>(engine.next() >> 32);
    return (word >> 31) != 0;
  }
  // Lemire's multiply-and-reject method: unbiased, rarely divides.
  static std::uint64_t below(Xoshiro256& engine, std::uint64_t range) noexcept {
    __extension__ using u128 = unsigned __int128;
    u128 product = static_cast<u128>(engine.next()) * range;
    auto low_bits = static_cast<std::uint64_t>(product);
    if (low_bits < range) {
      const std::uint64_t threshold = (0 - range) % range;
      while (low_bits < threshold) {
        product = static_cast<u128>(engine.next()) * range;
        low_bits = static_cast<std::uint64_t>(product);
      }
    }
    return static_cast<std::uint64_t>(product >> 64);
  }

  Xoshiro256* engine_;
  DrawScript* script_;
};

// A run of draws from one source through a copy of its generator that the burst holds itself.
// An inner loop that also writes gene lists can keep that copy in registers, where the thread's
// generator, reached through a pointer, is reloaded after every store that might touch it. The
// source's generator takes the copy's state back when the burst ends, also when a fault ends it,
// so the stream goes on exactly as if every draw had gone through the source. The source must not
// draw while one of its bursts lives.
class RandomBurst {
 public:
  explicit RandomBurst(RandomSource& source) noexcept
      : engine_(source.engine_ != nullptr ? *source.engine_ : Xoshiro256({})),
        home_(source.engine_),
        script_(source.script_) {}
  ~RandomBurst() {
    if (home_ != nullptr) {
      *home_ = engine_;
    }
  }
  RandomBurst(const RandomBurst&) = delete;
  RandomBurst& operator=(const RandomBurst&) = delete;

  double uniform_float() {
    if (script_ != nullptr) [[unlikely]] {
      return script_->uniform_float();
    }
    return RandomSource::float_of(engine_);
  }

  bool random_bit() {
    if (script_ != nullptr) [[unlikely]] {
      return script_->random_bit();
    }
    return RandomSource::bit_of(engine_);
  }

  std::uint64_t uniform_index(std::uint64_t low, std::uint64_t high) {
    if (low >= high) [[unlikely]] {
      fail(kEmptyRange);
    }
    if (script_ != nullptr) [[unlikely]] {
      return script_->uniform_index(low, high);
    }
    return low + RandomSource::below(engine_, high - low);
  }

 private:
  Xoshiro256 engine_;  // unused when the source replays a script
  Xoshiro256* home_;
  DrawScript* script_;
};

}  // namespace genetic
