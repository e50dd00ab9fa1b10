#!/usr/bin/env python3
"""Whether the values a writing changes are those the typed schema calls
volatile: each file is copied whole twice by the context-driven copier, a
second apart so that the clock and the file identifier differ (every file's
first copy, then after one wait every file's second), and both
copies are compared after qpdf --qdf --object-streams=disable, object by
object and entry by entry.

  check_schema_volatility.py COPIER WALK SCHEMA OUT FILE...

COPIER is queued_copy_host, WALK zidive_schema_walk, SCHEMA the golden dump
tests/data/pdfcontext/schema.txt, which tells for each context whether the
answer for a key is volatile; the walk of the first copy gives each object
its contexts, and the trailer's /Info the document information context. A
changed entry whose contexts give it no volatile answer fails the check,
but for the trailer's /ID, which no context types, and the data of the
document's metadata stream, which the schema does not call volatile and
which is listed for review. The reverse list counts, by key, the volatile
values that did not change, also for review."""
import collections
import os
import subprocess
import sys
import time

import pikepdf
from pikepdf import Array, Dictionary, Stream

VOLATILE_CONTEXTS = ("CVolatile<", "CSigContents", "CSigM", "CStructParent", "CSigByteRange")


def volatile_answers(schema):
    """The keys each context answers with a volatile context (or, for a
    signature's byte ranges, an array of them)."""
    answers, context = collections.defaultdict(set), None
    with open(schema) as lines:
        for line in lines:
            if not line.startswith("  "):
                context = line.split()[0].replace("CTX::", "")
            elif line.startswith("  /"):
                key, answer = line.strip().split(":", 1)
                if any(name in answer for name in VOLATILE_CONTEXTS):
                    answers[context].add(key)
    return answers


def entries(value, path=""):
    """The entries of a dictionary, a stream's or an array, direct values
    followed into, references as the object they name."""
    items = value.items() if isinstance(value, (Dictionary, Stream)) else \
        (("[%d]" % index, element) for index, element in enumerate(value))
    for key, element in items:
        if getattr(element, "is_indirect", False):
            yield path + key, ("reference", element.objgen)
        elif isinstance(element, (Dictionary, Array)):
            yield from entries(element, path + key)
        else:
            yield path + key, repr(element)


def copied(copier, source, out, number):
    """The file copied into out-number.pdf.qdf, or None when the copier fails."""
    copy = "%s-%d.pdf" % (out, number)
    if subprocess.run([copier, "context", source, copy]).returncode != 0:
        return None
    subprocess.run(["qpdf", "--qdf", "--object-streams=disable", copy, copy + ".qdf"], capture_output=True)
    os.remove(copy)
    return copy + ".qdf"


def copy_all_twice(copier, sources, out):
    """Each source's two copies, or None where the copier failed: every
    first copy, then after one wait every second one."""
    names = [os.path.join(out, "%03d" % index) for index in range(len(sources))]
    firsts = [copied(copier, source, name, 1) for source, name in zip(sources, names)]
    # The dates written are of the second.
    time.sleep(1.1)
    pairs = []
    for source, name, first in zip(sources, names, firsts):
        second = first and copied(copier, source, name, 2)
        pairs.append((first, second) if second else None)
    return pairs


def compare(first, second, contexts, answers):
    """The changed entries no context calls volatile, the changed metadata
    streams, and the volatile keys that did not change."""
    unexplained, metadata, unchanged = [], [], collections.Counter()
    info = first.trailer.get("/Info")
    for one in first.objects:
        if not getattr(one, "is_indirect", False):
            continue
        number = one.objgen[0]
        other = second.get_object(one.objgen)
        names = ["CInfo"] if info is not None and info.is_indirect and info.objgen == one.objgen \
            else contexts.get(number, [])
        volatile = set().union(*(answers.get(name, set()) for name in names))
        theirs = dict(entries(other)) if isinstance(other, (Dictionary, Stream, Array)) else {}
        for key, value in (entries(one) if isinstance(one, (Dictionary, Stream, Array)) else ()):
            # A key of the object itself, or an element of an array under it.
            top = "/" + key[1:].split("/")[0].split("[")[0] if key.startswith("/") else None
            marked = top in volatile and key.count("/") == 1
            if theirs.get(key) != value:
                if not marked:
                    unexplained.append("%d %s (%s)" % (number, key, " ".join(names) or "no context"))
            elif marked:
                unchanged[top] += 1
        if isinstance(one, Stream) and one.read_raw_bytes() != other.read_raw_bytes():
            (metadata if "CDocumentMetadata" in names else unexplained).append(
                "%d stream data (%s)" % (number, " ".join(names) or "no context"))
    return unexplained, metadata, unchanged


def main():
    copier, walk, schema, out = sys.argv[1:5]
    answers = volatile_answers(schema)
    failures, metadata, unchanged, compared = [], 0, collections.Counter(), 0
    sources = sys.argv[5:]
    for source, copies in zip(sources, copy_all_twice(copier, sources, out)):
        if copies is None:
            print("%s: not copied" % source)
            continue
        contexts = {}
        for line in subprocess.run([walk, "read", copies[0]], capture_output=True, text=True).stdout.splitlines():
            number, *names = line.split()
            contexts[int(number)] = [name.replace("CTX::", "") for name in names]
        with pikepdf.open(copies[0]) as first, pikepdf.open(copies[1]) as second:
            changed, streams, kept = compare(first, second, contexts, answers)
            if repr(first.trailer.get("/ID")) == repr(second.trailer.get("/ID")):
                changed.append("the trailer's /ID did not change")
        compared += 1
        failures += ["%s: %s" % (source, entry) for entry in changed]
        metadata += len(streams)
        unchanged.update(kept)
        for copy in copies:
            os.remove(copy)
    print("%d files copied twice; %d metadata streams changed, which the schema does not call volatile; volatile "
          "values that did not change, by key: %s" % (compared, metadata, dict(unchanged.most_common())))
    if failures:
        sys.exit("changed, but not volatile:\n  " + "\n  ".join(failures))


if __name__ == "__main__":
    main()
