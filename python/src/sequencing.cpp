#include "python/src/sequencing.hpp"

#include <iterator>
#include <memory>
#include <utility>
#include <variant>

#include "genetic/src/generator.hpp"
#include "genetic/src/mutator.hpp"
#include "genetic/src/random.hpp"
#include "genetic/src/selector.hpp"
#include "genetic/src/simple.hpp"
#include "python/src/binding/define.hpp"
#include "python/src/convergence.hpp"
#include "python/src/crossover.hpp"
#include "python/src/evaluator.hpp"
#include "python/src/generator.hpp"
#include "python/src/lineage.hpp"
#include "python/src/mutator.hpp"
#include "python/src/recorder.hpp"
#include "python/src/selector.hpp"

namespace tessal_mosk {

namespace {

constexpr const char* kParameters[] = {"settings", "generator", "evaluator", "recorder",
                                       "selector", "crossover", "mutator",   "convergence"};

// The argument at `at`, converted by `extract`; its TypeError names the parameter.
template <class T>
T convert(const binding::ArgumentSlots& arguments, std::size_t at, T (*extract)(PyObject*)) {
  return binding::convert_argument(kParameters[at], [&] { return extract(arguments[at].get()); });
}

// The option checks in their order, the run's operators and the search on the calling thread's
// generator. Native values only: the interpreter is touched by nothing but a refusal, which ends
// the call before any search work.
Lineage search(const SequencingSettings& settings, Evaluator evaluator_choice,
               const Recorder& recorder_choice, const Selector& selector_choice,
               const Crossover& crossover_choice, const Mutator& mutator_choice) {
  // The one convergence kind sets no limit, so the settings must.
  if (!settings.n_generations) {
    binding::raise(PyExc_ValueError,
                   "with no limit on n_generations and convergence set to never, this would run "
                   "indefinitely.");
  }
  const std::unique_ptr<genetic::SequenceEvaluator> evaluator =
      binding::accept(make_sequence_evaluator(std::move(evaluator_choice)));
  // The fitness statistics recorder is the only one there is.
  const auto* recorder_kind = std::get_if<RecorderKind>(&recorder_choice);
  if (recorder_kind == nullptr || *recorder_kind != RecorderKind::FitnessStatistics) {
    binding::raise(PyExc_ValueError, "unrecognized recorder options");
  }
  const genetic::FitnessStatisticsRecorder recorder;
  genetic::RouletteSelector roulette;
  genetic::RandomSelector uniform;
  genetic::SelectionOperator& selector =
      std::get<SelectorKind>(selector_choice) == SelectorKind::Roulette
          ? static_cast<genetic::SelectionOperator&>(roulette)
          : uniform;
  const std::unique_ptr<genetic::CrossoverOperator> crossover =
      binding::accept(make_crossover_operator(crossover_choice));
  const genetic::SwapMutator mutator{std::get<MutatorSwap>(mutator_choice).p_swap};
  // Whatever the `generator` argument, a run generates random sequences.
  const genetic::RandomSequenceGenerator generator;

  genetic::RandomSource random = genetic::RandomSource::this_thread();
  const genetic::SimpleGaSettings counts{
      .n_genes = settings.n_genes,
      .n_chromosomes = settings.n_chromosomes,
      .n_generations = *settings.n_generations,
      .n_records = settings.n_records,
      .n_hall_of_fame = settings.n_hall_of_fame,
      .p_crossover = settings.p_crossover,
      .p_mutation = settings.p_mutation,
  };
  return convert_lineage(genetic::run_simple_ga(counts, generator, *evaluator, selector, *crossover,
                                                mutator, recorder, random));
}

binding::Ref call_sequence_sga(const binding::ArgumentSlots& arguments) {
  // Every argument converts, in parameter order, before any option is looked at. The generator
  // and the convergence have one kind each and decide nothing.
  const SequencingSettings settings =
      convert(arguments, 0, &binding::read_instance<SequencingSettings>);
  convert(arguments, 1, &extract_generator);
  Evaluator evaluator = convert(arguments, 2, &extract_evaluator);
  const Recorder recorder = convert(arguments, 3, &extract_recorder);
  const Selector selector = convert(arguments, 4, &extract_selector);
  const Crossover crossover = convert(arguments, 5, &extract_crossover);
  const Mutator mutator = convert(arguments, 6, &extract_mutator);
  convert(arguments, 7, &extract_convergence);
  // The arguments are copies now: nothing that Python does can reach the search.
  Lineage lineage = search(settings, std::move(evaluator), recorder, selector, crossover, mutator);
  return binding::new_instance<Lineage>(std::move(lineage));
}

}  // namespace

const binding::FunctionSpec sequence_sga = {
    .arguments = {nullptr, "sequence_sga", kParameters, std::size(kParameters)},
    .doc = "Run a genetic sequencing algorithm with the given settings.",
    .body = &call_sequence_sga,
};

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
