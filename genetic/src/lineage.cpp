/*
 * Folds each population into the history of a run. update_lineage evaluates it, offers its
 * chromosomes to the hall of fame, records its statistics and stores it in front of the older
 * ones; new_lineage sets the limits and then takes the same path for the first population. The
 * hall keeps its entries and its set of gene sequences in step.
 */
#include "lineage.hpp"

#include <algorithm>

namespace genetic {

std::size_t GeneSequenceHash::operator()(const GeneSequence& genes) const noexcept {
  // Each gene goes through a splitmix64 finaliser so that nearby sequences spread well.
  std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ genes.size();
  for (const Gene gene : genes) {
    std::uint64_t x = gene + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    h ^= x ^ (x >> 31);
  }
  return static_cast<std::size_t>(h);
}

const Chromosome& chromosome_at(const Population& population, std::uint64_t index) {
  if (index >= population.chromosomes.size()) {
    fail_missing();
  }
  return population.chromosomes[index];
}

const Population& newest_population(const Lineage& lineage) {
  if (lineage.generations.empty()) {
    fail_missing();
  }
  return lineage.generations.front();
}

std::vector<double> cumulative_fitness(const Population& population, double start) {
  std::vector<double> sums;
  sums.reserve(population.chromosomes.size());
  double running = start;
  for (const double fitness : fitness_values(population)) {
    running += fitness;
    sums.push_back(running);
  }
  return sums;
}

FitnessStatistics FitnessStatisticsRecorder::record_population(const Population& population) const {
  FitnessStatistics record;
  // Adding to -0.0 leaves every value as it is, whereas a start of 0.0 would turn a sum of
  // negative zeros positive.
  record.sum = -0.0;
  if (population.chromosomes.empty()) {
    return record;
  }
  // Every value is read before anything is computed, so an absent fitness faults first.
  std::vector<double> values;
  values.reserve(population.chromosomes.size());
  for (const double fitness : fitness_values(population)) {
    values.push_back(fitness);
  }
  const auto n = static_cast<std::uint64_t>(values.size());
  double sum = -0.0;
  for (const double x : values) {
    sum += x;
  }
  const double mean = sum / static_cast<double>(n);
  // Strict comparisons: ties keep the earlier value and a NaN never replaces one.
  double min = values.front();
  // A NaN in first place stays both min and max, since no comparison with it holds.
  double max = values.front();
  double squares = 0.0;
  for (const double x : values) {
    if (x < min) {
      min = x;
    }
    if (x > max) {
      max = x;
    }
    const double deviation = mean - x;
    squares += deviation * deviation;
  }
  record.size = n;
  record.min = min;
  record.max = max;
  record.sum = sum;
  record.mean = mean;
  // Divides by n, not n - 1: values 1 and 3 have mean 2, squares 2 and variance 1.
  record.variance = squares / static_cast<double>(n);
  return record;
}

namespace {

void admit(HallOfFame& hall, const Chromosome& candidate) {
  if (!candidate.fitness) {
    fail_missing();
  }
  const double f = *candidate.fitness;
  auto& entries = hall.chromosomes;
  const std::uint64_t cap = hall.capacity;
  // Climbs from the worst entry. With capacity 3 and entries 9, 7, 7, a fitness of 8 stops at
  // position 1 and a 7 stays at 3, which is refused.
  std::uint64_t pos = std::min<std::uint64_t>(entries.size(), cap);
  while (pos > 0) {
    const auto& above = entries[pos - 1].fitness;
    if (!above) {
      fail_missing();
    }
    // Strict: a tie stays behind the entry already in, and a NaN on either side passes none.
    if (!(f > *above)) {
      break;
    }
    --pos;
  }
  // Leaves before the genes enter uniques, which must hold only sequences in the hall. A capacity
  // of 0 always ends here.
  if (pos >= cap) {
    return;
  }
  if (!hall.uniques.insert(candidate.genes).second) {
    return;
  }
  entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(pos), candidate);
  while (entries.size() > cap) {
    // Erased while back() still names the entry; genes left behind would bar that sequence from
    // ever returning.
    hall.uniques.erase(entries.back().genes);
    entries.pop_back();
  }
}

}  // namespace

Lineage new_lineage(Population&& first, const SequenceEvaluator& evaluator,
                    const PopulationRecorder& recorder, Count n_generations, Count n_records,
                    Count n_hall_of_fame) {
  Lineage lineage;
  lineage.n_generations = n_generations;
  lineage.n_records = n_records;
  // Needed before the update below, which admits against it.
  lineage.hall_of_fame.capacity = n_hall_of_fame.value_or(1);
  update_lineage(lineage, std::move(first), evaluator, recorder);
  return lineage;
}

void update_lineage(Lineage& lineage, Population&& population, const SequenceEvaluator& evaluator,
                    const PopulationRecorder& recorder) {
  // Must come first, since admit faults on a chromosome without fitness.
  evaluator.evaluate_population(population);
  for (const Chromosome& chromosome : population.chromosomes) {
    admit(lineage.hall_of_fame, chromosome);
  }
  lineage.records.push_front(recorder.record_population(population));
  if (lineage.n_records && lineage.records.size() > *lineage.n_records) {
    lineage.records.resize(*lineage.n_records);
  }
  lineage.generations.push_front(std::move(population));
  // The oldest populations sit at the back and are dropped. Without a limit all stay; a limit of 0
  // keeps none, and newest_population then faults.
  if (lineage.n_generations && lineage.generations.size() > *lineage.n_generations) {
    lineage.generations.resize(*lineage.n_generations);
  }
}

}  // namespace genetic
