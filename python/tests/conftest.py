import support


def pytest_terminal_summary(terminalreporter):
    if support.FIGURES:
        terminalreporter.section("figures")
        for line in support.FIGURES:
            terminalreporter.write_line(line)
