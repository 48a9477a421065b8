"""Arbitrary objects given to every constructor, every attribute write and sequence_sga: only the
exceptions that the call may raise, the objects given come out as they went in, and a refused
write leaves the object as it was. Small valid searches: the lineage keeps its invariants."""

import sys
import types

import pytest
from hypothesis import HealthCheck, given, settings
from hypothesis import strategies as st

import runs
import scoring
import support
import tessal_mosk as tm
from support import Index, LyingLength, Raises

EXAMPLES = 300

# The same examples on every run, and nothing kept between runs.
PROPERTY = settings(
    max_examples=EXAMPLES,
    derandomize=True,
    database=None,
    deadline=None,
    suppress_health_check=[HealthCheck.too_slow, HealthCheck.data_too_large],
)


class HostileError(Exception):
    """What the hostile objects below raise, besides TypeError."""


# --- values each parameter accepts

U64 = st.one_of(st.integers(0, 2**64 - 1), st.sampled_from([0, 1, 2**63, 2**64 - 1]))
FLOATS = st.floats(allow_nan=True, allow_infinity=True)
GENES = st.one_of(
    st.lists(U64, max_size=6),
    st.lists(U64, max_size=6).map(tuple),
    st.integers(0, 6).map(range),
    st.binary(max_size=6),
)


def optional(values):
    return st.none() | values


def instances(cls):
    """Instances built from values the constructor accepts."""
    parameters = PARAMETERS[cls]
    return st.tuples(*(values for _, values in parameters)).map(lambda a: cls(*a))


def made(cls, max_size=3):
    """Lists of instances, built lazily since the table below defines them."""
    return st.lists(st.deferred(lambda: instances(cls)), max_size=max_size)


def members_of(cls):
    return st.sampled_from(support.members(cls))


# Every class, and any function: its parameters in order, each with the values it accepts; None
# for a class without a constructor. An attribute accepts what the parameter of its name
# accepts.
PARAMETERS = {
    tm.Chromosome: [("genes", GENES), ("fitness", optional(FLOATS))],
    tm.Population: [("chromosomes", made(tm.Chromosome, 4)), ("generation", U64)],
    tm.FitnessStatistics: [
        ("size", U64),
        ("min", FLOATS),
        ("max", FLOATS),
        ("sum", FLOATS),
        ("mean", FLOATS),
        ("variance", FLOATS),
    ],
    tm.HallOfFame: [
        ("chromosomes", made(tm.Chromosome, 4)),
        ("uniques", st.sets(GENES.map(tuple), max_size=4) | st.frozensets(st.binary(max_size=4))),
        ("capacity", U64),
    ],
    tm.Lineage: [
        ("generations", made(tm.Population)),
        ("records", made(tm.FitnessStatistics)),
        ("hall_of_fame", st.deferred(lambda: instances(tm.HallOfFame))),
        ("n_generations", optional(U64)),
        ("n_records", optional(U64)),
    ],
    tm.ConvergenceKinds: [],
    tm.CrossoverKinds: [],
    tm.CrossoverBlend: [("alpha", FLOATS)],
    tm.CrossoverSimulatedBinary: [("eta", FLOATS)],
    tm.EvaluatorKinds: [],
    tm.EvaluatorMatrix: [
        ("kind", members_of(tm.EvaluatorKinds).filter(lambda m: m != tm.EvaluatorKinds.Value)),
        ("matrix", st.lists(FLOATS, max_size=9)),
        ("offset", optional(U64)),
    ],
    tm.EvaluatorValue: [("value", FLOATS)],
    tm.GeneratorKinds: None,
    tm.MutatorKinds: None,
    tm.MutatorSwap: [("p_swap", FLOATS)],
    tm.RecorderKinds: [],
    tm.RecorderHdrHistogram: [("sigfig", st.integers(0, 255))],
    tm.SelectorKinds: [],
    tm.SequencingSettings: [
        ("n_genes", U64),
        ("p_crossover", FLOATS),
        ("p_mutation", FLOATS),
        ("n_chromosomes", optional(U64)),
        ("n_generations", optional(U64)),
        ("n_records", optional(U64)),
        ("n_hall_of_fame", optional(U64)),
    ],
}

# What a call or a write may raise: TypeError for arguments that do not match or convert,
# OverflowError for integers out of range, and whatever user code that a conversion runs raises;
# more for the calls that check their arguments beyond that.
DEFAULT_RAISES = (TypeError, OverflowError, HostileError)
RAISES = {
    # the kind Value is no matrix kind
    tm.EvaluatorMatrix: DEFAULT_RAISES + (ValueError,),
    # options refused, and faults of the run (sizes are kept small, so memory is never short)
    tm.sequence_sga: DEFAULT_RAISES + (ValueError, support.fault_type()),
}


def matrix_evaluator(kind, cells, offset):
    """A matrix evaluator of any kind: Value is refused only by construction."""
    evaluator = tm.EvaluatorMatrix(tm.EvaluatorKinds.FeedbackMarks, cells, offset)
    evaluator.kind = kind
    return evaluator


def mostly(usual, *others):
    """The usual values three times in four, else any of the others."""
    unusual = st.one_of(*others)
    return st.sampled_from([True] * 3 + [False]).flatmap(lambda u: usual if u else unusual)


# The sizes of a search are kept small, so that a run is quick; every other value is any. Most
# searches pass the option checks.
SMALL = st.integers(0, 8)
SQUARES = st.integers(0, 6).flatmap(lambda n: st.lists(FLOATS, min_size=n * n, max_size=n * n))
PARAMETERS[tm.sequence_sga] = [
    (
        "settings",
        st.builds(
            tm.SequencingSettings,
            n_genes=SMALL,
            p_crossover=FLOATS,
            p_mutation=FLOATS,
            n_chromosomes=mostly(SMALL, st.none()),
            n_generations=mostly(st.integers(1, 5), st.just(0), st.none()),
            n_records=optional(U64),
            n_hall_of_fame=optional(U64),
        ),
    ),
    ("generator", members_of(tm.GeneratorKinds)),
    (
        "evaluator",
        st.builds(
            matrix_evaluator,
            mostly(
                members_of(tm.EvaluatorKinds).filter(lambda m: m != tm.EvaluatorKinds.Value),
                st.just(tm.EvaluatorKinds.Value),
            ),
            mostly(SQUARES, st.lists(FLOATS, max_size=9)),
            optional(U64),
        )
        | instances(tm.EvaluatorValue),
    ),
    (
        "recorder",
        mostly(
            st.just(tm.RecorderKinds.FitnessStatistics),
            members_of(tm.RecorderKinds),
            instances(tm.RecorderHdrHistogram),
        ),
    ),
    ("selector", members_of(tm.SelectorKinds)),
    (
        "crossover",
        mostly(
            st.sampled_from([tm.CrossoverKinds.IPX, tm.CrossoverKinds.Point]),
            members_of(tm.CrossoverKinds),
            instances(tm.CrossoverBlend),
            instances(tm.CrossoverSimulatedBinary),
        ),
    ),
    ("mutator", instances(tm.MutatorSwap)),
    ("convergence", members_of(tm.ConvergenceKinds)),
]


# --- arbitrary objects


class FloatLies:
    """A __float__ that gives something else than a float."""

    def __init__(self, value):
        self.value = value

    def __float__(self):
        return self.value


class LengthLies(LyingLength):
    """A sequence whose length is anything, raised or returned; it iterates its items."""

    def __len__(self):
        if isinstance(self.length, BaseException):
            raise self.length
        return self.length


class IterationRaises(LengthLies):
    """A sequence that yields some of its items, then raises."""

    def __init__(self, items, length, after, error):
        super().__init__(items, length)
        self.after = after
        self.error = error

    def __iter__(self):
        yield from self.items[: self.after]
        raise self.error


class IterationLies(LengthLies):
    """A sequence whose __iter__ gives no iterator."""

    def __iter__(self):
        return self.items


class LyingSet(frozenset):
    """A frozenset that claims any length."""

    def __new__(cls, items, length):
        made = super().__new__(cls, items)
        made.length = length
        return made

    def __len__(self):
        return self.length


ERRORS = st.sampled_from([HostileError, TypeError]).map(lambda kind: kind("hostile"))
# Lengths that lie: none that an allocator could be asked to hold, only sizes beyond any list.
LENGTHS = st.one_of(
    st.sampled_from([0, 1, 7, 2**62, sys.maxsize, 2**70, -1, "3", None, 2.5]), ERRORS
)

SCALARS = st.one_of(
    st.integers(),
    st.integers(-(2**300), 2**300),
    st.sampled_from([-1, 2**64, -(2**63) - 1, 2**63, True, False]),
    FLOATS,
    st.text(max_size=4),
    st.sampled_from(["\udc80", "a\0b", ""]),
    st.binary(max_size=4),
    st.none(),
    # conversions that raise, and an __index__ or __float__ that gives anything
    ERRORS.map(Raises),
    st.one_of(st.integers(-(2**70), 2**70), st.text(max_size=2), FLOATS, st.none()).map(Index),
    st.one_of(FLOATS, st.integers(), st.text(max_size=2), st.none()).map(FloatLies),
)


# Instances of every class, and every kind member.
MODULE_INSTANCES = st.sampled_from(
    [cls(*arguments) for cls, arguments in support.CONSTRUCTED.items()]
    + [member for cls in support.KINDS for member in support.members(cls)]
)


HASHABLES = st.one_of(SCALARS, st.lists(SCALARS, max_size=3).map(tuple))


def containers(inner):
    items = st.lists(inner, max_size=4)
    return st.one_of(
        items,
        items.map(tuple),
        st.sets(HASHABLES, max_size=3),
        st.frozensets(HASHABLES, max_size=3),
        st.builds(LyingSet, st.frozensets(HASHABLES, max_size=3), LENGTHS),
        st.builds(LengthLies, items, LENGTHS),
        st.builds(IterationRaises, items, LENGTHS, st.integers(0, 3), ERRORS),
        st.builds(IterationLies, items, LENGTHS),
    )


# Any of the above, and containers of them two deep: lists, tuples, sets and lying sequences.
LEAVES = st.one_of(SCALARS, MODULE_INSTANCES)
ANYTHING = st.one_of(LEAVES, containers(st.one_of(LEAVES, containers(LEAVES))))


# --- the state of an object, to compare before and after


def attributes(cls):
    return [n for n, v in vars(cls).items() if isinstance(v, types.GetSetDescriptorType)]


MODULE_CLASSES = tuple(support.CLASSES)


def snapshot(value):
    """Everything that reads back from a value, NaN equal to itself and -0.0 apart from 0.0."""
    if isinstance(value, MODULE_CLASSES):
        cls = type(value)
        if "__int__" in vars(cls):  # a kind member
            return (cls.__name__, int(value))
        return (cls.__name__,) + tuple((a, snapshot(getattr(value, a))) for a in attributes(cls))
    if isinstance(value, float):
        return ("float", value.hex())
    if isinstance(value, list):
        return tuple(snapshot(v) for v in value)
    if isinstance(value, set):
        return frozenset(snapshot(v) for v in value)
    return value


# --- calls


@st.composite
def arguments(draw, parameters):
    """Arguments for the parameters: in half the calls all accepted, in the others some of them
    arbitrary; the first ones by position and the rest by keyword in any order; now and then
    one left out, one too many or one unknown."""
    # Chosen apart from the values: a union of the accepted values with the many kinds of
    # arbitrary objects would pick an accepted value only now and then, and almost never for
    # every parameter of a call at once.
    n = len(parameters)
    wild = draw(st.sampled_from([0] * max(n, 1) + list(range(1, n + 1))))
    arbitrary = set(draw(st.permutations(range(n)))[:wild])
    values = [draw(ANYTHING if at in arbitrary else p[1]) for at, p in enumerate(parameters)]
    split = draw(st.integers(0, n))
    positional = values[:split]
    names = draw(st.permutations([name for name, _ in parameters[split:]]))
    by_name = dict(zip([name for name, _ in parameters], values))
    keywords = {name: by_name[name] for name in names}
    odd = draw(st.sampled_from(["no"] * 9 + ["left out", "one too many", "unknown"]))
    if odd == "left out" and keywords:
        del keywords[names[0]]
    elif odd == "one too many":
        positional = values + [draw(ANYTHING)]
        keywords = {}
    elif odd == "unknown":
        keywords[draw(st.text(max_size=3))] = draw(ANYTHING)
    return positional, keywords


def call_allowing(call, allowed):
    """Makes the call; returns the exception it raised if that is allowed, and fails the test
    on any other."""
    try:
        call()
    except BaseException as error:
        if not isinstance(error, allowed):
            raise AssertionError(
                f"raised {type(error).__module__}.{type(error).__qualname__}: {error!r}"
            ) from error
        return error
    return None


tried = {}


def count(key):
    tried[key] = tried.get(key, 0) + 1


@pytest.fixture(scope="module", autouse=True)
def report_examples():
    yield
    support.report(
        f"property tests: {sum(tried.values())} examples over {len(tried)} tests "
        f"({EXAMPLES} asked of each)"
    )


@pytest.mark.parametrize("entry", list(PARAMETERS), ids=lambda entry: entry.__name__)
@PROPERTY
@given(data=st.data())
def test_call_given_arbitrary_objects(entry, data):
    count(entry.__name__)
    positional, keywords = data.draw(arguments(PARAMETERS[entry] or []))
    given = [v for v in positional + list(keywords.values()) if isinstance(v, MODULE_CLASSES)]
    before = [snapshot(v) for v in given]
    made = []
    error = call_allowing(
        lambda: made.append(entry(*positional, **keywords)), RAISES.get(entry, DEFAULT_RAISES)
    )
    if PARAMETERS[entry] is None:
        assert isinstance(error, TypeError)
    elif error is None:
        assert type(made[0]) is (entry if isinstance(entry, type) else tm.Lineage)
    assert [snapshot(v) for v in given] == before


def parameter_names(cls):
    return {name for name, _ in PARAMETERS.get(cls) or []}


WRITES = [
    (cls, name) for cls in support.CLASSES for name in attributes(cls) if name in parameter_names(cls)
]


def test_the_table_has_every_class_and_attribute():
    assert {entry for entry in PARAMETERS if isinstance(entry, type)} == set(support.CLASSES)
    for cls in support.CLASSES:
        assert set(attributes(cls)) <= parameter_names(cls)


@pytest.mark.parametrize(
    "cls, name", WRITES, ids=[f"{cls.__name__}.{name}" for cls, name in WRITES]
)
@PROPERTY
@given(data=st.data())
def test_write_given_arbitrary_objects(cls, name, data):
    count(f"{cls.__name__}.{name}")
    obj = data.draw(instances(cls))
    before = snapshot(obj)
    accepted = dict(PARAMETERS[cls])[name]
    value = data.draw(st.one_of(accepted, ANYTHING))
    error = call_allowing(lambda: setattr(obj, name, value), DEFAULT_RAISES)
    if error is not None:
        assert snapshot(obj) == before


# --- small valid searches

SCORES = {
    "FeedbackMarks": scoring.feedback_marks,
    "FeedbackDistance": scoring.feedback_distance,
    "LowerLeftDistance": scoring.lower_left_distance,
}


@st.composite
def small_searches(draw):
    """The arguments of a search that cannot fault, its settings, the score that every fitness
    must be, and whether the genes stay permutations. A matrix holds any floats and has room for
    every gene; single-point crossover needs three genes and may repeat genes."""
    n_genes = draw(st.integers(2, 8))
    crossover = draw(st.sampled_from(["IPX", "Point"] if n_genes >= 3 else ["IPX"]))
    given = tm.SequencingSettings(
        n_genes=n_genes,
        p_crossover=draw(FLOATS),
        p_mutation=draw(FLOATS),
        n_chromosomes=draw(st.just(0) | st.integers(2, 8)),
        n_generations=draw(st.integers(1, 5)),
        n_records=draw(optional(st.integers(0, 7) | U64)),
        n_hall_of_fame=draw(optional(st.integers(0, 9) | U64)),
    )
    if draw(st.booleans()):
        kind = draw(st.sampled_from(list(SCORES)))
        side = draw(st.integers(n_genes, 8))
        cells = draw(st.lists(FLOATS, min_size=side**2, max_size=side**2))
        offset = draw(optional(U64))
        evaluator = runs.matrix(kind, cells, offset)
        score = lambda genes: SCORES[kind](cells, genes, offset or 0)  # noqa: E731
    else:
        value = draw(FLOATS)
        evaluator = tm.EvaluatorValue(value)
        score = lambda genes: value  # noqa: E731
    handed = runs.arguments(
        settings=given,
        evaluator=evaluator,
        selector=draw(members_of(tm.SelectorKinds)),
        crossover=getattr(tm.CrossoverKinds, crossover),
        mutator=tm.MutatorSwap(draw(FLOATS)),
    )
    return handed, given, score, crossover == "IPX"


@PROPERTY
@given(search=small_searches())
def test_a_search_keeps_the_invariants_of_its_lineage(search):
    count("sequence_sga lineage")
    handed, given, score, permutations = search
    runs.check_lineage(tm.sequence_sga(**handed), given, score, permutations)
