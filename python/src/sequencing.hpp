// The settings of a run, SequencingSettings, and the module function sequence_sga, which runs one
// search.
#pragma once

#include <cstdint>

#include "genetic/src/lineage.hpp"
#include "python/src/binding/classes.hpp"
#include "python/src/binding/function.hpp"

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

// sequence_sga(settings, generator, evaluator, recorder, selector, crossover, mutator,
// convergence): the arguments converted and checked, then one search on the calling thread,
// whose lineage it returns as a new Lineage.
extern const binding::FunctionSpec sequence_sga;

}  // namespace tessal_mosk
