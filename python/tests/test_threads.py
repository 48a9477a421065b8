"""Searches on several threads at once, beside threads that read and write the objects that the
searches share: nothing crashes or tears, every lineage is valid, and each thread's searches
draw from a generator of that thread's own."""

import sys
import threading
import time

import runs
import scoring
import support
import tessal_mosk as tm
from runs import check_lineage, every_chromosome

# Two values of every shared field that a writer alternates.
GENES = (5, 8)
MATRICES = (runs.random_matrix(8, seed=11, density=0.4), runs.random_matrix(8, seed=12))
P_SWAP = (0.125, 0.75)

SEARCHERS = 4
SEARCHES = 40  # on each searcher
WRITERS = 4
READERS = 2
# What a read or a write may meet while the instance is borrowed on another thread.
BORROWED = ("Already mutably borrowed", "Already borrowed")


def give_way():
    time.sleep(0)


class YieldingIndex:
    """An integer whose conversion lets other threads run."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        give_way()
        return self.value


class YieldingFloat(YieldingIndex):
    def __float__(self):
        give_way()
        return self.value


class YieldingList:
    """A sequence that lets other threads run before each of its items."""

    def __init__(self, items):
        self.items = items

    def __len__(self):
        return len(self.items)

    def __getitem__(self, index):
        give_way()
        return self.items[index]


class Shared:
    """The objects that every thread uses, and what the threads saw."""

    def __init__(self):
        self.settings = runs.settings(n_genes=GENES[0], n_chromosomes=8, n_generations=4,
                                      n_records=3, n_hall_of_fame=3)
        self.evaluator = runs.matrix("FeedbackMarks", MATRICES[0])
        self.mutator = tm.MutatorSwap(P_SWAP[0])
        # A lineage read and written while the searches go on, with two values of its fields.
        self.lineage = runs.run()
        other = runs.run()
        self.halls = (self.lineage.hall_of_fame, other.hall_of_fame)
        self.generations = (self.lineage.generations, other.generations)
        self.records = self.lineage.records
        self.stop = threading.Event()
        self.lock = threading.Lock()
        self.errors = []
        self.counts = {"searches": 0, "reads": 0, "writes": 0, "borrow conflicts": 0}
        self.lineages = {}  # searcher -> the genes of each of its searches, in order
        self.gene_counts = set()

    def add(self, name, n=1):
        with self.lock:
            self.counts[name] += n


def attempt(shared, action):
    """Does the action; a borrow conflict with another thread is allowed, and counted."""
    try:
        action()
    except RuntimeError as error:
        if str(error) not in BORROWED:
            raise
        shared.add("borrow conflicts")
        return False
    return True


def guarded(shared, body):
    def target():
        try:
            body(shared)
        except BaseException as error:  # a fault too, which is no Exception
            with shared.lock:
                shared.errors.append(error)
            shared.stop.set()

    return threading.Thread(target=target)


def searcher(index):
    def body(shared):
        seen = shared.lineages.setdefault(index, [])
        for _ in range(SEARCHES):
            if shared.stop.is_set():
                return
            handed = runs.arguments(
                settings=shared.settings, evaluator=shared.evaluator, mutator=shared.mutator
            )
            lineage = tm.sequence_sga(**handed)
            shared.add("searches")
            check_searched(shared, lineage)
            seen.append(tuple(tuple(c.genes) for p in lineage.generations for c in p.chromosomes))

    return body


def check_searched(shared, lineage):
    # The settings were copied once: every chromosome has the genes of one of the two values.
    lengths = {len(c.genes) for c in every_chromosome(lineage)}
    assert len(lengths) == 1 and lengths <= set(GENES), lengths
    (n_genes,) = lengths
    shared.gene_counts.add(n_genes)
    given = runs.settings(n_genes=n_genes, n_chromosomes=8, n_generations=4, n_records=3,
                          n_hall_of_fame=3)
    check_lineage(lineage, given)
    # So was the matrix: every fitness is the score under one of the two.
    scored = [
        all(c.fitness == scoring.feedback_marks(m, c.genes) for c in every_chromosome(lineage))
        for m in MATRICES
    ]
    assert any(scored)


def writer(which):
    """Writes one shared field, now one value and now the other, by conversions that let other
    threads run halfway."""

    def body(shared):
        writes = {
            0: lambda k: setattr(shared.settings, "n_genes", YieldingIndex(GENES[k])),
            1: lambda k: setattr(shared.evaluator, "matrix", YieldingList(MATRICES[k])),
            2: lambda k: setattr(shared.mutator, "p_swap", YieldingFloat(P_SWAP[k])),
            3: lambda k: (
                setattr(shared.lineage, "generations", YieldingList(shared.generations[k])),
                setattr(shared.lineage, "hall_of_fame", shared.halls[k]),
            ),
        }[which]
        k = 0
        while not shared.stop.is_set():
            k = 1 - k
            if attempt(shared, lambda: writes(k)):
                shared.add("writes")

    return body


def reader(shared):
    def read():
        assert shared.settings.n_genes in GENES
        assert shared.evaluator.matrix in MATRICES
        assert shared.mutator.p_swap in P_SWAP
        assert shared.lineage.generations in shared.generations
        assert shared.lineage.hall_of_fame in shared.halls
        assert shared.lineage.records == shared.records

    while not shared.stop.is_set():
        if attempt(shared, read):
            shared.add("reads")


def test_searches_beside_readers_and_writers_of_what_they_share():
    shared = Shared()
    searchers = [guarded(shared, searcher(i)) for i in range(SEARCHERS)]
    others = [guarded(shared, writer(i)) for i in range(WRITERS)]
    others += [guarded(shared, reader) for _ in range(READERS)]
    interval = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    try:
        for thread in others + searchers:
            thread.start()
        for thread in searchers:
            thread.join()
    finally:
        shared.stop.set()
        for thread in others:
            thread.join()
        sys.setswitchinterval(interval)
    assert not shared.errors, shared.errors
    counts = shared.counts
    assert counts["searches"] == SEARCHERS * SEARCHES
    # The writers did write while the searches ran.
    assert shared.gene_counts == set(GENES)
    # No two searches alike, on one thread or on two: no generator is seeded like another's,
    # and each search goes on with its thread's stream.
    every = [genes for seen in shared.lineages.values() for genes in seen]
    assert len(set(every)) == len(every)
    support.report(
        f"thread test: {len(searchers) + len(others)} threads ({SEARCHERS} searching, "
        f"{WRITERS} writing, {READERS} reading): {counts['searches']} searches, "
        f"{counts['writes']} writes, {counts['reads']} rounds of reads, "
        f"{counts['borrow conflicts']} borrow conflicts"
    )
