"""Writes the XFDF fixtures and the PDF they are merged into; run from this
folder: python3 make.py. Each case is one XFDF file holding one annotation
element, named after the case (the element's "name", so the merged
annotation's NM, is the case too). CASES also holds what ISO 32000-1 makes
of each element as ISO 19444-1 describes it, which check.py compares with
the merged PDF; LOGS the message the import logs for it, if any."""

import os
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pdfwriter import write_pdf  # noqa: E402

NAMESPACE = "http://ns.adobe.com/xfdf/"
ABSENT = None  # the key must not be there

# The bytes of the file attachments, by file name, as pdfdetach must give
# them back.
PAYLOADS = {
    "hex.txt": b"hello",
    "ascii.txt": "gr\u00fc\u00dfe, \u65e5\u672c".encode("utf-8"),
    "flate.bin": bytes(range(256)) * 4,
}


def xfdf(annots, namespace=True, f='<f href="base.pdf"/>'):
    xmlns = ' xmlns="%s"' % NAMESPACE if namespace else ""
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<xfdf%s xml:space="preserve">%s<annots>%s</annots></xfdf>\n'
            % (xmlns, f, annots)).encode("utf-8")


def hexdata(data):
    return data.hex().upper()


R = 'rect="10,20,110,70"'

# (case, zero-based page, element, expected entries or None when no
# annotation is made). Numbers compare to four places; "/X" is a name.
CASES = [
    # The fourteen subtypes.
    ("text", 0, '<text name="text" page="0" rect="10,240,30,260" color="#FF8000" flags="print" title="Ann"'
     ' subject="Subj" opacity="0.5" icon="Comment" date="D:20240305140709+01\'00\'"'
     ' creationdate="D:20240101000000Z"><contents>Hello</contents></text>',
     # Notes neither zoom nor turn (print 4, nozoom 8, norotate 16).
     # The closing apostrophe of the offset may be left out (ISO 32000-2, 7.9.4).
     {"Subtype": "/Text", "C": [1, 128 / 255, 0], "F": 28, "T": "Ann", "Subj": "Subj", "CA": 0.5,
      "Name": "/Comment", "Contents": "Hello", "M": "contains:D:20240305140709+01'00",
      "CreationDate": "contains:D:20240101000000Z"}),
    ("highlight", 0, '<highlight name="highlight" page="0" %s color="#FFFF00"'
     ' coords="10,70,110,70,10,20,110,20"/>' % R,
     {"Subtype": "/Highlight", "QuadPoints": [10, 70, 110, 70, 10, 20, 110, 20], "C": [1, 1, 0]}),
    ("underline", 0, '<underline name="underline" page="0" %s coords="10,70,110,70,10,20,110,20"/>' % R,
     {"Subtype": "/Underline", "QuadPoints": [10, 70, 110, 70, 10, 20, 110, 20]}),
    ("strikeout", 0, '<strikeout name="strikeout" page="0" %s coords="10,70,110,70,10,20,110,20"/>' % R,
     {"Subtype": "/StrikeOut"}),
    ("squiggly", 0, '<squiggly name="squiggly" page="0" %s coords="10,70,110,70,10,20,110,20"/>' % R,
     {"Subtype": "/Squiggly"}),
    ("line", 1, '<line name="line" page="1" rect="10,190,290,210" color="#FF0000" width="8" start="20,200"'
     ' end="280,200" head="OpenArrow" tail="Slash" interior-color="#00FF00" leaderLength="10"'
     ' intent="LineArrow" caption="yes" caption-style="Top"/>',
     {"Subtype": "/Line", "L": [20, 200, 280, 200], "LE": ["/OpenArrow", "/None"], "IC": [0, 1, 0], "LL": 10,
      "IT": "/LineArrow", "Cap": True, "CP": "/Top", "BS": {"W": 8}, "C": [1, 0, 0]}),
    ("circle", 1, '<circle name="circle" page="1" rect="150,20,250,120" color="#0000FF" interior-color="#0000FF"'
     ' width="3" fringe="1,2,3,4"/>',
     {"Subtype": "/Circle", "Rect": [150, 20, 250, 120], "IC": [0, 0, 1], "RD": [1, 2, 3, 4], "Border": [0, 0, 3]}),
    ("square", 1, '<square name="square" page="1" rect="20,20,120,120" color="#00FF00" interior-color="#00FF00"'
     ' width="2" dashes="3, 2" style="dash"/>',
     # The Border array of a square has no style.
     {"Subtype": "/Square", "Rect": [20, 20, 120, 120], "IC": [0, 1, 0], "Border": [0, 0, 2, [3, 2]]}),
    ("polygon", 0, '<polygon name="polygon" page="0" %s intent="polyline-dimension">'
     '<vertices>10,20;110,20;60,70;</vertices></polygon>' % R,
     {"Subtype": "/Polygon", "Vertices": [10, 20, 110, 20, 60, 70], "IT": "/PolyLineDimension"}),
    ("polyline", 0, '<polyline name="polyline" page="0" %s head="Circle" tail="ClosedArrow" intent="PolygonCloud">'
     '<vertices>10,20;110,70</vertices></polyline>' % R,
     {"Subtype": "/PolyLine", "Vertices": [10, 20, 110, 70], "LE": ["/Circle", "/ClosedArrow"],
      "IT": "/PolygonCloud"}),
    ("stamp", 1, '<stamp name="stamp" page="1" rect="150,130,280,180" icon="Approved"/>',
     {"Subtype": "/Stamp", "AP": "present"}),
    ("ink", 1, '<ink name="ink" page="1" rect="10,240,290,260" color="#FF00FF" width="8">'
     '<inklist><gesture>20,250;150,250;280,250</gesture><gesture>20,245;280,245</gesture></inklist></ink>',
     {"Subtype": "/Ink", "InkList": [[20, 250, 150, 250, 280, 250], [20, 245, 280, 245]], "C": [1, 0, 1],
      "BS": {"W": 8}}),
    # The rich text replaces the plain contents, which become its text.
    ("freetext", 0, '<freetext name="freetext" page="0" %s intent="FreeTextCallout">'
     '<contents>plain</contents><contents-richtext><body xmlns="http://www.w3.org/1999/xhtml"><p>Rich</p></body>'
     '</contents-richtext></freetext>' % R,
     {"Subtype": "/FreeText", "IT": "/FreeTextCallout", "RC": "contains:<p>Rich</p>", "Contents": "contains:Rich"}),
    ("freetext-plain", 0, '<freetext name="freetext-plain" page="0" %s justification="right" rotation="90"'
     ' intent="FreeTextTypeWriter"><contents>plain</contents></freetext>' % R,
     {"Q": 2, "IT": "/FreeTextTypeWriter", "Contents": "plain", "Rotate": 90}),
    ("freetext-justified", 0, '<freetext name="freetext-justified" page="0" %s justification="block"'
     ' intent="Other"/>' % R, {"Q": 0, "IT": ABSENT}),
    ("fileattachment", 0, '<fileattachment name="fileattachment" page="0" %s icon="Paperclip" file="hex.txt"'
     ' mimetype="text/plain"><data encoding="hex" length="5">%s</data></fileattachment>'
     % (R, hexdata(PAYLOADS["hex.txt"])),
     {"Subtype": "/FileAttachment", "Name": "/Paperclip", "FS": {"UF": "hex.txt"}}),
    # Popups with and without a rectangle.
    ("popup", 0, '<text name="popup" page="0" rect="40,240,60,260"><popup open="yes" rect="60,200,200,260"/></text>',
     {"Popup": {"Subtype": "/Popup", "Rect": [60, 200, 200, 260], "Open": True}}),
    ("popup-norect", 0, '<square name="popup-norect" page="0" %s><popup open="yes"/></square>' % R,
     {"Subtype": "/Square", "Popup": ABSENT}),
    # Review states and reply types.
    ("state-accepted", 0, '<text name="state-accepted" page="0" %s statemodel="Marked" state="Accepted"/>' % R,
     {"StateModel": "Marked", "State": "Accepted"}),
    ("state-review", 0, '<text name="state-review" page="0" %s statemodel="Review"/>' % R,
     {"StateModel": "Review", "State": "None"}),
    ("state-marked", 0, '<text name="state-marked" page="0" %s statemodel="Marked"/>' % R,
     {"StateModel": "Marked", "State": "Unmarked"}),
    ("state-nomodel", 0, '<text name="state-nomodel" page="0" %s state="Accepted"/>' % R,
     {"StateModel": ABSENT, "State": ABSENT}),
    ("state-badmodel", 0, '<text name="state-badmodel" page="0" %s statemodel="Other" state="Accepted"/>' % R,
     {"StateModel": ABSENT, "State": ABSENT}),
    # The import sets the reply type Group; RT means nothing without IRT
    # (ISO 32000-1, table 170), and the merge, which loads each annotation
    # again to draw its appearance, leaves it out.
    ("reply-group", 0, '<text name="reply-group" page="0" %s inreplyto="text" replyType="group"/>' % R,
     {"RT": ABSENT, "IRT": ABSENT}),
    ("reply-r", 0, '<text name="reply-r" page="0" %s inreplyto="text" replyType="reply"/>' % R,
     {"RT": ABSENT, "IRT": ABSENT}),
    # Flags with and without a bad word: the model's default, print, stays.
    ("flags", 0, '<square name="flags" page="0" %s flags="print, nozoom,hidden"/>' % R, {"F": 14}),
    ("flags-bad", 0, '<square name="flags-bad" page="0" %s flags="hidden,lockedcontents"/>' % R, {"F": 4}),
    ("flags-trailing", 0, '<square name="flags-trailing" page="0" %s flags="hidden,"/>' % R, {"F": 4}),
    # Colours.
    ("color-ff8000", 0, '<square name="color-ff8000" page="0" %s color="#FF8000"/>' % R,
     {"C": [1, 128 / 255, 0]}),
    ("color-1ff0000", 0, '<square name="color-1ff0000" page="0" %s color="#1FF0000"/>' % R, {"C": [1, 0, 0]}),
    # A square without colour strokes black.
    ("color-nosign", 0, '<square name="color-nosign" page="0" %s color="FF0000"/>' % R, {"C": [0, 0, 0]}),
    # Rectangles.
    ("rect-reversed", 0, '<square name="rect-reversed" page="0" rect="110,70,10,20"/>', {"Rect": [10, 20, 110, 70]}),
    ("rect-spaces", 0, '<square name="rect-spaces" page="0" rect="10 20 110 70"/>', None),
    ("rect-two", 0, '<square name="rect-two" page="0" rect="10,20"/>', None),
    ("rect-missing", 0, '<text name="rect-missing" page="0"/>', None),
    # Vertices with a trailing ";" and ink strokes with a bad point.
    ("ink-badpoint", 0, '<ink name="ink-badpoint" page="0" %s><inklist><gesture>10,20;x,y;30,40</gesture>'
     '</inklist></ink>' % R, {"InkList": [[10, 20, 30, 40]]}),
    # Intents and line endings.
    ("intent-bad", 0, '<polygon name="intent-bad" page="0" %s intent="LineArrow"><vertices>10,20;110,70</vertices>'
     '</polygon>' % R, {"IT": ABSENT}),
    ("line-endings", 0, '<line name="line-endings" page="0" %s start="20,30" end="100,60" head="Diamond"'
     ' tail="RClosedArrow" intent="LineDimension"/>' % R,
     {"LE": ["/Diamond", "/RClosedArrow"], "IT": "/LineDimension"}),
    ("line-nostart", 0, '<line name="line-nostart" page="0" %s end="100,60"/>' % R, None),
    # Captions.
    ("caption-inline", 0, '<line name="caption-inline" page="0" %s start="20,30" end="100,60" caption="yes"'
     ' caption-style="Middle" caption-offset-h="4" caption-offset-v="-2"/>' % R,
     {"Cap": True, "CP": "/Inline", "CO": [4, -2]}),
    ("caption-off", 0, '<line name="caption-off" page="0" %s start="20,30" end="100,60" caption="no"'
     ' caption-style="Top"/>' % R, {"Cap": ABSENT, "CP": ABSENT}),
    # Borders.
    ("border-default", 0, '<polygon name="border-default" page="0" %s style="groove"><vertices>10,20;110,70'
     '</vertices></polygon>' % R, {"BS": ABSENT}),
    ("border-beveled", 0, '<polyline name="border-beveled" page="0" %s width="2" style="bevelled"><vertices>'
     '10,20;110,70</vertices></polyline>' % R, {"BS": {"W": 2, "S": "/B"}}),
    # Data: ascii (UTF-8 whatever the locale) and filtered.
    ("data-ascii", 0, '<fileattachment name="data-ascii" page="0" %s file="ascii.txt"><data encoding="ascii">%s'
     '</data></fileattachment>' % (R, PAYLOADS["ascii.txt"].decode("utf-8")),
     {"FS": {"UF": "ascii.txt"}}),
    ("data-flate", 0, '<fileattachment name="data-flate" page="0" %s file="flate.bin"><data encoding="hex"'
     ' filter="FlateDecode" mode="filtered">%s</data></fileattachment>'
     % (R, hexdata(zlib.compress(PAYLOADS["flate.bin"]))), {"FS": {"UF": "flate.bin"}}),
    ("data-odd", 0, '<fileattachment name="data-odd" page="0" %s file="odd.txt"><data encoding="hex">68656C6C6'
     '</data></fileattachment>' % R, None),
    ("data-base64", 0, '<fileattachment name="data-base64" page="0" %s file="b.txt"><data encoding="base64">aGk='
     '</data></fileattachment>' % R, None),
    ("data-nofilter", 0, '<fileattachment name="data-nofilter" page="0" %s file="n.txt"><data encoding="hex"'
     ' filter="NoSuchDecode">6869</data></fileattachment>' % R, None),
    ("data-missing", 0, '<fileattachment name="data-missing" page="0" %s file="m.txt"/>' % R, None),
    # Stamps: the standard ones by the ending of their names.
    ("stamp-sbdraft", 0, '<stamp name="stamp-sbdraft" page="0" %s icon="SBDraft"/>' % R, {"AP": "present"}),
    ("stamp-custom", 1, '<stamp name="stamp-custom" page="1" rect="20,130,120,180" icon="MyStamp"/>', None),
    ("stamp-lower", 0, '<stamp name="stamp-lower" page="0" %s icon="draft"/>' % R, None),
    # Elements not imported.
    ("link", 0, '<link name="link" page="0" %s/>' % R, None),
    ("caret", 0, '<caret name="caret" page="0" %s/>' % R, None),
    ("case", 0, '<Square name="case" page="0" %s/>' % R, None),
    ("highlight-nocoords", 0, '<highlight name="highlight-nocoords" page="0" %s/>' % R, None),
    # The faults the import mends: numbers that are not finite, opacity
    # beyond 1 and negative widths.
    ("mend-nan-rect", 0, '<square name="mend-nan-rect" page="0" rect="nan,20,110,70"/>', None),
    ("mend-inf-rect", 0, '<square name="mend-inf-rect" page="0" rect="10,20,inf,70"/>', None),
    ("mend-huge-line", 0, '<line name="mend-huge-line" page="0" %s start="1e999,30" end="100,60"/>' % R, None),
    ("mend-nan-vertex", 0, '<polygon name="mend-nan-vertex" page="0" %s><vertices>10,20;nan,5;110,70;'
     '-inf,3</vertices></polygon>' % R, {"Vertices": [10, 20, 110, 70]}),
    ("mend-inf-ink", 0, '<ink name="mend-inf-ink" page="0" %s><inklist><gesture>10,20;1e400,5</gesture>'
     '</inklist></ink>' % R, {"InkList": [[10, 20]]}),
    ("mend-inf-fringe", 0, '<circle name="mend-inf-fringe" page="0" %s fringe="1,inf,3,4"/>' % R, {"RD": ABSENT}),
    ("mend-nan-leader", 0, '<line name="mend-nan-leader" page="0" %s start="20,30" end="100,60"'
     ' leaderLength="1%s"/>' % (R, "0" * 400), {"LL": ABSENT}),
    ("mend-opacity", 0, '<square name="mend-opacity" page="0" %s opacity="7"/>' % R, {"CA": ABSENT}),
    ("mend-opacity-low", 0, '<square name="mend-opacity-low" page="0" %s opacity="-3"/>' % R, {"CA": 0}),
    ("mend-width", 0, '<polyline name="mend-width" page="0" %s width="-2"><vertices>10,20;110,70</vertices>'
     '</polyline>' % R, {"BS": ABSENT}),
]

# What the import logs for a case (at least once).
LOGS = {
    "polygon": "At least one 'vertices' element has a wrong format.",
    "popup-norect": "Required attribute 'rect' is missing.",
    "state-nomodel": "Attribute 'statemodel' has an empty value although required when 'state' is present.",
    "state-badmodel": "Attribute 'statemodel' has non-existing value: Other.",
    "flags-bad": "Attribute 'flags' has non-existing value: \"lockedcontents\".",
    "flags-trailing": "Attribute 'flags' has non-existing value: \"\".",
    "color-nosign": "Attribute 'color' has wrong format.",
    "rect-spaces": "Attribute 'rect' has wrong format.",
    "rect-two": "Attribute 'rect' has wrong format.",
    "rect-missing": "Required attribute 'rect' is missing.",
    "ink-badpoint": "At least one 'gesture' element has a wrong format.",
    "intent-bad": "Attribute 'intent' has wrong format.",
    "freetext-justified": "Attribute 'intent' has wrong format.",
    "line-nostart": "Required attribute 'start' is missing.",
    "data-ascii": "Attribute 'length' has wrong format.",
    "data-odd": "The hex encoded string contains an odd number of characters.",
    "data-base64": "Attribute 'encoding' has unsupported value base64",
    "stamp-custom": "Dependances are not supportd yet.",
    "stamp-lower": "Dependances are not supportd yet.",
    "mend-nan-rect": "Attribute 'rect' has wrong format.",
    "mend-inf-rect": "Attribute 'rect' has wrong format.",
    "mend-huge-line": "Attribute 'start' has wrong format.",
    "mend-nan-vertex": "At least one 'vertices' element has a wrong format.",
    "mend-inf-fringe": "Attribute 'fringe' has wrong format.",
    "mend-nan-leader": "Attribute '\"leaderLength\"' has wrong format.",
    "mend-width": "Attribute 'width' has wrong format.",
}


def main():
    # Two pages, neither with annotations.
    write_pdf("base.pdf", [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 300] >>",
        b"<< /Type /Page /Parent 2 0 R >>",
        b"<< /Type /Page /Parent 2 0 R >>",
    ])
    os.makedirs("cases", exist_ok=True)
    # For the tests that read no Python: case, page, whether an annotation is
    # made, and the message logged.
    index = []
    for case, page, element, expected in CASES:
        with open(os.path.join("cases", case + ".xfdf"), "wb") as file:
            file.write(xfdf(element))
        index.append("%s\t%d\t%d\t%s\n" % (case, page, expected is not None, LOGS.get(case, "")))
    with open(os.path.join("cases", "index.tsv"), "w", encoding="utf-8") as file:
        file.writelines(index)
    files = {
        # The page attribute: missing, no integer, beyond every page, before
        # the first, page 1 twice and page 3.
        "pages.xfdf": xfdf('<square name="nopage" %s/><square name="xpage" page="x" %s/>'
                           '<square name="maxpage" page="2147483647" %s/><square name="before" page="-1" %s/>'
                           '<square name="first" page="0" %s/><text name="third" page="2" %s/>'
                           '<square name="again" page="0" %s/>' % ((R,) * 7)),
        # "annots" outside the XFDF namespace.
        "nonamespace.xfdf": xfdf('<square name="square" page="0" %s/>' % R, namespace=False),
        "nohref.xfdf": xfdf("", f="<f/>"),
        "emptyhref.xfdf": xfdf("", f='<f href=""/>'),
        "broken.xfdf": b'<?xml version="1.0"?>\n<xfdf xmlns="%s"><annots></xfdf>\n' % NAMESPACE.encode(),
    }
    for name, data in files.items():
        with open(name, "wb") as file:
            file.write(data)


if __name__ == "__main__":
    main()
