// What element extraction asks of the operator source of a content beyond
// its operators: every element, hidden optional content included, and the
// optional-content membership of the operator read last. The PDF adapter's
// operator extractor answers it; a source that does not is not read.
#pragma once

#include "zidive/document/pdfoptionalcontent.h"

namespace PDF::Edit {

class IElementSource {
public:
    // With true, optional content hides nothing.
    virtual void SetParseAllElements(bool all) = 0;
    // The membership in force at the operator read last: the innermost
    // open block, or a visible one with an empty expression and no groups.
    virtual COptionalContentMembership GetCurrentOcmBlock() const = 0;

protected:
    ~IElementSource() = default;
};

}  // namespace PDF::Edit
