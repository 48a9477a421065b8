"""Matching call arguments to parameters, and the conversion errors named after them."""

import pytest

import runs
import tessal_mosk as tm
from support import Index, Raises

S = tm.SequencingSettings

MATCHING_ERRORS = [
    # missing required arguments
    (
        lambda: S(),
        "SequencingSettings.__new__() missing 3 required positional arguments: "
        "'n_genes', 'p_crossover', and 'p_mutation'",
    ),
    (
        lambda: S(1),
        "SequencingSettings.__new__() missing 2 required positional arguments: "
        "'p_crossover' and 'p_mutation'",
    ),
    (
        lambda: S(1, 0.5),
        "SequencingSettings.__new__() missing 1 required positional argument: 'p_mutation'",
    ),
    (
        lambda: S(p_crossover=0.5),
        "SequencingSettings.__new__() missing 2 required positional arguments: "
        "'n_genes' and 'p_mutation'",
    ),
    (
        lambda: S(1, n_records=2, p_mutation=0.1),
        "SequencingSettings.__new__() missing 1 required positional argument: 'p_crossover'",
    ),
    (
        lambda: tm.Population(),
        "Population.__new__() missing 2 required positional arguments: "
        "'chromosomes' and 'generation'",
    ),
    (
        lambda: tm.MutatorSwap(),
        "MutatorSwap.__new__() missing 1 required positional argument: 'p_swap'",
    ),
    # too many positional arguments, with and without optional parameters
    (
        lambda: S(1, 2, 3, 4, 5, 6, 7, 8),
        "SequencingSettings.__new__() takes from 3 to 7 positional arguments but 8 were given",
    ),
    (
        lambda: tm.Chromosome([], None, 1),
        "Chromosome.__new__() takes from 1 to 2 positional arguments but 3 were given",
    ),
    (
        lambda: tm.MutatorSwap(0.1, 0.2),
        "MutatorSwap.__new__() takes 1 positional arguments but 2 were given",
    ),
    (
        lambda: tm.HallOfFame([], set(), 1, 2),
        "HallOfFame.__new__() takes 3 positional arguments but 4 were given",
    ),
    (
        lambda: tm.SelectorKinds(1),
        "SelectorKinds.__new__() takes 0 positional arguments but 1 was given",
    ),
    (
        lambda: tm.ConvergenceKinds(1, 2),
        "ConvergenceKinds.__new__() takes 0 positional arguments but 2 were given",
    ),
    # too many positional arguments fail before any keyword is looked at
    (
        lambda: S(1, 2, 3, 4, 5, 6, 7, 8, bogus=1),
        "SequencingSettings.__new__() takes from 3 to 7 positional arguments but 8 were given",
    ),
    # keywords
    (
        lambda: tm.MutatorSwap(q=1),
        "MutatorSwap.__new__() got an unexpected keyword argument 'q'",
    ),
    (
        lambda: tm.SelectorKinds(kind=1),
        "SelectorKinds.__new__() got an unexpected keyword argument 'kind'",
    ),
    (
        lambda: tm.MutatorSwap(0.1, p_swap=0.2),
        "MutatorSwap.__new__() got multiple values for argument 'p_swap'",
    ),
    (
        lambda: S(1, 0.5, 0.5, n_genes=2),
        "SequencingSettings.__new__() got multiple values for argument 'n_genes'",
    ),
    # the first offending keyword, in call order, decides
    (
        lambda: tm.MutatorSwap(0.1, q=1, p_swap=0.2),
        "MutatorSwap.__new__() got an unexpected keyword argument 'q'",
    ),
    (
        lambda: tm.MutatorSwap(0.1, p_swap=0.2, q=1),
        "MutatorSwap.__new__() got multiple values for argument 'p_swap'",
    ),
    (
        lambda: S(1, **{"zz": 1, "n_genes": 2}),
        "SequencingSettings.__new__() got an unexpected keyword argument 'zz'",
    ),
    # the keyword as it was given
    (
        lambda: S(1, 0.5, 0.5, **{"n_genes\0": 1}),
        "SequencingSettings.__new__() got an unexpected keyword argument 'n_genes\0'",
    ),
    (
        lambda: S(1, 0.5, 0.5, **{"\udc80": 1}),
        "SequencingSettings.__new__() got an unexpected keyword argument '\udc80'",
    ),
    # a keyword error comes before the missing names
    (
        lambda: S(p_mutation=0.1, bogus=2),
        "SequencingSettings.__new__() got an unexpected keyword argument 'bogus'",
    ),
    # the module function, whose parameters are all required
    (
        lambda: tm.sequence_sga(),
        "sequence_sga() missing 8 required positional arguments: 'settings', 'generator', "
        "'evaluator', 'recorder', 'selector', 'crossover', 'mutator', and 'convergence'",
    ),
    (
        lambda: tm.sequence_sga(*runs.positional()[:7]),
        "sequence_sga() missing 1 required positional argument: 'convergence'",
    ),
    (
        lambda: tm.sequence_sga(**runs.without("recorder", "mutator")),
        "sequence_sga() missing 2 required positional arguments: 'recorder' and 'mutator'",
    ),
    (
        lambda: tm.sequence_sga(
            *runs.positional()[:2], **runs.without("settings", "generator", "selector")
        ),
        "sequence_sga() missing 1 required positional argument: 'selector'",
    ),
    (
        lambda: tm.sequence_sga(*runs.positional(), 0),
        "sequence_sga() takes 8 positional arguments but 9 were given",
    ),
    # too many positional arguments fail before any keyword is looked at
    (
        lambda: tm.sequence_sga(*runs.positional(), 0, seed=1),
        "sequence_sga() takes 8 positional arguments but 9 were given",
    ),
    (
        lambda: tm.sequence_sga(**runs.arguments(), seed=1),
        "sequence_sga() got an unexpected keyword argument 'seed'",
    ),
    (
        lambda: tm.sequence_sga(*runs.positional()[:2], **runs.without("generator")),
        "sequence_sga() got multiple values for argument 'settings'",
    ),
    (
        lambda: tm.sequence_sga(*runs.positional(), convergence=tm.ConvergenceKinds.Never),
        "sequence_sga() got multiple values for argument 'convergence'",
    ),
    # the first offending keyword in call order decides
    (
        lambda: tm.sequence_sga(
            runs.positional()[0], **{"seed": 1, **runs.without("settings")}, settings=0
        ),
        "sequence_sga() got an unexpected keyword argument 'seed'",
    ),
    (
        lambda: tm.sequence_sga(runs.positional()[0], **runs.arguments(), seed=1),
        "sequence_sga() got multiple values for argument 'settings'",
    ),
    # matching comes before any conversion, and keyword errors before missing names
    (
        lambda: tm.sequence_sga(5, 5, 5, 5, 5, 5, 5),
        "sequence_sga() missing 1 required positional argument: 'convergence'",
    ),
    (
        lambda: tm.sequence_sga(5, Settings=5),
        "sequence_sga() got an unexpected keyword argument 'Settings'",
    ),
]


@pytest.mark.parametrize("call, message", MATCHING_ERRORS)
def test_matching_errors(call, message):
    with pytest.raises(TypeError) as caught:
        call()
    assert type(caught.value) is TypeError
    assert str(caught.value) == message


def test_every_parameter_by_keyword_in_any_order():
    by_keyword = S(
        n_hall_of_fame=4,
        p_mutation=0.1,
        n_records=3,
        n_genes=10,
        n_generations=5,
        p_crossover=0.8,
        n_chromosomes=6,
    )
    assert by_keyword == S(10, 0.8, 0.1, 6, 5, 3, 4)
    assert S(n_genes=10, p_mutation=0.1, p_crossover=0.8, n_generations=5) == S(10, 0.8, 0.1, None, 5)


class TypeErrorSubclass(TypeError):
    pass


WRAPPED = [
    # constructor argument or attribute, value, text after "argument '{name}': "
    ("n_genes", 1.5, "'float' object cannot be interpreted as an integer"),
    ("n_genes", None, "'NoneType' object cannot be interpreted as an integer"),
    ("n_genes", "3", "'str' object cannot be interpreted as an integer"),
    ("n_records", 2.0, "'float' object cannot be interpreted as an integer"),
    ("p_crossover", "0.5", "must be real number, not str"),
    ("p_mutation", None, "must be real number, not NoneType"),
    ("n_genes", Raises(TypeError("from __index__")), "from __index__"),
    # str() of the first error is carried whole.
    ("n_genes", Raises(TypeError("a \0 inside")), "a \0 inside"),
    ("p_mutation", Raises(TypeError("lone \udc80 surrogate")), "lone \udc80 surrogate"),
]


def settings_with(name, value):
    arguments = {"n_genes": 1, "p_crossover": 0.5, "p_mutation": 0.5, name: value}
    return S(**arguments)


@pytest.mark.parametrize("name, value, text", WRAPPED)
def test_type_errors_are_named_after_the_argument(name, value, text):
    with pytest.raises(TypeError) as caught:
        settings_with(name, value)
    assert type(caught.value) is TypeError
    assert str(caught.value) == f"argument '{name}': {text}"


@pytest.mark.parametrize("name, value, text", WRAPPED)
def test_type_errors_are_named_after_the_attribute(name, value, text):
    settings = S(1, 0.5, 0.5, 2, 3, 4, 5)
    before = S(1, 0.5, 0.5, 2, 3, 4, 5)
    with pytest.raises(TypeError) as caught:
        setattr(settings, name, value)
    assert str(caught.value) == f"argument '{name}': {text}"
    assert settings == before


def test_wrap_keeps_the_original_cause():
    root = ValueError("root")
    inner = TypeError("inner")
    inner.__cause__ = root
    with pytest.raises(TypeError) as caught:
        S(Raises(inner), 0.5, 0.5)
    assert str(caught.value) == "argument 'n_genes': inner"
    assert caught.value is not inner
    assert caught.value.__cause__ is root


def test_wrap_without_cause_has_none():
    with pytest.raises(TypeError) as caught:
        S(1.5, 0.5, 0.5)
    assert caught.value.__cause__ is None


UNWRAPPED = [
    # value of n_genes, exception type, exact text or None for the interpreter's
    (-1, OverflowError, "can't convert negative int to unsigned"),
    (2**64, OverflowError, "int too big to convert"),
    (Index(-1), OverflowError, "can't convert negative int to unsigned"),
    (Raises(ValueError("from __index__")), ValueError, "from __index__"),
    (Raises(TypeErrorSubclass("a subclass")), TypeErrorSubclass, "a subclass"),
]


@pytest.mark.parametrize("value, error, text", UNWRAPPED)
def test_other_errors_pass_unchanged(value, error, text):
    with pytest.raises(error) as caught:
        S(value, 0.5, 0.5)
    assert type(caught.value) is error
    assert str(caught.value) == text
    settings = S(1, 0.5, 0.5)
    with pytest.raises(error) as caught:
        settings.n_genes = value
    assert str(caught.value) == text
    assert settings.n_genes == 1


def test_an_error_raised_by_user_code_reaches_the_caller_itself():
    error = ValueError("mine")
    with pytest.raises(ValueError) as caught:
        S(1, Raises(error), 0.5)
    assert caught.value is error


def test_float_too_large_overflows_unwrapped():
    with pytest.raises(OverflowError) as caught:
        S(1, 10**400, 0.5)
    assert not str(caught.value).startswith("argument")


@pytest.mark.parametrize(
    "value, stored",
    [(0, 0), (2**64 - 1, 18446744073709551615), (True, 1), (False, 0), (Index(7), 7)],
)
def test_unsigned_integers_accepted(value, stored):
    settings = S(value, 0.5, 0.5, value)
    assert settings.n_genes == stored
    assert type(settings.n_genes) is int
    assert settings.n_chromosomes == stored


class Real:
    def __float__(self):
        return 0.25


@pytest.mark.parametrize(
    "value, stored",
    [(1, 1.0), (True, 1.0), (Index(3), 3.0), (Real(), 0.25), (float("inf"), float("inf"))],
)
def test_floats_accepted(value, stored):
    settings = S(1, value, 0.5)
    assert settings.p_crossover == stored
    assert type(settings.p_crossover) is float


def test_a_failed_constructor_converts_in_parameter_order():
    # p_crossover comes before n_chromosomes although its field is declared later.
    with pytest.raises(TypeError, match="^argument 'p_crossover': "):
        S(1, "x", 0.5, "y")
    with pytest.raises(TypeError, match="^argument 'n_chromosomes': "):
        S(1, 0.5, 0.5, "y", n_hall_of_fame="z")


class Recorded:
    """A value that logs its name whenever it is converted."""

    def __init__(self, log, name, value):
        self.log = log
        self.name = name
        self.value = value

    def __index__(self):
        self.log.append(self.name)
        return self.value

    def __float__(self):
        self.log.append(self.name)
        return float(self.value)


def test_conversions_run_in_parameter_order():
    log = []

    def value(name, number=1):
        return Recorded(log, name, number)

    # Keywords in a scrambled order; parameters in signature order, which is not field order.
    S(
        value("n_genes"),
        n_hall_of_fame=value("n_hall_of_fame"),
        p_mutation=value("p_mutation"),
        n_chromosomes=value("n_chromosomes"),
        p_crossover=value("p_crossover"),
    )
    assert log == ["n_genes", "p_crossover", "p_mutation", "n_chromosomes", "n_hall_of_fame"]


FAILED_CALLS = [
    # call given the value factory, names converted before the call failed
    (lambda v: S(v("n_genes"), v("p_crossover"), v("p_mutation"), bogus=v("bogus")), []),
    (lambda v: S(v("n_genes"), v("p_crossover"), v("p_mutation"), n_genes=v("again")), []),
    (lambda v: S(v("n_genes"), v("p_crossover")), []),
    (lambda v: S(*(v(str(i)) for i in range(8))), []),
    (lambda v: S(v("n_genes"), "x", v("p_mutation"), v("n_chromosomes")), ["n_genes"]),
    (
        lambda v: S(v("n_genes"), v("p_crossover"), v("p_mutation"), -1, v("n_records")),
        ["n_genes", "p_crossover", "p_mutation"],
    ),
    (lambda v: tm.MutatorSwap(v("p_swap"), q=v("q")), []),
    (lambda v: tm.Chromosome([v("gene 0"), 1.5, v("gene 2")], v("fitness")), ["gene 0"]),
    (lambda v: tm.Chromosome([v("gene 0")], "x"), ["gene 0"]),
]


@pytest.mark.parametrize("call, converted", FAILED_CALLS)
def test_a_failed_call_converts_nothing_further(call, converted):
    log = []
    with pytest.raises((TypeError, OverflowError)):
        call(lambda name: Recorded(log, name, 1))
    assert log == converted
