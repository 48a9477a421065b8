"""What several test files share: whether the sanitizers watch this process, and the figures
that a test reports at the end of the run."""

import pytest


def _asan_loaded():
    with open("/proc/self/maps") as maps:
        return any("libasan" in line for line in maps)


UNDER_ASAN = _asan_loaded()

# ASan's operator new reports an allocation it cannot make and ends the process, where the C++
# library throws std::bad_alloc.
refused_by_asan = pytest.mark.skipif(
    UNDER_ASAN, reason="AddressSanitizer ends the process on an allocation of this size, by design"
)

# Lines printed in the run's summary.
FIGURES = []


def report(line):
    FIGURES.append(line)
