/*
 * Reaches the catalog through the file's root, or gives a null pointer without a file.
 */
#include "zidive/pdfdocument.h"

#include "zidive/pdffile.h"

namespace PDF {

CObjectPtr CDocument::GetCatalog() const {
    return m_file != nullptr ? m_file->GetRoot() : CObjectPtr();
}

}  // namespace PDF
