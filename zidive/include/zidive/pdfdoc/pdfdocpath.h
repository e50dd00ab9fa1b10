// Paths of PDF documents seen through the format-neutral model are the
// in-memory paths of the content layer: a path the adapter reads, one it
// creates and one made by element extraction are written alike.
#pragma once

#include "zidive/content/pdfinmemorypath.h"

namespace PDFDOC {

using CPath = PDF::Edit::CPath;
using CVertexExtractor = PDF::Edit::CVertexExtractor;
using CVertexGenerator = PDF::Edit::CVertexGenerator;

}  // namespace PDFDOC
