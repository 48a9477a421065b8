// Peak heap use of a run that keeps 200 populations of 200 chromosomes of 100 genes, against
// the bytes of those genes alone. Every global operator new and delete is replaced by one that
// counts malloc_usable_size of the block, so the allocator's rounding counts as used; the
// allocator's own per-block header does not. Prints one `key value` pair per line.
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
  RouletteSelector selector;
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

  // Everything made before the run (the evaluator's matrix, the thread's generator) is left out.
  random.uniform_float();
  const std::size_t before = in_use;
  peak = in_use;
  const std::size_t blocks_before = blocks;
  Lineage lineage = run_simple_ga(settings, RandomSequenceGenerator{}, evaluator, selector,
                                  crossover, mutator, recorder, random);
  const std::size_t kept = in_use - before;
  const std::size_t run_peak = peak - before;
  const std::size_t run_blocks = blocks - blocks_before;

  const double genes = static_cast<double>(kGenerations * kChromosomes * kGenes * sizeof(Gene));
  std::printf("populations_kept %zu\n", lineage.generations.size());
  std::printf("gene_bytes %.0f\n", genes);
  std::printf("peak_bytes %zu\n", run_peak);
  std::printf("kept_bytes %zu\n", kept);
  std::printf("allocations %zu\n", run_blocks);
  std::printf("peak_ratio %.4f\n", static_cast<double>(run_peak) / genes);
  std::printf("kept_ratio %.4f\n", static_cast<double>(kept) / genes);
  return lineage.generations.size() == kGenerations ? 0 : 1;
}
