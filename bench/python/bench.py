"""tessal_mosk.sequence_sga beside DEAP and pymoo on one random feedback-marks problem.

Run through scripts/bench-python, which makes the virtual environment that holds DEAP, pymoo
and NumPy; none of them is a dependency of the module. Three sections, all in this one process
except the memory run, which gets a fresh interpreter of its own:

1. The same search in the three libraries (roulette or tournament, order-preserving crossover,
   swap or inversion mutation, the same fitness), median wall time over the repeats, the best
   fitness each reached and the ratio peer / tessal_mosk.
2. The Python side of a run: what sequence_sga spends on converting its arguments and its result,
   and what reading every gene of a result costs, each against building the same data as nested
   lists in plain Python.
3. Peak memory of a run that keeps every population, against the bytes of those genes, and what
   the process still holds once the lineage is dropped.

Figures are ratios measured in this run; the times are printed beside them.
"""

import argparse
import gc
import json
import math
import os
import platform
import random
import statistics
import subprocess
import sys
import time
from dataclasses import dataclass

import numpy as np

P_CROSSOVER = 0.9
P_MUTATION = 0.3
P_SWAP = 0.05
HALL_OF_FAME = 10
DENSITY = 0.1
SEED = 20240601

# What the module's side needs; when any of it is missing only the peers are measured.
MODULE_NAMES = (
    "sequence_sga", "SequencingSettings", "GeneratorKinds", "EvaluatorMatrix", "EvaluatorKinds",
    "EvaluatorValue", "RecorderKinds", "SelectorKinds", "CrossoverKinds", "MutatorSwap",
    "ConvergenceKinds",
)


def load_module():
    """The module, or None and the reason it cannot be measured."""
    try:
        import tessal_mosk
    except ImportError as error:
        return None, f"tessal_mosk cannot be imported ({error})"
    missing = [name for name in MODULE_NAMES if not hasattr(tessal_mosk, name)]
    if missing:
        return None, "tessal_mosk has no " + ", ".join(missing) + " yet"
    return tessal_mosk, None


tm, MODULE_MISSING = load_module()


@dataclass(frozen=True)
class Config:
    n: int
    chromosomes: int
    generations: int

    def label(self):
        return f"n={self.n}, {self.chromosomes} chromosomes, {self.generations} generations"


# ---------------------------------------------------------------------------------------------
# The problem and its fitness


class Problem:
    """A random n x n matrix of marks: DENSITY of the off-diagonal cells hold 1.0, the rest 0.0
    (diagonal cells never count in this score, so none is spent there)."""

    def __init__(self, n, seed):
        rng = np.random.default_rng(seed)
        off_diagonal = np.flatnonzero(~np.eye(n, dtype=bool))
        chosen = rng.choice(off_diagonal, size=round(DENSITY * n * (n - 1)), replace=False)
        cells = np.zeros(n * n)
        cells[chosen] = 1.0
        self.n = n
        self.flat = cells.tolist()  # what the module is given: row by row, floats
        self.fitness = FeedbackMarks(self.flat, n)


class FeedbackMarks:
    """The module's feedback-marks score in NumPy, maximised: the pairs of positions n(n-1)/2
    minus the marks above the diagonal of the reordered matrix M[p][p] (offset 0).

    For a permutation p a mark (a, b) with a != b lies above the diagonal exactly when a stands
    before b, so the count is taken over the marks alone through the positions of the genes;
    a diagonal mark never lies above it. That is several times quicker than gathering the
    reordered matrix, and the self-check holds it to the cell-by-cell definition."""

    def __init__(self, flat, n):
        marks = np.asarray(flat, dtype=float).reshape(n, n) != 0.0  # NaN is a mark, -0.0 is not
        self.n = n
        self.rows, self.columns = np.nonzero(marks & ~np.eye(n, dtype=bool))
        self.pairs = (n * (n - 1)) // 2
        self.order = np.arange(n)

    def score(self, genes):
        """One order (any sequence of ints)."""
        position = np.empty(self.n, dtype=np.intp)
        position[np.asarray(genes, dtype=np.intp)] = self.order
        return float(self.pairs - np.count_nonzero(position[self.rows] < position[self.columns]))

    def scores(self, orders):
        """One score per row of a 2-D array of orders, in blocks that keep temporaries small."""
        orders = np.asarray(orders, dtype=np.intp)
        result = np.empty(len(orders))
        block = max(1, 4_000_000 // max(1, len(self.rows)))
        for start in range(0, len(orders), block):
            part = orders[start:start + block]
            position = np.empty_like(part)
            np.put_along_axis(position, part, self.order[None, :], axis=1)
            above = position[:, self.rows] < position[:, self.columns]
            result[start:start + block] = self.pairs - np.count_nonzero(above, axis=1)
        return result


def feedback_marks_by_cells(flat, n, genes):
    """The definition read cell by cell: the reference of the self-check."""
    count = 0
    for i in range(len(genes) - 1):
        row = genes[i] * n
        for k in range(i + 1, len(genes)):
            if flat[row + genes[k]] != 0.0:
                count += 1
    return float((n * (n - 1)) // 2 - count)


def check(condition, message):
    if not condition:
        print(f"self-check failed: {message}", file=sys.stderr)
        sys.exit(2)


def self_check(problem):
    """Holds the NumPy score to the cell-by-cell one, on a small worked case and on random orders
    of the benchmark problem, and, when the module is there, to the module's own fitness."""
    small = [0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0]
    small_fitness = FeedbackMarks(small, 3)
    for genes, expected in (([0, 1, 2], 2.0), ([1, 0, 2], 3.0), ([0, 2, 1], 2.0), ([1, 2, 0], 3.0)):
        got = (small_fitness.score(genes), feedback_marks_by_cells(small, 3, genes))
        check(got == (expected, expected), f"{genes} scores {got}, not {expected}")

    rng = np.random.default_rng(SEED + 1)
    n = problem.n
    orders = [list(range(n)), list(range(n - 1, -1, -1))] + [
        rng.permutation(n).tolist() for _ in range(20)]
    by_cells = [feedback_marks_by_cells(problem.flat, n, genes) for genes in orders]
    check([problem.fitness.score(genes) for genes in orders] == by_cells,
          "the NumPy score of single orders differs from the cell-by-cell score")
    check(problem.fitness.scores(np.array(orders)).tolist() == by_cells,
          "the NumPy score of a block of orders differs from the cell-by-cell score")
    lines = [f"NumPy score = cell-by-cell score on {len(orders)} orders of n={n} and 4 of n=3"]

    if tm is not None:
        # One generation without mutation keeps every fitness the score of its own genes (a copy
        # that is mutated would keep its parent's), so each must equal the NumPy score.
        lineage = tm.sequence_sga(
            *tessal_arguments(problem.flat, n, 200, 1, p_crossover=0.5, p_mutation=-1.0))
        chromosomes = lineage.generations[0].chromosomes
        for chromosome in chromosomes:
            score = problem.fitness.score(chromosome.genes)
            check(chromosome.fitness == score, f"tessal_mosk gives {chromosome.genes} the fitness "
                                               f"{chromosome.fitness}, the NumPy score is {score}")
        lines.append(f"NumPy score = tessal_mosk's fitness on {len(chromosomes)} chromosomes")
    return lines


# ---------------------------------------------------------------------------------------------
# The three contenders. Each takes the problem and the sizes, runs one whole search, drops
# everything but its best orders and returns them as (genes, fitness the library reported) pairs,
# best first.


def tessal_arguments(flat, n, chromosomes, generations, **changes):
    """The eight arguments of sequence_sga for the benchmark's search; changes go to the
    settings."""
    settings = dict(n_chromosomes=chromosomes, n_generations=generations,
                    n_hall_of_fame=HALL_OF_FAME)
    settings.update(changes)
    return (
        tm.SequencingSettings(n, settings.pop("p_crossover", P_CROSSOVER),
                              settings.pop("p_mutation", P_MUTATION), **settings),
        tm.GeneratorKinds.RandomSequence,
        tm.EvaluatorMatrix(tm.EvaluatorKinds.FeedbackMarks, flat),
        tm.RecorderKinds.FitnessStatistics,
        tm.SelectorKinds.Roulette,
        tm.CrossoverKinds.IPX,
        tm.MutatorSwap(P_SWAP),
        tm.ConvergenceKinds.Never,
    )


def run_tessal(problem, config):
    # The lineage keeps every population (n_generations is also its cap); it is dropped here,
    # inside the timed call, as the peers drop theirs.
    lineage = tm.sequence_sga(*tessal_arguments(problem.flat, problem.n, config.chromosomes,
                                                   config.generations))
    best = lineage.hall_of_fame.chromosomes
    return [(chromosome.genes, chromosome.fitness) for chromosome in best]


def setup_deap():
    from deap import base, creator

    if not hasattr(creator, "FitnessMax"):
        creator.create("FitnessMax", base.Fitness, weights=(1.0,))
        creator.create("Individual", list, fitness=creator.FitnessMax)


def run_deap(problem, config):
    # eaSimple's varAnd crosses each pair with cxpb and then mutates each child with mutpb, and
    # mutShuffleIndexes swaps each position with indpb with a uniform other position: the same
    # three probabilities as the module's p_crossover, p_mutation and p_swap, one to one.
    from deap import algorithms, base, creator, tools

    n, fitness = problem.n, problem.fitness
    toolbox = base.Toolbox()
    toolbox.register("indices", random.sample, range(n), n)
    toolbox.register("individual", tools.initIterate, creator.Individual, toolbox.indices)
    toolbox.register("population", tools.initRepeat, list, toolbox.individual)
    toolbox.register("evaluate", lambda individual: (fitness.score(individual),))
    toolbox.register("mate", tools.cxOrdered)
    toolbox.register("mutate", tools.mutShuffleIndexes, indpb=P_SWAP)
    toolbox.register("select", tools.selRoulette)

    # The same statistics as the module's record of each generation.
    stats = tools.Statistics(lambda individual: individual.fitness.values[0])
    for name, function in (("size", len), ("min", np.min), ("max", np.max), ("sum", np.sum),
                           ("mean", np.mean), ("variance", np.var)):
        stats.register(name, function)
    hall_of_fame = tools.HallOfFame(HALL_OF_FAME)
    algorithms.eaSimple(toolbox.population(n=config.chromosomes), toolbox, P_CROSSOVER,
                        P_MUTATION, config.generations, stats=stats, halloffame=hall_of_fame,
                        verbose=False)
    return [(list(individual), individual.fitness.values[0]) for individual in hall_of_fame]


def run_pymoo(problem, config):
    # pymoo's GA: binary tournament selection (its default; it has no roulette) and elitist
    # survival of the best pop_size of parents and children. Probabilities:
    # - OrderCrossover(prob=0.9) crosses each mating with 0.9, as p_crossover does a pair;
    # - InversionMutation draws against its prob twice (once inside the operator, once in the
    #   Mutation base class), so an individual is mutated with prob squared: prob is
    #   sqrt(p_mutation) to mutate 30% of them. Inversion reverses one random segment; it has
    #   no per-position probability, so p_swap has no counterpart.
    # - Duplicate elimination is off: it compares every child with every member of the
    #   population and refills, work that neither other contender does.
    # - n_gen counts the first population as generation 1, hence generations + 1.
    # The fitness is evaluated for the whole offspring at once (pymoo's vectorised Problem).
    from pymoo.algorithms.soo.nonconvex.ga import GA
    from pymoo.core.problem import Problem as PymooProblem
    from pymoo.operators.crossover.ox import OrderCrossover
    from pymoo.operators.mutation.inversion import InversionMutation
    from pymoo.operators.sampling.rnd import PermutationRandomSampling
    from pymoo.optimize import minimize

    fitness = problem.fitness

    class FeedbackMarksProblem(PymooProblem):
        def __init__(self):
            super().__init__(n_var=problem.n, n_obj=1, xl=0, xu=problem.n - 1, vtype=int)

        def _evaluate(self, x, out, *args, **kwargs):
            out["F"] = -fitness.scores(x)  # pymoo minimises

    algorithm = GA(pop_size=config.chromosomes, sampling=PermutationRandomSampling(),
                   crossover=OrderCrossover(prob=P_CROSSOVER),
                   mutation=InversionMutation(prob=math.sqrt(P_MUTATION)),
                   eliminate_duplicates=False)
    result = minimize(FeedbackMarksProblem(), algorithm, ("n_gen", config.generations + 1),
                      verbose=False)
    return [(result.X.tolist(), -float(result.F[0]))]


# ---------------------------------------------------------------------------------------------
# Timing helpers


def timed(function, *args):
    """Wall time of one call with the cyclic collector held off, and the call's result."""
    gc.collect()
    gc.disable()
    try:
        start = time.perf_counter()
        result = function(*args)
        elapsed = time.perf_counter() - start
    finally:
        gc.enable()
    return elapsed, result


def median_time(repeats, function, *args):
    times = []
    result = None
    for _ in range(repeats):
        elapsed, result = timed(function, *args)
        times.append(elapsed)
    return statistics.median(times), result


def seconds(value):
    if value >= 1.0:
        return f"{value:.2f} s"
    if value >= 1e-3:
        return f"{value * 1e3:.2f} ms"
    return f"{value * 1e6:.1f} us"


def times_ratio(ratio):
    return f"{ratio:.0f}x" if ratio >= 10 else f"{ratio:.2f}x"


def print_table(header, rows):
    widths = [max(len(str(cell)) for cell in column) for column in zip(header, *rows)]
    for index, row in enumerate([header] + rows):
        print("  " + "  ".join(f"{str(cell):<{width}}" if i == 0 else f"{str(cell):>{width}}"
                               for i, (cell, width) in enumerate(zip(row, widths))).rstrip())
        if index == 0:
            print("  " + "  ".join("-" * width for width in widths))


# ---------------------------------------------------------------------------------------------
# 1. The searches side by side


def compare_searches(configs, repeats, module_repeats):
    contenders = [("DEAP", run_deap), ("pymoo", run_pymoo)]
    if tm is not None:
        contenders.insert(0, ("tessal_mosk", run_tessal))

    # A tiny run of each first, so that imports and first-use costs fall outside the timings.
    warm = Problem(12, SEED)
    for _, run in contenders:
        run(warm, Config(12, 10, 2))

    ratios = {}
    for config in configs:
        problem = Problem(config.n, SEED + config.n)
        times = {name: [] for name, _ in contenders}
        best = {}
        # Interleaved, so that a drift of the machine reaches every contender alike.
        for _ in range(repeats):
            for name, run in contenders:
                for _ in range(module_repeats if name == "tessal_mosk" else 1):
                    elapsed, best[name] = timed(run, problem, config)
                    times[name].append(elapsed)
        median = {name: statistics.median(values) for name, values in times.items()}

        print(f"\n{config.label()} (pairs {problem.fitness.pairs}, "
              f"{len(problem.fitness.rows)} marks; a higher fitness is better)")
        rows = []
        notes = []
        for name, _ in contenders:
            entries = best[name]
            # The best order's score recomputed from its genes: the module's hall of fame keeps
            # the fitness a chromosome carried, and a mutated copy carries its parent's.
            scores = [problem.fitness.score(genes) for genes, _ in entries]
            stale = sum(stored != score for (_, stored), score in zip(entries, scores))
            if stale:
                notes.append(f"{name}: {stale} of {len(entries)} hall-of-fame entries carry a "
                             f"fitness that is not their genes' score (the first: stored "
                             f"{entries[0][1]:.0f}, score {scores[0]:.0f})")
            ratio = ""
            if name != "tessal_mosk" and tm is not None:
                ratio = median[name] / median["tessal_mosk"]
                ratios.setdefault(name, []).append((config.n, ratio))
                ratio = times_ratio(ratio)
            rows.append([name, f"{len(times[name])}", seconds(median[name]), f"{max(scores):.0f}",
                         ratio])
        print_table(["contender", "runs", "median", "best fitness", "peer / tessal_mosk"], rows)
        print("  (best fitness: the score of the best genes each returned, recomputed in NumPy)")
        for note in notes:
            print("  note: " + note)

    if ratios:
        print("\ngoals: at n=100 at least 400x faster than each peer; the ratio must not shrink "
              "as n grows")
        for name, found in ratios.items():
            found.sort()
            growth = " -> ".join(f"{times_ratio(ratio)} (n={n})" for n, ratio in found)
            fast = found[0][1] >= 400
            kept = all(b >= a for (_, a), (_, b) in zip(found, found[1:]))
            print(f"  {name:<6} {growth}: 400x {'met' if fast else 'NOT met'}, "
                  f"{'does not shrink' if kept else 'SHRINKS'}")


# ---------------------------------------------------------------------------------------------
# 2. The Python side of a run


def plain_rows(flat, n):
    """The matrix as nested lists of rows, from a prebuilt flat list."""
    return [flat[row:row + n] for row in range(0, n * n, n)]


def plain_generations(flat, generations, chromosomes, n):
    """The genes of a lineage as nested lists, generation by chromosome, from a prebuilt flat
    list of the same values."""
    size = chromosomes * n
    return [[flat[start:start + n] for start in range(base, base + size, n)]
            for base in range(0, generations * size, size)]


def read_genes(lineage):
    return [[chromosome.genes for chromosome in population.chromosomes]
            for population in lineage.generations]


def python_side(config, repeats):
    """Each row times one task of the Python side against plain Python building the same
    amount of data as nested lists (a slice of a prebuilt flat list per inner list, the cheapest
    way Python has to make them):

    - building the eight option objects, which copies the n*n matrix into the module, against
      building the matrix's rows;
    - sequence_sga's conversion of its arguments: a call with n_chromosomes 0 converts and checks
      all eight arguments and builds the evaluator, then searches nothing and returns a lineage
      of one empty population; the whole call, against the matrix's rows;
    - sequence_sga's conversion of its result: a run that keeps every population but does next to
      no search work (random selection, p_crossover and p_mutation below 0, so pairs are copied
      and never mutated, and a constant evaluator that only the first population needs). Its
      whole call is an upper bound on the conversion of the lineage it returns (the run still
      copies each population three times per generation), against the lineage's genes as nested
      lists;
    - reading every gene of a real run's result once, lineage.generations -> chromosomes ->
      genes, against the same nested lists built from the flat list of those genes.

    The ratio is module / plain Python; the goal for each is at most 2x."""
    n, chromosomes, generations = config.n, config.chromosomes, config.generations
    problem = Problem(n, SEED + n)
    rows = []

    def row(what, module_time, plain_time):
        ratio = module_time / plain_time
        rows.append([what, seconds(module_time), seconds(plain_time), times_ratio(ratio),
                     "met" if ratio <= 2.0 else "NOT met"])

    plain_matrix = median_time(repeats, plain_rows, problem.flat, n)[0]
    row(f"building the option objects ({n}x{n} matrix)",
        median_time(repeats, tessal_arguments, problem.flat, n, chromosomes, generations)[0],
        plain_matrix)

    arguments = tessal_arguments(problem.flat, n, 0, 1)
    row("sequence_sga: converting its arguments",
        median_time(repeats, tm.sequence_sga, *arguments)[0], plain_matrix)

    lineage = tm.sequence_sga(*tessal_arguments(problem.flat, n, chromosomes, generations))
    genes = read_genes(lineage)
    flat = [gene for population in genes for chromosome in population for gene in chromosome]
    assert len(flat) == generations * chromosomes * n
    assert plain_generations(flat, generations, chromosomes, n) == genes
    plain_lineage = median_time(repeats, plain_generations, flat, generations, chromosomes, n)[0]

    idle = list(tessal_arguments(problem.flat, n, chromosomes, generations, p_crossover=-1.0,
                                 p_mutation=-1.0))
    idle[2] = tm.EvaluatorValue(1.0)
    idle[4] = tm.SelectorKinds.Random
    row("sequence_sga: converting its result (upper bound)",
        median_time(repeats, tm.sequence_sga, *idle)[0], plain_lineage)

    row("reading every gene of the result once",
        median_time(repeats, read_genes, lineage)[0], plain_lineage)
    del lineage, genes, flat

    print(f"\nPython side of a run, {config.label()} kept "
          f"({generations * chromosomes * n} genes); module against plain Python "
          "building the same nested lists")
    print_table(["measure", "module", "plain Python", "ratio", "goal <= 2x"], rows)


# ---------------------------------------------------------------------------------------------
# 3. Memory, in a fresh interpreter


def status_kib(*fields):
    found = {}
    with open("/proc/self/status") as status:
        for line in status:
            key, _, value = line.partition(":")
            if key in fields:
                found[key] = int(value.split()[0])
    return [found[field] for field in fields]


def reset_peak():
    """Sets VmHWM back to the current RSS (Linux 4.0 on); False where that is refused."""
    try:
        with open("/proc/self/clear_refs", "w") as clear_refs:
            clear_refs.write("5")
        return True
    except OSError:
        return False


def trim():
    """Hands the allocator's free memory back to the system, so that what RSS still counts is
    memory in use, not memory cached for reuse."""
    import ctypes

    gc.collect()
    try:
        ctypes.CDLL("libc.so.6").malloc_trim(0)
    except (OSError, AttributeError):
        pass


def memory_child(n, chromosomes, generations):
    """One run that keeps all its populations, measured by the process's own RSS; prints JSON.
    The lineage's attributes are never read, since each read would build new objects."""
    problem_flat = Problem(n, SEED).flat
    arguments = tessal_arguments(problem_flat, n, chromosomes, generations)
    del problem_flat
    report = {"peak_reset": True}

    def one_run():
        trim()
        before, = status_kib("VmRSS")
        report["peak_reset"] &= reset_peak()
        lineage = tm.sequence_sga(*arguments)
        peak, after_call = status_kib("VmHWM", "VmRSS")
        del lineage
        gc.collect()
        after_drop, = status_kib("VmRSS")
        trim()
        after_trim, = status_kib("VmRSS")
        return dict(before=before, peak=peak, after_call=after_call, after_drop=after_drop,
                    after_trim=after_trim)

    report["first"] = one_run()
    report["second"] = one_run()
    print(json.dumps(report))


def memory(n, chromosomes, generations):
    output = subprocess.run(
        [sys.executable, os.path.abspath(__file__), "--memory-child",
         f"{n},{chromosomes},{generations}"], check=True, stdout=subprocess.PIPE, text=True).stdout
    report = json.loads(output.strip().splitlines()[-1])
    first, second = report["first"], report["second"]
    gene_bytes = generations * chromosomes * n * 8
    mib = 1024 * 1024
    ratio = (first["peak"] - first["before"]) * 1024 / gene_bytes

    def change(kib):
        return f"{kib / 1024:+.1f} MiB"

    print(f"\nmemory of one run in a fresh process: {chromosomes} chromosomes x {n} genes, "
          f"{generations} populations kept = {gene_bytes / mib:.1f} MiB of genes (8 bytes each)")
    if not report["peak_reset"]:
        print("  (the peak could not be reset before the call: it is the process's peak so far)")
    print(f"  peak RSS during the call - RSS before / bytes of the genes: {ratio:.3f}x "
          f"(goal <= 1.25x: {'met' if ratio <= 1.25 else 'NOT met'})")
    print(f"  RSS just after the call - before: {change(first['after_call'] - first['before'])}")
    print(f"  RSS once the lineage is dropped - before the call: "
          f"{change(first['after_drop'] - first['before'])}, "
          f"{change(first['after_trim'] - first['before'])} once the allocator has returned its "
          f"free memory")
    print(f"  the same after a second run in that process, against before the first: "
          f"{change(second['after_trim'] - first['before'])} (goal: the module keeps nothing)")


# ---------------------------------------------------------------------------------------------


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quick", action="store_true",
                        help="a tenth of the generations and one repeat: a smoke run whose "
                             "ratios are only indicative")
    parser.add_argument("--repeats", type=int, default=None,
                        help="runs of each peer per problem (default 3, 1 with --quick); "
                             "tessal_mosk runs five times as often, being that much cheaper")
    parser.add_argument("--memory-child", help=argparse.SUPPRESS)
    options = parser.parse_args()

    if options.memory_child:
        memory_child(*(int(part) for part in options.memory_child.split(",")))
        return 0

    from importlib.metadata import version

    setup_deap()
    repeats = options.repeats or (1 if options.quick else 3)
    divisor = 10 if options.quick else 1
    configs = [Config(100, 200, 100 // divisor), Config(300, 500, 50 // divisor)]

    print(f"tessal_mosk against DEAP {version('deap')} and pymoo {version('pymoo')} "
          f"(NumPy {version('numpy')}, Python {platform.python_version()})")
    print(f"crossover {P_CROSSOVER}, mutation {P_MUTATION}, swap {P_SWAP}, hall of fame "
          f"{HALL_OF_FAME}, {DENSITY:.0%} of the off-diagonal cells marked; median of {repeats} runs of each "
          f"peer and {5 * repeats} of tessal_mosk, interleaved")
    if options.quick:
        print("QUICK: a tenth of the generations, smaller memory run; the ratios are indicative")
    if MODULE_MISSING:
        print(f"\n*** {MODULE_MISSING}: only DEAP and pymoo are measured; no ratio can be given.")
    for line in self_check(Problem(100, SEED + 100)):
        print("self-check: " + line)

    compare_searches(configs, repeats, 5 * repeats)
    if tm is None:
        print(f"\n*** {MODULE_MISSING}: the Python-side and memory measures need sequence_sga.")
        return 1
    python_side(configs[0], 7 if not options.quick else 3)
    if options.quick:
        memory(500, 200, 100)
    else:
        memory(1000, 200, 200)
    return 0


if __name__ == "__main__":
    sys.exit(main())
