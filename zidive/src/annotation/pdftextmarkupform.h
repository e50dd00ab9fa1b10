// The forms text-markup appearances are drawn into, for the annotations' own
// CreateAppearance and the document's one-call highlight.
#pragma once

#include <functional>

#include "content/pdfcontentgeneratorex.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

class CColor;
class CColorSpace;
class CDocument;

// A new form of BBox [0 0 width height] with a resources dictionary of its
// own, its content written by draw through a Flate encoder at six
// significant digits; empty when the document makes no form.
CObjectPtr DrawMarkupForm(CDocument& document, double width, double height,
                          const std::function<void(CContentGeneratorEx&)>& draw);

// False in a document made or checked as PDF/A-1, which allows no blend
// mode but Normal and no constant alpha but 1.
bool AllowsTransparency(CDocument& document);

// Fills the box [0 0 width height] in space and color, blended with
// Multiply where the document allows it.
void FillHighlightBox(CContentGeneratorEx& generator, CDocument& document, CColorSpace* space,
                      const CColor& color, double width, double height);

}  // namespace PDF
