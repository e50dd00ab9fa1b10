"""Prints the slowest CTest entries of one or more runs, from the JUnit files
that `ctest --output-junit` wrote, so that a CI log shows which entries grow.

usage: slowest-tests.py COUNT JUNIT...
  A file that is missing (its stage did not run) is left out."""
import pathlib
import sys
import xml.etree.ElementTree as ElementTree


def entries(path):
    """(seconds, name, status) of each entry of the run in path."""
    for case in ElementTree.parse(path).getroot().iter("testcase"):
        yield float(case.get("time", "0")), case.get("name", "?"), case.get("status", "")


def main(count, *paths):
    found = [entry for path in paths if pathlib.Path(path).is_file() for entry in entries(path)]
    found.sort(reverse=True)
    print(f"== the {count} slowest of {len(found)} CTest entries ==")
    for seconds, name, status in found[:int(count)]:
        note = "" if status in ("run", "") else f" ({status})"
        print(f"{seconds:8.1f} s  {name}{note}")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
