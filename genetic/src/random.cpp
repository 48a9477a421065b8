#include "random.hpp"

#include <pthread.h>
#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <numeric>
#include <optional>
#include <string>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
// Four lanes fill one AVX2 register; baseline x86-64 advances them in halves. The form is chosen
// when the library loads.
#define GENETIC_LANE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define GENETIC_LANE_CLONES
#endif

namespace genetic {

namespace {

// One word of the state of every lane.
using Lanes = std::uint64_t __attribute__((vector_size(8 * WordStream::kLanes)));

// xoshiro256** on every lane at once. The multiplications by 5 and 9 are written as shifts and
// adds, since AVX2 has no 64-bit multiplication; the rotations are written out, since a function
// that returns a vector would change its calling convention with the form.
GENETIC_LANE_CLONES
void fill_block(std::uint64_t* state_words, std::uint64_t* block_words) noexcept {
  auto* const state = static_cast<std::uint64_t*>(__builtin_assume_aligned(state_words, 64));
  auto* const block = static_cast<std::uint64_t*>(__builtin_assume_aligned(block_words, 64));
  Lanes s[4];
  std::memcpy(s, state, sizeof(s));
  for (std::size_t i = 0; i < WordStream::kBlock; i += WordStream::kLanes) {
    const Lanes times5 = (s[1] << 2) + s[1];
    const Lanes rotated = (times5 << 7) | (times5 >> 57);
    const Lanes result = (rotated << 3) + rotated;
    std::memcpy(block + i, &result, sizeof(result));
    const Lanes t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = (s[3] << 45) | (s[3] >> 19);
  }
  std::memcpy(state, s, sizeof(s));
}

std::array<WordStream::LaneState, WordStream::kLanes> seed_from_os() {
  std::array<WordStream::LaneState, WordStream::kLanes> lanes{};
  auto* bytes = reinterpret_cast<unsigned char*>(lanes.data());
  std::size_t filled = 0;
  while (filled < sizeof(lanes)) {
    const ssize_t got = getrandom(bytes + filled, sizeof(lanes) - filled, 0);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail("the thread's random generator cannot be initialised: " +
           std::string(std::strerror(errno)));
    }
    filled += static_cast<std::size_t>(got);
  }
  for (auto& lane : lanes) {
    if (lane[0] == 0 && lane[1] == 0 && lane[2] == 0 && lane[3] == 0) {
      lane[0] = 0x9E3779B97F4A7C15ULL;
    }
  }
  return lanes;
}

// A forked child starts with a copy of its parent's streams, so parent and child would draw the
// same numbers. The child counts the fork, and each of its threads seeds a stream of its own from
// the operating system before its next draw, as if it had never drawn.
std::atomic<std::uint64_t> forks{0};

void count_fork() noexcept {
  forks.fetch_add(1, std::memory_order_relaxed);
}

// Registers the count before the first stream of the process is seeded, so that no fork after
// it goes unseen. Only a lack of memory makes the registration fail; the next request tries
// again.
void watch_forks() {
  static const bool watching = [] {
    if (pthread_atfork(nullptr, nullptr, &count_fork) != 0) {
      throw std::bad_alloc();
    }
    return true;
  }();
  static_cast<void>(watching);
}

// The thread's stream and the count of forks when it was seeded.
struct ThreadStream {
  std::optional<WordStream> stream;
  std::uint64_t forks = 0;
};

}  // namespace

WordStream::WordStream(const std::array<LaneState, kLanes>& lanes) noexcept {
  for (std::size_t k = 0; k < kLanes; ++k) {
    for (std::size_t w = 0; w < 4; ++w) {
      state_[w * kLanes + k] = lanes[k][w];
    }
  }
}

void WordStream::refill() noexcept {
  fill_block(state_.data(), block_.data());
  at_ = 0;
}

RandomSource RandomSource::this_thread() {
  thread_local ThreadStream mine;
  const std::uint64_t seen = forks.load(std::memory_order_relaxed);
  if (!mine.stream || mine.forks != seen) [[unlikely]] {
    watch_forks();
    mine.stream.emplace(seed_from_os());
    mine.forks = seen;
  }
  return RandomSource(*mine.stream);
}

std::vector<std::uint64_t> RandomSource::sample_indices(std::uint64_t length,
                                                        std::uint64_t amount) {
  if (amount > length) {
    fail_index();
  }
  if (script_ != nullptr) [[unlikely]] {
    return script_->sample_indices(length, amount);
  }
  // A partial Fisher-Yates shuffle: position i takes a uniform pick of what is still left.
  std::vector<std::uint64_t> pool(length);
  std::iota(pool.begin(), pool.end(), std::uint64_t{0});
  // A burst keeps the stream's position in a register; the stores into the pool would otherwise
  // force it back to memory on every step. Nothing in the loop can throw.
  RandomBurst draws(*this);
  for (std::uint64_t i = 0; i < amount; ++i) {
    const std::uint64_t j = i + below(draws, length - i);
    std::swap(pool[i], pool[j]);
  }
  pool.resize(amount);
  return pool;
}

}  // namespace genetic
