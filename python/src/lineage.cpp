#include "python/src/lineage.hpp"

#include "python/src/binding/convert.hpp"
#include "python/src/binding/value_class.hpp"

namespace tessal_mosk::binding {

using genetic::Chromosome;
using genetic::HallOfFame;
using genetic::Population;

template <>
ValueClass<Chromosome>& python_class<Chromosome>() {
  static constexpr Field<Chromosome> fields[] = {
      field<Genes, &Chromosome::genes>("genes", "The genes of this chromosome."),
      field<Optional<Float>, &Chromosome::fitness>("fitness", "The fitness of this chromosome."),
  };
  static auto& cls = make_class<ValueClass<Chromosome>>(ValueClassSpec<Chromosome>{
      .name = "Chromosome",
      .doc = "Chromosome represented by a vector of genes and a fitness value.",
      .fields = fields,
      .required = 1,
  });
  return cls;
}

template <>
ValueClass<Population>& python_class<Population>() {
  static constexpr Field<Population> fields[] = {
      field<ListOf<Chromosome>, &Population::chromosomes>("chromosomes",
                                                          "Chromosomes of this population."),
      field<U64, &Population::generation>("generation", "Generation index."),
  };
  static auto& cls = make_class<ValueClass<Population>>(ValueClassSpec<Population>{
      .name = "Population",
      .doc = "Population consisting of multiple chromosomes and a generation number.",
      .fields = fields,
      .required = 2,
  });
  return cls;
}

template <>
ValueClass<HallOfFame>& python_class<HallOfFame>() {
  static constexpr Field<HallOfFame> fields[] = {
      field<ListOf<Chromosome>, &HallOfFame::chromosomes>(
          "chromosomes", "Chromosomes in the Hall Of Fame. From best to worst."),
      field<GeneSets, &HallOfFame::uniques>(
          "uniques", "Unique gene sequences (Chromosomes) in the Hall Of Fame."),
      field<U64, &HallOfFame::capacity>(
          "capacity", "Maximum Hall Of Fame capacity. Defaults to 1 (the single best chromosome)."),
  };
  static auto& cls = make_class<ValueClass<HallOfFame>>(ValueClassSpec<HallOfFame>{
      .name = "HallOfFame",
      .doc = "Hall Of Fame containing the fittest unique chromosomes.",
      .fields = fields,
      .required = 3,
  });
  return cls;
}

}  // namespace tessal_mosk::binding
