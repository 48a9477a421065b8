/*
 * Checks that convert_lineage moves a lineage's contents instead of copying them. The test builds
 * a lineage, keeps a deep copy for its values and notes the buffer addresses of the original, all
 * before the conversion consumes it. Afterwards the values are compared with the copy and the
 * addresses with the notes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "genetic/src/lineage.hpp"
#include "python/src/lineage_conversion.hpp"

namespace tessal_mosk {
namespace {

using genetic::Chromosome;
using genetic::FitnessStatistics;
using genetic::Gene;
using genetic::GeneSequence;
using genetic::Population;

// Where the data of each list lives, so that a copy shows as a new address.
struct Storage {
  std::vector<const Chromosome*> chromosome_lists;
  std::vector<const Gene*> gene_lists;

  // Addresses are kept in visiting order, so a reordered list fails the comparison just as a
  // copied one does.
  void note(const std::vector<Chromosome>& chromosomes) {
    chromosome_lists.push_back(chromosomes.data());
    for (const Chromosome& c : chromosomes) {
      gene_lists.push_back(c.genes.data());
    }
  }
  bool operator==(const Storage&) const = default;
};

template <class Generations>
Storage storage_of(const Generations& generations, const genetic::HallOfFame& hall) {
  Storage storage;
  for (const Population& population : generations) {
    storage.note(population.chromosomes);
  }
  storage.note(hall.chromosomes);
  return storage;
}

// Three generations of four chromosomes use the genes 0 to 35, and the hall adds two chromosomes,
// so storage_of notes 4 chromosome lists and 14 gene lists.
genetic::Lineage run_like_lineage() {
  genetic::Lineage lineage;
  Gene next = 0;
  // Newest first, as a run leaves them: generations 3 down to 1, one record more.
  for (std::uint64_t generation = 3; generation >= 1; --generation) {
    Population population{{}, generation};
    for (int i = 0; i < 4; ++i) {
      population.chromosomes.push_back(
          Chromosome{GeneSequence{next, next + 1, next + 2}, static_cast<double>(next)});
      next += 3;
    }
    lineage.generations.push_back(std::move(population));
  }
  for (std::uint64_t size = 4; size < 8; ++size) {
    lineage.records.push_back(FitnessStatistics{size, 1.0, 2.0, 3.0, 1.5, 0.25});
  }
  for (const Gene first : {Gene{90}, Gene{80}}) {
    GeneSequence genes{first, first + 1};
    // The set takes a copy, so this has to come before the move below empties `genes`.
    lineage.hall_of_fame.uniques.insert(genes);
    lineage.hall_of_fame.chromosomes.push_back(
        Chromosome{std::move(genes), static_cast<double>(first)});
  }
  lineage.hall_of_fame.capacity = 5;
  lineage.n_generations = 3;
  return lineage;
}

TEST(ConvertLineage, MovesEverythingInOrderWithoutCopyingAGeneList) {
  genetic::Lineage core = run_like_lineage();
  const genetic::Lineage before = core;
  const Storage storage = storage_of(core.generations, core.hall_of_fame);
  // Storage does not cover `uniques`, so the address of one element shows whether the set itself
  // was moved.
  const GeneSequence* unique = &*core.hall_of_fame.uniques.find(GeneSequence{80, 81});

  const Lineage lineage = convert_lineage(std::move(core));

  EXPECT_TRUE(std::ranges::equal(lineage.generations, before.generations));
  EXPECT_TRUE(std::ranges::equal(lineage.records, before.records));
  EXPECT_EQ(lineage.hall_of_fame, before.hall_of_fame);
  EXPECT_EQ(lineage.n_generations, before.n_generations);
  EXPECT_EQ(lineage.n_records, before.n_records);
  // Every chromosome list and gene list is the one the core held.
  EXPECT_EQ(storage_of(lineage.generations, lineage.hall_of_fame), storage);
  EXPECT_EQ(&*lineage.hall_of_fame.uniques.find(GeneSequence{80, 81}), unique);
  // Each list was allocated once, at its final size.
  EXPECT_EQ(lineage.generations.capacity(), lineage.generations.size());
  EXPECT_EQ(lineage.records.capacity(), lineage.records.size());
}

}  // namespace
}  // namespace tessal_mosk
