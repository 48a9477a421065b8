#include "python/src/sequencing.hpp"

#include "python/src/binding/define.hpp"

namespace tessal_mosk {

binding::PythonClass& python_class(binding::Type<SequencingSettings>) {
  using binding::field, binding::Float, binding::Optional, binding::U64;
  using S = SequencingSettings;
  return binding::define_class<S>({
      .name = "SequencingSettings",
      .doc = "Common settings for a simple genetic algorithm.",
      .fields = {field<U64, &S::n_genes>(
                     "n_genes", "Number of genes in each chromosome to generate if needed."),
                 field<Optional<U64>, &S::n_chromosomes>(
                     "n_chromosomes",
                     "Number of chromosomes to strive for in each population. (should be even)"),
                 field<Optional<U64>, &S::n_generations>(
                     "n_generations", "Maximum number of generations to evaluate."),
                 field<Optional<U64>, &S::n_records>(
                     "n_records", "Maximum number of generation records to keep."),
                 field<Optional<U64>, &S::n_hall_of_fame>(
                     "n_hall_of_fame", "Number of best performing chromosomes to keep."),
                 field<Float, &S::p_crossover>(
                     "p_crossover",
                     "Probability of crossover happening between each pair of chromosomes."),
                 field<Float, &S::p_mutation>(
                     "p_mutation", "Probability of mutation happening for each chromosome.")},
      .required = 3,
      // The three required parameters come first.
      .parameters = {"n_genes", "p_crossover", "p_mutation", "n_chromosomes", "n_generations",
                     "n_records", "n_hall_of_fame"},
  });
}

}  // namespace tessal_mosk
