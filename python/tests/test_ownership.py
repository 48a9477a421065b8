"""Borrow flags, copies and references: what an instance holds and when it can be touched."""

import functools
import gc
import sys
import tracemalloc
import types

import pytest

import runs
import tessal_mosk as tm

C = tm.Chromosome
P = tm.Population
H = tm.HallOfFame
S = tm.SequencingSettings


class IndexHook:
    """Runs `on` while it is converted as an integer."""

    def __init__(self, on, value):
        self.on = on
        self.value = value

    def __index__(self):
        self.on()
        return self.value


class FloatHook(IndexHook):
    def __float__(self):
        self.on()
        return self.value


class SequenceHook:
    """Runs `on` while it is iterated."""

    def __init__(self, on, items):
        self.on = on
        self.items = items

    def __len__(self):
        return len(self.items)

    def __getitem__(self, index):
        self.on()
        return self.items[index]


def attributes(obj):
    cls = type(obj)
    return [n for n in dir(cls) if isinstance(getattr(cls, n), types.GetSetDescriptorType)]


# object, attribute, a value to write whose conversion runs `on`, what reads back, a plain value
WRITES = [
    (S(1, 0.5, 0.5), "n_genes", lambda on: IndexHook(on, 7), 7, 3),
    (S(1, 0.5, 0.5, 1), "n_chromosomes", lambda on: IndexHook(on, 7), 7, None),
    (S(1, 0.5, 0.5), "p_crossover", lambda on: FloatHook(on, 0.25), 0.25, 0.75),
    (C([1], 1.0), "genes", lambda on: SequenceHook(on, [4, 5]), [4, 5], [9]),
    (C([1], 1.0), "fitness", lambda on: FloatHook(on, 2.5), 2.5, None),
    (P([C([1])], 0), "chromosomes", lambda on: SequenceHook(on, [C([5])]), [C([5])], []),
    (P([], 0), "generation", lambda on: IndexHook(on, 7), 7, 3),
    (
        H([], {(1,)}, 1),
        "uniques",
        lambda on: frozenset({SequenceHook(on, [4, 5])}),
        {(4, 5)},
        {(9,)},
    ),
    (H([], set(), 1), "capacity", lambda on: IndexHook(on, 7), 7, 3),
    (tm.MutatorSwap(0.5), "p_swap", lambda on: FloatHook(on, 0.25), 0.25, 0.75),
]


@pytest.mark.parametrize(
    "obj, name, make, stored, plain", WRITES, ids=[f"{type(w[0]).__name__}.{w[1]}" for w in WRITES]
)
def test_a_write_converts_before_it_borrows(obj, name, make, stored, plain):
    # User code that a conversion runs may read and write the very object being written.
    seen = []

    def on():
        seen.append({n: getattr(obj, n) for n in attributes(obj)})
        setattr(obj, name, plain)

    setattr(obj, name, make(on))
    assert seen
    assert getattr(obj, name) == stored


def test_a_write_during_a_read_is_refused():
    # A collection can start while a read allocates its result; user code run by the collector
    # then meets the shared borrow of the read.
    hall = H([], {tuple(range(30))}, 1)
    reading = False
    outcomes = []

    def during_collection(phase, info):
        if phase != "start" or not reading:
            return
        try:
            hall.capacity = 9
            outcomes.append("written")
        except RuntimeError as error:
            outcomes.append(str(error))
        outcomes.append(hall.capacity)

    thresholds = gc.get_threshold()
    gc.callbacks.append(during_collection)
    gc.set_threshold(1)
    try:
        for _ in range(10):
            reading = True
            uniques = hall.uniques
            reading = False
    finally:
        gc.set_threshold(*thresholds)
        gc.callbacks.remove(during_collection)
    if not outcomes:
        pytest.skip("this interpreter does not collect while a read allocates")
    assert set(outcomes) == {"Already borrowed", 1}
    assert uniques == {tuple(range(30))}
    assert hall.capacity == 1
    # The read gave its borrow back.
    hall.capacity = 9
    assert hall.capacity == 9


class Fails:
    """Raises a new TypeError whose cause is `root` on every conversion."""

    def __init__(self, root):
        self.root = root

    def __index__(self):
        raise TypeError("refused") from self.root

    __float__ = __index__


def attempt(call):
    try:
        call()
    except (TypeError, OverflowError, AttributeError, ValueError):
        pass


def search(*arguments, **keywords):
    """Calls sequence_sga; a refusal or a fault of the run ends it like a result."""
    try:
        tm.sequence_sga(*arguments, **keywords)
    except (TypeError, ValueError):
        pass
    except Exception:
        raise
    except BaseException as error:
        if type(error).__name__ != "FaultException":
            raise


def test_values_handed_in_are_not_kept():
    root = ValueError("root")
    index = IndexHook(lambda: None, 3)
    big = 2**63 + 5
    genes = [big, index]
    element = C([1], 2.0)
    member = (big, 1)
    fails = Fails(root)
    handed = [root, index, big, genes, element, member, fails]
    before = [sys.getrefcount(v) for v in handed]
    settings = S(1, 0.5, 0.5)
    for _ in range(200):
        C(genes, index)
        P([element, element], big)
        H([element], {member}, index)
        settings.n_records = index
        attempt(lambda: S(fails, 0.5, 0.5))
        attempt(lambda: S(1, fails, 0.5))
        attempt(lambda: C([index, "x"]))
        attempt(lambda: P([element, 0], 0))
        attempt(lambda: H([element], {member, (1.5,)}, 0))
        attempt(lambda: setattr(settings, "n_genes", fails))
        attempt(lambda: setattr(settings, "n_genes", -big))
        attempt(lambda: S(index, 0.5, 0.5, bogus=index))
        attempt(lambda: delattr(element, "genes"))
        tm.SelectorKinds.Random == index
        tm.SelectorKinds.Random == big * big
    del settings
    gc.collect()
    assert [sys.getrefcount(v) for v in handed] == before


def test_the_arguments_of_a_search_are_not_kept():
    handed = runs.arguments(settings=S(4, 1.0, 0.5, 6, 2, 1, 2))
    blend = tm.CrossoverBlend(0.0)
    others = {
        "a refused option": {"recorder": tm.RecorderHdrHistogram(3)},
        "a wrong type after seven conversions": {"convergence": 0},
        "a refused extraction": {"crossover": 3},
        "a fault": {"settings": S(4, 1.0, 0.5, 1, 2)},
        "a blend search": {"crossover": blend},
    }
    objects = list(handed.values()) + [v for changes in others.values() for v in changes.values()]
    before = [sys.getrefcount(v) for v in objects]
    for _ in range(100):
        tm.sequence_sga(**handed)
        tm.sequence_sga(*handed.values())
        for changes in others.values():
            search(**{**handed, **changes})
        search(**handed, seed=1)
        search(*handed.values(), handed["settings"])
    gc.collect()
    assert [sys.getrefcount(v) for v in objects] == before


@functools.cache
def one_lineage():
    return runs.run(settings=S(5, 1.0, 0.5, 6, 3, None, 2))


CHROMOSOME = C([1, 2, 3], 1.0)
POPULATION = P([CHROMOSOME, C([4])], 2**64 - 1)
HALL = H([CHROMOSOME], {(1, 2, 3), (4,)}, 2)
SETTINGS = S(1, 0.5, 0.5, 2, 3)

ROUNDS = {
    "chromosome reads": lambda: (CHROMOSOME.genes, CHROMOSOME.fitness),
    "population reads": lambda: (POPULATION.chromosomes, POPULATION.generation),
    "hall of fame reads": lambda: (HALL.chromosomes, HALL.uniques, HALL.capacity),
    "settings reads": lambda: [getattr(SETTINGS, n) for n in attributes(SETTINGS)],
    "kinds": lambda: (
        repr(tm.SelectorKinds.Random),
        int(tm.SelectorKinds()),
        tm.SelectorKinds.Random == 1,
    ),
    "construction": lambda: (S(1, 0.5, 0.5, 2), C([1, 2], 1.0) == CHROMOSOME),
    "wrapped error": lambda: attempt(lambda: S(1.5, 0.5, 0.5)),
    "wrapped error with cause": lambda: attempt(lambda: S(Fails(ValueError()), 0.5, 0.5)),
    "refused str": lambda: attempt(lambda: C("ab")),
    "refused set": lambda: attempt(lambda: H([], [(1,)], 0)),
    "missing arguments": lambda: attempt(lambda: S()),
    "doubled argument": lambda: attempt(lambda: tm.MutatorSwap(1, p_swap=1)),
    "a search": lambda: runs.run(settings=S(3, 1.0, 0.5, 2, 1)),
    "lineage reads": lambda: [getattr(one_lineage(), n) for n in attributes(one_lineage())],
    "a refused option": lambda: search(**runs.arguments(crossover=tm.CrossoverKinds.Blend)),
    "a refused extraction": lambda: search(**runs.arguments(evaluator=0.5)),
    "a fault": lambda: search(**runs.arguments(settings=S(3, 1.0, 0.5, 1, 1))),
}


@pytest.mark.parametrize("name", list(ROUNDS))
def test_results_and_errors_are_released(name):
    run = ROUNDS[name]
    for _ in range(1000):
        run()
    gc.collect()
    tracemalloc.start()
    try:
        start = tracemalloc.get_traced_memory()[0]
        for _ in range(5000):
            run()
        gc.collect()
        grown = tracemalloc.get_traced_memory()[0] - start
    finally:
        tracemalloc.stop()
    # One object kept per round would be at least 5000 * 16 bytes.
    assert grown < 5000 * 16
