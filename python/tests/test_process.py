"""The process's edges: a forked child draws numbers of its own, the interpreter's exit ends a
daemon thread inside the module without a crash, and a run that exhausts a capped address space
is a MemoryError, whichever call is a thread's first. Each case runs in interpreters of its own."""

import json
import subprocess

import pytest

import support
from support import child_command, child_output, child_process

# ---- forks ----

# Searches in forked children (and a grandchild) and in the parent after forking them, the
# parent having searched before or not. Every search makes 2 populations of 10 orders of 20
# genes: two alike would be a coincidence of odds beyond 1 in 10^180.
FORKS = """
import json, os, sys, traceback
import runs

SEARCHED_FIRST = {searched_first}

def search():
    lineage = runs.run(
        settings=runs.settings(n_genes=20, n_chromosomes=10, n_generations=2),
        evaluator=runs.matrix(cells=runs.random_matrix(20, seed=3)),
    )
    return [[list(c.genes) for c in p.chromosomes] for p in lineage.generations]

def fork(work):
    read, write = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read)
        status = 0
        try:
            with os.fdopen(write, "w") as out:
                json.dump(work(), out)
        except BaseException:
            traceback.print_exc()
            status = 1
        os._exit(status)
    os.close(write)
    return pid, read

def collect(child):
    pid, read = child
    with os.fdopen(read) as received:
        text = received.read()
    _, status = os.waitpid(pid, 0)
    assert status == 0, status
    return json.loads(text)

def child():
    mine = search()
    return {{"child": mine, "grandchild": collect(fork(search))}}

if SEARCHED_FIRST:
    search()
children = [fork(child) for _ in range(3)]
seen = {{"parent": search()}}
for i, forked in enumerate(children):
    for name, searched in collect(forked).items():
        seen[f"{{name}} {{i}}"] = searched
json.dump(seen, sys.stdout)
"""


@pytest.mark.parametrize("searched_first", [True, False], ids=["searched before", "not before"])
def test_forked_children_draw_numbers_of_their_own(searched_first):
    seen = child_process(FORKS.format(searched_first=searched_first))
    assert len(seen) == 7
    distinct = {json.dumps(searched) for searched in seen.values()}
    first = "having searched" if searched_first else "not having searched"
    support.report(
        f"forks, the parent {first} first: {len(distinct)} distinct searches of {len(seen)} "
        "(parent, 3 children, 3 grandchildren)"
    )
    assert len(distinct) == len(seen), sorted(seen)


# Eight restarts in a pool of four forked workers, after a search in the parent.
POOL = """
import json, multiprocessing, sys
import runs

def restart(seed):
    lineage = runs.run(
        settings=runs.settings(n_genes=20, n_chromosomes=10, n_generations=2),
        evaluator=runs.matrix(cells=runs.random_matrix(20, seed=seed)),
    )
    return [list(c.genes) for p in lineage.generations for c in p.chromosomes]

if __name__ == "__main__":
    runs.run()
    with multiprocessing.get_context("fork").Pool(4) as pool:
        results = pool.map(restart, [3] * 8, chunksize=1)
    json.dump(results, sys.stdout)
"""


def test_restarts_in_a_fork_pool_after_a_search_are_all_distinct():
    results = child_process(POOL)
    distinct = {json.dumps(result) for result in results}
    support.report(f"fork pool of 4, 8 restarts after a search: {len(distinct)} distinct results")
    assert len(results) == 8
    assert len(distinct) == 8


# ---- the interpreter's exit ----

# A daemon thread calls into the module again and again; each call runs Python code that gives
# the interpreter lock up for 50 ms, and the main thread exits after 0.3 s. The interpreter ends
# the daemon where it waits for the lock back, inside the module's call.
EXIT = """
import sys, threading, time
import tessal_mosk as tm

def pause():
    time.sleep(0.05)

class SlowIndex:
    def __index__(self):
        pause()
        return 1

class SlowFloat:
    def __float__(self):
        pause()
        return 0.5

class Cells(list):
    def __iter__(self):
        for cell in [0.0, 1.0, 1.0, 0.0]:
            pause()
            yield cell

class SlowSequence:
    def __len__(self):
        return 3
    def __getitem__(self, index):
        if index >= 3:
            raise IndexError(index)
        pause()
        return index

class SlowGenes(tuple):
    def __iter__(self):
        for gene in tuple.__iter__(self):
            pause()
            yield gene

settings = tm.SequencingSettings(5, 0.8, 0.2)
calls = 0

def loop(call):
    global calls
    while True:
        call()
        calls += 1

CASES = {{
    "an item's __index__": lambda: tm.Chromosome([SlowIndex(), SlowIndex(), SlowIndex()]),
    "a generator behind a list": lambda: tm.EvaluatorMatrix(
        tm.EvaluatorKinds.FeedbackMarks, Cells()
    ),
    "a setter's __float__": lambda: setattr(settings, "p_crossover", SlowFloat()),
    "a sequence read item by item": lambda: tm.Chromosome(SlowSequence()),
    "a generator inside a set": lambda: tm.HallOfFame([], {{SlowGenes((0, 1))}}, 1),
}}
names = {names!r}
for name in names:
    threading.Thread(target=loop, args=(CASES[name],), daemon=True).start()
time.sleep(0.3)
print(calls)
"""

EXIT_CASES = [
    "an item's __index__",
    "a generator behind a list",
    "a setter's __float__",
    "a sequence read item by item",
    "a generator inside a set",
]
EXIT_RUNS = 20


@pytest.mark.parametrize(
    "names", [[name] for name in EXIT_CASES] + [EXIT_CASES], ids=EXIT_CASES + ["all at once"]
)
def test_the_interpreter_exits_cleanly_with_a_daemon_thread_inside_the_module(names):
    command = child_command(EXIT.format(names=names))
    children = [
        subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        for _ in range(EXIT_RUNS)
    ]
    outcomes = []
    for child in children:
        out, err = child.communicate(timeout=120)
        outcomes.append((child.returncode, err, out))
    clean = [code == 0 and err == "" for code, err, _ in outcomes]
    label = names[0] if len(names) == 1 else "all at once"
    support.report(
        f"exit with daemon threads inside the module, {label}: {sum(clean)} of {EXIT_RUNS} runs "
        "clean"
    )
    assert all(clean), [(code, err[-2000:]) for code, err, _ in outcomes]
    # The daemons had been at work, and were inside a call when the interpreter ended them.
    assert all(int(out) >= 1 for _, _, out in outcomes)


# ---- exhausted memory ----

# The address space capped as containers and batch systems do. A run of 10^8 chromosomes
# exhausts it chromosome by chromosome, 10^9 asks for more than it at once. The main thread's
# first exception, and that of a new thread whose first call is the run, is the MemoryError; a
# small run works afterwards on both.
ADDRESS_SPACE = 4_000_000 * 1024

EXHAUSTED = """
import json, sys, threading
import runs
import tessal_mosk as tm

def arguments(n_chromosomes):
    return runs.positional(
        settings=runs.settings(
            p_crossover=0.8, p_mutation=0.2, n_chromosomes=n_chromosomes, n_generations=1
        ),
        evaluator=runs.matrix(cells=[0.0] * 25),
        selector=tm.SelectorKinds.Random,
    )

huge, small = arguments({n_chromosomes}), arguments(10)

def attempt():
    try:
        tm.sequence_sga(*huge)
        outcome = "returned"
    except BaseException as error:
        outcome = type(error).__name__
    return [outcome, len(tm.sequence_sga(*small).generations)]

seen = {{"main": attempt()}}
thread = threading.Thread(target=lambda: seen.update(thread=attempt()))
thread.start()
thread.join()
json.dump(seen, sys.stdout)
"""


@pytest.mark.skipif(
    support.UNDER_ASAN,
    reason="AddressSanitizer reserves terabytes of address space for its shadow memory",
)
@pytest.mark.parametrize("n_chromosomes", [10**8, 10**9])
def test_a_run_that_exhausts_a_capped_address_space_is_a_memory_error(n_chromosomes):
    seen = child_process(EXHAUSTED.format(n_chromosomes=n_chromosomes), ADDRESS_SPACE)
    support.report(
        f"address space capped at 4000000 KiB, {n_chromosomes:.0e} chromosomes: main thread "
        f"{seen['main'][0]}, new thread {seen['thread'][0]}"
    )
    assert seen == {"main": ["MemoryError", 1], "thread": ["MemoryError", 1]}


# Reading back genes that fit natively but not as Python ints: 3 * 10^7 genes take 240 MB
# natively and a gigabyte as a list of ints, in an address space capped at 1000000 KiB. The
# conversion fails and its error is printed, which gives the interpreter lock up; what the
# conversion had built must be gone by then, or the next thread cannot even start and the main
# thread waits for it for ever.
UNBUILT = """
import json, sys, threading
import tessal_mosk as tm

outcomes = []

def read():
    try:
        tm.Chromosome(range(300, 300 + 30_000_000)).genes
        outcomes.append("returned")
    except BaseException as error:
        outcomes.append(type(error).__name__)

threads = [threading.Thread(target=read) for _ in range(4)]
for thread in threads:
    thread.start()
for thread in threads:
    thread.join()
json.dump({"outcomes": outcomes, "next": tm.Chromosome(range(3)).genes}, sys.stdout)
"""


@pytest.mark.skipif(
    support.UNDER_ASAN,
    reason="AddressSanitizer reserves terabytes of address space for its shadow memory",
)
def test_a_result_too_large_to_build_gives_its_memory_back_before_its_error_is_printed():
    seen, err = child_output(UNBUILT, 1_000_000 * 1024)
    support.report(
        f"address space capped at 1000000 KiB, 4 threads reading 3e7 genes back: {seen['outcomes']}"
    )
    assert len(seen["outcomes"]) == 4
    assert set(seen["outcomes"]) <= {"FaultException", "MemoryError"}, seen
    assert seen["next"] == [0, 1, 2]
    # Each fault shows the error printed, then its report.
    faults = seen["outcomes"].count("FaultException")
    assert err.count("Python API call failed") == faults, err[-4000:]
    assert err.count("MemoryError") >= faults, err[-4000:]
