"""A small valid search and its pieces, for the tests that call sequence_sga."""

import math
import random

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
