#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "genetic/src/random.hpp"
#include "scripted_random.hpp"
#include "test_support.hpp"

namespace genetic {

struct RandomSourceAtState {
  static RandomSource over(WordStream& stream) noexcept { return RandomSource(stream); }
  static const WordStream* stream_of(const RandomSource& source) noexcept { return source.stream_; }
};

}  // namespace genetic

namespace genetic::testing {
namespace {

__extension__ using u128 = unsigned __int128;

TEST(RandomSource, UniformFloatIsAMultipleOfTwoToTheMinus53InUnitInterval) {
  RandomSource random = RandomSource::this_thread();
  constexpr int kDraws = 200000;
  double lowest = 1.0;
  double highest = 0.0;
  int odd = 0;
  for (int i = 0; i < kDraws; ++i) {
    const double u = random.uniform_float();
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
    const double scaled = u * 0x1p53;
    ASSERT_EQ(scaled, std::floor(scaled));
    // 52 random bits would give multiples of 2^-53 too, all of them even ones.
    odd += std::fmod(scaled, 2.0) == 1.0 ? 1 : 0;
    lowest = std::min(lowest, u);
    highest = std::max(highest, u);
  }
  EXPECT_LT(lowest, 0.001);
  EXPECT_GT(highest, 0.999);
  EXPECT_NEAR(odd, kDraws / 2, 6 * std::sqrt(kDraws / 4.0));
}

TEST(RandomSource, RandomBitIsFair) {
  RandomSource random = RandomSource::this_thread();
  constexpr int kDraws = 100000;
  int ones = 0;
  for (int i = 0; i < kDraws; ++i) {
    ones += random.random_bit() ? 1 : 0;
  }
  // Six standard deviations: practically never fails by chance.
  EXPECT_NEAR(ones, kDraws / 2, 6 * std::sqrt(kDraws / 4.0));
}

TEST(RandomSource, UniformIndexStaysInBoundsAndCoversTheRange) {
  RandomSource random = RandomSource::this_thread();
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(random.uniform_index(0, 1), 0U);
  }
  std::set<std::uint64_t> seen;
  for (int i = 0; i < 10000; ++i) {
    const std::uint64_t k = random.uniform_index(3, 10);
    ASSERT_GE(k, 3U);
    ASSERT_LT(k, 10U);
    seen.insert(k);
  }
  EXPECT_EQ(seen.size(), 7U);
  const std::uint64_t top = ~std::uint64_t{0};
  for (int i = 0; i < 1000; ++i) {
    ASSERT_GE(random.uniform_index(top - 2, top), top - 2);
  }
  // Over 3 * 2^62 values, scaling a word without redrawing would make the multiples of 3 half
  // of all draws.
  constexpr int kDraws = 30000;
  std::array<int, 3> residues{};
  for (int i = 0; i < kDraws; ++i) {
    ++residues[random.uniform_index(0, std::uint64_t{3} << 62) % 3];
  }
  for (const int count : residues) {
    EXPECT_NEAR(count, kDraws / 3, 6 * std::sqrt(kDraws * 2.0 / 9));
  }
}

// Lane states to start from; a reference started at the same lanes yields the words that the
// draws are made of. Lane k is the first lane with every word changed by k times an odd
// constant, so that no lane is all zero.
using Lanes = std::array<WordStream::LaneState, WordStream::kLanes>;

Lanes lanes_from(const WordStream::LaneState& first) {
  Lanes lanes{};
  for (std::size_t k = 0; k < lanes.size(); ++k) {
    for (std::size_t w = 0; w < 4; ++w) {
      lanes[k][w] = first[w] ^ (k * 0xD1B54A32D192ED03ULL);
    }
  }
  return lanes;
}

const std::array<Lanes, 3> kStates = {
    lanes_from({1, 2, 3, 4}),
    lanes_from({0x9E3779B97F4A7C15ULL, 0, 0, 0}),
    lanes_from({~std::uint64_t{0}, 0x0123456789ABCDEFULL, 42, 7}),
};

// The stream as it is defined, a word at a time: four xoshiro256** generators taken in turn.
class ReferenceWords {
 public:
  explicit ReferenceWords(const Lanes& lanes) : lanes_(lanes) {}

  std::uint64_t next() {
    auto& s = lanes_[turn_];
    turn_ = (turn_ + 1) % lanes_.size();
    const std::uint64_t result = rotl(s[1] * 5, 7) * 9;
    const std::uint64_t t = s[1] << 17;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = rotl(s[3], 45);
    return result;
  }

 private:
  static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

  Lanes lanes_;
  std::size_t turn_ = 0;
};

double float_of_word(std::uint64_t word) {
  return static_cast<double>(word >> 11) * 0x1p-53;
}

TEST(RandomSource, DrawsFromAKnownStateTakeTheTopBitsOfEachWord) {
  for (const auto& lanes : kStates) {
    WordStream stream(lanes);
    ReferenceWords twin(lanes);
    RandomSource random = RandomSourceAtState::over(stream);
    int low_bit_differs = 0;
    // Several blocks' worth of words.
    for (int i = 0; i < 100; ++i) {
      ASSERT_EQ(random.uniform_float(), float_of_word(twin.next()));
      const std::uint64_t word = twin.next();
      ASSERT_EQ(random.random_bit(), (word >> 63) != 0) << i;
      low_bit_differs += (word >> 63) != (word & 1) ? 1 : 0;
    }
    // Else the words could not tell the top bit from the low one.
    EXPECT_GT(low_bit_differs, 0);
  }
}

// The integer comparison stands for `uniform_float() > p` at and around each threshold, on words
// whose low 11 bits, which the float drops, are clear or set.
TEST(FloatAbove, DecidesAsTheFloatComparison) {
  constexpr std::uint64_t kTop = (std::uint64_t{1} << 53) - 1;
  const double inf = std::numeric_limits<double>::infinity();
  for (const double p :
       {std::nan(""), -inf, -1.0, -0.0, 0.0, std::numeric_limits<double>::denorm_min(), 0x1p-54,
        0x1p-53, 3 * 0x1p-53, 0.05, 0.5, 1.0 - 0x1p-53, 1.0, 1.5, inf}) {
    const FloatAbove above(p);
    std::vector<std::uint64_t> draws = {0, 1, 2, kTop - 1, kTop};
    if (p > 0.0 && p < 1.0) {
      const auto at = static_cast<std::uint64_t>(std::floor(p * 0x1p53));
      for (const std::uint64_t near : {at - 1, at, at + 1, at + 2}) {
        if (near <= kTop) {
          draws.push_back(near);
        }
      }
    }
    for (const std::uint64_t draw : draws) {
      for (const std::uint64_t low : {std::uint64_t{0}, std::uint64_t{0x7ff}}) {
        const std::uint64_t word = (draw << 11) | low;
        EXPECT_EQ(above.of_word(word), float_of_word(word) > p) << "p " << p << " draw " << draw;
      }
    }
  }
}

TEST(RandomSource, UniformIndexDrawsAgainForAWordInTheBiasedZone) {
  // Over 3 * 2^62 values a word w scales to floor(3w / 4); the words that are multiples of 4 are
  // the ones to draw again.
  constexpr std::uint64_t kRange = std::uint64_t{3} << 62;
  const auto scaled = [](std::uint64_t word) {
    return static_cast<std::uint64_t>((static_cast<u128>(word) * kRange) >> 64);
  };
  for (const bool first_in_zone : {true, false}) {
    SCOPED_TRACE(first_in_zone ? "first word redrawn" : "first word taken");
    Lanes lanes = kStates[2];
    std::array<std::uint64_t, 3> words{};
    bool found = false;
    for (int tries = 0; tries < 1000 && !found; ++tries) {
      // The first word comes from lane 0, the second from lane 1.
      lanes[0][1] += 0x9E3779B97F4A7C15ULL;
      lanes[1][1] += 0xD1B54A32D192ED03ULL;
      ReferenceWords twin(lanes);
      for (auto& word : words) {
        word = twin.next();
      }
      found = (words[0] % 4 == 0) == first_in_zone && words[1] % 4 != 0;
    }
    ASSERT_TRUE(found);
    WordStream stream(lanes);
    RandomSource random = RandomSourceAtState::over(stream);
    const std::size_t taken = first_in_zone ? 1 : 0;
    EXPECT_EQ(random.uniform_index(7, 7 + kRange), 7 + scaled(words[taken]));
    // The stream goes on right after the word taken.
    EXPECT_EQ(random.uniform_float(), float_of_word(words[taken + 1]));
  }
}

TEST(RandomSource, EmptyRangesAreFaults) {
  RandomSource random = RandomSource::this_thread();
  EXPECT_FAULT(kEmptyRange, random.uniform_index(4, 4));
  EXPECT_FAULT(kEmptyRange, random.uniform_index(5, 4));
  EXPECT_FAULT(kIndexOutOfRange, random.sample_indices(2, 3));

  ScriptedDraws script;  // the check comes before the script is asked
  RandomSource scripted(script);
  EXPECT_FAULT(kEmptyRange, scripted.uniform_index(0, 0));
  EXPECT_TRUE(script.log.empty());
}

TEST(RandomSource, SampleIndicesAreDistinctAndBelowLength) {
  RandomSource random = RandomSource::this_thread();
  for (std::uint64_t amount = 0; amount <= 6; ++amount) {
    const auto sample = random.sample_indices(6, amount);
    ASSERT_EQ(sample.size(), amount);
    const std::set<std::uint64_t> distinct(sample.begin(), sample.end());
    EXPECT_EQ(distinct.size(), amount);
    for (const auto k : sample) {
      EXPECT_LT(k, 6U);
    }
  }
  EXPECT_TRUE(random.sample_indices(0, 0).empty());
}

TEST(RandomSource, PartialSamplesAreUniformOverOrderedSelections) {
  RandomSource random = RandomSource::this_thread();
  constexpr int kDraws = 60000;
  std::map<std::vector<std::uint64_t>, int> counts;
  for (int i = 0; i < kDraws; ++i) {
    ++counts[random.sample_indices(4, 2)];
  }
  ASSERT_EQ(counts.size(), 12U);
  const double expected = kDraws / 12.0;
  for (const auto& [selection, count] : counts) {
    EXPECT_NEAR(count, expected, 6 * std::sqrt(expected));
  }
}

std::vector<double> draw_floats(RandomSource& random, int count) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) {
    values.push_back(random.uniform_float());
  }
  return values;
}

TEST(RandomSource, HandlesOfOneThreadShareAStreamAndThreadsHaveTheirOwn) {
  RandomSource first = RandomSource::this_thread();
  RandomSource second = RandomSource::this_thread();
  ASSERT_EQ(RandomSourceAtState::stream_of(first), RandomSourceAtState::stream_of(second));
  std::set<double> values;
  for (int i = 0; i < 100; ++i) {
    values.insert(first.uniform_float());
    values.insert(second.uniform_float());
  }
  EXPECT_EQ(values.size(), 200U);

  // What this thread's stream would give next, from a copy taken before the other thread draws.
  WordStream before = *RandomSourceAtState::stream_of(first);
  RandomSource replay = RandomSourceAtState::over(before);
  const std::vector<double> expected = draw_floats(replay, 100);

  std::vector<double> other;
  const WordStream* other_stream = nullptr;
  std::thread([&other, &other_stream] {
    RandomSource random = RandomSource::this_thread();
    other_stream = RandomSourceAtState::stream_of(random);
    other = draw_floats(random, 100);
  }).join();
  EXPECT_NE(other_stream, RandomSourceAtState::stream_of(first));
  for (const double u : other) {
    EXPECT_EQ(values.count(u), 0U);
  }
  // The other thread's draws left this thread's stream where it was.
  EXPECT_EQ(draw_floats(first, 100), expected);
}

// What a forked child draws through its first handle, read back through a pipe.
std::vector<double> draws_of_forked_child(int count) {
  int ends[2];
  if (pipe(ends) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    RandomSource random = RandomSource::this_thread();
    const std::vector<double> values = draw_floats(random, count);
    const auto* bytes = reinterpret_cast<const char*>(values.data());
    std::size_t left = values.size() * sizeof(double);
    while (left > 0) {
      const ssize_t written = write(ends[1], bytes, left);
      if (written <= 0) {
        _exit(1);
      }
      bytes += written;
      left -= static_cast<std::size_t>(written);
    }
    _exit(0);
  }
  close(ends[1]);
  std::vector<double> values(static_cast<std::size_t>(count));
  auto* bytes = reinterpret_cast<char*>(values.data());
  std::size_t got = 0;
  while (got < values.size() * sizeof(double)) {
    const ssize_t read_now = read(ends[0], bytes + got, values.size() * sizeof(double) - got);
    if (read_now <= 0) {
      break;
    }
    got += static_cast<std::size_t>(read_now);
  }
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(got, values.size() * sizeof(double));
  return values;
}

TEST(RandomSource, AForkedChildDrawsFromAStreamSeededAfresh) {
  constexpr int kDraws = 16;
  RandomSource parent = RandomSource::this_thread();
  parent.uniform_float();
  WordStream before = *RandomSourceAtState::stream_of(parent);
  RandomSource copy = RandomSourceAtState::over(before);
  const std::vector<double> parent_next = draw_floats(copy, kDraws);

  const std::vector<double> first_child = draws_of_forked_child(kDraws);
  const std::vector<double> second_child = draws_of_forked_child(kDraws);
  EXPECT_NE(first_child, parent_next);
  EXPECT_NE(second_child, parent_next);
  EXPECT_NE(first_child, second_child);
  // The parent goes on with its own stream, untouched by the forks.
  EXPECT_EQ(draw_floats(parent, kDraws), parent_next);
}

TEST(ScriptedDraws, ReplaysAndLogs) {
  ScriptedDraws script;
  script.floats = {0.25};
  script.bits = {true, false};
  script.indices = {2};
  RandomSource random(script);
  EXPECT_EQ(random.uniform_float(), 0.25);
  EXPECT_TRUE(random.random_bit());
  EXPECT_FALSE(random.random_bit());
  EXPECT_EQ(random.uniform_index(10, 20), 12U);
  EXPECT_EQ(script.log, (std::vector<std::string>{"float", "bit", "bit", "index 10 20"}));
  EXPECT_TRUE(script.exhausted());
}

// One draw of each kind in turn, as a number, so streams of mixed draws compare.
template <class Draws>
double mixed_draw(int i, Draws& draws) {
  switch (i % 3) {
    case 0:
      return draws.uniform_float();
    case 1:
      return draws.random_bit() ? 1.0 : 0.0;
    default:
      return static_cast<double>(draws.uniform_index(5, 1000));
  }
}

// The mixed draws of a source over its own stream started at `lanes`.
std::vector<double> mixed_draws(const Lanes& lanes, int count) {
  WordStream stream(lanes);
  RandomSource source = RandomSourceAtState::over(stream);
  std::vector<double> draws;
  for (int i = 0; i < count; ++i) {
    draws.push_back(mixed_draw(i, source));
  }
  return draws;
}

TEST(RandomBurst, DrawsAsItsSourceAndHandsTheStreamBack) {
  // Bursts that end inside a block and across blocks, with the source drawing in between.
  const std::vector<double> expected = mixed_draws(kStates[0], 400);
  WordStream stream(kStates[0]);
  RandomSource source = RandomSourceAtState::over(stream);
  int i = 0;
  for (const int length : {30, 1, 150, 0, 70}) {
    {
      RandomBurst burst(source);
      for (const int end = i + length; i < end; ++i) {
        ASSERT_EQ(mixed_draw(i, burst), expected[i]) << i;
      }
    }
    for (const int end = i + 20; i < end; ++i) {
      ASSERT_EQ(mixed_draw(i, source), expected[i]) << i;
    }
  }
}

TEST(RandomBurst, AFaultEndsTheBurstWithItsDrawsHandedBack) {
  const std::vector<double> expected = mixed_draws(kStates[1], 100);
  WordStream stream(kStates[1]);
  RandomSource source = RandomSourceAtState::over(stream);
  try {
    RandomBurst burst(source);
    for (int i = 0; i < 80; ++i) {
      ASSERT_EQ(mixed_draw(i, burst), expected[i]);
    }
    burst.uniform_index(7, 7);  // faults before drawing
    FAIL() << "an empty range must fault";
  } catch (const Fault& fault) {
    EXPECT_EQ(fault.text(), kEmptyRange);
  }
  for (int i = 80; i < 100; ++i) {
    ASSERT_EQ(mixed_draw(i, source), expected[i]) << i;
  }
}

TEST(RandomBurst, ForwardsAScriptInOrder) {
  ScriptedDraws script;
  script.floats = {0.25, 0.5};
  script.bits = {true};
  script.indices = {2};
  RandomSource scripted(script);
  RandomBurst burst(scripted);
  EXPECT_EQ(burst.uniform_float(), 0.25);
  EXPECT_TRUE(burst.random_bit());
  EXPECT_FAULT(kEmptyRange, burst.uniform_index(3, 3));  // checked before the script is asked
  EXPECT_EQ(burst.uniform_index(3, 6), 5U);
  EXPECT_FALSE(burst.uniform_float_above(FloatAbove(0.5)));
  EXPECT_EQ(script.log, (std::vector<std::string>{"float", "bit", "index 3 6", "float"}));
  EXPECT_TRUE(script.exhausted());
}

}  // namespace
}  // namespace genetic::testing
