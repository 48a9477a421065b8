"""A small valid search and its pieces, for the tests that call sequence_sga."""

import math
import random

import scoring
import tessal_mosk as tm

# Marks of every sort: NaN, infinity and negative values are marks, -0.0 is not; one on the
# diagonal.
ROWS = [
    [0.0, 1.0, 0.0, -0.0, 2.5],
    [0.0, 1.0, 0.0, math.nan, 0.0],
    [-1.0, 0.0, 0.0, 0.0, 0.0],
    [0.0, math.inf, 1.0, 0.0, -0.0],
    [1.0, 0.0, 0.0, 1.0, 0.0],
]
MATRIX = [cell for row in ROWS for cell in row]


def random_matrix(side, seed, density=0.3):
    draw = random.Random(seed)
    return [1.0 if draw.random() < density else 0.0 for _ in range(side * side)]


def settings(**changes):
    values = dict(n_genes=5, p_crossover=1.0, p_mutation=0.5, n_chromosomes=8, n_generations=4)
    values.update(changes)
    return tm.SequencingSettings(**values)


def matrix(kind="FeedbackMarks", cells=MATRIX, offset=None):
    return tm.EvaluatorMatrix(getattr(tm.EvaluatorKinds, kind), cells, offset)


def arguments(**changes):
    """The eight arguments of a small valid run, in parameter order; `changes` replaces some."""
    values = {
        "settings": settings(),
        "generator": tm.GeneratorKinds.RandomSequence,
        "evaluator": matrix(),
        "recorder": tm.RecorderKinds.FitnessStatistics,
        "selector": tm.SelectorKinds.Roulette,
        "crossover": tm.CrossoverKinds.IPX,
        "mutator": tm.MutatorSwap(0.3),
        "convergence": tm.ConvergenceKinds.Never,
    }
    values.update(changes)
    return values


def run(**changes):
    return tm.sequence_sga(**arguments(**changes))


def positional(**changes):
    return list(arguments(**changes).values())


def without(*names):
    return {name: value for name, value in arguments().items() if name not in names}


def every_chromosome(lineage):
    for population in lineage.generations:
        yield from population.chromosomes
    yield from lineage.hall_of_fame.chromosomes


def alike(a, b):
    """Float equality under which NaN equals NaN."""
    return a == b or (a != a and b != b)


def check_lineage(lineage, given, score=None, permutations=True):
    """Asserts what the lineage of a run with the settings `given` keeps: its generations
    numbered newest first, each of the population size; genes of the length asked for
    (permutations, unless the crossover may repeat genes); every fitness the score of its genes
    when `score` is given; one record per population (generation 0 included), aligned with the
    generations and cut to n_records; a hall of fame within its capacity, best first, of unique
    genes, holding every order better than its last entry."""
    n = given.n_generations
    assert type(lineage) is tm.Lineage
    assert lineage.n_generations == n
    assert lineage.n_records == given.n_records
    generations = lineage.generations
    assert [p.generation for p in generations] == list(range(n, 0, -1))
    assert all(len(p.chromosomes) == given.n_chromosomes for p in generations)
    for chromosome in every_chromosome(lineage):
        genes = chromosome.genes
        assert len(genes) == given.n_genes
        if permutations:
            assert sorted(genes) == list(range(given.n_genes))
        assert type(chromosome.fitness) is float
        if score is not None:
            assert alike(chromosome.fitness, score(genes)), (genes, chromosome.fitness)

    records = lineage.records
    every = n + 1
    assert len(records) == (every if given.n_records is None else min(given.n_records, every))
    for population, record in zip(generations, records):
        expected = scoring.statistics([c.fitness for c in population.chromosomes])
        assert all(map(alike, scoring.fields(record), expected)), (record, expected)

    hall = lineage.hall_of_fame
    capacity = 1 if given.n_hall_of_fame is None else given.n_hall_of_fame
    assert hall.capacity == capacity
    entries = hall.chromosomes
    assert len(entries) <= capacity
    keys = [tuple(c.genes) for c in entries]
    assert len(set(keys)) == len(keys)
    assert hall.uniques == set(keys)
    fitness = [c.fitness for c in entries]
    if any(math.isnan(f) for f in fitness):
        # Only a constant NaN fitness gives NaN, and then every entry has it.
        assert all(math.isnan(f) for f in fitness)
        return
    assert fitness == sorted(fitness, reverse=True)
    if capacity == 0:
        return
    full = len(entries) == capacity
    for population in generations:
        for chromosome in population.chromosomes:
            if not full or chromosome.fitness > fitness[-1]:
                assert tuple(chromosome.genes) in hall.uniques, chromosome.genes
