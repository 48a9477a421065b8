"""Orders the elements of a dependency matrix so that fewer of its marks lie above the diagonal.

A matrix is planted: elements in a hidden order, each depending on some earlier ones (a mark in
row r, column c: r depends on c), plus 4 marks against that order. Its rows and columns are then
relabelled at random, so the matrix as given shows no structure: 95 of its marks lie above the
diagonal. The search (FeedbackDistance, whose fitness is highest when no mark lies above the
diagonal) brings that down to about 20 to 35 in its best order; each run differs, as the search
cannot be seeded. It does not find the planted order, with its 4: roulette selection on scores
that all stand on one large constant presses only gently, and nothing keeps the best order from
one generation to the next. The table shows the fitness rising over the first few hundred
generations and then holding about level; the matrix, before and after, shows most marks moved
below the diagonal. Above the table stands the best possible fitness, that of an order with no
mark above the diagonal. The table shows the best of every 100th population only, while the hall
of fame keeps the best order of all of them: its fitness can stand above every row.

    python examples/sequence.py
"""

import math
import random

import tessal_mosk as tm

ELEMENTS = 30
DENSITY = 0.5  # share of the pairs below the diagonal of the hidden order that carry a mark
FEEDBACK = 4  # marks against the hidden order
SEED = 11  # for the planted matrix only: the search itself cannot be seeded

# Each matrix score stands on a large constant (the total distance of all pairs, here), so
# roulette selection, which draws in proportion to fitness, presses only gently: a dense matrix
# spreads the scores further, and many generations make up for the rest. Without elitism, a low
# crossover probability passes most pairs on as copies, so good orders survive; rare swaps add
# variety.
KIND = tm.EvaluatorKinds.FeedbackDistance
CHROMOSOMES = 200
GENERATIONS = 1000  # the lineage keeps every population, so mind the memory when raising it
P_CROSSOVER = 0.2
P_MUTATION = 0.05
P_SWAP = 0.02
EVERY = 100  # generations between two rows of the table


def planted(n):
    """A flat n-by-n matrix of marks with a hidden near-triangular order."""
    draw = random.Random(SEED)
    hidden = list(range(n))
    draw.shuffle(hidden)  # hidden[position] is the element at that position
    cells = [0.0] * (n * n)
    for r in range(n):
        for c in range(r):
            if draw.random() < DENSITY:
                cells[hidden[r] * n + hidden[c]] = 1.0
    for r, c in draw.sample([(r, c) for r in range(n) for c in range(r + 1, n)], FEEDBACK):
        cells[hidden[r] * n + hidden[c]] = 1.0
    return cells, hidden


def above_diagonal(cells, n, order):
    """The marks that lie above the diagonal once rows and columns follow `order`."""
    return sum(1 for i in range(n) for k in range(i + 1, n) if cells[order[i] * n + order[k]])


def best_possible(n):
    """The fitness that FeedbackDistance gives an order with no mark above the diagonal."""
    return n * (n * n - 1) // 6


def feedback_distance(cells, n, order):
    """The fitness that FeedbackDistance gives `order`: the best possible, less the distance
    k - i of every mark above the diagonal."""
    return best_possible(n) - sum(
        k - i for i in range(n) for k in range(i + 1, n) if cells[order[i] * n + order[k]]
    )


def rows(cells, n, order):
    return ["".join("#" if cells[r * n + c] else "." for c in order) for r in order]


def main():
    n = ELEMENTS
    cells, hidden = planted(n)
    settings = tm.SequencingSettings(
        n_genes=n,
        p_crossover=P_CROSSOVER,
        p_mutation=P_MUTATION,
        n_chromosomes=CHROMOSOMES,
        n_generations=GENERATIONS,
    )
    lineage = tm.sequence_sga(
        settings=settings,
        generator=tm.GeneratorKinds.RandomSequence,
        evaluator=tm.EvaluatorMatrix(KIND, cells),
        recorder=tm.RecorderKinds.FitnessStatistics,
        selector=tm.SelectorKinds.Roulette,
        crossover=tm.CrossoverKinds.IPX,
        mutator=tm.MutatorSwap(P_SWAP),
        convergence=tm.ConvergenceKinds.Never,
    )

    # One record per population, generation 0 included, newest first.
    records = lineage.records[::-1]
    print(f"{n} elements, {CHROMOSOMES} chromosomes, {GENERATIONS} generations, {KIND!r}")
    print(f"best possible fitness {best_possible(n)}: no mark above the diagonal")
    print(f"{'generation':>10} {'best':>8} {'mean':>10} {'worst':>8} {'std dev':>8}")
    for generation, record in enumerate(records):
        if generation % EVERY == 0 or generation == len(records) - 1:
            print(
                f"{generation:>10} {record.max:>8.0f} {record.mean:>10.1f} {record.min:>8.0f}"
                f" {math.sqrt(record.variance):>8.1f}"
            )

    best = lineage.hall_of_fame.chromosomes[0]
    given = list(range(n))
    print(f"\nbest fitness of all {len(records)} populations (the hall of fame's first): "
          f"{best.fitness:.0f} of {best_possible(n)} (the planted order: "
          f"{feedback_distance(cells, n, hidden)})")
    print(f"best order: {' '.join(map(str, best.genes))}")
    print(
        f"marks above the diagonal: {above_diagonal(cells, n, given)} as given, "
        f"{above_diagonal(cells, n, best.genes)} in the best order, "
        f"{above_diagonal(cells, n, hidden)} in the planted one"
    )
    print(f"\n{'as given':<{n}}    {'best order'}")
    for before, after in zip(rows(cells, n, given), rows(cells, n, best.genes)):
        print(f"{before}    {after}")


if __name__ == "__main__":
    main()
