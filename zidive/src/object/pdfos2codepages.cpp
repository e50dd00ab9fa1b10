#include "zidive/object/pdfos2codepages.h"

namespace PDF {

#include "pdfos2codepages.inc"

}  // namespace PDF
