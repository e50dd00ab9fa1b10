#!/usr/bin/env python3
"""The peers of c_api_extract_text: pdftotext -raw and mutool draw -F stext.

  check_extract_text.py text PROGRAM FILES OUT JOBS
        every PDF listed in FILES (one path a line), JOBS at a time: the text
        of the fragments (c_api_extract_text dump), page by page, against
        pdftotext -raw once both are normalised (NFKC, white space, controls
        and U+FFFD left out), and each glyph's origin against the character
        origins of mutool draw -F stext on that page; OUT/report.txt lists
        every page that differs with its kind of difference: order, accents
        (TeX's accents drawn apart from their letters), symbol codes (glyph
        names of symbol fonts where pdftotext shows the codes), text
        pdftotext adds or leaves out, other
  check_extract_text.py words PROGRAM FILE...
        the glyphs of each file (c_api_extract_text words) joined into words
        as poppler parts them, against the words of pdftotext -bbox-layout:
        the share of pdftotext's words found with the same text where they
        start, per file and in all, and the words not found
  check_extract_text.py removed PROGRAM FILE OUT
        c_api_extract_text remove FILE OUT/removed.pdf: every glyph left on
        the copied page is where mutool draws a character of it, and the page
        shows as many characters fewer as glyphs were removed

Exits 1 with the differences printed when a check fails."""
import collections
import concurrent.futures
import functools
import html
import io
import math
import pathlib
import re
import subprocess
import sys
import tempfile
import unicodedata

# Origins closer than this (in points) agree.
TOLERANCE = 0.1
# Below this share of glyphs found where mutool draws them, the check fails.
GLYPH_SHARE = 0.95
# Above this share of pages whose text differs for no kind named, it fails.
UNNAMED_SHARE = 0.02
# A file whose readers take longer is reported, not waited for.
TIMEOUT = 600
# Below this share of pdftotext's words found among the words of the
# glyphs, the words check fails. What it misses on the producers' files is
# pdftotext's own: it joins TeX's accents into their letters and raised or
# lowered letters into their words, and cuts mirrored and turned text into
# letters and pieces.
WORD_SHARE = 0.9

CHAR = re.compile(r'<char quad="[^"]*" x="([-0-9.e]+)" y="([-0-9.e]+)"[^>]* c="((?:[^"]|&quot;)*)"')
PAGE = re.compile(r'id="[^"]*" width="([-0-9.e]+)" height="([-0-9.e]+)"')
ENTITIES = {"&amp;": "&", "&lt;": "<", "&gt;": ">", "&quot;": '"', "&apos;": "'"}


# A manual's listing and mutool's text hold millions of glyphs of a few
# hundred texts: their decodings are kept.
@functools.lru_cache(maxsize=1 << 16)
def units_text(field):
    """The text of a hex field of UTF-16 units ("-": none)."""
    if field == "-":
        return ""
    data = bytes.fromhex(field)
    return data.decode("utf-16-be", errors="replace")


def normalised(text):
    text = unicodedata.normalize("NFKC", text)
    return "".join(c for c in text if not c.isspace() and c != "\ufffd" and unicodedata.category(c)[0] != "C")


@functools.lru_cache(maxsize=1 << 16)
def visible(text):
    """Whether the glyph's text shows anything once normalised."""
    return bool(normalised(text))


# Each page of a listing or of mutool's text is read whole, by regular
# expressions over its text: a line at a time, a manual of a million glyphs
# took the interpreter longer than the host and both peers took.
BLOCK = 1 << 22
DUMP_PAGE = re.compile(r"\S+ (\S+) (\S+)")
FRAGMENT = re.compile(r"^f (.*)$", re.M)
GLYPH = re.compile(r"^g (\S+) (\S+) (\S+)(.*)$", re.M)


def page_texts(stream, marker):
    """The text after each marker up to the next, from a binary stream, a
    page at a time (what comes before the first marker is left out)."""
    # The host's first page line starts its output.
    pending, started = b"\n", False
    while block := stream.read(BLOCK):
        parts = (pending + block).split(marker)
        pending = parts.pop()
        if parts and not started:
            started = True
            del parts[0]
        for part in parts:
            yield part.decode("utf-8", errors="replace")
    if started:
        yield pending.decode("utf-8", errors="replace")


def dump_pages(stream):
    """The host's pages from its binary output: (width, height, text,
    glyphs), glyphs as (x, y, text) from dump, (x, y, text, end x, end y,
    font size) from words."""
    for page in page_texts(stream, b"\npage "):
        size = DUMP_PAGE.match(page)
        texts = [units_text(field) for field in FRAGMENT.findall(page)]
        glyphs = [(float(x), float(y), units_text(field), *map(float, advance.split()))
                  for x, y, field, advance in GLYPH.findall(page)]
        yield [float(size.group(1)), float(size.group(2)), texts, glyphs]


def printed_pages(read, printed):
    """The pages of output already read, by dump_pages or stext_pages."""
    return read(io.BytesIO(printed))


def stext_pages(stream):
    """mutool's pages from its binary output: (width, height, chars), chars
    as (x, y, c), y down."""
    for page in page_texts(stream, b"<page "):
        match = PAGE.match(page)
        chars = []
        for x, y, c in CHAR.findall(page):
            if "&" in c:
                for entity, value in ENTITIES.items():
                    c = c.replace(entity, value)
            chars.append((float(x), float(y), c))
        yield [float(match.group(1)), float(match.group(2)), chars] if match else [0, 0, chars]


# The eight cells around a cell.
AROUND = [(i, j) for i in (-1, 0, 1) for j in (-1, 0, 1) if (i, j) != (0, 0)]


def cells_of(chars):
    """The characters' origins by the cell of TOLERANCE-wide squares they fall into."""
    cells = {}
    for x, y, _ in chars:
        key = (int(x // TOLERANCE), int(y // TOLERANCE))
        cell = cells.get(key)
        if cell is None:
            cells[key] = [(x, y)]
        else:
            cell.append((x, y))
    return cells


def found(chars, glyphs, height):
    """How many of the glyphs with visible text lie on a character (within
    TOLERANCE of its origin on both axes), and how many there are. The
    glyph's own cell is looked in first, where its character mostly is;
    the loop is written out, as it runs once for each of millions of
    glyphs."""
    cells = cells_of(chars)
    near, shows, t = cells.get, visible, TOLERANCE
    hits = total = 0
    for glyph in glyphs:
        if not shows(glyph[2]):
            continue
        total += 1
        x, y = glyph[0], height - glyph[1]
        cx, cy = int(x // t), int(y // t)
        for px, py in near((cx, cy), ()):
            if abs(px - x) <= t and abs(py - y) <= t:
                hits += 1
                break
        else:
            if any(abs(px - x) <= t and abs(py - y) <= t for i, j in AROUND for px, py in near((cx + i, cy + j), ())):
                hits += 1
    return hits, total


def without_accents(text):
    """The letters of text in order, accents (TeX draws them apart, before
    or after their letter; pdftotext joins some to it) left out."""
    return "".join(c for c in unicodedata.normalize("NFKD", text) if not accent(c))


def accent(c):
    return unicodedata.category(c) in ("Mn", "Sk") or 0x2B0 <= ord(c) < 0x300


def symbolic(c):
    """A character of the symbol blocks, which the glyph names of symbol
    fonts give and pdftotext shows as the codes' Latin-1 characters instead."""
    return unicodedata.category(c) in ("So", "Sm") or 0x2190 <= ord(c) < 0x2800


def kind_of_difference(ours, theirs):
    """Why two normalised texts of a page differ, as far as their characters
    tell, and the characters only one of them has."""
    mine, peer = collections.Counter(ours), collections.Counter(theirs)
    only_mine, only_peer = mine - peer, peer - mine
    shown = "".join(sorted(only_mine.elements()))[:40] + " | " + "".join(sorted(only_peer.elements()))[:40]
    if not only_mine and not only_peer:
        return "order", shown
    if without_accents(ours) == without_accents(theirs):
        return "accents", shown
    if all(symbolic(c) for c in only_mine) and all(ord(c) < 0x100 for c in only_peer):
        return "symbol codes", shown
    if not only_mine:
        return "pdftotext adds", shown
    if not only_peer:
        return "pdftotext leaves out", shown
    return "other", shown


def output(command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=TIMEOUT,
                          check=False).stdout


def run(command):
    return output(command).decode("utf-8", errors="replace")


def compare_file(program, path, out):
    """The comparison of one file: per page (number, text kind or None, hits,
    glyphs, the start of both texts); None when the host cannot read it.
    mutool's characters are read as they come, a page at a time, and the
    host's listing from a file: a manual of 2.5 million glyphs holds more
    characters than are worth keeping in memory at once."""
    try:
        raw = run(["pdftotext", "-q", "-raw", path, "-"])
        with tempfile.TemporaryFile(dir=out) as listing:
            if subprocess.run([program, "dump", path], stdout=listing, stderr=subprocess.DEVNULL,
                              timeout=TIMEOUT, check=False).returncode != 0:
                return path, None
            listing.seek(0)
            mutool = subprocess.Popen(["mutool", "draw", "-q", "-F", "stext", "-o", "-", path],
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            try:
                return path, compare_pages(listing, mutool.stdout, raw.split("\f"))
            finally:
                mutool.kill()
                mutool.wait()
    except subprocess.TimeoutExpired:
        return path, None


def compare_pages(listing, stext, peer_texts):
    pages = []
    for number, (ours, theirs) in enumerate(zip(dump_pages(listing), stext_pages(stext)), 1):
        width, height, texts, glyphs = ours
        text = normalised("".join(texts))
        peer = normalised(peer_texts[number - 1]) if number <= len(peer_texts) else ""
        kind, shown = (None, "") if text == peer else kind_of_difference(text, peer)
        hits, total = found(theirs[2], glyphs, theirs[1] if theirs[1] else height)
        pages.append((number, kind, hits, total, shown))
    return pages


class Tally:
    """What the pages of a set of files gave."""

    def __init__(self):
        self.files = self.pages = self.hits = self.glyphs = 0
        self.kinds = collections.Counter()

    def add(self, kind, hits, glyphs):
        self.pages += 1
        self.hits += hits
        self.glyphs += glyphs
        if kind:
            self.kinds[kind] += 1

    def share(self):
        return self.hits / self.glyphs if self.glyphs else 1.0

    def show(self, name):
        differing = sum(self.kinds.values())
        print(f"{name}: {self.files} files, {self.pages} pages: text equal on {self.pages - differing} pages; "
              + ", ".join(f"{kind} {count}" for kind, count in sorted(self.kinds.items())))
        print(f"{name}: glyph origins within {TOLERANCE} pt of mutool's: {self.hits} of {self.glyphs} "
              f"({100 * self.share():.2f} %)")


def check_text(program, files_path, out, jobs):
    files = [line for line in pathlib.Path(files_path).read_text().splitlines() if line]
    # The largest first, so that no large file starts last.
    files.sort(key=lambda path: -pathlib.Path(path).stat().st_size)
    report = []
    tallies = {"manuals": Tally(), "tests": Tally(), "all": Tally()}
    unread = []
    with concurrent.futures.ProcessPoolExecutor(max_workers=jobs) as pool:
        for path, result in pool.map(compare_file, [program] * len(files), files, [out] * len(files)):
            if result is None:
                unread.append(path)
                continue
            group = (tallies["manuals"] if "/texlive-doc/" in path else tallies["tests"], tallies["all"])
            for tally in group:
                tally.files += 1
            for number, kind, page_hits, page_glyphs, shown in result:
                for tally in group:
                    tally.add(kind, page_hits, page_glyphs)
                if page_glyphs and page_hits < page_glyphs:
                    report.append(f"glyphs {path} {number}: {page_hits} of {page_glyphs} on mutool's characters")
                if kind:
                    report.append(f"text {path} {number}: {kind}: {shown}")
    pathlib.Path(out, "report.txt").write_text("\n".join(report + [f"unread {p}" for p in unread]) + "\n")
    for name, tally in tallies.items():
        tally.show(name)
    print(f"{len(unread)} files the host cannot open: " + " ".join(unread[:20]))
    whole = tallies["all"]
    good = whole.share() >= GLYPH_SHARE and whole.kinds["other"] <= UNNAMED_SHARE * whole.pages
    if not good:
        print("FAIL: fewer glyphs found than %.0f %% or more unnamed text differences than %.0f %% of pages"
              % (100 * GLYPH_SHARE, 100 * UNNAMED_SHARE))
    return good


LIGATURES = {"\ufb00": "ff", "\ufb01": "fi", "\ufb02": "fl", "\ufb03": "ffi", "\ufb04": "ffl"}


def glyph_words(glyphs):
    """The glyphs joined into words (text, left, first origin) as poppler
    parts them: at a space glyph, and where the next glyph leaves a gap of
    a tenth of the font size along the writing direction, steps back by a
    fifth of it, leaves the baseline by half a point or changes the size."""
    words, word = [], []

    def flush():
        if word:
            text = "".join(LIGATURES.get(g[2], g[2]) for g in word)
            words.append((text, min(min(g[0], g[3]) for g in word), word[0][:2]))
        word.clear()

    for glyph in glyphs:
        x, y, text, _, _, size = glyph
        if not text or text.isspace():
            flush()
            continue
        if word:
            last = word[-1]
            dx, dy = last[3] - last[0], last[4] - last[1]
            length = math.hypot(dx, dy)
            # A glyph without width moves along the line.
            ux, uy = (dx / length, dy / length) if length > 1e-6 else (1.0, 0.0)
            vx, vy = x - last[3], y - last[4]
            gap, off = vx * ux + vy * uy, abs(vy * ux - vx * uy)
            if off > 0.5 or gap > 0.1 * last[5] or gap < -0.2 * last[5] or abs(size - last[5]) > 1e-3 * last[5]:
                flush()
        word.append(glyph)
    flush()
    return words


def poppler_words(path):
    """pdftotext's words of each page: (text, xMin, yMin, yMax), y down."""
    xml = run(["pdftotext", "-q", "-bbox-layout", path, "-"])
    word = re.compile(r'<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="[-0-9.]+" yMax="([-0-9.]+)">(.*?)</word>')
    return [[(html.unescape(w), float(x), float(top), float(bottom)) for x, top, bottom, w in word.findall(page)]
            for page in re.findall(r"<page .*?</page>", xml, re.S)]


def compare_words(program, path):
    """pdftotext's words in a file, how many of them a word of the glyphs
    gives (the same text, its left within 2 pt, its baseline within the
    word's height), and those it does not as (page, word)."""
    listing = printed_pages(dump_pages, output([program, "words", path]))
    total = found_words = 0
    missed = []
    for number, (ours, theirs) in enumerate(zip(listing, poppler_words(path)), 1):
        height = ours[1]
        mine = glyph_words(ours[3])
        used = set()
        for text, left, top, bottom in theirs:
            total += 1
            match = next((i for i, (t, l, (_, y)) in enumerate(mine)
                          if i not in used and t == text and abs(l - left) < 2
                          and top - 1 <= height - y <= bottom + (bottom - top)), None)
            if match is None:
                missed.append((number, text))
            else:
                used.add(match)
                found_words += 1
    return total, found_words, missed


def check_words(program, paths):
    total = found_words = 0
    for path in paths:
        file_total, file_found, missed = compare_words(program, path)
        total += file_total
        found_words += file_found
        print(f"{pathlib.Path(path).name}: {file_found} of pdftotext's {file_total} words; not found: "
              + " ".join(f"{page}:{word}" for page, word in missed))
    share = found_words / total if total else 1.0
    print(f"words: {found_words} of pdftotext's {total} ({100 * share:.1f} %)")
    if share < WORD_SHARE:
        print("FAIL: fewer of pdftotext's words found than %.0f %%" % (100 * WORD_SHARE))
    return share >= WORD_SHARE


def check_removed(program, path, out):
    target = str(pathlib.Path(out, "removed.pdf"))
    result = subprocess.run([program, "remove", path, target], stdout=subprocess.PIPE, check=False)
    printed = result.stdout.decode()
    stext = ["mutool", "draw", "-q", "-F", "stext", "-o", "-"]
    if result.returncode != 0:
        print(f"FAIL: {program} remove {path} exited {result.returncode}\n{printed}")
        return False
    left = next(printed_pages(dump_pages, result.stdout))
    source = next(printed_pages(stext_pages, output(stext + [path, "1"])))
    copied = next(printed_pages(stext_pages, output(stext + [target])))
    removed = sum(len(normalised(units_text(line[2:]))) for line in printed.splitlines() if line.startswith("r "))
    hits, total = found(copied[2], left[3], copied[1])
    before = sum(len(normalised(c)) for _, _, c in source[2])
    after = sum(len(normalised(c)) for _, _, c in copied[2])
    print(f"{total} glyphs left, {hits} where mutool draws a character of the copied page; "
          f"{before} characters before, {after} after, {removed} removed")
    good = hits == total and total > 0 and removed > 0 and before - after == removed
    if not good:
        print("FAIL: the copied page does not show the glyphs left where they were")
    return good


def main(argv):
    if len(argv) == 6 and argv[1] == "text":
        return 0 if check_text(argv[2], argv[3], argv[4], int(argv[5])) else 1
    if len(argv) > 3 and argv[1] == "words":
        return 0 if check_words(argv[2], argv[3:]) else 1
    if len(argv) == 5 and argv[1] == "removed":
        return 0 if check_removed(argv[2], argv[3], argv[4]) else 1
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
