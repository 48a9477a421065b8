"""The kind enumerations."""

import operator

import pytest

import tessal_mosk as tm
from support import Index

# class name, member names by number, whether it has a constructor
KINDS = [
    ("ConvergenceKinds", ["Never"], True),
    ("CrossoverKinds", ["IPX", "Point", "Blend", "SimulatedBinary"], True),
    ("EvaluatorKinds", ["FeedbackDistance", "FeedbackMarks", "LowerLeftDistance", "Value"], True),
    ("GeneratorKinds", ["RandomSequence"], False),
    ("MutatorKinds", ["Swap"], False),
    ("RecorderKinds", ["FitnessStatistics", "HdrHistogram"], True),
    ("SelectorKinds", ["Roulette", "Random"], True),
]

MEMBERS = [(kind, number, name) for kind, names, _ in KINDS for number, name in enumerate(names)]


def member_id(value):
    return str(value)


@pytest.mark.parametrize("kind, number, name", MEMBERS, ids=member_id)
def test_member(kind, number, name):
    cls = getattr(tm, kind)
    member = getattr(cls, name)
    assert type(member) is cls
    assert getattr(cls, name) is member
    assert repr(member) == f"{cls.__name__}.{name}"
    assert str(member) == repr(member)
    assert int(member) == number
    assert member == member and not member != member
    assert member == number and number == member
    assert not member != number
    assert member != number + 1 and number + 1 != member
    assert (member == bool(number)) is (number in (0, 1))
    # The other integer is taken whole, not narrowed to the width of a member number.
    for other in (number + 256, number - 256, number + 2**32, number - 2**32):
        assert (member == other) is False and (member != other) is True


@pytest.mark.parametrize("kind, number, name", MEMBERS, ids=member_id)
@pytest.mark.parametrize("other", [float(0), 1.0, "Roulette", "0", None, 2**70, -(2**70), [0]])
def test_member_never_equals_a_non_integer(kind, number, name, other):
    member = getattr(getattr(tm, kind), name)
    assert (member == other) is False
    assert (member != other) is True
    assert (other == member) is False


def test_members_of_different_kinds_never_compare_equal():
    assert (tm.SelectorKinds.Roulette == tm.ConvergenceKinds.Never) is False
    assert (tm.SelectorKinds.Roulette != tm.ConvergenceKinds.Never) is True
    assert (tm.GeneratorKinds.RandomSequence == tm.MutatorKinds.Swap) is False


# Members of the same number in two different kinds.
NAMESAKES = [
    (first, second, name, other)
    for first, number, name in MEMBERS
    for second, other_number, other in MEMBERS
    if number == other_number and first < second
]


@pytest.mark.parametrize("first, second, name, other", NAMESAKES, ids=member_id)
def test_members_of_different_kinds_with_one_number_are_unequal(first, second, name, other):
    # A member has no index conversion, so neither side compares.
    a = getattr(getattr(tm, first), name)
    b = getattr(getattr(tm, second), other)
    assert (a == b) is False and (b == a) is False
    assert (a != b) is True and (b != a) is True


def test_members_of_one_kind_compare_by_number():
    assert tm.SelectorKinds.Roulette != tm.SelectorKinds.Random
    assert not tm.SelectorKinds.Roulette == tm.SelectorKinds.Random


class BadIndex:
    def __index__(self):
        raise ValueError("no index")


def test_comparison_uses_the_index_conversion():
    assert tm.SelectorKinds.Random == Index(1)
    assert tm.SelectorKinds.Random != Index(0)
    # A failing conversion declines: the interpreter falls back to identity.
    assert (tm.SelectorKinds.Random == BadIndex()) is False


@pytest.mark.parametrize("kind, names, constructible", KINDS, ids=member_id)
def test_ordering_and_hashing_refused(kind, names, constructible):
    member = getattr(getattr(tm, kind), names[0])
    for compare in (operator.lt, operator.le, operator.gt, operator.ge):
        with pytest.raises(TypeError):
            compare(member, member)
        with pytest.raises(TypeError):
            compare(member, 0)
    with pytest.raises(TypeError):
        hash(member)


@pytest.mark.parametrize("kind, names, constructible", KINDS, ids=member_id)
def test_members_are_no_index(kind, names, constructible):
    member = getattr(getattr(tm, kind), names[0])
    with pytest.raises(TypeError):
        operator.index(member)
    with pytest.raises(TypeError):
        [0, 1][member]


@pytest.mark.parametrize("kind, names, constructible", KINDS, ids=member_id)
def test_members_hold_no_attributes(kind, names, constructible):
    cls = getattr(tm, kind)
    member = getattr(cls, names[0])
    with pytest.raises(AttributeError):
        member.value = 1
    assert [n for n in vars(cls) if not n.startswith("__")] == names


CONSTRUCTIBLE = [(kind, names) for kind, names, constructible in KINDS if constructible]
NOT_CONSTRUCTIBLE = [kind for kind, _, constructible in KINDS if not constructible]


@pytest.mark.parametrize("kind, names", CONSTRUCTIBLE, ids=member_id)
def test_constructor_gives_a_new_member_zero(kind, names):
    cls = getattr(tm, kind)
    first = getattr(cls, names[0])
    made = cls()
    assert type(made) is cls
    assert made == first and made is not first
    assert made is not cls()
    assert repr(made) == repr(first)
    assert int(made) == 0


@pytest.mark.parametrize("kind, names", CONSTRUCTIBLE, ids=member_id)
def test_constructor_takes_no_argument(kind, names):
    cls = getattr(tm, kind)
    name = cls.__name__
    with pytest.raises(TypeError) as caught:
        cls(0)
    assert str(caught.value) == f"{name}.__new__() takes 0 positional arguments but 1 was given"
    with pytest.raises(TypeError) as caught:
        cls(kind=0)
    assert str(caught.value) == f"{name}.__new__() got an unexpected keyword argument 'kind'"


@pytest.mark.parametrize("kind", NOT_CONSTRUCTIBLE, ids=member_id)
def test_kinds_without_constructor_cannot_be_instantiated(kind):
    cls = getattr(tm, kind)
    with pytest.raises(TypeError):
        cls()
    with pytest.raises(TypeError):
        cls(0)
    with pytest.raises(TypeError):
        cls.__new__(cls)
