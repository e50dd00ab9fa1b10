// The documents and pages of the assembly layer as far as the C interface's
// document functions use them: an input document opened for reading, an
// output document being created with its new pages, and a page presented in
// logical coordinates.
//
// Logical coordinates have their origin at the lower-left corner of the crop
// box as the page is displayed, that is after its rotation, x to the right
// and y up.
#pragma once

#include "radeze/bsegraphics.h"
#include "radeze/bseobject.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfstring.h"

namespace PDF::GTL {

// A document opened for reading; it reports to the context it is made with.
class CInputDocument : public CDocument {
public:
    explicit CInputDocument(ZAZ::IErrorContext* context) : CDocument(context) {}

    // Opens stream (read-only) with password. A dynamic XFA form that a
    // viewer would still have to render is refused (0x80410117) and closed.
    bool Open(IByteStream* stream, const CTextString& password);
};

class CPage;

// A document being created; it reports to the context it is made with.
class COutputDocument : public CCreator {
public:
    explicit COutputDocument(ZAZ::IErrorContext* context) : CCreator(context) {}

    // A new empty page with that media box, open (its dictionary locked in
    // memory) until it is appended; null when none could be made.
    ZAZ::CObjectPtr<CPage> CreatePage(const CRect& mediaBox);
    // Appends an open page of this document at the end of the page tree,
    // which writes it and closes it.
    bool AppendPage(CPage& page);
};

// A page of an input or output document; the document must outlive it.
class CPage : public ZAZ::CObject {
public:
    CPage(CDocument& document, const PDF::CPage& page) : m_document(document), m_page(page) {}

    bool OnIsValid() const override { return m_page.Get() != nullptr; }

    CDocument& GetDocument() const { return m_document; }
    const PDF::CPage& GetCorePage() const { return m_page; }
    // Whether its dictionary is still locked in memory: a page created or
    // copied and not yet appended (and thereby written).
    bool IsOpen() const;

    // From logical coordinates to the page's user space: a turn by the
    // rotation and a move to the crop box.
    ZAZ::CTransformMatrix GetLtoRTransform() const;
    // The rotation brought into 0 to 359.
    int GetRotate() const;

    // Boxes in logical coordinates. The crop box is (0, 0, width, height) of
    // the page as displayed; the media box is inherited or Letter. The bleed,
    // trim and art boxes are the page's own entries only: false, rect left
    // alone, when the entry is missing.
    void GetMediaBox(CRect& rect) const;
    void GetCropBox(CRect& rect) const;
    bool GetBleedBox(CRect& rect) const { return GetOwnBox("BleedBox", rect); }
    bool GetTrimBox(CRect& rect) const { return GetOwnBox("TrimBox", rect); }
    bool GetArtBox(CRect& rect) const { return GetOwnBox("ArtBox", rect); }

    // Sets the crop box from a logical rectangle, widening the media box to
    // contain it. A box reaching beyond the old one clips the existing
    // content to the old box, so that what was drawn stays as it was seen.
    bool SetCropBox(const CRect& rect);
    // Adds angle to the rotation; a sum of 360 or more is brought below 360,
    // a negative one is stored as it is.
    bool Rotate(int angle);

private:
    bool GetOwnBox(const char* key, CRect& rect) const;
    // rect mapped from user space into logical coordinates.
    void ToLogical(CRect& rect) const;

    CDocument& m_document;
    PDF::CPage m_page;
};

}  // namespace PDF::GTL
