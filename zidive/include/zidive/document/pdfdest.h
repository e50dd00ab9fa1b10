// An explicit destination: a view of the array [page kind coordinates...]
// that links, outline items and go-to actions jump to. The page is a page
// dictionary of the document, or a 0-based page index in a destination into
// another document. The view never changes its array; callers make arrays
// for new destinations. Malformed arrays give the empty answers below.
#pragma once

#include "zidive/object/pdfobject.h"

namespace PDF {

class CDocument;

class CDestination : public CObjectPtr {
public:
    // Holds a new reference to the array (empty: no destination).
    explicit CDestination(const CObjectPtr& array = CObjectPtr()) : CObjectPtr(array) {}
    virtual ~CDestination() = default;
    CDestination(const CDestination&) = default;
    CDestination& operator=(const CDestination&) = default;

    const CObjectPtr& GetObject() const { return *this; }
    bool IsEmpty() const { return Get() == nullptr; }

    // Element 0, empty without it.
    CObjectPtr GetPage() const;
    // The 1-based number of the target page: the position of a page
    // reference in document's page tree (0 when it is no page of the tree),
    // an index + 1 for an integer (0 for a negative index), 1 without page.
    // A null document counts every reference as no page.
    int GetPage(CDocument* document) const;
    // The kind's name (element 1); null when element 1 is no name.
    const char* GetType() const;
    // The element that holds the coordinate for the destination's kind,
    // unconverted; empty when the kind has none, for an unknown kind and a
    // missing element (a PDF null too).
    CObjectPtr GetLeft() const;
    CObjectPtr GetTop() const;
    CObjectPtr GetRight() const;
    CObjectPtr GetBottom() const;
    CObjectPtr GetZoom() const;

private:
    enum TCoordinate : int { eLeft, eTop, eRight, eBottom, eZoom };
    CObjectPtr Coordinate(TCoordinate coordinate) const;
};

}  // namespace PDF
