// The values every part of the core passes around, the lineage that a run keeps, and the
// operator interfaces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "random.hpp"

namespace genetic {

using Gene = std::uint64_t;
using Count = std::optional<std::uint64_t>;
using GeneSequence = std::vector<Gene>;

struct GeneSequenceHash {
  std::size_t operator()(const GeneSequence& genes) const noexcept;
};

using GeneSequenceSet = std::unordered_set<GeneSequence, GeneSequenceHash>;

// Equality is field-wise: floats by IEEE comparison, so a NaN fitness is unequal to itself.
struct Chromosome {
  GeneSequence genes;
  std::optional<double> fitness;

  bool operator==(const Chromosome&) const = default;
};

struct Population {
  std::vector<Chromosome> chromosomes;
  std::uint64_t generation = 0;

  bool operator==(const Population&) const = default;
};

struct FitnessStatistics {
  std::uint64_t size = 0;
  double min = 0.0;
  double max = 0.0;
  double sum = 0.0;
  double mean = 0.0;
  double variance = 0.0;

  bool operator==(const FitnessStatistics&) const = default;
};

struct HallOfFame {
  std::vector<Chromosome> chromosomes;  // best first
  GeneSequenceSet uniques;              // exactly the genes of `chromosomes`
  std::uint64_t capacity = 0;

  bool operator==(const HallOfFame&) const = default;
};

struct Lineage {
  std::deque<Population> generations;     // newest first
  std::deque<FitnessStatistics> records;  // newest first
  HallOfFame hall_of_fame;
  Count n_generations;
  Count n_records;
};

// The chromosome at `index`; an index at or past the end is the missing-value fault.
const Chromosome& chromosome_at(const Population& population, std::uint64_t index);

// The fitness of each chromosome in population order, read one at a time; an absent fitness is
// the missing-value fault when its turn comes.
class FitnessValues {
 public:
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = double;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = double;

    explicit iterator(std::vector<Chromosome>::const_iterator at) : at_(at) {}
    double operator*() const {
      if (!at_->fitness) {
        fail_missing();
      }
      return *at_->fitness;
    }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    bool operator==(const iterator&) const = default;

   private:
    std::vector<Chromosome>::const_iterator at_;
  };

  explicit FitnessValues(const Population& population) : population_(&population) {}
  iterator begin() const { return iterator(population_->chromosomes.begin()); }
  iterator end() const { return iterator(population_->chromosomes.end()); }

 private:
  const Population* population_;
};

inline FitnessValues fitness_values(const Population& population) {
  return FitnessValues(population);
}

// The front of `generations`; an empty queue is the missing-value fault.
const Population& newest_population(const Lineage& lineage);

// Running sums of the fitness values, from `start`, in population order.
std::vector<double> cumulative_fitness(const Population& population, double start);

class SelectionOperator {
 public:
  virtual ~SelectionOperator() = default;
  virtual const Chromosome& select_one(RandomSource& random,
                                       const Population& population) const = 0;
  virtual void prepare_selector(const Population& population) = 0;
  Population select_parents(RandomSource& random, const Population& population, Count count) {
    return select_parents(random, population, count, Population{});
  }
  // The same draws and result, with the copies made in the chromosomes of `storage`, which the
  // caller gives up: a copy takes the place of one of them and keeps its gene list where that is
  // long enough, so that a run's cycles reuse the lists of the parents before.
  virtual Population select_parents(RandomSource& random, const Population& population, Count count,
                                    Population&& storage) = 0;
};

// `cross_chromosomes` and `cross_population` are the same for every crossover; only
// `cross_genes` differs.
class CrossoverOperator {
 public:
  virtual ~CrossoverOperator() = default;
  virtual std::pair<GeneSequence, GeneSequence> cross_genes(RandomSource& random,
                                                            const GeneSequence& a,
                                                            const GeneSequence& b) const = 0;
  virtual std::pair<Chromosome, Chromosome> cross_chromosomes(RandomSource& random,
                                                              const Chromosome& a,
                                                              const Chromosome& b) const;
  virtual void prepare_crossover() const {}
  virtual Population cross_population(RandomSource& random, const Population& parents, Count count,
                                      double p_crossover) const;
};

class SequenceEvaluator {
 public:
  virtual ~SequenceEvaluator() = default;
  virtual double evaluate_genes(const GeneSequence& genes) const = 0;
  virtual double& evaluate_chromosome(Chromosome& chromosome) const;
  virtual void prepare_evaluator() const {}
  virtual void evaluate_population(Population& population) const;
};

class PopulationRecorder {
 public:
  virtual ~PopulationRecorder() = default;
  virtual FitnessStatistics record_population(const Population& population) const = 0;
};

// Size, extremes, sum, mean and population variance (squared deviations over n) of the fitness
// values. An empty population gives zeros, with `sum` -0.0.
class FitnessStatisticsRecorder : public PopulationRecorder {
 public:
  FitnessStatistics record_population(const Population& population) const override;
};

// A lineage holding the first population, already evaluated, recorded and admitted to the
// hall of fame (capacity `n_hall_of_fame`, or 1).
Lineage new_lineage(Population&& first, const SequenceEvaluator& evaluator,
                    const PopulationRecorder& recorder, Count n_generations, Count n_records,
                    Count n_hall_of_fame);

// Evaluates the population, admits its best to the hall of fame, records it and keeps it, then
// cuts both queues to their caps.
void update_lineage(Lineage& lineage, Population&& population, const SequenceEvaluator& evaluator,
                    const PopulationRecorder& recorder);

}  // namespace genetic
