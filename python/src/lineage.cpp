/*
 * Describes the core's lineage types, and the binding's own `Lineage`, as Python classes whose
 * fields pair a converter with a native member. The definitions nest: a lineage holds lists of
 * populations and a hall of fame, and both of these hold lists of chromosomes. Gene sequences in a
 * set need the local converter `GeneSets`, since Python set members must be hashable.
 */
#include "python/src/lineage.hpp"

#include "python/src/binding/define.hpp"
#include "python/src/recorder.hpp"

namespace tessal_mosk::binding {

namespace {

// A set or frozenset of gene sequences; read back as a set of tuples, which a set member can be.
struct GeneSets {
  using Native = genetic::GeneSequenceSet;

  // Accepts set, frozenset and their subclasses; other iterables, such as a list, raise TypeError.
  // The result is collected in a local, so an item that fails to convert leaves no partly filled
  // value behind.
  static Native from_python(PyObject* object) {
    if (!PyAnySet_Check(object)) {
      raise(PyExc_TypeError, cast_error_text(object, "set"));
    }
    Native values;
    const Ref iterator = sequence::iterate(object);
    // An empty reference from `next` ends the loop, and each item's reference is released before
    // the next one is fetched.
    while (const Ref item = sequence::next(iterator.get())) {
      values.insert(Genes::from_python(item.get()));
    }
    return values;
  }

  // Builds a new set on each call, so adding to the returned set in Python does not change the
  // native value.
  static Ref to_python(const Native& values) {
    Ref set = result(PySet_New(nullptr));
    for (const genetic::GeneSequence& genes : values) {
      const Ref tuple = result(PyTuple_New(static_cast<Py_ssize_t>(genes.size())));
      for (std::size_t i = 0; i < genes.size(); ++i) {
        // `PyTuple_SetItem` steals the reference, even when it fails, hence the `release()`.
        // Without it the gene object would be released twice.
        result_status(PyTuple_SetItem(tuple.get(), static_cast<Py_ssize_t>(i),
                                      U64::to_python(genes[i]).release()));
      }
      // Adding hashes the tuple, so all its slots must be filled first. The set takes its own
      // reference, which lets `tuple` release its one.
      result_status(PySet_Add(set.get(), tuple.get()));
    }
    return set;
  }
};

}  // namespace

using genetic::Chromosome;
using genetic::HallOfFame;
using genetic::Population;

// One required field means that a chromosome can be made from its genes alone, for instance before
// it has been evaluated.
PythonClass& python_class(Type<Chromosome>) {
  return define_class<Chromosome>({
      .name = "Chromosome",
      .doc = "Chromosome represented by a vector of genes and a fitness value.",
      .fields = {field<Genes, &Chromosome::genes>("genes", "The genes of this chromosome."),
                 field<Optional<Float>, &Chromosome::fitness>("fitness",
                                                              "The fitness of this chromosome.")},
      .required = 1,
  });
}

PythonClass& python_class(Type<Population>) {
  return define_class<Population>({
      .name = "Population",
      .doc = "Population consisting of multiple chromosomes and a generation number.",
      .fields = {field<ListOf<Chromosome>, &Population::chromosomes>(
                     "chromosomes", "Chromosomes of this population."),
                 field<U64, &Population::generation>("generation", "Generation index.")},
      .required = 2,
  });
}

// All three fields are required, and no check is attached here that compares `uniques` or
// `capacity` with the chromosomes. Code that builds or edits a value has to keep them in step.
PythonClass& python_class(Type<HallOfFame>) {
  return define_class<HallOfFame>({
      .name = "HallOfFame",
      .doc = "Hall Of Fame containing the fittest unique chromosomes.",
      .fields = {field<ListOf<Chromosome>, &HallOfFame::chromosomes>(
                     "chromosomes", "Chromosomes in the Hall Of Fame. From best to worst."),
                 field<GeneSets, &HallOfFame::uniques>(
                     "uniques", "Unique gene sequences (Chromosomes) in the Hall Of Fame."),
                 field<U64, &HallOfFame::capacity>("capacity",
                                                   "Maximum Hall Of Fame capacity. Defaults to 1 "
                                                   "(the single best chromosome).")},
      .required = 3,
  });
}

}  // namespace tessal_mosk::binding

namespace tessal_mosk {

// The two lists and the hall of fame are required, while both capacities may be left out. The
// capacities are plain data here: setting `n_records` to 5 does not shorten a longer `records`
// list.
binding::PythonClass& python_class(binding::Type<Lineage>) {
  using binding::field, binding::ListOf, binding::ObjectOf, binding::Optional, binding::U64;
  return binding::define_class<Lineage>({
      .name = "Lineage",
      .doc =
          "The lineage in a genetic algorithm is where the data resides. It keeps track of past\n"
          "populations of chromosomes (generations) in an efficient way and also of the most\n"
          "performant chromosomes in all past populations in the hall of fame.",
      .fields = {field<ListOf<genetic::Population>, &Lineage::generations>(
                     "generations", "Past generations. Up to `n_generations` are kept."),
                 field<ListOf<genetic::FitnessStatistics>, &Lineage::records>(
                     "records", "Records of past generations. Up to `n_records` are kept."),
                 field<ObjectOf<genetic::HallOfFame>, &Lineage::hall_of_fame>(
                     "hall_of_fame", "Hall of Fame of best performing chromosomes."),
                 field<Optional<U64>, &Lineage::n_generations>(
                     "n_generations",
                     "Optional capacity of the double-ended queue of generations."),
                 field<Optional<U64>, &Lineage::n_records>(
                     "n_records", "Optional capacity of the double-ended queue of records.")},
      .required = 3,
  });
}

}  // namespace tessal_mosk
