"""Plain reference scores and statistics, to check what a run hands back against.

Written straight from the definitions of the scores, cell by cell; they share nothing with the
module's evaluators.
"""

import math

WRAP = 2**64


def side(matrix):
    """The side of a square matrix given as a flat list of cells, row by row."""
    n = math.isqrt(len(matrix))
    assert n * n == len(matrix)
    return n


def is_mark(value):
    # NaN is a mark, -0.0 is not.
    return value != 0.0


def marked(matrix, genes):
    """The marked cells of the reordered matrix, as (row position, column position) pairs."""
    n = side(matrix)
    for i, row in enumerate(genes):
        for k, column in enumerate(genes):
            if row >= n or column >= n:
                raise IndexError("gene outside the matrix")
            if is_mark(matrix[row * n + column]):
                yield i, k


def feedback_marks(matrix, genes, offset=0):
    n = side(matrix)
    count = sum(1 for i, k in marked(matrix, genes) if i < k)
    pairs = ((n - 1) * n % WRAP) >> 1
    return float((pairs - count + offset) % WRAP)


def feedback_distance(matrix, genes, offset=0):
    n = side(matrix)
    total = sum(k - i for i, k in marked(matrix, genes) if i < k)
    span = ((n * n - 1) * n % WRAP) // 6
    return float((span - total + offset) % WRAP)


def lower_left_distance(matrix, genes, offset=0):
    last = len(genes) - 1
    total = sum((last - i) + k for i, k in marked(matrix, genes))
    return float((total + offset) % WRAP)


def statistics(fitness):
    """(size, min, max, sum, mean, variance) of fitness values in population order.

    The variance is the population variance: the squared deviations summed in order, divided by
    the count.
    """
    size = len(fitness)
    if size == 0:
        return (0, 0.0, 0.0, -0.0, 0.0, 0.0)
    # Added one by one: the built-in sum() may compensate its rounding.
    total = -0.0
    for x in fitness:
        total += x
    mean = total / size
    low = high = fitness[0]
    squares = 0.0
    for x in fitness:
        if x < low:
            low = x
        if x > high:
            high = x
        deviation = mean - x
        squares += deviation * deviation
    return (size, low, high, total, mean, squares / size)


def fields(record):
    """The six fields of a FitnessStatistics, in declaration order."""
    return (record.size, record.min, record.max, record.sum, record.mean, record.variance)
