"""Runs one file of the Python tests under pytest for ctest: status 77 (skipped) when a package
the file needs is not installed, or when every one of its tests was skipped; else pytest's.

    python3 tests/python/run.py test_dask.py [pytest options]
"""
import importlib.util
import os
import sys

SKIPPED = 77
# What each file needs beyond pytest, numpy and Pillow (Debian's python3-* packages).
NEEDS = {"test_dask.py": ["distributed", "pandas"], "test_install.py": ["pip", "setuptools", "wheel"]}


def missing(file):
    names = ["pytest", "numpy", "PIL", *NEEDS.get(file, [])]
    return [name for name in names if importlib.util.find_spec(name) is None]


class Outcomes:
    def __init__(self):
        self.counts = {}

    def pytest_runtest_logreport(self, report):
        if report.when == "call" or report.outcome != "passed":
            self.counts[report.outcome] = self.counts.get(report.outcome, 0) + 1


def main():
    file, options = sys.argv[1], sys.argv[2:]
    absent = missing(os.path.basename(file))
    if absent:
        print(f"skipped: the Python packages {', '.join(absent)} are not installed (scripts/setup.sh installs them)")
        return SKIPPED
    import pytest

    outcomes = Outcomes()
    status = int(pytest.main([*options, file], plugins=[outcomes]))
    if status == 0 and outcomes.counts.get("skipped") and not outcomes.counts.get("passed"):
        return SKIPPED
    return status


if __name__ == "__main__":
    sys.exit(main())
