// Peak heap use of a run that keeps 200 populations of 200 chromosomes of 100 genes, against
// the bytes of those genes alone, and what the heap still holds once runs have returned and their
// lineages are gone. Every global operator new and delete is replaced by one that counts
// malloc_usable_size of the block, so the allocator's rounding counts as used; the allocator's
// own per-block header does not. Prints one `key value` pair per line.
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <random>
#include <utility>
#include <vector>

#include "genetic/src/crossover.hpp"
#include "genetic/src/evaluator.hpp"
#include "genetic/src/generator.hpp"
#include "genetic/src/mutator.hpp"
#include "genetic/src/selector.hpp"
#include "genetic/src/simple.hpp"

namespace {

// One thread allocates here, so plain counters do.
std::size_t in_use = 0;
std::size_t peak = 0;
std::size_t blocks = 0;

void* counted(std::size_t size, std::size_t alignment) {
  void* block = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    block = std::malloc(size == 0 ? 1 : size);
  } else if (posix_memalign(&block, alignment, size == 0 ? 1 : size) != 0) {
    block = nullptr;
  }
  if (block != nullptr) {
    in_use += malloc_usable_size(block);
    ++blocks;
    if (in_use > peak) {
      peak = in_use;
    }
  }
  return block;
}

void* counted_or_throw(std::size_t size, std::size_t alignment) {
  void* block = counted(size, alignment);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  return block;
}

void release(void* block) noexcept {
  if (block != nullptr) {
    in_use -= malloc_usable_size(block);
    std::free(block);
  }
}

}  // namespace

void* operator new(std::size_t size) {
  return counted_or_throw(size, 0);
}
void* operator new[](std::size_t size) {
  return counted_or_throw(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return counted_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return counted_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return counted(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return counted(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return counted(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return counted(size, static_cast<std::size_t>(alignment));
}
void operator delete(void* block) noexcept {
  release(block);
}
void operator delete[](void* block) noexcept {
  release(block);
}
void operator delete(void* block, std::size_t) noexcept {
  release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  release(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  release(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  release(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  release(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  release(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  release(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  release(block);
}

int main() {
  using namespace genetic;
  constexpr std::uint64_t kGenes = 100;
  constexpr std::uint64_t kChromosomes = 200;
  constexpr std::uint64_t kGenerations = 200;

  std::mt19937_64 engine(kGenes);
  std::bernoulli_distribution mark(0.15);
  std::vector<double> cells(kGenes * kGenes);
  for (double& cell : cells) {
    cell = mark(engine) ? 1.0 : 0.0;
  }
  const FeedbackMarksEvaluator evaluator(SquareMatrix(kGenes, std::move(cells)), 0);
  const IpxCrossover crossover;
  SwapMutator mutator;
  mutator.p_swap = 0.02;
  const FitnessStatisticsRecorder recorder;
  RandomSource random = RandomSource::this_thread();
  SimpleGaSettings settings;
  settings.n_genes = kGenes;
  settings.n_chromosomes = kChromosomes;
  settings.n_generations = kGenerations;
  settings.p_crossover = 0.8;
  settings.p_mutation = 0.2;
  // A selector per run, as the module makes one per call.
  const auto run = [&](const SimpleGaSettings& chosen, const SequenceEvaluator& scores) {
    RouletteSelector selector;
    return run_simple_ga(chosen, RandomSequenceGenerator{}, scores, selector, crossover, mutator,
                         recorder, random);
  };

  // Everything made before the run (the evaluator's matrix, the thread's generator) is left out.
  random.uniform_float();
  const std::size_t before = in_use;
  peak = in_use;
  const std::size_t blocks_before = blocks;
  bool kept_all = false;
  {
    const Lineage lineage = run(settings, evaluator);
    const std::size_t kept = in_use - before;
    const std::size_t run_peak = peak - before;
    const std::size_t run_blocks = blocks - blocks_before;
    const double genes = static_cast<double>(kGenerations * kChromosomes * kGenes * sizeof(Gene));
    kept_all = lineage.generations.size() == kGenerations;
    std::printf("populations_kept %zu\n", lineage.generations.size());
    std::printf("gene_bytes %.0f\n", genes);
    std::printf("peak_bytes %zu\n", run_peak);
    std::printf("kept_bytes %zu\n", kept);
    std::printf("allocations %zu\n", run_blocks);
    std::printf("peak_ratio %.4f\n", static_cast<double>(run_peak) / genes);
    std::printf("kept_ratio %.4f\n", static_cast<double>(kept) / genes);
  }
  std::printf("left_after_run_bytes %zu\n", in_use - before);

  // Two chromosomes of 2,000,000 genes crossed in every generation: the working space of the
  // run's crossings grows with them.
  SimpleGaSettings large;
  large.n_genes = 2'000'000;
  large.n_chromosomes = 2;
  large.n_generations = 2;
  large.p_crossover = 1.0;
  large.p_mutation = 0.0;
  run(large, ValueEvaluator(1.0));
  std::printf("left_after_large_run_bytes %zu\n", in_use - before);

  // One cross of two such parents with genes too large for a table, which takes the hashed sets,
  // outside any run, and then a small run.
  GeneSequence a(large.n_genes);
  GeneSequence b(large.n_genes);
  for (std::uint64_t i = 0; i < large.n_genes; ++i) {
    a[i] = (i + 1) * 0x9E3779B97F4A7C15ULL;
    b[large.n_genes - 1 - i] = a[i];
  }
  const std::size_t parents_held = in_use;
  crossover.cross_genes(random, a, b);
  std::printf("left_after_large_cross_bytes %zu\n", in_use - parents_held);
  SimpleGaSettings small = settings;
  small.n_generations = 1;
  run(small, evaluator);
  std::printf("left_after_next_run_bytes %zu\n", in_use - parents_held);
  return kept_all ? 0 : 1;
}
