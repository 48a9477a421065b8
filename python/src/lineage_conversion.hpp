// The value of the Python class Lineage and the conversion of a run's lineage into it. Nothing
// here touches the interpreter, so that native tests reach the conversion.
#pragma once

#include <vector>

#include "genetic/src/lineage.hpp"

namespace tessal_mosk {

// The core's lineage with plain lists for its queues, newest first as there. It applies
// neither cap and checks nothing.
struct Lineage {
  std::vector<genetic::Population> generations;
  std::vector<genetic::FitnessStatistics> records;
  genetic::HallOfFame hall_of_fame;
  genetic::Count n_generations;
  genetic::Count n_records;
};

// Moves everything over: no population, chromosome, gene list or record is copied, and each list
// is allocated once, at its final size.
Lineage convert_lineage(genetic::Lineage lineage);

}  // namespace tessal_mosk
