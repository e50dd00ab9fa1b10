#!/usr/bin/python3
"""Compares the text runs the extraction parser found in a PDF file with
poppler-utils and mupdf-tools on the same file.

    compare_runs.py FILE.pdf WORDS.json WORDS_EXPANDED.json LINES.json
    compare_runs.py --words FILE.pdf WORDS.json

Each JSON file holds one run per line: {"page", "text", "origins" (one
[x, y] per glyph), "end", "box" [left, bottom, right, top], "mcid"}, in the
space of the page set up by its crop box (origin at its lower left, y up).
WORDS and WORDS_EXPANDED are runs of words, the second with ligatures
written as their letters; LINES are runs of lines.

Prints one JSON object of figures:
- words: of the words of `pdftotext -bbox-layout`, how many have a run (with
  ligatures expanded, as poppler writes them) of the
  same text at the same place (its xMin within 2 pt, its baseline within
  the word's height), and the largest xMin/xMax difference of those (poppler's
  y runs down from the top of the page);
- glyphs: the glyphs of `mutool draw -F stext` aligned with the glyphs of the
  runs by their text, the largest distance of the aligned origins (the first
  letter of a ligature that mutool splits stands for the ligature), the same
  for the runs with ligatures expanded (max_origin_error_expanded), and
  whether the glyph texts are equal page by page, with expansion on (mutool's
  letters) and off (the ligature characters against mutool's letters joined);
- lines: of mutool's lines, how many equal (spaces collapsed) the runs that
  fall on them joined in content order (a space between two runs that a gap
  of a fifth of their height parts);
- mismatches: the words and lines that differ, for the report.

With --words only the words are compared, ligatures in WORDS written as
their letters first.
"""

import difflib
import html
import json
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

LIGATURES = {"\ufb00": "ff", "\ufb01": "fi", "\ufb02": "fl", "\ufb03": "ffi", "\ufb04": "ffl"}


def runs_of(path):
    pages = {}
    with open(path, encoding="utf-8") as lines:
        for line in lines:
            run = json.loads(line)
            pages.setdefault(run["page"], []).append(run)
    return pages


def poppler_words(pdf):
    text = subprocess.run(["pdftotext", "-bbox-layout", pdf, "-"], capture_output=True, check=True,
                          text=True).stdout
    pages = []
    for page in re.findall(r"<page width=\"([\d.]+)\" height=\"([\d.]+)\">(.*?)</page>", text, re.S):
        words = [(float(a), float(b), float(c), float(d), html.unescape(w))
                 for a, b, c, d, w in re.findall(
                     r'<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">(.*?)</word>',
                     page[2])]
        pages.append((float(page[1]), words))
    return pages


def mutool_pages(pdf):
    out = subprocess.run(["mutool", "draw", "-q", "-F", "stext", "-o", "-", pdf], capture_output=True,
                         check=True).stdout
    # Control characters that mutool writes as references XML does not allow.
    out = re.sub(rb"&#x(?:[0-8bcef]|1[0-9a-f]|d[89a-f][0-9a-f]{2});", b"&#xfffd;", out, flags=re.I)
    root = ET.fromstring(out)
    pages = []
    for page in root.iter("page"):
        height = float(page.get("height"))
        lines = []
        for line in page.iter("line"):
            chars = []
            for c in line.iter("char"):
                quad = [float(v) for v in c.get("quad").split()]
                # The letters after the first of a ligature that mutool
                # splits have no width and stand at its end.
                chars.append((float(c.get("x")), float(c.get("y")), c.get("c"), quad[2] - quad[0] > 0.001))
            bbox = [float(v) for v in line.get("bbox").split()]
            lines.append((bbox, chars))
        pages.append((height, lines))
    return pages


def compare_words(ours, theirs):
    matched, total, worst, mismatches = 0, 0, 0.0, []
    for number, (height, words) in enumerate(theirs, 1):
        runs = ours.get(number, [])
        by_text = {}
        for run in runs:
            by_text.setdefault(run["text"], []).append(run)
        for x0, y0, x1, y1, word in words:
            total += 1
            best = None
            for run in by_text.get(word, []):
                left, bottom, right, top = run["box"]
                baseline = height - run["origins"][0][1]
                if abs(left - x0) < 2 and y0 - 1 <= baseline <= y1 + (y1 - y0):
                    error = max(abs(left - x0), abs(right - x1))
                    if best is None or error < best:
                        best = error
            if best is None:
                near = [r["text"] for r in runs
                        if abs(r["box"][0] - x0) < 30 and abs(height - r["origins"][0][1] - y1) < 6]
                mismatches.append({"page": number, "word": word, "x": x0, "near": near[:4]})
            else:
                matched += 1
                worst = max(worst, best)
    return {"total": total, "matched": matched, "max_x_error": round(worst, 4)}, mismatches


def our_glyphs(runs, expanded):
    glyphs = []
    for run in runs:
        for unit, origin in zip(run["text"], run["origins"]):
            if unit.isspace():
                continue
            glyphs.append((unit if expanded else LIGATURES.get(unit, unit), origin))
    return glyphs


def compare_glyphs(ours, ours_expanded, theirs):
    worst, aligned, total, texts_equal, texts_equal_unexpanded = 0.0, 0, 0, True, True
    worst_at = None
    for number, (height, lines) in enumerate(theirs, 1):
        chars = [(x, height - y, c, wide) for _, line in lines for x, y, c, wide in line if not c.isspace()]
        total += len(chars)
        texts_equal &= "".join(c[2] for c in chars) == "".join(
            u for u, _ in our_glyphs(ours_expanded.get(number, []), True))
        mine = our_glyphs(ours.get(number, []), False)
        # Unexpanded: a ligature stands for as many of mutool's letters.
        flat, origins = [], []
        for text, origin in mine:
            flat.append(text)
            origins.append(origin)
        texts_equal_unexpanded &= "".join(flat) == "".join(c[2] for c in chars)
        theirs_seq = [c[2] for c in chars]
        starts, position = [], 0
        for text in flat:
            starts.append(position)
            position += len(text)
        ours_seq = "".join(flat)
        matcher = difflib.SequenceMatcher(None, ours_seq, theirs_seq, autojunk=False)
        start_index = {s: i for i, s in enumerate(starts)}
        for block in matcher.get_matching_blocks():
            for k in range(block.size):
                i = block.a + k
                if i not in start_index:
                    continue
                x, y = origins[start_index[i]]
                tx, ty, c, wide = chars[block.b + k]
                if not wide:
                    continue
                error = max(abs(x - tx), abs(y - ty))
                if error > worst:
                    worst, worst_at = error, (number, c, x, y, tx, ty)
                aligned += 1
    return {"total": total, "aligned": aligned, "max_origin_error": round(worst, 4),
            "text_equal_expanded": texts_equal, "text_equal_unexpanded": texts_equal_unexpanded,
            "worst_at": worst_at}


def collapse(text):
    return re.sub(r"\s+", " ", text).strip()


def compare_lines(ours, theirs):
    equal, total, mismatches = 0, 0, []
    for number, (height, lines) in enumerate(theirs, 1):
        runs = ours.get(number, [])
        for bbox, chars in lines:
            if not chars:
                continue
            total += 1
            mine = [r for r in runs
                    if bbox[0] - 1 <= r["origins"][0][0] <= bbox[2] + 1 and bbox[1] - 1 <= height - r["origins"][0][1]
                    <= bbox[3] + 1 and any(abs((height - r["origins"][0][1]) - c[1]) < 0.5 for c in chars)]
            text = ""
            for run in mine:
                if text and not text.endswith(" ") and not run["text"].startswith(" "):
                    gap = run["origins"][0][0] - previous["end"][0]
                    height_of = min(abs(run["box"][3] - run["box"][1]), abs(previous["box"][3] - previous["box"][1]))
                    if gap > 0.2 * height_of:
                        text += " "
                text += run["text"]
                previous = run
            expected = collapse("".join(c[2] for c in chars))
            text = "".join(LIGATURES.get(u, u) for u in text)
            if collapse(text) == expected:
                equal += 1
            else:
                mismatches.append({"page": number, "mutool": expected, "runs": collapse(text)})
    return {"total": total, "equal": equal}, mismatches


def main_words(pdf, words_path):
    words = runs_of(words_path)
    for runs in words.values():
        for run in runs:
            run["text"] = "".join(LIGATURES.get(u, u) for u in run["text"])
    figures, mismatches = compare_words(words, poppler_words(pdf))
    print(json.dumps({"words": figures, "word_mismatches": mismatches[:40]}, ensure_ascii=False))


def main():
    if sys.argv[1] == "--words":
        main_words(*sys.argv[2:4])
        return
    pdf, words_path, expanded_path, lines_path = sys.argv[1:5]
    words, expanded, lines = runs_of(words_path), runs_of(expanded_path), runs_of(lines_path)
    mutool = mutool_pages(pdf)
    # poppler writes ligatures as their letters.
    word_figures, word_mismatches = compare_words(expanded, poppler_words(pdf))
    line_figures, line_mismatches = compare_lines(lines, mutool)
    glyphs = compare_glyphs(words, expanded, mutool)
    # With ligatures expanded the first letter stands where the ligature
    # does, as in mutool's split; the letters after it are not placed there.
    glyphs["max_origin_error_expanded"] = compare_glyphs(expanded, expanded, mutool)["max_origin_error"]
    print(json.dumps({"words": word_figures, "glyphs": glyphs,
                      "lines": line_figures, "word_mismatches": word_mismatches[:40],
                      "line_mismatches": line_mismatches[:40]}, ensure_ascii=False))


if __name__ == "__main__":
    main()
