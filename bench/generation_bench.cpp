// One generation of the simple run, phase by phase, against the cost of copying the population's
// genes three times (the copies that selection, crossover and mutation make between them).
// Names read generation/<phase>/chromosomes:<n>/genes:<g>; scripts/bench sums the phases.
//
// Phases: select (roulette select_parents), cross (IPX cross_population), mutate (swap
// mutate_population of children given up to it, as the run hands them on), evaluate (the
// feedback-marks score of every chromosome that arrives without fitness), copy3 (three deep copies
// of the population), step (select, cross and mutate in a row, as the run does), interleaved (the
// step and the three copies in turn, for their ratio) and run (one generation of run_simple_ga,
// lineage included, averaged over a whole run). A counter `generations` tells how many
// generations' worth of a phase one iteration does.
//
// Choices: p_crossover 0.8, p_mutation 0.2, p_swap 0.02; a random matrix with 15% marks; the
// population is the evaluated first population of a run, drawn with the thread's generator.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "genetic/src/crossover.hpp"
#include "genetic/src/evaluator.hpp"
#include "genetic/src/generator.hpp"
#include "genetic/src/mutator.hpp"
#include "genetic/src/selector.hpp"
#include "genetic/src/simple.hpp"

namespace {

using namespace genetic;

constexpr double kCrossover = 0.8;
constexpr double kMutation = 0.2;
constexpr double kSwap = 0.02;
constexpr double kMarkDensity = 0.15;

FeedbackMarksEvaluator make_evaluator(std::uint64_t side) {
  std::mt19937_64 engine(side);
  std::bernoulli_distribution mark(kMarkDensity);
  std::vector<double> cells(side * side);
  for (double& cell : cells) {
    cell = mark(engine) ? 1.0 : 0.0;
  }
  return FeedbackMarksEvaluator(SquareMatrix(side, std::move(cells)), 0);
}

// A benchmark loop frees everything it made at the top of an otherwise empty heap, which the
// allocator would hand back to the system and fault in again on the next iteration; a run, whose
// lineage keeps the heap occupied, sees the same number of page faults with and without this.
void keep_freed_memory() {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// The inputs of every phase of one generation, made once with the thread's generator.
struct Generation {
  Generation(std::uint64_t chromosomes, std::uint64_t genes)
      : n(chromosomes), evaluator(make_evaluator(genes)), random(RandomSource::this_thread()) {
    keep_freed_memory();
    mutator.p_swap = kSwap;
    fill_population(newest.chromosomes, n, RandomSequenceGenerator{}, random, genes);
    evaluator.evaluate_population(newest);
    parents = selector.select_parents(random, newest, n);
    children = crossover.cross_population(random, parents, n, kCrossover);
    next = mutator.mutate_population(random, children, n, kMutation);
  }

  std::uint64_t n;
  FeedbackMarksEvaluator evaluator;
  RandomSource random;
  RouletteSelector selector;
  IpxCrossover crossover;
  SwapMutator mutator;
  Population newest;  // evaluated, as the lineage hands it to the selector
  Population parents;
  Population children;
  Population next;  // before evaluation
};

enum class Phase { kSelect, kCross, kMutate, kEvaluate, kCopy3, kStep };

const char* name_of(Phase phase) {
  switch (phase) {
    case Phase::kSelect:
      return "select";
    case Phase::kCross:
      return "cross";
    case Phase::kMutate:
      return "mutate";
    case Phase::kEvaluate:
      return "evaluate";
    case Phase::kCopy3:
      return "copy3";
    case Phase::kStep:
      return "step";
  }
  return "";
}

void run_generations(benchmark::State& state, std::uint64_t chromosomes, std::uint64_t genes) {
  // Long enough that the first population and the lineage's growth weigh little.
  constexpr std::uint64_t kGenerations = 50;
  keep_freed_memory();
  const FeedbackMarksEvaluator evaluator = make_evaluator(genes);
  SwapMutator mutator;
  mutator.p_swap = kSwap;
  SimpleGaSettings settings;
  settings.n_genes = genes;
  settings.n_chromosomes = chromosomes;
  settings.n_generations = kGenerations;
  settings.p_crossover = kCrossover;
  settings.p_mutation = kMutation;
  RandomSource random = RandomSource::this_thread();
  for (auto _ : state) {
    RouletteSelector selector;
    Lineage lineage = run_simple_ga(settings, RandomSequenceGenerator{}, evaluator, selector,
                                    IpxCrossover{}, mutator, FitnessStatisticsRecorder{}, random);
    benchmark::DoNotOptimize(lineage);
  }
  state.counters["generations"] = static_cast<double>(kGenerations);
}

void one_phase(benchmark::State& state, Phase phase, std::uint64_t chromosomes,
               std::uint64_t genes) {
  Generation g(chromosomes, genes);
  switch (phase) {
    case Phase::kSelect:
      for (auto _ : state) {
        Population parents = g.selector.select_parents(g.random, g.newest, g.n);
        benchmark::DoNotOptimize(parents);
      }
      break;
    case Phase::kCross:
      for (auto _ : state) {
        Population children = g.crossover.cross_population(g.random, g.parents, g.n, kCrossover);
        benchmark::DoNotOptimize(children);
      }
      break;
    case Phase::kMutate: {
      // As the run does it: the children are given up to the mutation. Their copies are made
      // with the clock stopped, a batch at a time so that stopping it weighs little.
      constexpr int kBatch = 8;
      std::vector<Population> batch(kBatch);
      for (auto _ : state) {
        state.PauseTiming();
        for (Population& children : batch) {
          children = g.children;
        }
        state.ResumeTiming();
        for (Population& children : batch) {
          Population next =
              g.mutator.mutate_population(g.random, std::move(children), g.n, kMutation);
          benchmark::DoNotOptimize(next);
        }
      }
      state.counters["generations"] = kBatch;
      break;
    }
    case Phase::kEvaluate:
      // What evaluate_population computes for this population, without filling it in, so that
      // every iteration sees the same work.
      for (auto _ : state) {
        double sum = 0.0;
        for (const Chromosome& chromosome : g.next.chromosomes) {
          if (!chromosome.fitness) {
            sum += g.evaluator.evaluate_genes(chromosome.genes);
          }
        }
        benchmark::DoNotOptimize(sum);
      }
      break;
    case Phase::kCopy3:
      for (auto _ : state) {
        Population first = g.newest;
        Population second = g.newest;
        Population third = g.newest;
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(second);
        benchmark::DoNotOptimize(third);
      }
      break;
    case Phase::kStep:
      for (auto _ : state) {
        Population next;
        {
          const Population parents = g.selector.select_parents(g.random, g.newest, g.n);
          Population children = g.crossover.cross_population(g.random, parents, g.n, kCrossover);
          next = g.mutator.mutate_population(g.random, std::move(children), g.n, kMutation);
        }
        benchmark::DoNotOptimize(next);
      }
      break;
  }
}

// The step and the three copies in turn in every iteration, each timed on its own, so that both
// see the same state of a shared machine. Counters: `step_per_copy3`, the ratio of their total
// times, and `fastest_step_per_copy3`, that of their fastest iterations, which others' work on
// the machine disturbs least.
void step_against_copies(benchmark::State& state, std::uint64_t chromosomes, std::uint64_t genes) {
  using Clock = std::chrono::steady_clock;
  Generation g(chromosomes, genes);
  Clock::duration copying{};
  Clock::duration stepping{};
  Clock::duration fastest_copy = Clock::duration::max();
  Clock::duration fastest_step = Clock::duration::max();
  for (auto _ : state) {
    const auto start = Clock::now();
    {
      Population first = g.newest;
      Population second = g.newest;
      Population third = g.newest;
      benchmark::DoNotOptimize(first);
      benchmark::DoNotOptimize(second);
      benchmark::DoNotOptimize(third);
    }
    const auto copied = Clock::now();
    {
      Population next;
      {
        const Population parents = g.selector.select_parents(g.random, g.newest, g.n);
        Population children = g.crossover.cross_population(g.random, parents, g.n, kCrossover);
        next = g.mutator.mutate_population(g.random, std::move(children), g.n, kMutation);
      }
      benchmark::DoNotOptimize(next);
    }
    const auto stepped = Clock::now();
    copying += copied - start;
    stepping += stepped - copied;
    fastest_copy = std::min(fastest_copy, copied - start);
    fastest_step = std::min(fastest_step, stepped - copied);
  }
  const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
  state.counters["step_per_copy3"] = seconds(stepping) / seconds(copying);
  state.counters["fastest_step_per_copy3"] = seconds(fastest_step) / seconds(fastest_copy);
}

const bool registered = [] {
  const std::pair<std::uint64_t, std::uint64_t> sizes[] = {{100, 100}, {200, 200}, {1000, 500}};
  for (const auto& [chromosomes, genes] : sizes) {
    const std::string size =
        "/chromosomes:" + std::to_string(chromosomes) + "/genes:" + std::to_string(genes);
    for (const Phase phase : {Phase::kSelect, Phase::kCross, Phase::kMutate, Phase::kEvaluate,
                              Phase::kCopy3, Phase::kStep}) {
      benchmark::RegisterBenchmark((std::string("generation/") + name_of(phase) + size).c_str(),
                                   one_phase, phase, chromosomes, genes)
          ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark((std::string("generation/interleaved") + size).c_str(),
                                 step_against_copies, chromosomes, genes)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("generation/run") + size).c_str(), run_generations,
                                 chromosomes, genes)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
