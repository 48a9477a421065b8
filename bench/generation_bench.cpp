// One generation of the simple run, phase by phase, against the cost of copying the population's
// genes three times (the copies that selection, crossover and mutation make between them), and
// whole runs against the sum of their phases. Names read generation/<phase>/chromosomes:<n>/
// genes:<g>; scripts/bench sums the phases and prints the ratios.
//
// Phases, each as the run performs it: select (roulette select_parents into the lists of the
// parents before), cross (IPX cross_population), mutate (swap mutate_population of children given
// up to it), evaluate (the feedback-marks score of every chromosome that arrives without
// fitness); copy3 (three deep copies of the population) and step (select, cross and mutate in a
// row). A counter `generations` tells how many generations' worth of a phase one iteration does.
//
// Two benchmarks time things in turn in every iteration, so that both sides see the same state
// of a shared machine:
// - interleaved: the step and the three copies;
// - run: a whole run of kGenerations generations, once with the memory that the run before
//   released still held by the allocator (warm) and once after that memory went back to the
//   system (cold, as a first call sees it), beside the phases of as many cycles and the first
//   population, each timed on its own.
//
// Choices: p_crossover 0.8, p_mutation 0.2, p_swap 0.02; a random matrix with 15% marks; the
// population is the evaluated first population of a run, drawn with the thread's generator.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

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
using Clock = std::chrono::steady_clock;

constexpr double kCrossover = 0.8;
constexpr double kMutation = 0.2;
constexpr double kSwap = 0.02;
constexpr double kMarkDensity = 0.15;
// Long enough that the first population weighs little in a run.
constexpr std::uint64_t kGenerations = 50;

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
// allocator would hand back to the system and fault in again on the next iteration. The phases
// are timed in that steady state, as a run's cycles reuse what its cycle before released.
void keep_freed_memory() {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

template <class F>
Clock::duration timed(F&& work) {
  const auto start = Clock::now();
  work();
  return Clock::now() - start;
}

// The total and the fastest of one side's times in a comparison timed in turn.
struct Times {
  Clock::duration total{};
  Clock::duration fastest = Clock::duration::max();

  void add(Clock::duration time) {
    total += time;
    fastest = std::min(fastest, time);
  }
};

long minor_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The inputs of every phase of one generation, made once with the thread's generator.
struct Generation {
  Generation(std::uint64_t chromosomes, std::uint64_t genes)
      : n(chromosomes),
        n_genes(genes),
        evaluator(make_evaluator(genes)),
        random(RandomSource::this_thread()) {
    keep_freed_memory();
    mutator.p_swap = kSwap;
    fill_population(newest.chromosomes, n, RandomSequenceGenerator{}, random, genes);
    evaluator.evaluate_population(newest);
    parents = selector.select_parents(random, newest, n);
    spent_parents = parents;
    children = crossover.cross_population(random, parents, n, kCrossover);
    next = mutator.mutate_population(random, children, n, kMutation);
  }

  // Selection as the run makes it, into the lists of the parents selected before.
  Population select() {
    return selector.select_parents(random, newest, n, std::move(spent_parents));
  }

  // Select, cross and mutate in a row, as one cycle of the run.
  Population step() {
    Population parents_now = select();
    Population children_now = crossover.cross_population(random, parents_now, n, kCrossover);
    Population next_now = mutator.mutate_population(random, std::move(children_now), n, kMutation);
    spent_parents = std::move(parents_now);
    return next_now;
  }

  void copy3() const {
    Population first = newest;
    Population second = newest;
    Population third = newest;
    benchmark::DoNotOptimize(first);
    benchmark::DoNotOptimize(second);
    benchmark::DoNotOptimize(third);
  }

  // What evaluate_population computes for the mutated population, without filling it in, so
  // that every call sees the same work.
  double evaluate() const {
    double sum = 0.0;
    for (const Chromosome& chromosome : next.chromosomes) {
      if (!chromosome.fitness) {
        sum += evaluator.evaluate_genes(chromosome.genes);
      }
    }
    return sum;
  }

  std::uint64_t n;
  std::uint64_t n_genes;
  FeedbackMarksEvaluator evaluator;
  RandomSource random;
  RouletteSelector selector;
  IpxCrossover crossover;
  SwapMutator mutator;
  Population newest;  // evaluated, as the lineage hands it to the selector
  Population parents;
  Population spent_parents;  // storage for the next selection, as the run keeps it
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

void one_phase(benchmark::State& state, Phase phase, std::uint64_t chromosomes,
               std::uint64_t genes) {
  Generation g(chromosomes, genes);
  switch (phase) {
    case Phase::kSelect:
      for (auto _ : state) {
        g.spent_parents = g.select();
        benchmark::DoNotOptimize(g.spent_parents);
      }
      break;
    case Phase::kCross:
      for (auto _ : state) {
        Population children = g.crossover.cross_population(g.random, g.parents, g.n, kCrossover);
        benchmark::DoNotOptimize(children);
      }
      break;
    case Phase::kMutate: {
      // The children are given up to the mutation. Their copies are made with the clock
      // stopped, a batch at a time so that stopping it weighs little.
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
      for (auto _ : state) {
        benchmark::DoNotOptimize(g.evaluate());
      }
      break;
    case Phase::kCopy3:
      for (auto _ : state) {
        g.copy3();
      }
      break;
    case Phase::kStep:
      for (auto _ : state) {
        Population next = g.step();
        benchmark::DoNotOptimize(next);
      }
      break;
  }
}

// The step and the three copies in turn in every iteration, each timed on its own. Counters:
// `step_per_copy3`, the ratio of their total times, and `fastest_step_per_copy3`, that of their
// fastest iterations, which others' work on the machine disturbs least.
void step_against_copies(benchmark::State& state, std::uint64_t chromosomes, std::uint64_t genes) {
  Generation g(chromosomes, genes);
  Times copying;
  Times stepping;
  for (auto _ : state) {
    copying.add(timed([&] { g.copy3(); }));
    stepping.add(timed([&] {
      Population next = g.step();
      benchmark::DoNotOptimize(next);
    }));
  }
  state.counters["step_per_copy3"] = seconds(stepping.total) / seconds(copying.total);
  state.counters["fastest_step_per_copy3"] = seconds(stepping.fastest) / seconds(copying.fastest);
}

// Whole runs against the sum of their phases, in turn in every iteration: a warm run, a cold run
// and the phases of kGenerations cycles, each made from the same newest population as the run
// makes them from its own, plus the first population (its generation and evaluation). Neither
// side times the release of what it made. Counters: `run_per_phases` and `cold_run_per_phases`
// (totals), `fastest_run_per_phases` (fastest iterations), and `cold_faults_per_generation`, the
// page faults of a cold run, which fetches every page the lineage keeps from the system.
void run_against_phases(benchmark::State& state, std::uint64_t chromosomes, std::uint64_t genes) {
  Generation g(chromosomes, genes);
  SimpleGaSettings settings;
  settings.n_genes = genes;
  settings.n_chromosomes = chromosomes;
  settings.n_generations = kGenerations;
  settings.p_crossover = kCrossover;
  settings.p_mutation = kMutation;
  Lineage lineage;
  const auto run = [&] {
    RouletteSelector selector;
    lineage = run_simple_ga(settings, RandomSequenceGenerator{}, g.evaluator, selector,
                            IpxCrossover{}, g.mutator, FitnessStatisticsRecorder{}, g.random);
  };
  // The first warm run finds the memory of this one.
  run();
  lineage = Lineage{};
  Times warm;
  Times cold;
  Times phases;
  long cold_faults = 0;
  for (auto _ : state) {
    warm.add(timed(run));
    lineage = Lineage{};

    // Everything the allocator holds free goes back to the system.
    malloc_trim(0);
    const long faults_before = minor_faults();
    cold.add(timed(run));
    cold_faults += minor_faults() - faults_before;
    lineage = Lineage{};

    Population first;
    Clock::duration sum = timed([&] {
      fill_population(first.chromosomes, g.n, RandomSequenceGenerator{}, g.random, g.n_genes);
      g.evaluator.evaluate_population(first);
    });
    for (std::uint64_t k = 0; k < kGenerations; ++k) {
      Population parents;
      Population children;
      Population next;
      sum += timed([&] { parents = g.select(); });
      sum += timed(
          [&] { children = g.crossover.cross_population(g.random, parents, g.n, kCrossover); });
      sum += timed([&] {
        next = g.mutator.mutate_population(g.random, std::move(children), g.n, kMutation);
      });
      sum += timed([&] { g.evaluator.evaluate_population(next); });
      g.spent_parents = std::move(parents);
      benchmark::DoNotOptimize(next);
    }
    phases.add(sum);
  }
  state.counters["run_per_phases"] = seconds(warm.total) / seconds(phases.total);
  state.counters["fastest_run_per_phases"] = seconds(warm.fastest) / seconds(phases.fastest);
  state.counters["cold_run_per_phases"] = seconds(cold.total) / seconds(phases.total);
  state.counters["cold_faults_per_generation"] =
      static_cast<double>(cold_faults) / static_cast<double>(state.iterations() * kGenerations);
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
    benchmark::RegisterBenchmark((std::string("generation/run") + size).c_str(), run_against_phases,
                                 chromosomes, genes)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(2.0);
  }
  return true;
}();

}  // namespace
