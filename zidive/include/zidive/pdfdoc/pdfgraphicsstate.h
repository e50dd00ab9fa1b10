// The graphics state of PDF content as the document adapter tracks it.
#pragma once

#include <cstdint>

namespace PDFDOC {

class CGraphicsState {
public:
    // A set of graphics-state parameters, one bit each: those a content
    // reads from where it is painted, or those a state has set.
    using TParam = std::uint32_t;
};

}  // namespace PDFDOC
