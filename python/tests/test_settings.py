"""SequencingSettings and MutatorSwap."""

import math

import pytest

import tessal_mosk as tm

S = tm.SequencingSettings

SETTINGS_DOCS = {
    "n_genes": "Number of genes in each chromosome to generate if needed.",
    "n_chromosomes": "Number of chromosomes to strive for in each population. (should be even)",
    "n_generations": "Maximum number of generations to evaluate.",
    "n_records": "Maximum number of generation records to keep.",
    "n_hall_of_fame": "Number of best performing chromosomes to keep.",
    "p_crossover": "Probability of crossover happening between each pair of chromosomes.",
    "p_mutation": "Probability of mutation happening for each chromosome.",
}


def test_defaults():
    settings = S(10, 0.8, 0.1)
    assert settings.n_genes == 10
    assert settings.p_crossover == 0.8 and settings.p_mutation == 0.1
    for name in ("n_chromosomes", "n_generations", "n_records", "n_hall_of_fame"):
        assert getattr(settings, name) is None


def test_fields_in_parameter_order():
    settings = S(1, 0.25, 0.75, 2, 3, 4, 5)
    assert (settings.n_genes, settings.p_crossover, settings.p_mutation) == (1, 0.25, 0.75)
    assert (settings.n_chromosomes, settings.n_generations) == (2, 3)
    assert (settings.n_records, settings.n_hall_of_fame) == (4, 5)


def test_probabilities_are_stored_as_floats():
    settings = S(10, 1, 0)
    assert settings.p_crossover == 1.0 and type(settings.p_crossover) is float
    assert settings.p_mutation == 0.0 and type(settings.p_mutation) is float


def test_nothing_is_checked_beyond_conversion():
    settings = S(3, -1.5, 7.0, 5, 0)
    assert settings.n_chromosomes == 5 and settings.n_generations == 0


def test_writes():
    settings = S(10, 0.8, 0.1, 1, 2, 3, 4)
    settings.n_records = None
    assert settings.n_records is None
    settings.n_hall_of_fame = 2**64 - 1
    assert settings.n_hall_of_fame == 2**64 - 1
    with pytest.raises(TypeError, match="^argument 'n_genes': "):
        settings.n_genes = None
    assert settings.n_genes == 10
    settings.p_mutation = 2
    assert settings.p_mutation == 2.0


@pytest.mark.parametrize("name", list(SETTINGS_DOCS))
def test_attributes(name):
    assert getattr(S, name).__doc__ == SETTINGS_DOCS[name]
    settings = S(10, 0.8, 0.1, 1, 2, 3, 4)
    before = getattr(settings, name)
    with pytest.raises(AttributeError) as caught:
        delattr(settings, name)
    assert str(caught.value) == "can't delete attribute"
    assert getattr(settings, name) == before


@pytest.mark.parametrize(
    "other",
    [
        S(11, 0.8, 0.1, 1, 2, 3, 4),
        S(10, 0.9, 0.1, 1, 2, 3, 4),
        S(10, 0.8, 0.2, 1, 2, 3, 4),
        S(10, 0.8, 0.1, None, 2, 3, 4),
        S(10, 0.8, 0.1, 1, 3, 3, 4),
        S(10, 0.8, 0.1, 1, 2, None, 4),
        S(10, 0.8, 0.1, 1, 2, 3, None),
    ],
)
def test_equality_compares_every_field(other):
    settings = S(10, 0.8, 0.1, 1, 2, 3, 4)
    assert settings == S(10, 0.8, 0.1, 1, 2, 3, 4)
    assert settings != other and not settings == other


def test_float_fields_compare_by_ieee():
    assert S(1, 0.0, 0.5) == S(1, -0.0, 0.5)
    settings = S(1, math.nan, 0.5)
    assert settings != settings and not settings == settings


def test_mutator_swap():
    assert tm.MutatorSwap(1).p_swap == 1.0 and type(tm.MutatorSwap(1).p_swap) is float
    assert tm.MutatorSwap(p_swap=2.5).p_swap == 2.5
    assert tm.MutatorSwap(0.0) == tm.MutatorSwap(-0.0)
    assert tm.MutatorSwap(0.5) != tm.MutatorSwap(0.25)
    nan = tm.MutatorSwap(math.nan)
    assert nan != tm.MutatorSwap(math.nan) and not nan == nan
    assert (tm.MutatorSwap(0.5) == 0.5) is False
    with pytest.raises(TypeError) as caught:
        tm.MutatorSwap("0.5")
    assert str(caught.value) == "argument 'p_swap': must be real number, not str"
    swap = tm.MutatorSwap(0.5)
    swap.p_swap = 3
    assert swap.p_swap == 3.0
    with pytest.raises(TypeError, match="^argument 'p_swap': "):
        swap.p_swap = None
    with pytest.raises(AttributeError, match="^can't delete attribute$"):
        del swap.p_swap
    assert swap.p_swap == 3.0
    assert tm.MutatorSwap.p_swap.__doc__ == "Probability that a position is swapped."
