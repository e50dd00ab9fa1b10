#!/usr/bin/env python3
"""Rewrites a large PDF file with the library and with its peers, in one run.

Usage: run_rewrite_bench.py PROGRAM SOURCE.pdf DATADIR [REPETITIONS]

PROGRAM is zidive_pdfrewrite. The large files (about 300 MB, 60,000 objects,
one behind a table and one with object streams) are made from SOURCE into
DATADIR by make_large_pdf.py when they are missing, and so are a 100 MB file
of the same kind (4,000 pages, behind a table) and an object-heavy file of
120,000 small dictionaries in 20 interleaved object streams and one of
30,000 dictionaries each in an object stream of its own (both made by
tests/data/objstm/make_interleaved.py) and an object-heavy file of real
documents (about 147,000 objects: the pages of five TeX Live manuals joined by
`qpdf --empty --pages`; left out when the manuals are not installed). Each
file is rewritten
with object streams and a cross-reference stream by the library, by
`qpdf --object-streams=generate` and by `mutool clean -gg`, each in its own
process under GNU time; the contenders take turns within each repetition
(default 5), so that a change in the machine's load meets all of them. The
table gives the medians of wall time, processor time and peak resident memory,
the peers' times over the library's and the library's peak memory over
mutool's. The library's first output must pass `qpdf --check`.
"""

import os
import re
import statistics
import subprocess
import sys

CONTENDERS = {
    "library": lambda program, source, target: [program, source, target],
    "qpdf": lambda program, source, target: ["qpdf", "--object-streams=generate", source, target],
    "mutool": lambda program, source, target: ["mutool", "clean", "-gg", source, target],
}
FILES = ["large.pdf", "large-objstm.pdf", "medium.pdf", "objects.pdf", "streams.pdf", "manuals.pdf"]
MANUALS = [os.path.join("/usr/share/doc/texlive-doc/latex", name) for name in (
    "base/source2e.pdf", "l3kernel/interface3.pdf", "l3kernel/source3.pdf", "hyperref/hyperref.pdf",
    "koma-script/scrguide-en.pdf")]
HERE = os.path.dirname(os.path.abspath(__file__))
MEDIUM_PAGES = "4000"
# The object-heavy files of make_interleaved.py: objects, object streams.
INTERLEAVED = {"objects.pdf": ("120000", "20"), "streams.pdf": ("30000", "30000")}


def make_files(source, folder):
    make_large = os.path.join(HERE, "..", "make_large_pdf.py")
    if not all(os.path.exists(os.path.join(folder, name)) for name in FILES[:2]):
        subprocess.run([sys.executable, make_large, source, folder], check=True)
    medium = os.path.join(folder, "medium.pdf")
    if not os.path.exists(medium):
        scratch = os.path.join(folder, "medium")
        subprocess.run([sys.executable, make_large, source, scratch, MEDIUM_PAGES], check=True)
        os.replace(os.path.join(scratch, "large.pdf"), medium)
    make_interleaved = os.path.join(HERE, "..", "..", "..", "tests", "data", "objstm", "make_interleaved.py")
    for name, counts in INTERLEAVED.items():
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            subprocess.run([sys.executable, make_interleaved, path, *counts], check=True)
    manuals = os.path.join(folder, "manuals.pdf")
    if not os.path.exists(manuals) and all(os.path.exists(manual) for manual in MANUALS):
        subprocess.run(["qpdf", "--empty", "--pages"] + MANUALS + ["--", manuals], check=True)


def seconds(clock):
    """GNU time's [h:]mm:ss.ss as seconds."""
    total = 0.0
    for part in clock.split(":"):
        total = total * 60 + float(part)
    return total


def run(command, report):
    """Wall seconds, processor seconds and peak resident KB of one run."""
    done = subprocess.run(["/usr/bin/time", "-v", "-o", report] + command,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        sys.exit(f"{command[0]} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
    text = open(report).read()

    def field(label):
        return re.search(re.escape(label) + r": (\S+)", text).group(1)

    wall = seconds(field("Elapsed (wall clock) time (h:mm:ss or m:ss)"))
    cpu = float(field("User time (seconds)")) + float(field("System time (seconds)"))
    return wall, cpu, int(field("Maximum resident set size (kbytes)"))


def check(path):
    done = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    # 0: no problem; 3: warnings only.
    if done.returncode not in (0, 3):
        sys.exit(f"qpdf --check failed on {path}:\n{done.stdout}{done.stderr}")
    return "passes" if done.returncode == 0 else "passes with warnings"


def measure(program, folder, name, repetitions):
    source = os.path.join(folder, name)
    report = os.path.join(folder, "rewrite-time.txt")
    runs = {contender: [] for contender in CONTENDERS}
    order = list(CONTENDERS)
    checked = None
    for repetition in range(repetitions):
        for contender in order:
            target = os.path.join(folder, f"rewritten-{contender}.pdf")
            # Each contender writes a new file: rewriting one in place would
            # charge it the file system's flush of the truncated old one.
            if os.path.exists(target):
                os.remove(target)
            runs[contender].append(run(CONTENDERS[contender](program, source, target), report))
            if contender == "library" and checked is None:
                checked = check(target)
        order = order[1:] + order[:1]
    sizes = {c: os.path.getsize(os.path.join(folder, f"rewritten-{c}.pdf")) for c in CONTENDERS}
    return runs, sizes, checked


def print_table(name, runs, sizes, checked):
    medians = {c: [statistics.median(r[i] for r in runs[c]) for i in range(3)] for c in runs}
    library = medians["library"]
    print(f"\n{name}: the library's output {checked} qpdf --check")
    print("| contender | wall s | cpu s | peak RSS MB | output MB | wall / library's | RSS / library's |")
    print("|---|---|---|---|---|---|---|")
    for contender, (wall, cpu, peak) in medians.items():
        print(f"| {contender} | {wall:.2f} | {cpu:.2f} | {peak / 1024:.1f} | {sizes[contender] / 2**20:.1f} "
              f"| {wall / library[0]:.2f} | {peak / library[2]:.2f} |")


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    program, source, folder = sys.argv[1:4]
    repetitions = int(sys.argv[4]) if len(sys.argv) == 5 else 5
    os.makedirs(folder, exist_ok=True)
    make_files(source, folder)
    print(f"{os.cpu_count()} processors; load average before: {os.getloadavg()}")
    for name in FILES:
        if not os.path.exists(os.path.join(folder, name)):
            print(f"\n{name}: not made, its sources are missing")
            continue
        runs, sizes, checked = measure(program, folder, name, repetitions)
        print_table(name, runs, sizes, checked)
    print(f"\nload average after: {os.getloadavg()}")


if __name__ == "__main__":
    main()
