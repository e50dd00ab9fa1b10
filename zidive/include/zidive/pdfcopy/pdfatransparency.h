// Whether a page or form uses transparency, which decides whether a page of a
// PDF/A-2 or PDF/A-3 output needs a transparency group.
//
// The test walks the resources of the object, of everything they draw and of
// the appearances of a page's annotations, and stops at the first use of
// transparency. It reads objects and never changes them; a missing entry, a
// wrong type or an unreadable object counts as no transparency, except a
// non-numeric ca or CA, which counts (a reader cannot take it as opaque).
// One walk remembers the answer for each object it examined, so an object
// reached many times is examined once; an object met again on its own path
// adds nothing. A walk deeper than kMaxTransparencyDepth answers true: an
// extra page group is harmless, a missing one breaks conformance.
#pragma once

#include "zidive/object/pdfobject.h"

namespace PDF {

class CPDFATransparencyTest {
public:
    // Objects on one path (forms, fonts and resources each count) beyond
    // which a walk gives up and answers true.
    static constexpr int kMaxTransparencyDepth = 128;

    // The page's inherited resources and its annotations' appearance
    // streams; the page's own Group is not examined.
    static bool OnPage(const CObjectPtr& page);
    // A form XObject, tiling pattern or glyph procedure: its resources, or a
    // Group whose S is Transparency. False for a null or a non-stream.
    static bool OnFormXObject(const CObjectPtr& form);
    // Everything the resources name; false for null.
    static bool OnResources(const CObjectPtr& resources);
    // A soft mask (SMask stream, or SMaskInData above 0).
    static bool OnImageXObject(const CObjectPtr& image);
    // A Type 3 font whose resources or glyph procedures use transparency.
    static bool OnFont(const CObjectPtr& font);
};

}  // namespace PDF
