"""Chromosome, Population, HallOfFame, FitnessStatistics and Lineage."""

import math
import sys

import pytest

import tessal_mosk as tm
from support import FailingItem, LyingLength, refused_by_asan

C = tm.Chromosome
P = tm.Population
H = tm.HallOfFame


class BrokenLength(LyingLength):
    def __len__(self):
        raise RuntimeError("no length")


class Backwards(list):
    """A list that iterates its items in reverse."""

    def __iter__(self):
        return reversed(list(super().__iter__()))


@pytest.mark.parametrize(
    "genes, stored",
    [
        ([], []),
        ([3, 3, 7], [3, 3, 7]),
        ((0, 1), [0, 1]),
        (range(2), [0, 1]),
        (bytes([0, 1]), [0, 1]),
        (bytearray([0, 1]), [0, 1]),
        (memoryview(bytes([0, 1])), [0, 1]),
        # Read in iteration order, also where the list's own order differs.
        (Backwards([0, 1, 2]), [2, 1, 0]),
        ([2**64 - 1, True], [2**64 - 1, 1]),
        (LyingLength([4, 5, 6], 10), [4, 5, 6]),
        (LyingLength([4, 5, 6], 0), [4, 5, 6]),
        # The length only sizes the result, also when no memory could hold that many.
        (LyingLength([4, 5, 6], 2**62), [4, 5, 6]),
        (LyingLength([4, 5, 6], sys.maxsize), [4, 5, 6]),
        (BrokenLength([4, 5], 0), [4, 5]),
    ],
)
def test_gene_sequences_accepted(genes, stored):
    chromosome = C(genes)
    assert chromosome.genes == stored
    assert chromosome.fitness is None
    assert chromosome == C(stored)


class StrSubclass(str):
    pass


GENE_ERRORS = [
    # value, exception type, exact text
    ("01", TypeError, "argument 'genes': a str is not accepted where a list is expected"),
    (
        StrSubclass("01"),
        TypeError,
        "argument 'genes': a str is not accepted where a list is expected",
    ),
    ({0, 1}, TypeError, "argument 'genes': 'set' object cannot be cast as 'Sequence'"),
    ({0: 1}, TypeError, "argument 'genes': 'dict' object cannot be cast as 'Sequence'"),
    (5, TypeError, "argument 'genes': 'int' object cannot be cast as 'Sequence'"),
    (None, TypeError, "argument 'genes': 'NoneType' object cannot be cast as 'Sequence'"),
    (["0", "1"], TypeError, "argument 'genes': 'str' object cannot be interpreted as an integer"),
    ([0, 1.5], TypeError, "argument 'genes': 'float' object cannot be interpreted as an integer"),
    ([0, -1], OverflowError, "can't convert negative int to unsigned"),
    ([2**64], OverflowError, "int too big to convert"),
    (FailingItem(ValueError("item")), ValueError, "item"),
    (FailingItem(TypeError("item")), TypeError, "argument 'genes': item"),
]


@pytest.mark.parametrize("genes, error, text", GENE_ERRORS)
def test_gene_sequences_refused(genes, error, text):
    with pytest.raises(error) as caught:
        C(genes)
    assert type(caught.value) is error
    assert str(caught.value) == text
    chromosome = C([9])
    with pytest.raises(error) as caught:
        chromosome.genes = genes
    assert str(caught.value) == text
    assert chromosome.genes == [9]


# 2^40 chromosomes pass the list's size limit, then the allocator refuses them.
@pytest.mark.parametrize(
    "length", [0, 1, 10, pytest.param(2**40, marks=refused_by_asan), 2**62, sys.maxsize]
)
def test_a_chromosome_list_is_read_as_it_iterates(length):
    listed = [C([0], 1.0), C([1])]
    assert P(LyingLength(listed, length), 0).chromosomes == listed


def test_fitness():
    assert C([0], 3).fitness == 3.0 and type(C([0], 3).fitness) is float
    assert C([0], None) == C([0])
    assert C([0]) != C([0], 0.0)
    assert C([0], 0.0) == C([0], -0.0)
    with pytest.raises(TypeError, match="^argument 'fitness': "):
        C([0], "1.0")
    with pytest.raises(OverflowError):
        C([0], 10**400)
    chromosome = C([0], 1.0)
    chromosome.fitness = None
    assert chromosome.fitness is None


def test_nan_fitness_is_unequal_to_itself():
    chromosome = C([0], math.nan)
    assert chromosome != chromosome and not chromosome == chromosome
    population = P([chromosome], 0)
    assert population != population
    hall = H([chromosome], set(), 1)
    assert hall != hall


def test_equality_compares_every_field():
    assert C([0, 1], 1.0) == C([0, 1], 1.0)
    assert C([0, 1], 1.0) != C([1, 0], 1.0)
    assert C([0, 1], 1.0) != C([0, 1, 2], 1.0)
    assert C([0, 1], 1.0) != C([0, 1], 2.0)
    assert P([C([0])], 0) == P([C([0])], 0)
    assert P([C([0])], 0) != P([C([0])], 1)
    assert P([C([0])], 0) != P([C([0]), C([0])], 0)
    assert P([C([0])], 0) != P([C([1])], 0)
    assert H([C([0])], {(0,)}, 1) != H([C([0])], {(0,)}, 2)
    assert H([C([0])], {(0,)}, 1) != H([C([0])], {(1,)}, 1)
    # Order matters in the list, not in the set.
    assert H([C([0]), C([1])], set(), 2) != H([C([1]), C([0])], set(), 2)
    assert H([], {(0,), (1,)}, 2) == H([], {(1,), (0,)}, 2)


def test_different_classes_never_compare_equal():
    assert (C([0]) == P([], 0)) is False
    assert (C([0]) == [0]) is False


def test_population():
    population = P((C([0, 1], 2.0), C([1, 0])), 2**64 - 1)
    assert population.generation == 2**64 - 1
    assert [c.genes for c in population.chromosomes] == [[0, 1], [1, 0]]
    assert P([], 0).chromosomes == []


POPULATION_ERRORS = [
    ((["x"], 0), TypeError, "argument 'chromosomes': 'str' object cannot be cast as 'Chromosome'"),
    (([0], 0), TypeError, "argument 'chromosomes': 'int' object cannot be cast as 'Chromosome'"),
    (
        ([P([], 0)], 0),
        TypeError,
        "argument 'chromosomes': 'Population' object cannot be cast as 'Chromosome'",
    ),
    (("ab", 0), TypeError, "argument 'chromosomes': a str is not accepted where a list is expected"),
    (([], -1), OverflowError, "can't convert negative int to unsigned"),
    (([], 1.0), TypeError, "argument 'generation': 'float' object cannot be interpreted as an integer"),
]


@pytest.mark.parametrize("arguments, error, text", POPULATION_ERRORS)
def test_population_refused(arguments, error, text):
    with pytest.raises(error) as caught:
        P(*arguments)
    assert type(caught.value) is error
    assert str(caught.value) == text


def test_reads_are_copies():
    population = P([C([0, 1], 1.0)], 3)
    first = population.chromosomes
    second = population.chromosomes
    assert first is not second
    assert first[0] is not second[0] and first[0] == second[0]
    first[0].fitness = 5.0
    first[0].genes = [7]
    first.append(C([2]))
    assert population == P([C([0, 1], 1.0)], 3)
    population.chromosomes = first
    assert population == P([C([7], 5.0), C([2])], 3)

    chromosome = C([0, 1])
    genes = chromosome.genes
    genes.append(2)
    assert chromosome.genes == [0, 1]
    assert chromosome.genes is not chromosome.genes


def test_writes_are_copies():
    genes = [0, 1]
    chromosome = C(genes)
    genes.append(2)
    assert chromosome.genes == [0, 1]
    population = P([chromosome], 0)
    chromosome.fitness = 1.0
    assert population.chromosomes[0].fitness is None


def test_hall_of_fame():
    hall = H([C([1, 0], 2.0), C([0, 1], 1.0), C([2])], frozenset(), 0)
    assert [c.genes for c in hall.chromosomes] == [[1, 0], [0, 1], [2]]
    assert hall.capacity == 0
    assert hall.uniques == set()
    assert type(hall.uniques) is set
    assert hall.uniques is not hall.uniques


class SetSubclass(set):
    pass


class FrozenSubclass(frozenset):
    pass


@pytest.mark.parametrize(
    "uniques, stored",
    [
        (set(), set()),
        ({(0, 1)}, {(0, 1)}),
        ({(0, 1), range(2)}, {(0, 1)}),
        (frozenset({(0, 1), bytes([2, 3]), ()}), {(0, 1), (2, 3), ()}),
        (SetSubclass({(5,)}), {(5,)}),
        (FrozenSubclass({(5,)}), {(5,)}),
        ({(2**64 - 1, 0)}, {(2**64 - 1, 0)}),
    ],
)
def test_uniques_round_trip(uniques, stored):
    hall = H([], uniques, 1)
    assert hall.uniques == stored
    assert all(type(member) is tuple for member in hall.uniques)
    copy = H([], set(), 1)
    copy.uniques = hall.uniques
    assert copy == hall
    assert H([], frozenset(stored), 1) == hall


UNIQUES_ERRORS = [
    ([(0, 1)], TypeError, "argument 'uniques': 'list' object cannot be cast as 'set'"),
    ((), TypeError, "argument 'uniques': 'tuple' object cannot be cast as 'set'"),
    ({0: 1}, TypeError, "argument 'uniques': 'dict' object cannot be cast as 'set'"),
    # Set-like is not enough.
    ({(0,): 1}.keys(), TypeError, "argument 'uniques': 'dict_keys' object cannot be cast as 'set'"),
    ({"ab"}, TypeError, "argument 'uniques': a str is not accepted where a list is expected"),
    ({1}, TypeError, "argument 'uniques': 'int' object cannot be cast as 'Sequence'"),
    ({(0, 1.5)}, TypeError, "argument 'uniques': 'float' object cannot be interpreted as an integer"),
    ({(0, -1)}, OverflowError, "can't convert negative int to unsigned"),
]


@pytest.mark.parametrize("uniques, error, text", UNIQUES_ERRORS)
def test_uniques_refused(uniques, error, text):
    with pytest.raises(error) as caught:
        H([], uniques, 1)
    assert str(caught.value) == text
    hall = H([], {(3,)}, 1)
    with pytest.raises(error):
        hall.uniques = uniques
    assert hall.uniques == {(3,)}


ATTRIBUTES = [
    # the object, made when the test runs; the attribute; its docstring (None: free wording)
    (lambda: C([0], 1.0), "genes", "The genes of this chromosome."),
    (lambda: C([0], 1.0), "fitness", "The fitness of this chromosome."),
    (lambda: P([], 0), "chromosomes", "Chromosomes of this population."),
    (lambda: P([], 0), "generation", "Generation index."),
    (
        lambda: H([], set(), 1),
        "chromosomes",
        "Chromosomes in the Hall Of Fame. From best to worst.",
    ),
    (
        lambda: H([], set(), 1),
        "uniques",
        "Unique gene sequences (Chromosomes) in the Hall Of Fame.",
    ),
    (
        lambda: H([], set(), 1),
        "capacity",
        "Maximum Hall Of Fame capacity. Defaults to 1 (the single best chromosome).",
    ),
    *[(lambda: record(), name, "") for name in ("size", "min", "max", "sum", "mean", "variance")],
    (lambda: lineage(), "generations", "Past generations. Up to `n_generations` are kept."),
    (lambda: lineage(), "records", "Records of past generations. Up to `n_records` are kept."),
    (lambda: lineage(), "hall_of_fame", "Hall of Fame of best performing chromosomes."),
    (lambda: lineage(), "n_generations", None),
    (lambda: lineage(), "n_records", None),
]


@pytest.mark.parametrize(
    "make, name, doc", ATTRIBUTES, ids=lambda v: v if isinstance(v, str) else ""
)
def test_attributes(make, name, doc):
    obj = make()
    text = getattr(type(obj), name).__doc__
    if doc is None:
        assert isinstance(text, str) and text
    else:
        assert text == doc
    before = getattr(obj, name)
    with pytest.raises(AttributeError) as caught:
        delattr(obj, name)
    assert str(caught.value) == "can't delete attribute"
    assert getattr(obj, name) == before


# ---------------------------------------------------------------------------------------------
# FitnessStatistics

STATISTICS = ["size", "min", "max", "sum", "mean", "variance"]


def record(size=3, low=1.0, high=3.0, total=6.0, mean=2.0, variance=0.5):
    return tm.FitnessStatistics(size, low, high, total, mean, variance)


def test_fitness_statistics():
    stats = tm.FitnessStatistics(3, 1.0, 3.0, 6.0, 2.0, 0.5)
    assert [getattr(stats, name) for name in STATISTICS] == [3, 1.0, 3.0, 6.0, 2.0, 0.5]
    assert type(stats.size) is int
    assert all(type(getattr(stats, name)) is float for name in STATISTICS[1:])
    by_keyword = tm.FitnessStatistics(
        variance=0.5, mean=2.0, sum=6.0, max=3.0, min=1.0, size=3
    )
    assert by_keyword == stats
    # No relation between the fields is checked.
    odd = tm.FitnessStatistics(True, 2, math.inf, math.nan, -1, 2**70)
    assert (odd.size, odd.min, odd.max) == (1, 2.0, math.inf)
    assert math.isnan(odd.sum) and odd.mean == -1.0 and odd.variance == float(2**70)
    assert tm.FitnessStatistics(2**64 - 1, 0, 0, 0, 0, 0).size == 18446744073709551615
    # The sum of an empty population is -0.0, and reads back so.
    assert math.copysign(1.0, tm.FitnessStatistics(0, 0.0, 0.0, -0.0, 0.0, 0.0).sum) == -1.0


FITNESS_STATISTICS_ERRORS = [
    # arguments, exception type, exact text or None for the interpreter's
    ((-1, 0, 0, 0, 0, 0), OverflowError, "can't convert negative int to unsigned"),
    ((2**64, 0, 0, 0, 0, 0), OverflowError, "int too big to convert"),
    (
        (1.0, 0, 0, 0, 0, 0),
        TypeError,
        "argument 'size': 'float' object cannot be interpreted as an integer",
    ),
    (
        (None, 0, 0, 0, 0, 0),
        TypeError,
        "argument 'size': 'NoneType' object cannot be interpreted as an integer",
    ),
    ((0, "1", 0, 0, 0, 0), TypeError, "argument 'min': must be real number, not str"),
    ((0, 0, 0, 0, 0, None), TypeError, "argument 'variance': must be real number, not NoneType"),
    ((0, 0, 0, 0, 10**400, 0), OverflowError, None),
    # in parameter order
    (
        ("a", "b", "c", "d", "e", "f"),
        TypeError,
        "argument 'size': 'str' object cannot be interpreted as an integer",
    ),
    ((1, 2, "c", "d", "e", "f"), TypeError, "argument 'max': must be real number, not str"),
    (
        (),
        TypeError,
        "FitnessStatistics.__new__() missing 6 required positional arguments: "
        "'size', 'min', 'max', 'sum', 'mean', and 'variance'",
    ),
    (
        (0, 0, 0, 0, 0, 0, 0),
        TypeError,
        "FitnessStatistics.__new__() takes 6 positional arguments but 7 were given",
    ),
]


@pytest.mark.parametrize("arguments, error, text", FITNESS_STATISTICS_ERRORS)
def test_fitness_statistics_refused(arguments, error, text):
    with pytest.raises(error) as caught:
        tm.FitnessStatistics(*arguments)
    assert type(caught.value) is error
    if text is not None:
        assert str(caught.value) == text


@pytest.mark.parametrize(
    "name, value, error, text",
    [
        (
            "size",
            3.5,
            TypeError,
            "argument 'size': 'float' object cannot be interpreted as an integer",
        ),
        ("size", -1, OverflowError, "can't convert negative int to unsigned"),
        ("mean", "x", TypeError, "argument 'mean': must be real number, not str"),
        ("max", 10**400, OverflowError, None),
    ],
    ids=["size float", "size negative", "mean str", "max too large"],
)
def test_fitness_statistics_failed_writes_keep_the_value(name, value, error, text):
    stats = record()
    with pytest.raises(error) as caught:
        setattr(stats, name, value)
    if text is not None:
        assert str(caught.value) == text
    assert stats == record()


def test_fitness_statistics_writes():
    stats = record()
    stats.size = True
    stats.min = 2
    stats.variance = -0.0
    assert (stats.size, stats.min, stats.variance) == (1, 2.0, 0.0)
    assert type(stats.min) is float
    assert math.copysign(1.0, stats.variance) == -1.0


@pytest.mark.parametrize("index", range(6))
def test_fitness_statistics_equality_compares_every_field(index):
    values = [3, 1.0, 3.0, 6.0, 2.0, 0.5]
    other = list(values)
    other[index] += 1
    assert tm.FitnessStatistics(*values) == tm.FitnessStatistics(*values)
    assert tm.FitnessStatistics(*values) != tm.FitnessStatistics(*other)
    assert not tm.FitnessStatistics(*values) == tm.FitnessStatistics(*other)
    if index:
        # IEEE equality: a NaN field is unequal to itself, 0.0 equals -0.0.
        nan = list(values)
        nan[index] = math.nan
        stats = tm.FitnessStatistics(*nan)
        assert stats != stats and not stats == stats
        zero, negative = list(values), list(values)
        zero[index], negative[index] = 0.0, -0.0
        assert tm.FitnessStatistics(*zero) == tm.FitnessStatistics(*negative)


# ---------------------------------------------------------------------------------------------
# Lineage

def hall():
    return H([C([0, 1], 2.0)], {(0, 1)}, 2)


def lineage(**changes):
    fields = dict(
        generations=[P([C([0, 1], 2.0), C([1, 0])], 2), P([], 1)],
        records=[record(2), record(0)],
        hall_of_fame=hall(),
        n_generations=2,
        n_records=None,
    )
    fields.update(changes)
    return tm.Lineage(**fields)


def test_lineage_defaults():
    made = tm.Lineage([], [], hall())
    assert made.generations == [] and made.records == []
    assert made.hall_of_fame == hall()
    assert made.n_generations is None and made.n_records is None


def test_lineage_fields():
    made = tm.Lineage(
        hall_of_fame=hall(),
        n_records=0,
        records=(record(),),
        n_generations=2**64 - 1,
        generations=(P([C([1])], 7),),
    )
    assert made.generations == [P([C([1])], 7)]
    assert type(made.generations) is list and type(made.generations[0]) is P
    assert made.records == [record()]
    assert type(made.records) is list and type(made.records[0]) is tm.FitnessStatistics
    assert made.hall_of_fame == hall() and type(made.hall_of_fame) is H
    assert made.n_generations == 2**64 - 1 and made.n_records == 0
    assert made == tm.Lineage([P([C([1])], 7)], [record()], hall(), 2**64 - 1, 0)


def test_lineage_applies_no_cap():
    populations = [P([], 3), P([], 2), P([], 1)]
    made = tm.Lineage(populations, [record()] * 5, hall(), 1, 2)
    assert made.generations == populations
    assert len(made.records) == 5


LINEAGE_ERRORS = [
    # the field, its wrong value, exception type, exact text
    ("generations", lambda: "ab", TypeError, "a str is not accepted where a list is expected"),
    ("generations", lambda: 5, TypeError, "'int' object cannot be cast as 'Sequence'"),
    (
        "generations",
        lambda: [C([0])],
        TypeError,
        "'Chromosome' object cannot be cast as 'Population'",
    ),
    (
        "generations",
        lambda: [P([], 0), None],
        TypeError,
        "'NoneType' object cannot be cast as 'Population'",
    ),
    ("records", lambda: "ab", TypeError, "a str is not accepted where a list is expected"),
    (
        "records",
        lambda: [P([], 0)],
        TypeError,
        "'Population' object cannot be cast as 'FitnessStatistics'",
    ),
    ("hall_of_fame", lambda: 5, TypeError, "'int' object cannot be cast as 'HallOfFame'"),
    ("hall_of_fame", lambda: [hall()], TypeError, "'list' object cannot be cast as 'HallOfFame'"),
    ("hall_of_fame", lambda: None, TypeError, "'NoneType' object cannot be cast as 'HallOfFame'"),
    ("n_generations", lambda: -1, OverflowError, "can't convert negative int to unsigned"),
    ("n_records", lambda: 2**64, OverflowError, "int too big to convert"),
    ("n_generations", lambda: 1.0, TypeError, "'float' object cannot be interpreted as an integer"),
    ("n_records", lambda: "1", TypeError, "'str' object cannot be interpreted as an integer"),
]


@pytest.mark.parametrize("name, value, error, text", LINEAGE_ERRORS)
def test_lineage_refused(name, value, error, text):
    if error is TypeError:
        text = f"argument '{name}': {text}"
    with pytest.raises(error) as caught:
        lineage(**{name: value()})
    assert type(caught.value) is error
    assert str(caught.value) == text
    made = lineage()
    with pytest.raises(error) as caught:
        setattr(made, name, value())
    assert str(caught.value) == text
    assert made == lineage()


def test_lineage_arguments():
    with pytest.raises(TypeError) as caught:
        tm.Lineage()
    assert str(caught.value) == (
        "Lineage.__new__() missing 3 required positional arguments: "
        "'generations', 'records', and 'hall_of_fame'"
    )
    with pytest.raises(TypeError) as caught:
        tm.Lineage([], [], hall(), None, None, None)
    assert str(caught.value) == (
        "Lineage.__new__() takes from 3 to 5 positional arguments but 6 were given"
    )
    # Converted in parameter order.
    for arguments, first in [
        (("x", "y", 5), "generations"),
        (([], "y", 5), "records"),
        (([], [], 5, -1), "hall_of_fame"),
    ]:
        with pytest.raises(TypeError) as caught:
            tm.Lineage(*arguments)
        assert str(caught.value).startswith(f"argument '{first}': ")


def test_lineage_reads_are_copies():
    made = lineage()
    first = made.generations
    assert first is not made.generations
    assert first[0] is not made.generations[0]
    first[0].generation = 9
    first[0].chromosomes = []
    first.append(P([], 0))
    records = made.records
    records[0].size = 99
    records.clear()
    best = made.hall_of_fame
    best.capacity = 0
    best.chromosomes = []
    assert made == lineage()


def test_lineage_writes_are_copies():
    made = lineage()
    populations = [P([C([2])], 5)]
    made.generations = populations
    populations[0].generation = 6
    populations.append(P([], 0))
    assert made.generations == [P([C([2])], 5)]
    stats = [record(1)]
    made.records = stats
    stats[0].size = 2
    assert made.records == [record(1)]
    best = hall()
    made.hall_of_fame = best
    best.capacity = 9
    assert made.hall_of_fame == hall()
    made.n_generations = None
    made.n_records = 4
    assert (made.n_generations, made.n_records) == (None, 4)


@pytest.mark.parametrize(
    "changes",
    [
        lambda: dict(generations=[P([C([0, 1], 2.0), C([1, 0])], 2)]),
        lambda: dict(generations=[P([C([0, 1], 2.0), C([1, 0], 1.0)], 2), P([], 1)]),
        lambda: dict(generations=[P([C([0, 1], 2.0), C([1, 0])], 3), P([], 1)]),
        lambda: dict(records=[record(2), record(1)]),
        lambda: dict(records=[record(2)]),
        lambda: dict(hall_of_fame=H([C([0, 1], 2.0)], {(0, 1)}, 3)),
        lambda: dict(hall_of_fame=H([C([0, 1], 2.0)], set(), 2)),
        lambda: dict(n_generations=None),
        lambda: dict(n_records=0),
    ],
)
def test_lineage_equality_compares_every_field(changes):
    assert lineage() == lineage()
    other = lineage(**changes())
    assert lineage() != other and not lineage() == other


def test_lineage_with_nan_is_unequal_to_itself():
    for made in [
        lineage(hall_of_fame=H([C([0], math.nan)], {(0,)}, 1)),
        lineage(records=[record(total=math.nan)]),
        lineage(generations=[P([C([0], math.nan)], 1)]),
    ]:
        assert made != made and not made == made
