#!/usr/bin/python3
"""Makes inherited.pdf for the page adapter's tests with pikepdf (Debian
package python3-pikepdf): a page tree whose nodes hand media box, crop box and
rotation down to their pages, overridden at each level.

  root      MediaBox 0 0 600 800, CropBox 10 10 490 690, Rotate 90
    node    MediaBox 0 0 500 700, Rotate 180, ArtBox 1 1 2 2
      page 1  inherits media box, crop box and rotation from node and root,
              not the art box, which pages do not inherit
      page 2  own TrimBox, BleedBox, ArtBox, Rotate 270
    page 3  own MediaBox 0 0 300 300 and CropBox 5 5 295 295 (corners
            swapped), inherits Rotate 90
    page 4  own Rotate -90, a Group with K true and Resources of its own

Every page has a small content stream. Run from anywhere; writes beside this
script."""
import os

import pikepdf
from pikepdf import Array, Dictionary, Name

here = os.path.dirname(os.path.abspath(__file__))
pdf = pikepdf.new()


def page(parent, **entries):
    content = pdf.make_stream(b"0 0 10 10 re f")
    made = pdf.make_indirect(Dictionary(Type=Name.Page, Parent=parent, Contents=content, **entries))
    return made


root = pdf.Root.Pages
root.MediaBox = Array([0, 0, 600, 800])
root.CropBox = Array([10, 10, 490, 690])
root.Rotate = 90
node = pdf.make_indirect(Dictionary(Type=Name.Pages, Parent=root, MediaBox=Array([0, 0, 500, 700]),
                                    Rotate=180, ArtBox=Array([1, 1, 2, 2])))
node.Kids = Array([
    page(node),
    page(node, TrimBox=Array([20, 20, 480, 680]), BleedBox=Array([15, 15, 485, 685]),
         ArtBox=Array([30, 40, 400, 500]), Rotate=270),
])
node.Count = 2
root.Kids = Array([
    node,
    page(root, MediaBox=Array([0, 0, 300, 300]), CropBox=Array([295, 295, 5, 5])),
    page(root, Rotate=-90, Group=Dictionary(S=Name.Transparency, K=True),
         Resources=Dictionary(ProcSet=Array([Name.PDF]))),
])
root.Count = 4
pdf.save(os.path.join(here, "inherited.pdf"), static_id=True)
