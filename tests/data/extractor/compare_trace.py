#!/usr/bin/python3
"""Compares the text runs the content extractor found with the glyphs that
`mutool trace` (mupdf-tools) paints, in painting order.

    compare_trace.py FILE.pdf RUNS.json [SKIP...]

RUNS.json holds one run per line ({"page", "text", "origins", ...}, as the
extraction tests write them). The glyphs of the runs, in order, are set
against the glyphs of mutool's spans, in order, leaving out the spans whose
text is one of SKIP (what this library does not read by rule, such as the
cells of uncoloured patterns). Prints one JSON object: the glyph counts,
whether the texts are equal ("equal"), the largest origin distance of the
glyphs paired ("max_origin_error") and the first difference.
"""

import json
import re
import subprocess
import sys


def trace_spans(pdf):
    out = subprocess.run(["mutool", "trace", pdf], capture_output=True, check=True).stdout
    out = out.decode("utf-8", errors="replace")
    pages = []
    for box, page in re.findall(r"<page number=\"\d+\" mediabox=\"([^\"]*)\"(.*?)</page>", out, re.S):
        top = float(box.split()[3])
        spans = []
        for matrix, body in re.findall(r"<fill_text [^>]*transform=\"([^\"]*)\"[^>]*>(.*?)</fill_text>", page, re.S):
            a, b, c, d, e, f = (float(v) for v in matrix.split())
            for span in re.findall(r"<span [^>]*>(.*?)</span>", body, re.S):
                glyphs = []
                for u, x, y in re.findall(r"<g unicode=\"([^\"]*)\" [^>]*x=\"([-\d.e]+)\" y=\"([-\d.e]+)\"", span):
                    x, y = float(x), float(y)
                    # Through the device transform, and back to the page's
                    # space (y up from the media box's bottom).
                    glyphs.append((u, a * x + c * y + e, top - (b * x + d * y + f)))
                spans.append(glyphs)
        pages.append(spans)
    return pages


def main():
    pdf, runs_path, skip = sys.argv[1], sys.argv[2], set(sys.argv[3:])
    mine = {}
    with open(runs_path, encoding="utf-8") as lines:
        for line in lines:
            run = json.loads(line)
            glyphs = mine.setdefault(run["page"], [])
            # Spaces the extractor put in for gaps have no glyph of mutool's.
            glyphs.extend((c, x, y) for c, (x, y) in zip(run["text"], run["origins"]) if c != " ")
    theirs = {}
    for number, spans in enumerate(trace_spans(pdf), 1):
        glyphs = theirs.setdefault(number, [])
        for span in spans:
            if "".join(g[0] for g in span) not in skip:
                glyphs.extend(g for g in span if g[0] != " ")
    result = {"glyphs": 0, "peer_glyphs": 0, "equal": True, "max_origin_error": 0.0, "first_difference": None}
    for number in sorted(set(mine) | set(theirs)):
        a, b = mine.get(number, []), theirs.get(number, [])
        result["glyphs"] += len(a)
        result["peer_glyphs"] += len(b)
        text_a, text_b = "".join(g[0] for g in a), "".join(g[0] for g in b)
        if text_a != text_b:
            result["equal"] = False
            if result["first_difference"] is None:
                result["first_difference"] = {"page": number, "mine": text_a[:200], "peer": text_b[:200]}
            continue
        for (_, xa, ya), (_, xb, yb) in zip(a, b):
            result["max_origin_error"] = max(result["max_origin_error"], abs(xa - xb), abs(ya - yb))
    print(json.dumps(result))


if __name__ == "__main__":
    main()
