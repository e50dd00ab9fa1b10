// Whether a page uses transparency, read from its object graph: graphics
// states of its resources with alpha below 1, a blend mode other than Normal
// or Compatible, or a soft mask; images with a soft mask that is not plainly
// opaque, or JPEG 2000 data with alpha of its own; form XObjects whose
// resources use any of these; annotations whose appearance does, or which
// are drawn translucently without an appearance. Content streams are not
// parsed: a resource listed but never painted counts. Fonts, patterns,
// shadings and a form's Group are not examined.
//
// One test serves one page (or object) and stops at its first find. It
// reads objects and never changes or locks them; missing or malformed
// entries count as absent. Each form is examined once per test (its verdict
// is kept by object number), and a form or resources dictionary met again
// on its own path adds nothing. A walk deeper than kMaxTransparencyNesting
// answers true: an extra transparency group is harmless, a missing one is
// not.
#pragma once

#include <unordered_map>
#include <unordered_set>

#include "zidive/object/pdfobject.h"

namespace PDF {

class CTransparencyTest {
public:
    // Forms and resources on one path, two for each level of forms. Real
    // files nest forms a few levels; the bound keeps chains of forms from
    // exhausting the stack.
    static constexpr int kMaxTransparencyNesting = 128;

    // The page's inherited resources, then its annotations in order.
    bool CheckPage(const CObjectPtr& page);
    // Its ExtGState entries, then its XObjects; false for null.
    bool CheckResources(const CObjectPtr& resources);
    // The form's own resources; false for a non-stream.
    bool CheckFormXObject(const CObjectPtr& form);
    // The image's soft mask and JPEG 2000 alpha.
    static bool CheckImageXObject(const CObjectPtr& image);

private:
    bool CheckAnnotation(const CObjectPtr& annotation);
    // Runs examine on object unless it is on the current path (false) or the
    // path is too deep (true).
    template <class TExamine>
    bool OnPath(const CObjectPtr& object, TExamine examine);

    // Verdicts of the forms examined, by object number.
    std::unordered_map<int, bool> m_mapForms;
    // The forms and resources being examined.
    std::unordered_set<const CObject*> m_path;
};

}  // namespace PDF
