// A random source that replays values given by the test, and logs every draw it is asked for.
#pragma once

#include <cstdint>
#include <deque>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "genetic/src/random.hpp"

namespace genetic::testing {

// Each kind of draw has its own queue, so a test can fill them independently; how the kinds
// alternate shows in the log alone.
class ScriptedDraws : public DrawScript {
 public:
  std::deque<double> floats;
  std::deque<bool> bits;
  std::deque<std::uint64_t> indices;            // offsets from `low`
  std::deque<std::vector<std::uint64_t>> samples;  // when empty, the identity order is given
  std::vector<std::string> log;                 // "float", "bit", "index 0 4", "sample 5 5"

  double uniform_float() override {
    // Logged before the value is taken, so a request that finds its queue empty still shows in the
    // log.
    log.emplace_back("float");
    return take(floats, "uniform_float");
  }
  bool random_bit() override {
    log.emplace_back("bit");
    return take(bits, "random_bit");
  }
  std::uint64_t uniform_index(std::uint64_t low, std::uint64_t high) override {
    log.push_back("index " + std::to_string(low) + " " + std::to_string(high));
    const std::uint64_t offset = take(indices, "uniform_index");
    // RandomSource has already refused low >= high, so the width does not wrap. For the range 1 to
    // 5 the offsets 0 to 3 pass, and offset 3 returns 4.
    if (offset >= high - low) {
      throw std::logic_error("scripted index outside the requested range");
    }
    return low + offset;
  }
  std::vector<std::uint64_t> sample_indices(std::uint64_t length, std::uint64_t amount) override {
    log.push_back("sample " + std::to_string(length) + " " + std::to_string(amount));
    if (samples.empty()) {
      std::vector<std::uint64_t> identity(amount);
      std::iota(identity.begin(), identity.end(), std::uint64_t{0});
      return identity;
    }
    // A queued sample is returned as it stands; its size and values are not compared with the
    // request.
    return take(samples, "sample_indices");
  }

  // Samples left in their queue do not count here.
  bool exhausted() const { return floats.empty() && bits.empty() && indices.empty(); }

 private:
  template <class T>
  static T take(std::deque<T>& queue, const char* what) {
    if (queue.empty()) {
      throw std::logic_error(std::string("script ran out of ") + what);
    }
    // Moved out first, because pop_front destroys the element.
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
  }
};

// Draws made up from a seed, so that two sources given equal seeds replay equal streams; logs
// every draw as ScriptedDraws does.
class SeededDraws : public DrawScript {
 public:
  explicit SeededDraws(std::uint64_t seed) : engine_(seed) {}

  std::vector<std::string> log;

  double uniform_float() override {
    log.emplace_back("float");
    // The conversion RandomSource applies to a generator word: the top 53 bits, scaled into [0,
    // 1).
    return static_cast<double>(engine_() >> 11) * 0x1p-53;
  }
  bool random_bit() override {
    log.emplace_back("bit");
    return (engine_() >> 63) != 0;
  }
  std::uint64_t uniform_index(std::uint64_t low, std::uint64_t high) override {
    log.push_back("index " + std::to_string(low) + " " + std::to_string(high));
    // Takes one engine word whatever the range, unlike the rejection loop in RandomSource::below.
    // The width must not be zero.
    return low + engine_() % (high - low);
  }
  std::vector<std::uint64_t> sample_indices(std::uint64_t length, std::uint64_t amount) override {
    log.push_back("sample " + std::to_string(length) + " " + std::to_string(amount));
    std::vector<std::uint64_t> pool(length);
    std::iota(pool.begin(), pool.end(), std::uint64_t{0});
    // A partial Fisher-Yates shuffle: position i takes one of the length - i values not yet
    // placed, so the values kept are distinct. It needs amount <= length, which keeps the modulus
    // above zero.
    for (std::uint64_t i = 0; i < amount; ++i) {
      std::swap(pool[i], pool[i + engine_() % (length - i)]);
    }
    pool.resize(amount);
    return pool;
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace genetic::testing
