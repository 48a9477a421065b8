"""What several test files share: the module's classes with a valid construction of each,
stand-ins for user objects, the module's fault exception, whether the sanitizers watch this
process, and the figures that a test reports."""

import functools
import json
import pathlib
import resource
import subprocess
import sys

import pytest

import runs
import tessal_mosk as tm

C = tm.Chromosome

CLASSES = [getattr(tm, name) for name in tm.__all__ if isinstance(getattr(tm, name), type)]
# The kind enumerations: a member converts to its number.
KINDS = [cls for cls in CLASSES if "__int__" in vars(cls)]


def members(cls):
    return [value for value in vars(cls).values() if type(value) is cls]


# A valid construction of every class that has a constructor.
CONSTRUCTED = {
    C: ([0, 1, 2, 2**64 - 1], 1.5),
    tm.Population: ([C([0, 1], 1.0), C([1, 0])], 3),
    tm.FitnessStatistics: (2, 1.0, 2.0, 3.0, 1.5, 0.25),
    tm.HallOfFame: ([C([0, 1], 2.0), C([1, 0], 1.0)], {(0, 1), (1, 0)}, 2),
    tm.Lineage: (
        [tm.Population([C([1, 0], 1.0)], 2), tm.Population([C([0, 1], 2.0)], 1)],
        [tm.FitnessStatistics(1, 1.0, 1.0, 1.0, 1.0, 0.0)],
        tm.HallOfFame([C([0, 1], 2.0)], {(0, 1)}, 1),
        5,
        None,
    ),
    tm.ConvergenceKinds: (),
    tm.CrossoverKinds: (),
    tm.CrossoverBlend: (0.5,),
    tm.CrossoverSimulatedBinary: (2.0,),
    tm.EvaluatorKinds: (),
    tm.EvaluatorMatrix: (tm.EvaluatorKinds.FeedbackMarks, [0.0, 1.0, 1.0, 0.0], 3),
    tm.EvaluatorValue: (1.5,),
    tm.MutatorSwap: (0.25,),
    tm.RecorderKinds: (),
    tm.RecorderHdrHistogram: (3,),
    tm.SelectorKinds: (),
    tm.SequencingSettings: (10, 0.8, 0.1, 6, 5, None, 4),
}


class Index:
    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


class Raises:
    """An integer or float conversion that raises the given exception."""

    def __init__(self, error):
        self.error = error

    def __index__(self):
        raise self.error

    def __float__(self):
        raise self.error


class LyingLength:
    """A sequence whose length disagrees with what it yields."""

    def __init__(self, items, length):
        self.items = items
        self.length = length

    def __len__(self):
        return self.length

    def __getitem__(self, index):
        return self.items[index]


class FailingItem:
    """A sequence of two whose second item raises the given exception."""

    def __init__(self, error):
        self.error = error

    def __len__(self):
        return 2

    def __getitem__(self, index):
        if index == 1:
            raise self.error
        if index > 1:
            raise IndexError
        return 0


@functools.cache
def fault_type():
    """The module's fault exception, which it does not export: the type of one provoked fault."""
    try:
        runs.run(settings=runs.settings(n_chromosomes=None))
    except Exception:
        raise
    except BaseException as fault:
        return type(fault)
    raise AssertionError("a run without n_chromosomes returned")


def _asan_loaded():
    with open("/proc/self/maps") as maps:
        return any("libasan" in line for line in maps)


UNDER_ASAN = _asan_loaded()

# ASan's operator new reports an allocation it cannot make and ends the process, where the C++
# library throws std::bad_alloc.
refused_by_asan = pytest.mark.skipif(
    UNDER_ASAN, reason="AddressSanitizer ends the process on an allocation of this size, by design"
)


def child_command(script):
    """The command that runs the script in an interpreter of its own that finds these tests'
    modules."""
    here = str(pathlib.Path(__file__).parent)
    return [sys.executable, "-c", f"import sys\nsys.path.insert(0, {here!r})\n{script}"]


def child_process(script, address_space=None):
    """Runs the script in an interpreter of its own, its address space capped at
    `address_space` bytes when given, and gives back the JSON value that it prints."""
    return child_output(script, address_space)[0]


def child_output(script, address_space=None):
    """As child_process, giving back the JSON value and what the child wrote to stderr."""

    def cap():
        resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))

    child = subprocess.run(
        child_command(script),
        capture_output=True,
        text=True,
        timeout=120,
        preexec_fn=cap if address_space is not None else None,
    )
    assert child.returncode == 0, child.stderr[-4000:]
    return json.loads(child.stdout), child.stderr


# Lines printed in the run's summary.
FIGURES = []


def report(line):
    FIGURES.append(line)
