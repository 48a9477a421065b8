// The settings of a run, SequencingSettings.
#pragma once

#include <cstdint>

#include "genetic/src/lineage.hpp"
#include "python/src/binding/classes.hpp"

namespace tessal_mosk {

struct SequencingSettings {
  std::uint64_t n_genes = 0;
  genetic::Count n_chromosomes;
  genetic::Count n_generations;
  genetic::Count n_records;
  genetic::Count n_hall_of_fame;
  double p_crossover = 0.0;
  double p_mutation = 0.0;
};
binding::PythonClass& python_class(binding::Type<SequencingSettings>);  // SequencingSettings

}  // namespace tessal_mosk
