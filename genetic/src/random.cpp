#include "random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>

namespace genetic {

namespace {

std::array<std::uint64_t, 4> seed_from_os() {
  std::array<std::uint64_t, 4> state{};
  auto* bytes = reinterpret_cast<unsigned char*>(state.data());
  std::size_t filled = 0;
  while (filled < sizeof(state)) {
    const ssize_t got = getrandom(bytes + filled, sizeof(state) - filled, 0);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail("the thread's random generator cannot be initialised: " +
           std::string(std::strerror(errno)));
    }
    filled += static_cast<std::size_t>(got);
  }
  // The all-zero state is the one state xoshiro cannot leave.
  if (state[0] == 0 && state[1] == 0 && state[2] == 0 && state[3] == 0) {
    state[0] = 0x9E3779B97F4A7C15ULL;
  }
  return state;
}

}  // namespace

RandomSource RandomSource::this_thread() {
  thread_local std::optional<Xoshiro256> engine;
  if (!engine) {
    engine.emplace(seed_from_os());
  }
  return RandomSource(*engine);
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
  // A local copy of the generator stays in registers; the stores into the pool would otherwise
  // force it back to memory on every step. Nothing in the loop can throw.
  Xoshiro256 engine = *engine_;
  for (std::uint64_t i = 0; i < amount; ++i) {
    const std::uint64_t j = i + below(engine, length - i);
    std::swap(pool[i], pool[j]);
  }
  *engine_ = engine;
  pool.resize(amount);
  return pool;
}

}  // namespace genetic
