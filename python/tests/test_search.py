"""sequence_sga: its arguments, its checks, its faults and the lineage that a run hands back."""

import math
import re

import pytest

import scoring
import tessal_mosk as tm
from runs import (
    MATRIX,
    arguments,
    check_lineage,
    every_chromosome,
    matrix,
    positional,
    random_matrix,
    run,
    settings,
    without,
)
from scoring import fields, statistics
from support import child_process, refused_by_asan

MISSING = "A required value is missing."
INDEX = "A position or range lies outside the list."
OUT_OF_BOUNDS = "Matrix index out of bounds."
EMPTY_RANGE = "cannot sample empty range"
NO_PAIR = "crossing a population needs at least two parents"
NO_LIMIT = (
    "with no limit on n_generations and convergence set to never, this would run indefinitely."
)

# One mark, at row 0, column 1.
WORKED_MATRIX = [0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0]


def value_kind_matrix(cells):
    """A matrix evaluator whose kind was set to Value after construction."""
    evaluator = matrix(cells=cells)
    evaluator.kind = tm.EvaluatorKinds.Value
    return evaluator


def fault_of(call):
    """The exception that `call` ends with, which must not be an Exception."""
    try:
        call()
    except Exception as error:
        pytest.fail(f"expected a fault, got {error!r}")
    except BaseException as error:
        return error
    pytest.fail("expected a fault, the call returned")


# ---------------------------------------------------------------------------------------------
# Arguments


def test_arguments_by_position_keyword_or_both():
    names = list(arguments())
    calls = [
        lambda: tm.sequence_sga(*positional()),
        lambda: tm.sequence_sga(**arguments()),
        lambda: tm.sequence_sga(**dict(reversed(arguments().items()))),
        lambda: tm.sequence_sga(*positional()[:3], **dict(reversed(without(*names[:3]).items()))),
    ]
    for call in calls:
        lineage = call()
        assert type(lineage) is tm.Lineage
        assert [p.generation for p in lineage.generations] == [4, 3, 2, 1]


def enum_text(enum, variants, type_name):
    """The text of an argument enumeration that no variant of which converts.

    `variants` pairs each variant's name with the class it takes its payload from.
    """
    text = f"failed to extract enum {enum} ('{' | '.join(name for name, _ in variants)}')"
    for name, cls in variants:
        text += (
            f"\n- variant {name} ({name}): TypeError: failed to extract field {enum}::{name}.0, "
            f"caused by TypeError: '{type_name}' object cannot be cast as '{cls}'"
        )
    return text


GENERATOR = [("Kind", "GeneratorKinds")]
EVALUATOR = [("Matrix", "EvaluatorMatrix"), ("Value", "EvaluatorValue")]
RECORDER = [("HdrHistogram", "RecorderHdrHistogram"), ("Kind", "RecorderKinds")]
SELECTOR = [("Kind", "SelectorKinds")]
CROSSOVER = [
    ("Blend", "CrossoverBlend"),
    ("SimulatedBinary", "CrossoverSimulatedBinary"),
    ("Kind", "CrossoverKinds"),
]
MUTATOR = [("Swap", "MutatorSwap")]
CONVERGENCE = [("Kind", "ConvergenceKinds")]

EXTRACTION_ERRORS = [
    # parameter, the wrong value, the text after "argument '{parameter}': "
    ("settings", lambda: 5, "'int' object cannot be cast as 'SequencingSettings'"),
    (
        "settings",
        lambda: tm.MutatorSwap(0.5),
        "'MutatorSwap' object cannot be cast as 'SequencingSettings'",
    ),
    ("generator", lambda: 0, enum_text("Generator", GENERATOR, "int")),
    ("generator", lambda: tm.GeneratorKinds, enum_text("Generator", GENERATOR, "type")),
    ("evaluator", lambda: 0, enum_text("Evaluator", EVALUATOR, "int")),
    (
        "evaluator",
        lambda: tm.EvaluatorKinds.FeedbackMarks,
        enum_text("Evaluator", EVALUATOR, "EvaluatorKinds"),
    ),
    ("evaluator", lambda: [0.0, 1.0, 0.0, 0.0], enum_text("Evaluator", EVALUATOR, "list")),
    ("evaluator", lambda: 1.5, enum_text("Evaluator", EVALUATOR, "float")),
    ("recorder", lambda: 0, enum_text("Recorder", RECORDER, "int")),
    ("recorder", lambda: None, enum_text("Recorder", RECORDER, "NoneType")),
    ("recorder", lambda: "FitnessStatistics", enum_text("Recorder", RECORDER, "str")),
    (
        "recorder",
        lambda: tm.FitnessStatistics(0, 0.0, 0.0, 0.0, 0.0, 0.0),
        enum_text("Recorder", RECORDER, "FitnessStatistics"),
    ),
    ("selector", lambda: 0, enum_text("Selector", SELECTOR, "int")),
    ("selector", lambda: tm.CrossoverBlend(0.5), enum_text("Selector", SELECTOR, "CrossoverBlend")),
    ("crossover", lambda: 3, enum_text("Crossover", CROSSOVER, "int")),
    (
        "crossover",
        lambda: tm.SelectorKinds.Random,
        enum_text("Crossover", CROSSOVER, "SelectorKinds"),
    ),
    (
        "crossover",
        lambda: tm.EvaluatorValue(0.5),
        enum_text("Crossover", CROSSOVER, "EvaluatorValue"),
    ),
    ("mutator", lambda: tm.MutatorKinds.Swap, enum_text("Mutator", MUTATOR, "MutatorKinds")),
    ("mutator", lambda: 0.3, enum_text("Mutator", MUTATOR, "float")),
    ("convergence", lambda: 0, enum_text("Convergence", CONVERGENCE, "int")),
    ("convergence", lambda: None, enum_text("Convergence", CONVERGENCE, "NoneType")),
]


@pytest.mark.parametrize("name, value, text", EXTRACTION_ERRORS)
@pytest.mark.parametrize("by", ["keyword", "position"])
def test_extraction_errors(name, value, text, by):
    given = arguments(**{name: value()})
    with pytest.raises(TypeError) as caught:
        if by == "keyword":
            tm.sequence_sga(**given)
        else:
            tm.sequence_sga(*given.values())
    assert type(caught.value) is TypeError
    assert str(caught.value) == f"argument '{name}': {text}"


def test_extraction_text_in_full():
    for changes, text in [
        (
            dict(selector=5),
            "argument 'selector': failed to extract enum Selector ('Kind')\n"
            "- variant Kind (Kind): TypeError: failed to extract field Selector::Kind.0, caused by "
            "TypeError: 'int' object cannot be cast as 'SelectorKinds'",
        ),
        (
            dict(crossover=3),
            "argument 'crossover': failed to extract enum Crossover "
            "('Blend | SimulatedBinary | Kind')\n"
            "- variant Blend (Blend): TypeError: failed to extract field Crossover::Blend.0, "
            "caused by TypeError: 'int' object cannot be cast as 'CrossoverBlend'\n"
            "- variant SimulatedBinary (SimulatedBinary): TypeError: failed to extract field "
            "Crossover::SimulatedBinary.0, caused by TypeError: 'int' object cannot be cast as "
            "'CrossoverSimulatedBinary'\n"
            "- variant Kind (Kind): TypeError: failed to extract field Crossover::Kind.0, "
            "caused by TypeError: 'int' object cannot be cast as 'CrossoverKinds'",
        ),
    ]:
        with pytest.raises(TypeError) as caught:
            run(**changes)
        assert str(caught.value) == text


@pytest.mark.parametrize(
    "changes, first",
    [
        (lambda: dict(evaluator=0, mutator=tm.MutatorKinds.Swap), "evaluator"),
        (lambda: dict(settings=0, convergence=0), "settings"),
        (lambda: dict(recorder=0, selector=0, crossover=0), "recorder"),
        # a wrong type is found before any option is checked
        (lambda: dict(settings=settings(n_generations=None), convergence=0), "convergence"),
        (
            lambda: dict(evaluator=value_kind_matrix([0.0] * 3), crossover=tm.SelectorKinds.Random),
            "crossover",
        ),
    ],
)
def test_the_first_wrong_type_in_parameter_order_is_named(changes, first):
    with pytest.raises(TypeError) as caught:
        run(**changes())
    assert str(caught.value).startswith(f"argument '{first}': ")


# ---------------------------------------------------------------------------------------------
# Option checks

VALUE_ERRORS = [
    # the arguments, the ValueError's text
    (
        lambda: arguments(
            settings=settings(n_generations=None, n_chromosomes=None),
            evaluator=value_kind_matrix([0.0] * 3),
            recorder=tm.RecorderKinds.HdrHistogram,
            crossover=tm.CrossoverKinds.Blend,
        ),
        NO_LIMIT,
    ),
    (lambda: arguments(settings=settings(n_generations=None)), NO_LIMIT),
    (
        lambda: arguments(
            settings=settings(n_chromosomes=None),
            evaluator=value_kind_matrix(MATRIX),
            recorder=tm.RecorderHdrHistogram(3),
            crossover=tm.CrossoverKinds.SimulatedBinary,
        ),
        "unrecognized evaluator options",
    ),
    # the kind is refused before the matrix is looked at
    (lambda: arguments(evaluator=value_kind_matrix([0.0] * 3)), "unrecognized evaluator options"),
    (
        lambda: arguments(
            evaluator=matrix(cells=[0.0] * 3),
            recorder=tm.RecorderHdrHistogram(3),
            crossover=tm.CrossoverKinds.Blend,
        ),
        "Vector should be of size dimensions^2. 1*1 != 3",
    ),
    (
        lambda: arguments(evaluator=matrix("LowerLeftDistance", [0.0] * 10)),
        "Vector should be of size dimensions^2. 3*3 != 10",
    ),
    (
        lambda: arguments(evaluator=matrix("FeedbackDistance", [1.0, 1.0])),
        "Vector should be of size dimensions^2. 1*1 != 2",
    ),
    (
        lambda: arguments(evaluator=matrix(cells=[0.0] * 24)),
        "Vector should be of size dimensions^2. 4*4 != 24",
    ),
    (
        lambda: arguments(
            settings=settings(n_chromosomes=None),
            recorder=tm.RecorderHdrHistogram(3),
            crossover=tm.CrossoverKinds.Blend,
        ),
        "unrecognized recorder options",
    ),
    (lambda: arguments(recorder=tm.RecorderHdrHistogram(0)), "unrecognized recorder options"),
    (lambda: arguments(recorder=tm.RecorderHdrHistogram(255)), "unrecognized recorder options"),
    (lambda: arguments(recorder=tm.RecorderKinds.HdrHistogram), "unrecognized recorder options"),
    (lambda: arguments(crossover=tm.CrossoverKinds.Blend), "unrecognized crossover options"),
    (
        lambda: arguments(crossover=tm.CrossoverKinds.SimulatedBinary),
        "unrecognized crossover options",
    ),
    # n_chromosomes absent and n_generations 0 pass every check; they are faults of the run
    (
        lambda: arguments(
            settings=settings(n_chromosomes=None), crossover=tm.CrossoverKinds.SimulatedBinary
        ),
        "unrecognized crossover options",
    ),
    (
        lambda: arguments(settings=settings(n_generations=0), crossover=tm.CrossoverKinds.Blend),
        "unrecognized crossover options",
    ),
    (
        lambda: arguments(
            settings=settings(n_generations=0), evaluator=matrix(cells=[0.0] * 8)
        ),
        "Vector should be of size dimensions^2. 2*2 != 8",
    ),
]


@pytest.mark.parametrize("given, message", VALUE_ERRORS)
def test_option_checks_in_order(given, message):
    with pytest.raises(ValueError) as caught:
        tm.sequence_sga(**given())
    assert type(caught.value) is ValueError
    assert str(caught.value) == message


@pytest.mark.parametrize(
    "recorder",
    [lambda: tm.RecorderKinds.FitnessStatistics, lambda: tm.RecorderKinds()],
)
def test_the_fitness_statistics_recorder_is_accepted(recorder):
    assert len(run(recorder=recorder()).records) == 5


# ---------------------------------------------------------------------------------------------
# Faults

FAULTS = [
    pytest.param(
        lambda: arguments(settings=settings(n_generations=0)), MISSING, id="no generations"
    ),
    pytest.param(
        lambda: arguments(settings=settings(n_chromosomes=None)), MISSING, id="no population size"
    ),
    pytest.param(
        lambda: arguments(settings=settings(n_chromosomes=1)), NO_PAIR, id="one chromosome"
    ),
    pytest.param(
        lambda: arguments(settings=settings(n_chromosomes=1), selector=tm.SelectorKinds.Random),
        NO_PAIR,
        id="one chromosome, random selection",
    ),
    pytest.param(
        lambda: arguments(settings=settings(n_chromosomes=1, p_crossover=0.0, p_mutation=0.0)),
        NO_PAIR,
        id="one chromosome, nothing to cross",
    ),
    pytest.param(
        lambda: arguments(settings=settings(n_genes=3), evaluator=matrix(cells=[1.0] * 4)),
        OUT_OF_BOUNDS,
        id="genes beyond the matrix",
    ),
    pytest.param(
        lambda: arguments(
            settings=settings(n_genes=6), evaluator=matrix("LowerLeftDistance", MATRIX)
        ),
        OUT_OF_BOUNDS,
        id="genes beyond the matrix, lower-left",
    ),
    pytest.param(
        lambda: arguments(settings=settings(n_genes=2), evaluator=matrix(cells=[])),
        OUT_OF_BOUNDS,
        id="empty matrix",
    ),
    pytest.param(
        lambda: arguments(
            settings=settings(n_genes=1), evaluator=matrix("LowerLeftDistance", [])
        ),
        OUT_OF_BOUNDS,
        id="empty matrix, one gene, lower-left",
    ),
    pytest.param(
        lambda: arguments(settings=settings(n_genes=0), evaluator=matrix("FeedbackDistance", [])),
        INDEX,
        id="no genes, feedback distance",
    ),
    pytest.param(
        lambda: arguments(settings=settings(n_genes=2), crossover=tm.CrossoverKinds.Point),
        EMPTY_RANGE,
        id="single-point crossover of two genes",
    ),
    pytest.param(
        lambda: arguments(
            settings=settings(n_genes=1, p_mutation=1.0), mutator=tm.MutatorSwap(1.0)
        ),
        EMPTY_RANGE,
        id="swap of a single gene",
    ),
    pytest.param(
        # Every draw above one half makes a child's value NaN.
        lambda: arguments(
            settings=settings(n_genes=8),
            evaluator=tm.EvaluatorValue(1.0),
            crossover=tm.CrossoverSimulatedBinary(-1.0),
        ),
        MISSING,
        id="simulated binary crossover, eta -1",
    ),
]


@pytest.mark.parametrize("given, text", FAULTS)
def test_faults_of_a_run(given, text, capfd):
    fault = fault_of(lambda: tm.sequence_sga(**given()))
    kind = type(fault)
    assert kind.__name__ == "FaultException"
    assert kind.__module__ == "fault_runtime"
    assert kind.__bases__ == (BaseException,)
    assert fault.args == (text,)
    assert str(fault) == text
    # One report line: the thread's name, the source position and the text.
    report = capfd.readouterr().err.splitlines()
    assert len(report) == 1, report
    line = r"tessal_mosk: thread '[^']+' faulted at genetic/src/\w+\.[ch]pp:\d+:\d+: "
    assert re.fullmatch(line + re.escape(text), report[0]), report
    # The same type every time, and the module goes on working.
    assert type(fault_of(lambda: tm.sequence_sga(**given()))) is kind
    assert len(run().generations) == 4


# Two faults in one run: the first that the run meets ends it. None of these sizes is ever
# allocated: the population size is checked first, and one beyond any list is refused before
# any memory is asked for.
FIRST_OF_TWO = [
    pytest.param(
        dict(n_chromosomes=None, n_generations=0, n_genes=2**40),
        MISSING,
        id="no population size: nothing is made",
    ),
    pytest.param(
        dict(n_generations=0, n_genes=6),
        OUT_OF_BOUNDS,
        id="no generations: the first population is scored before it is cut away",
    ),
    pytest.param(
        dict(n_generations=0, n_chromosomes=1), MISSING, id="no generations: nothing is crossed"
    ),
    pytest.param(
        dict(n_chromosomes=1, n_genes=6),
        OUT_OF_BOUNDS,
        id="one chromosome: it is scored before it is crossed",
    ),
    pytest.param(
        dict(n_generations=0, n_chromosomes=2**62),
        MemoryError,
        id="no generations: the first population is made before it is scored",
    ),
]


@pytest.mark.parametrize("changes, first", FIRST_OF_TWO)
def test_the_first_fault_that_a_run_meets_ends_it(changes, first):
    given = arguments(settings=settings(**changes))
    if first is MemoryError:
        with pytest.raises(MemoryError):
            tm.sequence_sga(**given)
    else:
        assert fault_of(lambda: tm.sequence_sga(**given)).args == (first,)
    check_lineage(run(), settings())


# In a process of its own, so that a machine which grants the memory after all loses only that
# process.
TOO_LARGE = """
import json
import runs

seen = {}
for name, changes in [
    ("n_genes", dict(n_genes=2**40, n_chromosomes=2)),
    ("n_chromosomes", dict(n_chromosomes=2**62)),
]:
    try:
        runs.run(settings=runs.settings(**changes))
        seen[name] = "returned"
    except BaseException as error:
        seen[name] = type(error).__name__
seen["afterwards"] = [p.generation for p in runs.run().generations]
json.dump(seen, sys.stdout)
"""


@refused_by_asan
def test_a_size_beyond_memory_ends_the_call_and_the_interpreter_goes_on():
    seen = child_process(TOO_LARGE)
    assert seen["n_genes"] == seen["n_chromosomes"] == "MemoryError", seen
    assert seen["afterwards"] == [4, 3, 2, 1]


@pytest.mark.parametrize(
    "n_genes, kind, offset, fitness",
    [
        (1, "FeedbackMarks", 4, 4.0),
        (1, "FeedbackDistance", None, 0.0),
        (0, "LowerLeftDistance", 4, 4.0),
    ],
)
def test_runs_that_read_no_cell_of_the_empty_matrix(n_genes, kind, offset, fitness):
    lineage = run(
        settings=settings(n_genes=n_genes, p_mutation=0.0), evaluator=matrix(kind, [], offset)
    )
    assert {c.fitness for c in every_chromosome(lineage)} == {fitness}
    assert {tuple(c.genes) for c in every_chromosome(lineage)} == {tuple(range(n_genes))}


# Probabilities are not refused. Each test shows whether a pair is crossed, a child mutated or a
# position exchanged by a fault that only that step can meet: single-point crossover of two genes,
# and swap mutation of one gene with every position exchanged. 0 crosses and exchanges only on a
# draw of exactly 0, one in 2^53.
CROSSED = dict(n_genes=2, p_mutation=0.0)
MUTATED = dict(n_genes=1, p_crossover=-1.0)
PROBABILITIES = [
    pytest.param(dict(CROSSED, p_crossover=math.nan), 0.0, EMPTY_RANGE, id="p_crossover nan"),
    pytest.param(dict(CROSSED, p_crossover=2.0), 0.0, EMPTY_RANGE, id="p_crossover 2"),
    pytest.param(dict(CROSSED, p_crossover=0.0), 0.0, None, id="p_crossover 0"),
    pytest.param(dict(CROSSED, p_crossover=-1.0), 0.0, None, id="p_crossover -1"),
    pytest.param(dict(MUTATED, p_mutation=2.0), 1.0, EMPTY_RANGE, id="p_mutation 2"),
    pytest.param(dict(MUTATED, p_mutation=math.nan), 1.0, None, id="p_mutation nan"),
    pytest.param(dict(MUTATED, p_mutation=0.0), 1.0, None, id="p_mutation 0"),
    pytest.param(dict(MUTATED, p_mutation=-1.0), 1.0, None, id="p_mutation -1"),
    pytest.param(dict(MUTATED, p_mutation=1.0), math.nan, EMPTY_RANGE, id="p_swap nan"),
    pytest.param(dict(MUTATED, p_mutation=1.0), 2.0, EMPTY_RANGE, id="p_swap 2"),
    pytest.param(dict(MUTATED, p_mutation=1.0), 0.0, None, id="p_swap 0"),
    pytest.param(dict(MUTATED, p_mutation=1.0), -1.0, None, id="p_swap -1"),
]


@pytest.mark.parametrize("changes, p_swap, text", PROBABILITIES)
def test_probabilities_outside_0_to_1(changes, p_swap, text):
    given = arguments(
        settings=settings(**changes),
        crossover=tm.CrossoverKinds.Point,
        mutator=tm.MutatorSwap(p_swap),
    )
    if text is None:
        check_lineage(tm.sequence_sga(**given), given["settings"], permutations=False)
    else:
        assert fault_of(lambda: tm.sequence_sga(**given)).args == (text,)


# Fewer genes than the matrix's side are scored against the whole side: with every cell a mark,
# the genes' own pairs are the marks above the diagonal, and the constant is the side's.
@pytest.mark.parametrize(
    "kind, n_genes, fitness",
    [("FeedbackMarks", 3, 10.0 - 3), ("FeedbackMarks", 4, 10.0 - 6), ("FeedbackDistance", 3, 16.0)],
)
def test_fewer_genes_than_the_side_of_the_matrix(kind, n_genes, fitness):
    lineage = run(settings=settings(n_genes=n_genes), evaluator=matrix(kind, [1.0] * 25))
    assert {c.fitness for c in every_chromosome(lineage)} == {fitness}


# ---------------------------------------------------------------------------------------------
# The lineage of a run


@pytest.mark.parametrize("n_generations", [1, 3])
@pytest.mark.parametrize("n_records", [None, 0, 2, 10])
def test_generations_records_and_caps(n_generations, n_records):
    lineage = run(settings=settings(n_generations=n_generations, n_records=n_records))
    assert lineage.n_generations == n_generations
    assert lineage.n_records == n_records
    generations = lineage.generations
    records = lineage.records
    # Newest first; the first population has been cut off.
    assert [p.generation for p in generations] == list(range(n_generations, 0, -1))
    assert all(len(p.chromosomes) == 8 for p in generations)
    every = n_generations + 1
    assert len(records) == (every if n_records is None else min(n_records, every))
    # Aligned at the front; the record of generation 0 outlives its population.
    for population, record in zip(generations, records):
        assert fields(record) == statistics([c.fitness for c in population.chromosomes])
    assert all(record.size == 8 for record in records)


SCORES = {
    "FeedbackMarks": scoring.feedback_marks,
    "FeedbackDistance": scoring.feedback_distance,
    "LowerLeftDistance": scoring.lower_left_distance,
}


@pytest.mark.parametrize("kind", list(SCORES))
@pytest.mark.parametrize("offset", [None, 7, 2**64 - 1])
@pytest.mark.parametrize(
    "cells, n_genes",
    [(MATRIX, 5), (WORKED_MATRIX, 3), (random_matrix(7, seed=1), 7), (random_matrix(7, seed=2), 4)],
    ids=["marks of every sort", "one mark", "7 by 7", "7 by 7, four genes"],
)
def test_every_fitness_is_the_score_of_its_genes(kind, offset, cells, n_genes):
    # Crossing every pair leaves every child without fitness, so every fitness is computed.
    lineage = run(
        settings=settings(n_genes=n_genes, p_crossover=1.0, n_hall_of_fame=3),
        evaluator=matrix(kind, cells, offset),
    )
    score = SCORES[kind]
    for chromosome in every_chromosome(lineage):
        assert chromosome.fitness == score(cells, chromosome.genes, offset or 0)


@pytest.mark.parametrize("kind", list(SCORES))
@pytest.mark.parametrize("selector", ["Roulette", "Random"])
def test_mutated_copies_are_scored_anew(kind, selector):
    # Most pairs pass uncrossed, as copies that keep their parents' fitness; a copy whose genes
    # the mutation then exchanges must not keep it.
    cells = random_matrix(8, seed=7, density=0.4)
    lineage = run(
        settings=settings(n_genes=8, p_crossover=0.2, p_mutation=0.5, n_generations=10,
                          n_hall_of_fame=5),
        evaluator=matrix(kind, cells),
        selector=getattr(tm.SelectorKinds, selector),
        mutator=tm.MutatorSwap(0.3),
    )
    score = SCORES[kind]
    for chromosome in every_chromosome(lineage):
        assert chromosome.fitness == score(cells, chromosome.genes)
    for population, record in zip(lineage.generations, lineage.records):
        assert fields(record) == statistics([score(cells, c.genes) for c in population.chromosomes])


def test_reference_scores_match_the_worked_examples():
    examples = [
        ([0, 1, 2], 2.0, 3.0, 3.0),
        ([1, 0, 2], 3.0, 4.0, 1.0),
        ([0, 2, 1], 2.0, 2.0, 4.0),
        ([1, 2, 0], 3.0, 4.0, 0.0),
        ([0, 1], 2.0, 3.0, 2.0),
    ]
    for genes, marks, distance, lower_left in examples:
        assert scoring.feedback_marks(WORKED_MATRIX, genes) == marks
        assert scoring.feedback_distance(WORKED_MATRIX, genes) == distance
        assert scoring.lower_left_distance(WORKED_MATRIX, genes) == lower_left


@pytest.mark.parametrize("kind", list(SCORES))
def test_hall_of_fame(kind):
    cells = random_matrix(6, seed=3, density=0.4)
    lineage = run(
        settings=settings(n_genes=6, n_generations=6, n_hall_of_fame=4),
        evaluator=matrix(kind, cells),
    )
    hall = lineage.hall_of_fame
    entries = hall.chromosomes
    fitness = [c.fitness for c in entries]
    assert hall.capacity == 4
    assert len(entries) == 4
    assert fitness == sorted(fitness, reverse=True)
    assert hall.uniques == {tuple(c.genes) for c in entries}
    assert len(hall.uniques) == len(entries)
    for entry in entries:
        assert entry.fitness == SCORES[kind](cells, entry.genes)
    # The best ever seen, and nothing better than the last entry left out.
    assert fitness[0] == max(record.max for record in lineage.records)
    for population in lineage.generations:
        for chromosome in population.chromosomes:
            if chromosome.fitness > fitness[-1]:
                assert tuple(chromosome.genes) in hall.uniques


@pytest.mark.parametrize("n_hall_of_fame, capacity", [(None, 1), (0, 0), (1, 1)])
def test_hall_of_fame_capacity(n_hall_of_fame, capacity):
    lineage = run(settings=settings(n_hall_of_fame=n_hall_of_fame))
    hall = lineage.hall_of_fame
    assert hall.capacity == capacity
    assert len(hall.chromosomes) == capacity
    assert hall.uniques == {tuple(c.genes) for c in hall.chromosomes}
    if capacity:
        assert hall.chromosomes[0].fitness == max(record.max for record in lineage.records)


@pytest.mark.parametrize("selector", ["Roulette", "Random"])
def test_ipx_and_swap_keep_permutations(selector):
    lineage = run(
        settings=settings(n_genes=12, p_crossover=0.7, p_mutation=1.0, n_hall_of_fame=5),
        evaluator=matrix("FeedbackDistance", random_matrix(12, seed=4)),
        selector=getattr(tm.SelectorKinds, selector),
        mutator=tm.MutatorSwap(0.5),
    )
    for chromosome in every_chromosome(lineage):
        assert sorted(chromosome.genes) == list(range(12))


@pytest.mark.parametrize("value, stored", [(2.5, 2.5), (3, 3.0), (-1.0, -1.0), (0.0, 0.0)])
@pytest.mark.parametrize("selector", ["Roulette", "Random"])
def test_value_evaluator_gives_every_fitness_its_value(value, stored, selector):
    # The genes are not read: more genes than any matrix would have.
    lineage = run(
        settings=settings(n_genes=20, n_hall_of_fame=3),
        evaluator=tm.EvaluatorValue(value),
        selector=getattr(tm.SelectorKinds, selector),
    )
    for chromosome in every_chromosome(lineage):
        assert chromosome.fitness == stored and type(chromosome.fitness) is float
    for record in lineage.records:
        assert fields(record) == statistics([stored] * 8)
    # Equal fitness ranks by admission: the first chromosomes of the first population stay.
    assert len(lineage.hall_of_fame.chromosomes) == 3


@pytest.mark.parametrize("selector", ["Roulette", "Random"])
def test_no_chromosomes(selector):
    lineage = run(
        settings=settings(n_chromosomes=0, n_generations=3, n_hall_of_fame=2),
        selector=getattr(tm.SelectorKinds, selector),
    )
    generations = lineage.generations
    assert [(p.generation, p.chromosomes) for p in generations] == [(3, []), (2, []), (1, [])]
    records = lineage.records
    assert len(records) == 4
    for record in records:
        assert fields(record) == (0, 0.0, 0.0, -0.0, 0.0, 0.0)
        assert math.copysign(1.0, record.sum) == -1.0
    assert lineage.hall_of_fame.chromosomes == []
    assert lineage.hall_of_fame.uniques == set()


@pytest.mark.parametrize("n_chromosomes", [2, 3, 5])
@pytest.mark.parametrize("crossover", ["IPX", "Point"])
def test_population_sizes(n_chromosomes, crossover):
    # An odd size: the crossover gives one more child, the mutation takes the size back.
    lineage = run(
        settings=settings(n_chromosomes=n_chromosomes),
        crossover=getattr(tm.CrossoverKinds, crossover),
    )
    assert [len(p.chromosomes) for p in lineage.generations] == [n_chromosomes] * 4
    assert [r.size for r in lineage.records] == [n_chromosomes] * 5


CROSSOVERS = [
    # crossover, genes per chromosome; the matrix has the genes' side
    pytest.param(lambda: tm.CrossoverKinds.Point, 5, id="single point"),
    pytest.param(lambda: tm.CrossoverBlend(0.0), 5, id="blend, alpha 0"),
    # With two genes every child value of alpha 0.5 lies in (-1, 2): the genes stay 0 and 1.
    pytest.param(lambda: tm.CrossoverBlend(0.5), 2, id="blend, alpha 0.5"),
    # A very large eta keeps each child within a millionth of its parent.
    pytest.param(lambda: tm.CrossoverSimulatedBinary(1e9), 5, id="simulated binary"),
]


@pytest.mark.parametrize("crossover, n_genes", CROSSOVERS)
@pytest.mark.parametrize("selector", ["Roulette", "Random"])
def test_crossovers_and_selectors_run(crossover, n_genes, selector):
    cells = random_matrix(n_genes, seed=5, density=0.5)
    lineage = run(
        settings=settings(n_genes=n_genes, n_generations=5, n_hall_of_fame=2),
        evaluator=matrix("LowerLeftDistance", cells),
        selector=getattr(tm.SelectorKinds, selector),
        crossover=crossover(),
    )
    assert [p.generation for p in lineage.generations] == [5, 4, 3, 2, 1]
    for chromosome in every_chromosome(lineage):
        assert len(chromosome.genes) == n_genes
        assert all(gene < n_genes for gene in chromosome.genes)
        assert chromosome.fitness == scoring.lower_left_distance(cells, chromosome.genes)
    for population, record in zip(lineage.generations, lineage.records):
        assert fields(record) == statistics([c.fitness for c in population.chromosomes])


# ---------------------------------------------------------------------------------------------
# What a call leaves behind

CALLS = [
    pytest.param(lambda: arguments(), id="a run"),
    pytest.param(
        lambda: arguments(crossover=tm.CrossoverBlend(0.0), selector=tm.SelectorKinds.Random),
        id="a blend run",
    ),
    pytest.param(lambda: arguments(settings=settings(n_chromosomes=1)), id="a fault"),
    pytest.param(lambda: arguments(recorder=tm.RecorderHdrHistogram(3)), id="a refused option"),
    pytest.param(lambda: arguments(convergence=0), id="a wrong type"),
]


@pytest.mark.parametrize("given", CALLS)
def test_the_arguments_are_unchanged(given):
    # Without NaN, so that every argument equals its twin.
    cells = random_matrix(5, seed=6)
    handed = given()
    handed["evaluator"] = matrix("FeedbackDistance", cells, 3)
    twins = given()
    twins["evaluator"] = matrix("FeedbackDistance", cells, 3)
    try:
        tm.sequence_sga(**handed)
    except (TypeError, ValueError):
        pass
    except BaseException as error:
        assert type(error).__name__ == "FaultException"
    for name, value in handed.items():
        assert value == twins[name], name
    assert handed["evaluator"].matrix == cells
    assert handed["evaluator"].offset == 3


def test_each_call_is_a_new_search():
    first = run(settings=settings(n_genes=5, n_generations=3))
    second = run(settings=settings(n_genes=5, n_generations=3))
    assert first is not second
    # No seed: two searches of 32 random orders each do not come out alike.
    assert first != second
