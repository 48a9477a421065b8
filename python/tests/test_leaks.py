"""Resident memory over many calls of every entry: constructors, reads, writes, comparisons and
every refused argument; and over small searches, ending well, in each refusal and in each fault.

The calls run in a process of their own, so that nothing the rest of the suite left behind moves
the figures. Run as a script, this file makes the calls and prints what it measured."""

import gc
import inspect
import json
import os
import subprocess
import sys
import types

import pytest

import runs
import support
import tessal_mosk as tm
import test_search
from support import FailingItem, Index, LyingLength, Raises

C = tm.Chromosome
P = tm.Population
H = tm.HallOfFame
S = tm.SequencingSettings

CALLS = 10**5
RUNS = 10**3
WARM_UP = 2000
LIMIT = 2**20  # bytes


def caused():
    # A new error for every call, since raising one again lengthens its traceback.
    error = TypeError("refused")
    error.__cause__ = ValueError("root")
    return error


def refused_calls():
    """Every way a call is refused: name, call, the exception it raises."""
    chromosome = C([1, 2])
    population = P([], 0)
    hall = H([], set(), 1)
    marks = tm.EvaluatorKinds.FeedbackMarks
    values = tm.EvaluatorKinds.Value
    return [
        # matching
        ("missing arguments", lambda: S(), TypeError),
        ("too many arguments", lambda: S(1, 2, 3, 4, 5, 6, 7, 8), TypeError),
        ("too many for all required", lambda: tm.MutatorSwap(1, 2), TypeError),
        ("argument to no parameters", lambda: tm.SelectorKinds(1), TypeError),
        ("unexpected keyword", lambda: tm.MutatorSwap(q=1), TypeError),
        ("multiple values", lambda: tm.MutatorSwap(1, p_swap=1), TypeError),
        ("not instantiable", lambda: tm.GeneratorKinds(), TypeError),
        # unsigned integers
        ("u64 from float", lambda: S(1.5, 0.5, 0.5), TypeError),
        ("u64 negative", lambda: S(-1, 0.5, 0.5), OverflowError),
        ("u64 too big", lambda: P([], 2**64), OverflowError),
        ("u64 index raises", lambda: H([], set(), Raises(ValueError("index"))), ValueError),
        ("u64 index wrapped with cause", lambda: S(Raises(caused()), 0.5, 0.5), TypeError),
        ("optional u64 from str", lambda: S(1, 0.5, 0.5, "6"), TypeError),
        # floats
        ("float from str", lambda: tm.MutatorSwap("0.5"), TypeError),
        ("float too big", lambda: C([0], 10**400), OverflowError),
        ("float raises", lambda: S(1, Raises(ValueError("float")), 0.5), ValueError),
        # gene sequences
        ("genes from str", lambda: C("01"), TypeError),
        ("genes from int", lambda: C(5), TypeError),
        ("genes from set", lambda: C({0, 1}), TypeError),
        ("gene from str", lambda: C([0, "1"]), TypeError),
        ("gene negative", lambda: C([0, -1]), OverflowError),
        ("gene item raises", lambda: C(FailingItem(ValueError("item"))), ValueError),
        ("gene item raises TypeError", lambda: C(FailingItem(TypeError("item"))), TypeError),
        # lists of chromosomes
        ("chromosomes from str", lambda: P("ab", 0), TypeError),
        ("chromosome from int", lambda: P([chromosome, 0], 0), TypeError),
        ("chromosome of another class", lambda: H([P([], 0)], set(), 1), TypeError),
        # sets of gene sequences
        ("uniques from list", lambda: H([], [(0, 1)], 1), TypeError),
        ("unique from str", lambda: H([], {"ab"}, 1), TypeError),
        ("unique from int", lambda: H([], {1}, 1), TypeError),
        ("unique gene negative", lambda: H([], {(0, -1)}, 1), OverflowError),
        # one-byte integers
        ("byte too big", lambda: tm.RecorderHdrHistogram(256), OverflowError),
        ("byte negative", lambda: tm.RecorderHdrHistogram(-1), OverflowError),
        ("byte from float", lambda: tm.RecorderHdrHistogram(3.0), TypeError),
        # lists of floats
        ("floats from str", lambda: tm.EvaluatorMatrix(marks, "01", None), TypeError),
        ("float item from str", lambda: tm.EvaluatorMatrix(marks, [0.0, "1"], None), TypeError),
        # objects and members of a class
        ("object of another class", lambda: tm.Lineage([], [], population, None), TypeError),
        ("record of another class", lambda: tm.Lineage([], [population], hall, None), TypeError),
        ("member of another kind", lambda: tm.EvaluatorMatrix(tm.SelectorKinds.Random, [], 0), TypeError),
        ("member from int", lambda: tm.EvaluatorMatrix(1, [], 0), TypeError),
        # checks beyond conversion
        ("matrix of the kind Value", lambda: tm.EvaluatorMatrix(values, [], 0), ValueError),
        # writes
        ("write u64 negative", lambda: setattr(population, "generation", -1), OverflowError),
        ("write genes from str", lambda: setattr(chromosome, "genes", "ab"), TypeError),
    ]


def accepted_calls():
    """Calls that succeed along a path of their own."""
    return [
        ("genes of a lying length", lambda: C(LyingLength([4, 5, 6], 2**62))),
        ("chromosomes of a lying length", lambda: P(LyingLength([C([0])], sys.maxsize), 0)),
        ("u64 through index", lambda: S(Index(3), Index(1), 0.5)),
        ("keywords in any order", lambda: S(n_records=4, p_mutation=0.1, n_genes=3, p_crossover=0)),
        ("genes from bytes", lambda: C(b"\x00\x01\x02")),
        ("uniques from frozenset", lambda: H([], frozenset({(0, 1), range(3)}), 1)),
    ]


def attributes(cls):
    return [n for n, v in vars(cls).items() if isinstance(v, types.GetSetDescriptorType)]


def derived_calls():
    """Construction, reads, writes, refused writes and deletions, and comparisons of every class
    that has a constructor, and what every kind member does."""
    calls = []
    for cls, arguments in support.CONSTRUCTED.items():
        name = cls.__name__
        calls.append((f"{name}()", lambda cls=cls, a=arguments: cls(*a), None))
        obj = cls(*arguments)
        same = cls(*arguments)
        parameters = list(inspect.signature(cls).parameters)
        values = dict(zip(parameters, arguments))
        for attribute in attributes(cls):
            value = values.get(attribute)
            calls += [
                (f"{name}.{attribute} read", lambda o=obj, a=attribute: getattr(o, a), None),
                (
                    f"{name}.{attribute} write",
                    lambda o=obj, a=attribute, v=value: setattr(o, a, v),
                    None,
                ),
                (
                    f"{name}.{attribute} write refused",
                    lambda o=obj, a=attribute: setattr(o, a, object()),
                    TypeError,
                ),
                (f"{name}.{attribute} delete", lambda o=obj, a=attribute: delattr(o, a), AttributeError),
            ]
        calls += [
            (f"{name} ==", lambda a=obj, b=same: a == b, None),
            (f"{name} !=", lambda a=obj, b=same: a != b, None),
            (f"{name} == int", lambda a=obj: a == 5, None),
            (f"{name} <", lambda a=obj, b=same: a < b, TypeError),
            (f"hash({name})", lambda a=obj: hash(a), TypeError),
        ]
    kinds = support.KINDS
    for cls, another in zip(kinds, kinds[1:] + kinds[:1]):
        for member in support.members(cls):
            name = repr(member)
            number = int(member)
            other = support.members(another)[0]
            calls += [
                (f"repr({name})", lambda m=member: repr(m), None),
                (f"int({name})", lambda m=member: int(m), None),
                (f"{name} == member", lambda m=member: m == m, None),
                (f"{name} != number", lambda m=member, n=number: m != n, None),
                (f"{name} == big int", lambda m=member: m == 2**70, None),
                (f"{name} == float", lambda m=member: m == 1.0, None),
                (f"{name} == another kind", lambda m=member, o=other: m == o, None),
                (f"{name} == index raises", lambda m=member: m == Raises(ValueError()), None),
                (f"{name} <", lambda m=member: m < m, TypeError),
            ]
    return calls


def search(given):
    return lambda: tm.sequence_sga(**given)


def search_calls():
    """Small searches: runs that end well, and each way in which a run is refused or ends in a
    fault. The arguments are made once, so that only the call is repeated."""
    fault = support.fault_type()
    settings = runs.settings
    calls = [
        ("run", search(runs.arguments()), None),
        ("run by position", lambda a=runs.positional(): tm.sequence_sga(*a), None),
        (
            "run: single point, random selection, lower-left distance",
            search(
                runs.arguments(
                    crossover=tm.CrossoverKinds.Point,
                    selector=tm.SelectorKinds.Random,
                    evaluator=runs.matrix("LowerLeftDistance"),
                )
            ),
            None,
        ),
        ("run: blend", search(runs.arguments(crossover=tm.CrossoverBlend(0.0))), None),
        (
            "run: simulated binary",
            search(runs.arguments(crossover=tm.CrossoverSimulatedBinary(1e9))),
            None,
        ),
        ("run: constant fitness", search(runs.arguments(evaluator=tm.EvaluatorValue(2.5))), None),
        ("run: no chromosomes", search(runs.arguments(settings=settings(n_chromosomes=0))), None),
        (
            "run: records and hall of fame capped",
            search(runs.arguments(settings=settings(n_records=2, n_hall_of_fame=3))),
            None,
        ),
        # matching
        ("run: missing argument", search(runs.without("convergence")), TypeError),
        (
            "run: too many arguments",
            lambda a=runs.positional() + [0]: tm.sequence_sga(*a),
            TypeError,
        ),
        ("run: unexpected keyword", search(runs.arguments(seed=1)), TypeError),
        (
            "run: multiple values",
            lambda a=runs.positional()[:1], k=runs.without("generator"): tm.sequence_sga(*a, **k),
            TypeError,
        ),
        # sizes beyond memory
        (
            "run: genes beyond memory",
            search(runs.arguments(settings=settings(n_genes=2**40, n_chromosomes=2))),
            MemoryError,
        ),
        (
            "run: chromosomes beyond memory",
            search(runs.arguments(settings=settings(n_chromosomes=2**62))),
            MemoryError,
        ),
    ]
    for name, value, _ in test_search.EXTRACTION_ERRORS:
        given = runs.arguments(**{name: value()})
        calls.append((f"run refused: {name} {value()!r}", search(given), TypeError))
    for given, message in test_search.VALUE_ERRORS:
        calls.append((f"run refused: {message}", search(given()), ValueError))
    for case in test_search.FAULTS:
        given, _ = case.values
        calls.append((f"run fault: {case.id}", search(given()), fault))
    return calls


def every_call():
    """Name, call, the exception it raises or None, and how many times it is made: CALLS for
    each of the cheap calls, RUNS for each search."""
    rows = [(n, c, e, CALLS) for n, c, e in derived_calls() + refused_calls()]
    rows += [(n, c, None, CALLS) for n, c in accepted_calls()]
    rows += [(n, c, e, RUNS) for n, c, e in search_calls()]
    return rows


def repeat(call, error, times):
    if error is None:
        for _ in range(times):
            call()
        return
    for _ in range(times):
        try:
            call()
        except error:
            pass


def resident():
    gc.collect()
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def measure():
    rows = every_call()
    # Each call takes its path: an error row raises its error, any other row raises nothing.
    for name, call, error, _ in rows:
        try:
            call()
        except BaseException as raised:
            assert error is not None and type(raised) is error, f"{name}: {raised!r}"
        else:
            assert error is None, f"{name} raised nothing"
    for _, call, error, _ in rows:
        repeat(call, error, WARM_UP)
    start = resident()
    grown = []
    for name, call, error, times in rows:
        before = resident()
        repeat(call, error, times)
        grown.append((resident() - before, name))
    return {
        "calls": sum(times for *_, times in rows),
        "searches": sum(times for *_, times in rows if times == RUNS),
        "operations": len(rows),
        "growth": resident() - start,
        "largest": max(grown),
    }


def test_every_class_with_a_constructor_is_made():
    made = {cls for cls in support.CLASSES if cls.__text_signature__ is not None}
    assert set(support.CONSTRUCTED) == made


@pytest.mark.leaks
def test_calls_do_not_grow_resident_memory():
    run = subprocess.run(
        [sys.executable, __file__],
        capture_output=True,
        text=True,
        cwd=os.path.dirname(os.path.abspath(__file__)),
        timeout=900,
    )
    # The faults' reports fill the error stream: its end tells what went wrong.
    assert run.returncode == 0, run.stderr[-4000:]
    seen = json.loads(run.stdout)
    support.report(
        f"leak test: {seen['calls']} calls of {seen['operations']} operations "
        f"({seen['searches']} of them searches), resident memory "
        f"grew by {seen['growth'] / 1024:.0f} KiB (most in one operation: "
        f"{seen['largest'][0] / 1024:.0f} KiB, {seen['largest'][1]})"
    )
    assert seen["growth"] < LIMIT, seen


if __name__ == "__main__":
    json.dump(measure(), sys.stdout)
