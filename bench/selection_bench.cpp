// Selection of one generation's parents, as the run makes it (select_parents into the lists of
// the parents selected before), by roulette and at random, at 10^3, 10^4 and 10^5 chromosomes of
// 10 genes. Roulette finds each parent by a scan of the running sums, so ten times the
// chromosomes should take about a hundred times as long. Names read
// select/<roulette|random>/chromosomes:<n>, so scripts/bench can pair them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>

#include "genetic/src/generator.hpp"
#include "genetic/src/random.hpp"
#include "genetic/src/selector.hpp"
#include "genetic/src/simple.hpp"

namespace {

using namespace genetic;

constexpr std::uint64_t kGenes = 10;

// Random orders with fitness values spread as a feedback score's are: near the number of pairs.
Population scored_population(std::uint64_t n) {
  RandomSource random = RandomSource::this_thread();
  Population population;
  fill_population(population.chromosomes, n, RandomSequenceGenerator{}, random, kGenes);
  std::mt19937_64 engine(n);
  std::uniform_int_distribution<int> score(30, 45);
  for (Chromosome& chromosome : population.chromosomes) {
    chromosome.fitness = score(engine);
  }
  return population;
}

template <class Selector>
void select_parents(benchmark::State& state, std::uint64_t n) {
  const Population newest = scored_population(n);
  RandomSource random = RandomSource::this_thread();
  Selector selector;
  Population spent = selector.select_parents(random, newest, n);
  for (auto _ : state) {
    Population parents = selector.select_parents(random, newest, n, std::move(spent));
    benchmark::DoNotOptimize(parents.chromosomes.data());
    spent = std::move(parents);
  }
}

const bool registered = [] {
  for (const std::uint64_t n : {1000, 10000, 100000}) {
    const std::string size = "/chromosomes:" + std::to_string(n);
    benchmark::RegisterBenchmark(("select/roulette" + size).c_str(),
                                 select_parents<RouletteSelector>, n)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("select/random" + size).c_str(), select_parents<RandomSelector>,
                                 n)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
