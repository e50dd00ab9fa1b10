#include "zidive/document/pdfdest.h"

#include <climits>

#include "document/pdfbtree.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {

namespace {

// The array position of each coordinate by kind; 0 where the kind has none.
struct TKind {
    const char* name;
    int positions[5];  // left, top, right, bottom, zoom
};

constexpr TKind kKinds[] = {
    {"XYZ", {2, 3, 0, 0, 4}},   {"Fit", {0, 0, 0, 0, 0}},   {"FitH", {0, 2, 0, 0, 0}},
    {"FitV", {2, 0, 0, 0, 0}},  {"FitR", {2, 5, 4, 3, 0}},  {"FitB", {0, 0, 0, 0, 0}},
    {"FitBH", {0, 2, 0, 0, 0}}, {"FitBV", {2, 0, 0, 0, 0}},
};

}  // namespace

CObjectPtr CDestination::GetPage() const {
    return GetProxy()[0];
}

int CDestination::GetPage(CDocument* document) const {
    const CObjectPtr page = GetPage();
    if (page == nullptr) return 1;
    if (page->IsReference()) {
        CBTree* tree = document != nullptr ? document->GetPageTree() : nullptr;
        return tree != nullptr ? tree->GetPage(page) : 0;
    }
    // The largest index stays the last number there is.
    const int index = page->GetIntegerValue();
    return index < 0 ? 0 : index == INT_MAX ? INT_MAX : index + 1;
}

const char* CDestination::GetType() const {
    const CObjectPtr kind = GetProxy()[1];
    return kind != nullptr && kind->IsName() ? kind->GetName() : nullptr;
}

CObjectPtr CDestination::Coordinate(TCoordinate coordinate) const {
    const CObjectPtr kind = GetProxy()[1];
    if (kind == nullptr) return CObjectPtr();
    for (const TKind& known : kKinds) {
        if (known.positions[coordinate] == 0 || !kind->NameIs(known.name)) continue;
        const CObjectPtr value = GetProxy()[known.positions[coordinate]];
        return value != nullptr && value->GetType() != eNull ? value : CObjectPtr();
    }
    return CObjectPtr();
}

CObjectPtr CDestination::GetLeft() const {
    return Coordinate(eLeft);
}

CObjectPtr CDestination::GetTop() const {
    return Coordinate(eTop);
}

CObjectPtr CDestination::GetRight() const {
    return Coordinate(eRight);
}

CObjectPtr CDestination::GetBottom() const {
    return Coordinate(eBottom);
}

CObjectPtr CDestination::GetZoom() const {
    return Coordinate(eZoom);
}

}  // namespace PDF
