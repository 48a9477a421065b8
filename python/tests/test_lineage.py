"""Chromosome, Population and HallOfFame."""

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
    (C([0], 1.0), "genes", "The genes of this chromosome."),
    (C([0], 1.0), "fitness", "The fitness of this chromosome."),
    (P([], 0), "chromosomes", "Chromosomes of this population."),
    (P([], 0), "generation", "Generation index."),
    (H([], set(), 1), "chromosomes", "Chromosomes in the Hall Of Fame. From best to worst."),
    (H([], set(), 1), "uniques", "Unique gene sequences (Chromosomes) in the Hall Of Fame."),
    (
        H([], set(), 1),
        "capacity",
        "Maximum Hall Of Fame capacity. Defaults to 1 (the single best chromosome).",
    ),
]


@pytest.mark.parametrize("obj, name, doc", ATTRIBUTES, ids=lambda v: v if isinstance(v, str) else "")
def test_attributes(obj, name, doc):
    assert getattr(type(obj), name).__doc__ == doc
    before = getattr(obj, name)
    with pytest.raises(AttributeError) as caught:
        delattr(obj, name)
    assert str(caught.value) == "can't delete attribute"
    assert getattr(obj, name) == before
