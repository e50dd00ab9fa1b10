/*
 * Gives each OCR element its half of a visitor's double dispatch, and manages the text that a
 * barcode owns. Accept passes the element on as its concrete type, so the visitor needs no casts
 * to tell the elements apart.
 */
#include "cvrntiff/tifocr.h"

#include <cstdlib>
#include <cstring>

namespace TIFF {

// The bodies look alike but cannot move to a shared base: the type of *this selects the Visit
// overload, and there it would be the base type.
void COcrHeader::Accept(IOcrVisitor& visitor) {
    visitor.Visit(*this);
}
void COcrFooter::Accept(IOcrVisitor& visitor) {
    visitor.Visit(*this);
}
void COcrPageSection::Accept(IOcrVisitor& visitor) {
    visitor.Visit(*this);
}
void COcrArtifact::Accept(IOcrVisitor& visitor) {
    visitor.Visit(*this);
}
void COcrIncutGroup::Accept(IOcrVisitor& visitor) {
    visitor.Visit(*this);
}
void COcrIncut::Accept(IOcrVisitor& visitor) {
    visitor.Visit(*this);
}
void COcrFootnote::Accept(IOcrVisitor& visitor) {
    visitor.Visit(*this);
}
void COcrPicture::Accept(IOcrVisitor& visitor) {
    visitor.Visit(*this);
}
void COcrBarcode::Accept(IOcrVisitor& visitor) {
    visitor.Visit(*this);
}
void COcrTable::Accept(IOcrVisitor& visitor) {
    visitor.Visit(*this);
}
void COcrTableRow::Accept(IOcrVisitor& visitor) {
    visitor.Visit(*this);
}
void COcrTableCell::Accept(IOcrVisitor& visitor) {
    visitor.Visit(*this);
}
void COcrCaption::Accept(IOcrVisitor& visitor) {
    visitor.Visit(*this);
}
void COcrText::Accept(IOcrVisitor& visitor) {
    visitor.Visit(*this);
}
void COcrList::Accept(IOcrVisitor& visitor) {
    visitor.Visit(*this);
}
void COcrListItem::Accept(IOcrVisitor& visitor) {
    visitor.Visit(*this);
}
void COcrHeading::Accept(IOcrVisitor& visitor) {
    visitor.Visit(*this);
}
void COcrParagraph::Accept(IOcrVisitor& visitor) {
    visitor.Visit(*this);
}
void COcrWord::Accept(IOcrVisitor& visitor) {
    visitor.Visit(*this);
}

// The text comes from malloc in SetText, so it must go back through free and not delete.
COcrBarcode::~COcrBarcode() {
    std::free(m_text);
}

// The copy is made before the old text is freed. A failed allocation thus keeps the old text, and
// passing the current text itself works; null clears it.
bool COcrBarcode::SetText(const char* text) {
    char* copy = nullptr;
    if (text) {
        const std::size_t size = std::strlen(text) + 1;
        copy = static_cast<char*>(std::malloc(size));
        if (!copy) return false;
        std::memcpy(copy, text, size);
    }
    std::free(m_text);
    m_text = copy;
    return true;
}

}  // namespace TIFF
