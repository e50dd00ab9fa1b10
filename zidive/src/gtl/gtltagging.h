// Tagging of generated content: the marked-content tagger of a page, which
// hands out the page's marked-content identifiers to every generator that
// writes on it, and the parent-tree tracker of an output document, which
// records the structure elements tagged on each page. Neither tags yet: the
// generators that hold them answer their tagging operations as unsupported.
#pragma once

#include "radeze/bseobject.h"

namespace PDF::GTL {

class CMCIDTagger : public ZAZ::CObject {
public:
    bool OnIsValid() const override { return true; }
};

class CParentTreeTracker {};

}  // namespace PDF::GTL
