// Reorders a random dependency matrix so that as few marks as possible lie above the diagonal.
//   search [elements] [generations]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "genetic/src/crossover.hpp"
#include "genetic/src/evaluator.hpp"
#include "genetic/src/selector.hpp"
#include "genetic/src/simple.hpp"

int main(int argc, char** argv) {
  using namespace genetic;
  // A missing argument takes the default, while text that does not start with a number is read as
  // 0.
  const std::uint64_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 40;
  const std::uint64_t generations = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 200;

  // A lower-triangular dependency structure, shuffled: a perfect order exists.
  std::mt19937_64 example_data(7);
  // hidden[p] is the element at position p of the perfect order. The fixed seed gives the same
  // matrix for the same n, whatever the search itself draws.
  std::vector<std::uint64_t> hidden(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    hidden[i] = i;
  }
  std::shuffle(hidden.begin(), hidden.end(), example_data);
  std::vector<double> cells(n * n, 0.0);
  std::bernoulli_distribution mark(0.15);
  for (std::uint64_t r = 0; r < n; ++r) {
    for (std::uint64_t c = 0; c < r; ++c) {
      if (mark(example_data)) {
        // The row comes later in the hidden order than the column, so that order puts the mark
        // below the diagonal. With hidden = {2, 0, 1}, r = 1 and c = 0 mark row 0, column 2: above
        // the diagonal until element 2 is placed before 0.
        cells[hidden[r] * n + hidden[c]] = 1.0;
      }
    }
  }

  try {
    const FeedbackMarksEvaluator evaluator(SquareMatrix(n, std::move(cells)), 0);
    RouletteSelector selector;
    const IpxCrossover crossover;
    const SwapMutator mutator{0.02};
    const FitnessStatisticsRecorder recorder;
    RandomSource random = RandomSource::this_thread();

    SimpleGaSettings settings;
    settings.n_genes = n;
    settings.n_chromosomes = 100;
    settings.n_generations = generations;
    settings.n_records = std::nullopt;
    settings.n_hall_of_fame = 3;
    settings.p_crossover = 0.8;
    settings.p_mutation = 0.3;

    const Lineage lineage = run_simple_ga(settings, RandomSequenceGenerator{}, evaluator, selector,
                                          crossover, mutator, recorder, random);
    // The number of cells above the diagonal, 780 for 40 elements. Subtracting the fitness from it
    // gives the marks left there, so a fitness of 775 means 5.
    const double best_possible = static_cast<double>(n * (n - 1) / 2);
    // The records run from newest to oldest, so generation 0 is at the back.
    const auto& first = lineage.records.back();
    const auto& last = lineage.records.front();
    std::printf("%llu elements, %zu generations recorded\n", static_cast<unsigned long long>(n),
                lineage.records.size());
    std::printf("generation 0: best %.0f, mean %.1f; last generation: best %.0f, mean %.1f\n",
                first.max, first.mean, last.max, last.mean);
    // The front entry is taken as the best; its fitness is dereferenced below and so must be set.
    const Chromosome& best = lineage.hall_of_fame.chromosomes.front();
    std::printf("best fitness %.0f of %.0f (marks above the diagonal: %.0f)\nbest order:",
                *best.fitness, best_possible, best_possible - *best.fitness);
    for (const Gene gene : best.genes) {
      std::printf(" %llu", static_cast<unsigned long long>(gene));
    }
    std::printf("\n");
  } catch (const Fault& fault) {
    // Faults go to stderr, apart from the results, and end the program with status 1.
    std::fprintf(stderr, "fault: %s\n", fault.text().c_str());
    return 1;
  }
  return 0;
}
