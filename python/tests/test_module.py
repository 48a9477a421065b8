"""The module object, its registration and what every class shows to Python."""

import gc
import importlib
import json
import re
import shutil
import subprocess
import sys
import weakref

import pytest

import tessal_mosk as tm

REGISTERED = [
    "Chromosome",
    "Population",
    "FitnessStatistics",
    "HallOfFame",
    "Lineage",
    "ConvergenceKinds",
    "CrossoverKinds",
    "CrossoverBlend",
    "CrossoverSimulatedBinary",
    "EvaluatorKinds",
    "EvaluatorMatrix",
    "EvaluatorValue",
    "GeneratorKinds",
    "MutatorKinds",
    "MutatorSwap",
    "RecorderKinds",
    "RecorderHdrHistogram",
    "SelectorKinds",
    "SequencingSettings",
    "sequence_sga",
]

# The third paragraph's second line is free in its wording: two code snippets on gamma.
BLEND_DOC = re.compile(
    re.escape(
        "Blending crossover for float-like valued gene sequences\n\n"
        'Blends both parents\' values to achieve offspring. Note that alpha pulls "further"\n'
        "than the domain between the two parents for a 1.0 value.\n\n"
        "Each value is determined by:\n"
    )
    + r"[^\n`]*`[^\n`]+`[^\n`]*`[^\n`]+`[^\n]*\n\n"
    + re.escape(
        "This means that the interval is extended past regular averaging for any `alpha > 0.0`."
    )
)

# class name, text signature (None: no constructor), docstring (a pattern where it is free)
CLASS_TEXTS = [
    (
        "Chromosome",
        "(genes, fitness=None)",
        "Chromosome represented by a vector of genes and a fitness value.",
    ),
    (
        "Population",
        "(chromosomes, generation)",
        "Population consisting of multiple chromosomes and a generation number.",
    ),
    ("FitnessStatistics", "(size, min, max, sum, mean, variance)", "Fitness statistics record."),
    (
        "HallOfFame",
        "(chromosomes, uniques, capacity)",
        "Hall Of Fame containing the fittest unique chromosomes.",
    ),
    (
        "Lineage",
        "(generations, records, hall_of_fame, n_generations=None, n_records=None)",
        "The lineage in a genetic algorithm is where the data resides. It keeps track of past\n"
        "populations of chromosomes (generations) in an efficient way and also of the most\n"
        "performant chromosomes in all past populations in the hall of fame.",
    ),
    (
        "ConvergenceKinds",
        "()",
        "The different kinds of convergence included in the bindings.",
    ),
    ("CrossoverKinds", "()", "Crossover kinds enumeration."),
    ("CrossoverBlend", "(alpha)", BLEND_DOC),
    (
        "CrossoverSimulatedBinary",
        "(eta)",
        "Simulated binary crossover for float-like valued gene sequences\n\n"
        "`eta` is the crowding degree of the crossover. The higher the eta, the more\n"
        "the offspring resembles its parents.",
    ),
    ("EvaluatorKinds", "()", "Kinds of evaluator implementations."),
    (
        "EvaluatorMatrix",
        "(kind, matrix, offset=None)",
        "Matrix evaluation with the given kind and optional fitness offset.",
    ),
    ("EvaluatorValue", "(value)", "Plain value evaluation."),
    (
        "GeneratorKinds",
        None,
        "Generator kinds. Primary use is for generators without further parameters.",
    ),
    ("MutatorKinds", None, "Mutator kinds to select from."),
    (
        "MutatorSwap",
        "(p_swap)",
        "Swap mutation by independently checking each position to be swapped with a random other."
        "\n\n`p_swap` represents the probability that a position is swapped.",
    ),
    ("RecorderKinds", "()", "Recorder kinds, i.e. the statistics tracker implementation."),
    ("RecorderHdrHistogram", "(sigfig)", ""),
    ("SelectorKinds", "()", "Selector kinds. What individual selection method to use."),
    (
        "SequencingSettings",
        "(n_genes, p_crossover, p_mutation, n_chromosomes=None, n_generations=None, "
        "n_records=None, n_hall_of_fame=None)",
        "Common settings for a simple genetic algorithm.",
    ),
]

CLASSES = [name for name, _, _ in CLASS_TEXTS]

# Type flags, as the interpreter defines them.
DISALLOW_INSTANTIATION = 1 << 7
IMMUTABLETYPE = 1 << 8
HEAPTYPE = 1 << 9
BASETYPE = 1 << 10
HAVE_GC = 1 << 14

# One instance of every class, made when a test needs it.
INSTANCES = {
    "Chromosome": lambda: tm.Chromosome([0, 1], 1.0),
    "Population": lambda: tm.Population([tm.Chromosome([0])], 0),
    "FitnessStatistics": lambda: tm.FitnessStatistics(1, 0.5, 0.5, 0.5, 0.5, 0.0),
    "HallOfFame": lambda: tm.HallOfFame([], set(), 1),
    "Lineage": lambda: tm.Lineage([tm.Population([], 1)], [], tm.HallOfFame([], set(), 1)),
    "ConvergenceKinds": lambda: tm.ConvergenceKinds.Never,
    "CrossoverKinds": lambda: tm.CrossoverKinds.Point,
    "CrossoverBlend": lambda: tm.CrossoverBlend(0.5),
    "CrossoverSimulatedBinary": lambda: tm.CrossoverSimulatedBinary(2.0),
    "EvaluatorKinds": lambda: tm.EvaluatorKinds.LowerLeftDistance,
    "EvaluatorMatrix": lambda: tm.EvaluatorMatrix(tm.EvaluatorKinds.FeedbackMarks, [0.0], 1),
    "EvaluatorValue": lambda: tm.EvaluatorValue(1.0),
    "GeneratorKinds": lambda: tm.GeneratorKinds.RandomSequence,
    "MutatorKinds": lambda: tm.MutatorKinds.Swap,
    "MutatorSwap": lambda: tm.MutatorSwap(0.5),
    "RecorderKinds": lambda: tm.RecorderKinds.HdrHistogram,
    "RecorderHdrHistogram": lambda: tm.RecorderHdrHistogram(3),
    "SelectorKinds": lambda: tm.SelectorKinds.Random,
    "SequencingSettings": lambda: tm.SequencingSettings(3, 0.5, 0.5),
}


def test_all_lists_the_registered_names_in_order():
    assert tm.__all__ == REGISTERED
    for name in REGISTERED:
        assert getattr(tm, name).__name__ == name
    # Every class has its row in the tables below.
    assert CLASSES == REGISTERED[:-1] and list(INSTANCES) == CLASSES


def test_module_texts():
    assert tm.__name__ == "tessal_mosk"
    assert isinstance(tm.__doc__, str) and tm.__doc__


def test_fault_exception_is_not_exported():
    assert not hasattr(tm, "FaultException")


def test_reimport_returns_the_same_module():
    first = sys.modules.pop("tessal_mosk")
    try:
        second = importlib.import_module("tessal_mosk")
    finally:
        sys.modules["tessal_mosk"] = first
    assert second is first
    assert first.__all__ == REGISTERED


def test_module_file_is_stable_abi():
    assert tm.__file__.endswith(".abi3.so")


def test_only_the_init_entry_is_exported():
    nm = shutil.which("nm")
    if nm is None:
        pytest.skip("nm is not installed")
    listing = subprocess.run(
        [nm, "-D", "--defined-only", tm.__file__], check=True, capture_output=True, text=True
    ).stdout
    assert {line.split()[-1] for line in listing.splitlines() if line.strip()} == {
        "PyInit_tessal_mosk"
    }


def second_interpreters():
    """Makers of a second interpreter in this version's private module, by configuration: one
    that allows single-phase modules, so that the import reaches the module's own refusal, and,
    where the version has it, the isolated one, which refuses such modules itself."""
    if sys.version_info >= (3, 13):
        import _interpreters as api

        def make(config):
            return lambda: api.create(api.new_config(config))

        return api, {"legacy": make("legacy"), "isolated": make("isolated")}
    import _xxsubinterpreters as api

    if sys.version_info >= (3, 12):
        return api, {
            "legacy": lambda: api.create(isolated=False),
            "isolated": lambda: api.create(isolated=True),
        }
    return api, {"legacy": api.create}


SECOND_IMPORT = """
import sys
sys.path[:] = {path!r}
try:
    import tessal_mosk
except ImportError as error:
    outcome = "ImportError: " + str(error)
else:
    outcome = "imported"
with open({marker!r}, "w") as out:
    out.write(outcome)
"""


def test_second_interpreter_is_refused(tmp_path):
    api, makers = second_interpreters()
    outcomes = {}
    for config, make in makers.items():
        marker = tmp_path / config
        interpreter = make()
        try:
            api.run_string(interpreter, SECOND_IMPORT.format(path=sys.path, marker=str(marker)))
        finally:
            api.destroy(interpreter)
        outcomes[config] = marker.read_text()
    assert all(outcome.startswith("ImportError: ") for outcome in outcomes.values()), outcomes
    assert "sub-interpreters" in outcomes["legacy"]
    # The first interpreter's module goes on working.
    assert tm.Chromosome([1]).genes == [1]


@pytest.mark.parametrize("name, signature, doc", CLASS_TEXTS, ids=CLASSES)
def test_class_texts(name, signature, doc):
    cls = getattr(tm, name)
    if isinstance(doc, str):
        assert cls.__doc__ == doc
    else:
        assert doc.fullmatch(cls.__doc__), cls.__doc__
    assert cls.__text_signature__ == signature


def test_function_texts():
    function = tm.sequence_sga
    assert function.__name__ == "sequence_sga"
    assert function.__doc__ == "Run a genetic sequencing algorithm with the given settings."
    assert function.__text_signature__ == (
        "(settings, generator, evaluator, recorder, selector, crossover, mutator, convergence)"
    )
    assert function.__module__ == "tessal_mosk"
    assert function.__self__ is tm


@pytest.mark.parametrize("name", CLASSES)
def test_class_shape(name):
    cls = getattr(tm, name)
    assert cls.__module__ == "builtins"
    assert cls.__qualname__ == cls.__name__
    assert cls.__bases__ == (object,)
    assert cls.__hash__ is None
    assert cls.__dictoffset__ == 0 and cls.__weakrefoffset__ == 0
    assert cls.__flags__ & HEAPTYPE
    assert not cls.__flags__ & (IMMUTABLETYPE | BASETYPE | HAVE_GC)
    assert bool(cls.__flags__ & DISALLOW_INSTANTIATION) == (cls.__text_signature__ is None)
    with pytest.raises(TypeError):

        class Derived(cls):  # noqa: F841
            pass


@pytest.mark.parametrize("name", CLASSES)
def test_instance_shape(name):
    obj = INSTANCES[name]()
    assert type(obj) is getattr(tm, name)
    assert not hasattr(obj, "__dict__")
    assert not gc.is_tracked(obj)
    with pytest.raises(TypeError):
        hash(obj)
    with pytest.raises(TypeError):
        {obj}
    with pytest.raises(TypeError):
        weakref.ref(obj)
    with pytest.raises(AttributeError):
        obj.new_name = 1
    assert (obj == 5) is False
    assert (obj != 5) is True
    for compare in (
        lambda a, b: a < b,
        lambda a, b: a <= b,
        lambda a, b: a > b,
        lambda a, b: a >= b,
    ):
        with pytest.raises(TypeError):
            compare(obj, obj)


COMPARISONS = {"__eq__", "__ne__", "__lt__", "__le__", "__gt__", "__ge__"}

# class name, its own names besides the interpreter's: attributes or members, and its slots
NAMESPACES = [
    ("Chromosome", {"genes", "fitness", "__new__"}),
    ("Population", {"chromosomes", "generation", "__new__"}),
    ("FitnessStatistics", {"size", "min", "max", "sum", "mean", "variance", "__new__"}),
    ("HallOfFame", {"chromosomes", "uniques", "capacity", "__new__"}),
    (
        "Lineage",
        {"generations", "records", "hall_of_fame", "n_generations", "n_records", "__new__"},
    ),
    ("ConvergenceKinds", {"Never", "__new__", "__repr__", "__int__"}),
    (
        "CrossoverKinds",
        {"IPX", "Point", "Blend", "SimulatedBinary", "__new__", "__repr__", "__int__"},
    ),
    ("CrossoverBlend", {"alpha", "__new__"}),
    ("CrossoverSimulatedBinary", {"eta", "__new__"}),
    (
        "EvaluatorKinds",
        {
            "FeedbackDistance",
            "FeedbackMarks",
            "LowerLeftDistance",
            "Value",
            "__new__",
            "__repr__",
            "__int__",
        },
    ),
    ("EvaluatorMatrix", {"kind", "matrix", "offset", "kinds", "__new__"}),
    ("EvaluatorValue", {"value", "__new__"}),
    ("GeneratorKinds", {"RandomSequence", "__repr__", "__int__"}),
    ("MutatorKinds", {"Swap", "__repr__", "__int__"}),
    ("MutatorSwap", {"p_swap", "__new__"}),
    ("RecorderKinds", {"FitnessStatistics", "HdrHistogram", "__new__", "__repr__", "__int__"}),
    # No attribute at all.
    ("RecorderHdrHistogram", {"__new__"}),
    ("SelectorKinds", {"Roulette", "Random", "__new__", "__repr__", "__int__"}),
    (
        "SequencingSettings",
        {
            "n_genes",
            "n_chromosomes",
            "n_generations",
            "n_records",
            "n_hall_of_fame",
            "p_crossover",
            "p_mutation",
            "__new__",
        },
    ),
]


@pytest.mark.parametrize("name, names", NAMESPACES, ids=[name for name, _ in NAMESPACES])
def test_class_namespace(name, names):
    cls = getattr(tm, name)
    # No str, length, iteration, index, truth, pickling or copying of their own.
    assert set(vars(cls)) == names | COMPARISONS | {"__doc__", "__module__", "__hash__"}
    if "__repr__" not in names:
        assert repr(INSTANCES[name]()).startswith(f"<builtins.{name} object at 0x")


REFUSED_RESULT = """
import json, resource, sys
import tessal_mosk as tm

chromosome = tm.Chromosome(range(20_000_000), 1.0)
size = int(open("/proc/self/statm").read().split()[0]) * 4096
# Room for anything but the list of 20 million genes that a read builds.
resource.setrlimit(resource.RLIMIT_AS, (size + 64 * 2**20, resource.RLIM_INFINITY))
caught = []
for _ in range(2):
    try:
        chromosome.genes
    except Exception:
        caught.append(None)
    except BaseException as error:
        caught.append(error)
first, second = caught
kind = type(first)
chromosome.fitness = 2.0
json.dump({
    "name": kind.__name__,
    "module": kind.__module__,
    "bases": [base.__name__ for base in kind.__bases__],
    "args": first.args,
    "text": str(first),
    "doc": kind.__doc__,
    "same type": type(second) is kind,
    "usable": chromosome.fitness,
    "exported": hasattr(tm, kind.__name__),
}, sys.stdout)
"""


def test_a_refused_result_object_is_a_fault():
    run = subprocess.run(
        [sys.executable, "-c", REFUSED_RESULT], capture_output=True, text=True, timeout=120
    )
    assert run.returncode == 0, run.stderr
    seen = json.loads(run.stdout)
    doc = seen.pop("doc")
    assert seen == {
        "name": "FaultException",
        "module": "fault_runtime",
        "bases": ["BaseException"],
        "args": ["Python API call failed"],
        "text": "Python API call failed",
        "same type": True,
        "usable": 2.0,
        "exported": False,
    }
    assert "BaseException" in doc and "SystemExit" in doc
    # The interpreter's error is printed, then a report of the fault.
    assert "MemoryError" in run.stderr
    assert run.stderr.count("Python API call failed") == 2
