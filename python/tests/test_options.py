"""The option classes of a run: recorder, evaluator and crossover settings."""

import math
import re

import pytest

import tessal_mosk as tm

BYTE_RANGE = "out of range integral type conversion attempted"
NOT_AN_INTEGER = "'{}' object cannot be interpreted as an integer"
NEGATIVE = "can't convert negative int to unsigned"
STR_REFUSED = "a str is not accepted where a list is expected"
KIND_REFUSED = "argument 'kind': 'int' object cannot be cast as 'EvaluatorKinds'"


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


def refused(call, error, text=None):
    with pytest.raises(error) as caught:
        call()
    assert type(caught.value) is error
    if text is not None:
        assert str(caught.value) == text


# ---------------------------------------------------------------------------------------------
# RecorderHdrHistogram


@pytest.mark.parametrize("sigfig, same", [(0, 0), (255, 255), (True, 1), (Index(7), 7)])
def test_sigfig_accepted(sigfig, same):
    recorder = tm.RecorderHdrHistogram(sigfig)
    assert recorder == tm.RecorderHdrHistogram(same)
    assert recorder == tm.RecorderHdrHistogram(sigfig=same)


@pytest.mark.parametrize(
    "sigfig, error, text",
    [
        # one byte: the range is the module's own, the conversion the interpreter's
        (256, OverflowError, BYTE_RANGE),
        (-1, OverflowError, BYTE_RANGE),
        (2**63 - 1, OverflowError, BYTE_RANGE),
        (-(2**63), OverflowError, BYTE_RANGE),
        (Index(300), OverflowError, BYTE_RANGE),
        (2**64, OverflowError, None),
        (-(2**70), OverflowError, None),
        (1.5, TypeError, "argument 'sigfig': " + NOT_AN_INTEGER.format("float")),
        ("3", TypeError, "argument 'sigfig': " + NOT_AN_INTEGER.format("str")),
        (None, TypeError, "argument 'sigfig': " + NOT_AN_INTEGER.format("NoneType")),
        # a kind member converts to int() but has no index conversion; the interpreter's text
        # names the type by its dotted name
        (
            lambda: tm.RecorderKinds.HdrHistogram,
            TypeError,
            "argument 'sigfig': " + NOT_AN_INTEGER.format("builtins.RecorderKinds"),
        ),
    ],
)
def test_sigfig_refused(sigfig, error, text):
    # A member is made only once the test runs, hence the factory.
    value = sigfig() if callable(sigfig) else sigfig
    refused(lambda: tm.RecorderHdrHistogram(value), error, text)


def test_hdr_histogram_exposes_no_attribute():
    recorder = tm.RecorderHdrHistogram(3)
    with pytest.raises(AttributeError):
        recorder.sigfig
    with pytest.raises(AttributeError):
        recorder.sigfig = 4
    assert recorder == tm.RecorderHdrHistogram(3)


def test_hdr_histogram_equality():
    assert tm.RecorderHdrHistogram(7) == tm.RecorderHdrHistogram(7)
    assert tm.RecorderHdrHistogram(7) != tm.RecorderHdrHistogram(8)
    assert not tm.RecorderHdrHistogram(7) == tm.RecorderHdrHistogram(8)
    assert (tm.RecorderHdrHistogram(7) == 7) is False
    assert (tm.RecorderHdrHistogram(1) == tm.RecorderKinds.HdrHistogram) is False


def test_hdr_histogram_arguments():
    refused(
        lambda: tm.RecorderHdrHistogram(),
        TypeError,
        "RecorderHdrHistogram.__new__() missing 1 required positional argument: 'sigfig'",
    )
    refused(
        lambda: tm.RecorderHdrHistogram(1, 2),
        TypeError,
        "RecorderHdrHistogram.__new__() takes 1 positional arguments but 2 were given",
    )
    refused(
        lambda: tm.RecorderHdrHistogram(sigfigs=1),
        TypeError,
        "RecorderHdrHistogram.__new__() got an unexpected keyword argument 'sigfigs'",
    )


# ---------------------------------------------------------------------------------------------
# EvaluatorMatrix


def kind(name):
    return getattr(tm.EvaluatorKinds, name)


MATRIX_KINDS = ["FeedbackDistance", "FeedbackMarks", "LowerLeftDistance"]
WRONG_KIND = "wrong evaluator kind, only those in the EvaluatorMatrix.kinds() set are valid."


@pytest.mark.parametrize("name", MATRIX_KINDS)
def test_evaluator_matrix(name):
    evaluator = tm.EvaluatorMatrix(kind(name), [0, 1, 0.0, True])
    assert evaluator.offset is None
    read = evaluator.kind
    assert type(read) is tm.EvaluatorKinds
    assert read == kind(name) and read is not kind(name)
    assert repr(read) == f"EvaluatorKinds.{name}"
    assert evaluator.matrix == [0.0, 1.0, 0.0, 1.0]
    assert all(type(cell) is float for cell in evaluator.matrix)
    assert tm.EvaluatorMatrix(kind=kind(name), offset=5, matrix=[]) == tm.EvaluatorMatrix(
        kind(name), [], 5
    )


@pytest.mark.parametrize(
    "cells, stored",
    [
        ([], []),
        ((1, 2.5), [1.0, 2.5]),
        (range(3), [0.0, 1.0, 2.0]),
        (bytes([0, 7]), [0.0, 7.0]),
        ([Index(4)], [4.0]),
        # the length is the run's business
        ([0.0] * 3, [0.0] * 3),
        ([-0.0, math.inf, -1.0], [-0.0, math.inf, -1.0]),
    ],
)
def test_matrix_accepted(cells, stored):
    evaluator = tm.EvaluatorMatrix(tm.EvaluatorKinds.FeedbackMarks, cells)
    assert evaluator.matrix == stored
    signs = [math.copysign(1.0, cell) for cell in stored]
    assert [math.copysign(1.0, cell) for cell in evaluator.matrix] == signs
    evaluator.matrix = cells
    assert evaluator.matrix == stored


def test_nan_cells_are_kept():
    evaluator = tm.EvaluatorMatrix(tm.EvaluatorKinds.FeedbackMarks, [math.nan, 0.0])
    assert math.isnan(evaluator.matrix[0])


EVALUATOR_MATRIX_ERRORS = [
    # arguments, exception type, exact text or None for the interpreter's
    (lambda: (1, [0.0]), TypeError, KIND_REFUSED),
    (
        lambda: (None, [0.0]),
        TypeError,
        "argument 'kind': 'NoneType' object cannot be cast as 'EvaluatorKinds'",
    ),
    (
        lambda: ("FeedbackMarks", [0.0]),
        TypeError,
        "argument 'kind': 'str' object cannot be cast as 'EvaluatorKinds'",
    ),
    (
        lambda: (tm.CrossoverKinds.Point, [0.0]),
        TypeError,
        "argument 'kind': 'CrossoverKinds' object cannot be cast as 'EvaluatorKinds'",
    ),
    (
        lambda: (kind("FeedbackMarks"), "0101"),
        TypeError,
        "argument 'matrix': a str is not accepted where a list is expected",
    ),
    (
        lambda: (kind("FeedbackMarks"), 5),
        TypeError,
        "argument 'matrix': 'int' object cannot be cast as 'Sequence'",
    ),
    (
        lambda: (kind("FeedbackMarks"), {0.0}),
        TypeError,
        "argument 'matrix': 'set' object cannot be cast as 'Sequence'",
    ),
    (
        lambda: (kind("FeedbackMarks"), [0.0, "1"]),
        TypeError,
        "argument 'matrix': must be real number, not str",
    ),
    (lambda: (kind("FeedbackMarks"), [10**400]), OverflowError, None),
    (lambda: (kind("FeedbackMarks"), [0.0], -1), OverflowError, NEGATIVE),
    (lambda: (kind("FeedbackMarks"), [0.0], 2**64), OverflowError, "int too big to convert"),
    (
        lambda: (kind("FeedbackMarks"), [0.0], 1.5),
        TypeError,
        "argument 'offset': " + NOT_AN_INTEGER.format("float"),
    ),
    (
        lambda: (kind("FeedbackMarks"), [0.0], "1"),
        TypeError,
        "argument 'offset': " + NOT_AN_INTEGER.format("str"),
    ),
    # The kind is checked only after all three conversions.
    (lambda: (kind("Value"), [0.0]), ValueError, WRONG_KIND),
    (lambda: (kind("Value"), []), ValueError, WRONG_KIND),
    (
        lambda: (kind("Value"), "0"),
        TypeError,
        "argument 'matrix': a str is not accepted where a list is expected",
    ),
    (
        lambda: (kind("Value"), [0.0], 1.5),
        TypeError,
        "argument 'offset': " + NOT_AN_INTEGER.format("float"),
    ),
    (lambda: (kind("Value"), [0.0], -1), OverflowError, NEGATIVE),
    # in parameter order
    (lambda: (1, "0", -1), TypeError, KIND_REFUSED),
    (
        lambda: (kind("FeedbackMarks"), "0", -1),
        TypeError,
        "argument 'matrix': a str is not accepted where a list is expected",
    ),
]


@pytest.mark.parametrize("given, error, text", EVALUATOR_MATRIX_ERRORS)
def test_evaluator_matrix_refused(given, error, text):
    refused(lambda: tm.EvaluatorMatrix(*given()), error, text)


@pytest.mark.parametrize("offset, stored", [(0, 0), (7, 7), (2**64 - 1, 2**64 - 1), (Index(3), 3)])
def test_offset_accepted(offset, stored):
    evaluator = tm.EvaluatorMatrix(kind("LowerLeftDistance"), [0.0], offset)
    assert evaluator.offset == stored and type(evaluator.offset) is int
    evaluator.offset = None
    assert evaluator.offset is None
    evaluator.offset = True
    assert evaluator.offset == 1 and type(evaluator.offset) is int


def test_evaluator_matrix_writes():
    evaluator = tm.EvaluatorMatrix(kind("FeedbackMarks"), [0.0, 1.0, 0.0, 0.0], 2)
    # No kinds check on assignment: the run refuses the kind.
    evaluator.kind = tm.EvaluatorKinds.Value
    assert evaluator.kind == tm.EvaluatorKinds.Value
    evaluator.matrix = [1.0] * 3
    assert evaluator.matrix == [1.0] * 3
    # A failed write keeps the old value.
    before = tm.EvaluatorMatrix(kind("FeedbackMarks"), [1.0] * 3, 2)
    before.kind = tm.EvaluatorKinds.Value
    for name, value, error, text in [
        ("kind", 1, TypeError, KIND_REFUSED),
        ("matrix", "1", TypeError, "argument 'matrix': " + STR_REFUSED),
        ("matrix", [1.0, None], TypeError, "argument 'matrix': must be real number, not NoneType"),
        ("offset", -1, OverflowError, NEGATIVE),
        ("offset", 2.0, TypeError, "argument 'offset': " + NOT_AN_INTEGER.format("float")),
    ]:
        refused(lambda: setattr(evaluator, name, value), error, text)
        assert evaluator == before
    for name in ("kind", "matrix", "offset"):
        refused(lambda: delattr(evaluator, name), AttributeError, "can't delete attribute")
        assert evaluator == before


def test_evaluator_matrix_reads_are_copies():
    evaluator = tm.EvaluatorMatrix(kind("FeedbackMarks"), [0.0, 1.0, 0.0, 0.0])
    cells = evaluator.matrix
    cells[1] = 5.0
    cells.append(1.0)
    assert evaluator.matrix == [0.0, 1.0, 0.0, 0.0]
    assert evaluator.matrix is not evaluator.matrix
    assert evaluator.kind is not evaluator.kind


@pytest.mark.parametrize(
    "other",
    [
        lambda: tm.EvaluatorMatrix(kind("FeedbackDistance"), [0.0, 1.0], None),
        lambda: tm.EvaluatorMatrix(kind("FeedbackMarks"), [0.0, 1.0], 0),
        lambda: tm.EvaluatorMatrix(kind("FeedbackMarks"), [0.0, 2.0], None),
        lambda: tm.EvaluatorMatrix(kind("FeedbackMarks"), [0.0, 1.0, 0.0], None),
        lambda: tm.EvaluatorMatrix(kind("FeedbackMarks"), [0.0], None),
    ],
)
def test_evaluator_matrix_equality_compares_every_field(other):
    evaluator = tm.EvaluatorMatrix(kind("FeedbackMarks"), [0.0, 1.0])
    assert evaluator == tm.EvaluatorMatrix(kind("FeedbackMarks"), [-0.0, 1.0])
    assert evaluator != other() and not evaluator == other()


def test_evaluator_matrix_nan_cell_is_unequal():
    evaluator = tm.EvaluatorMatrix(kind("FeedbackMarks"), [math.nan])
    assert evaluator != evaluator and not evaluator == evaluator
    assert (tm.EvaluatorMatrix(kind("FeedbackMarks"), [1.0]) == tm.EvaluatorValue(1.0)) is False


def test_kinds():
    expected = {"FeedbackDistance", "FeedbackMarks", "LowerLeftDistance"}
    kinds = tm.EvaluatorMatrix.kinds()
    assert kinds == expected and type(kinds) is set
    assert tm.EvaluatorMatrix.kinds() is not kinds
    # The returned set is the caller's own: changing it changes nothing for later calls.
    kinds.add("Value")
    assert tm.EvaluatorMatrix.kinds() == expected
    refused(lambda: tm.EvaluatorMatrix(kind("Value"), []), ValueError, WRONG_KIND)
    # Callable on an instance too.
    assert tm.EvaluatorMatrix(kind("FeedbackMarks"), []).kinds() == expected
    assert all(type(name) is str for name in expected)
    with pytest.raises(TypeError):
        tm.EvaluatorMatrix.kinds(1)
    assert tm.EvaluatorMatrix.kinds.__text_signature__ == "()"
    assert tm.EvaluatorMatrix.kinds.__doc__ == "All available matrix evaluation kinds."


def test_evaluator_matrix_arguments():
    refused(
        lambda: tm.EvaluatorMatrix(),
        TypeError,
        "EvaluatorMatrix.__new__() missing 2 required positional arguments: 'kind' and 'matrix'",
    )
    refused(
        lambda: tm.EvaluatorMatrix(kind("FeedbackMarks"), [], None, 1),
        TypeError,
        "EvaluatorMatrix.__new__() takes from 2 to 3 positional arguments but 4 were given",
    )
    refused(
        lambda: tm.EvaluatorMatrix(kind("FeedbackMarks"), [], matrix=[]),
        TypeError,
        "EvaluatorMatrix.__new__() got multiple values for argument 'matrix'",
    )


# ---------------------------------------------------------------------------------------------
# EvaluatorValue, CrossoverBlend, CrossoverSimulatedBinary: one float each

FLOAT_CLASSES = [
    # class name, its one field
    ("EvaluatorValue", "value"),
    ("CrossoverBlend", "alpha"),
    ("CrossoverSimulatedBinary", "eta"),
]


class Real:
    def __float__(self):
        return 0.25


FLOATS = [
    # given, stored
    (2, 2.0),
    (True, 1.0),
    (0.5, 0.5),
    (-7.5, -7.5),
    (-math.inf, -math.inf),
    (Index(3), 3.0),
    (Real(), 0.25),
]


@pytest.mark.parametrize("name, field", FLOAT_CLASSES)
@pytest.mark.parametrize("given, stored", FLOATS)
def test_one_float_accepted(name, field, given, stored):
    cls = getattr(tm, name)
    obj = cls(given)
    assert getattr(obj, field) == stored and type(getattr(obj, field)) is float
    assert cls(**{field: given}) == obj
    written = cls(0.0)
    setattr(written, field, given)
    assert written == obj and type(getattr(written, field)) is float


@pytest.mark.parametrize("name, field", FLOAT_CLASSES)
def test_one_float_equality(name, field):
    cls = getattr(tm, name)
    assert cls(0.0) == cls(-0.0)
    assert cls(0.5) != cls(0.25) and not cls(0.5) == cls(0.25)
    nan = cls(math.nan)
    assert math.isnan(getattr(nan, field))
    assert not nan == cls(math.nan) and nan != cls(math.nan)
    assert not nan == nan and nan != nan
    assert (cls(0.5) == 0.5) is False


@pytest.mark.parametrize("name, field", FLOAT_CLASSES)
def test_one_float_refused(name, field):
    cls = getattr(tm, name)
    wrapped = f"argument '{field}': must be real number, not "
    refused(lambda: cls("0.5"), TypeError, wrapped + "str")
    refused(lambda: cls(None), TypeError, wrapped + "NoneType")
    refused(lambda: cls(10**400), OverflowError)
    refused(
        lambda: cls(),
        TypeError,
        f"{name}.__new__() missing 1 required positional argument: '{field}'",
    )
    refused(
        lambda: cls(1, 2),
        TypeError,
        f"{name}.__new__() takes 1 positional arguments but 2 were given",
    )
    refused(
        lambda: cls(x=1), TypeError, f"{name}.__new__() got an unexpected keyword argument 'x'"
    )
    obj = cls(0.5)
    refused(lambda: setattr(obj, field, "1"), TypeError, wrapped + "str")
    refused(lambda: setattr(obj, field, 10**400), OverflowError)
    refused(lambda: delattr(obj, field), AttributeError, "can't delete attribute")
    assert getattr(obj, field) == 0.5


def test_float_classes_never_compare_with_each_other():
    assert (tm.CrossoverBlend(0.5) == tm.CrossoverSimulatedBinary(0.5)) is False
    assert (tm.CrossoverBlend(0.5) != tm.CrossoverSimulatedBinary(0.5)) is True
    assert (tm.EvaluatorValue(0.5) == tm.CrossoverBlend(0.5)) is False
    assert (tm.CrossoverBlend(0.5) == tm.MutatorSwap(0.5)) is False


# ---------------------------------------------------------------------------------------------
# Attribute docstrings

ALPHA_SECOND_LINE = (
    "This means that the interval is extended past regular averaging for any `alpha > 0.0`."
)

ATTRIBUTE_DOCS = [
    ("EvaluatorMatrix", "kind", "Evaluation calculation selection."),
    ("EvaluatorMatrix", "matrix", "Matrix values for a square matrix."),
    ("EvaluatorMatrix", "offset", "Optional fitness offset value."),
    ("EvaluatorValue", "value", ""),
    (
        "CrossoverSimulatedBinary",
        "eta",
        "Crowding degree of the crossover.\n"
        "The higher the eta, the more the offspring resembles its parents.",
    ),
    # The first line of alpha's docstring is free in its wording.
    (
        "CrossoverBlend",
        "alpha",
        re.compile(r"[^\n]*gamma[^\n]*\n" + re.escape(ALPHA_SECOND_LINE)),
    ),
]


@pytest.mark.parametrize(
    "name, field, doc", ATTRIBUTE_DOCS, ids=lambda v: v if isinstance(v, str) else ""
)
def test_attribute_docs(name, field, doc):
    text = getattr(getattr(tm, name), field).__doc__
    if isinstance(doc, str):
        assert text == doc
    else:
        assert doc.fullmatch(text), text

