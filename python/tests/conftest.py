import support


def pytest_configure(config):
    config.addinivalue_line(
        "markers", "leaks: the slow leak test, which the test command runs on one interpreter"
    )


def pytest_terminal_summary(terminalreporter):
    if support.FIGURES:
        terminalreporter.section("figures")
        for line in support.FIGURES:
            terminalreporter.write_line(line)
