#include "zidive/document/pdfdest.h"

#include <gtest/gtest.h>

#include <string>

#include "document_support.h"
#include "pdfbuilder.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::CUpdatedDocument;

// Three pages (objects 3, 4, 5); object 6 is no page. Destination arrays are
// parsed from text in that file.
std::string ThreePages() {
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3>>");
    for (int page = 3; page <= 5; ++page) builder.Object(page, "<</Type /Page /Parent 2 0 R>>");
    builder.Object(6, "<</Type /Annot /Subtype /Text /Rect [0 0 1 1]>>");
    builder.Object(7,
                   "[[4 0 R /XYZ 100 700 null] [5 0 R /FitR 10 20 300 400] [3 0 R /FitBH 500] [3 /Fit] "
                   "[6 0 R /Fit] [4 0 R /Foo 1 2] [] [-5 /Fit] [4 0 R /FitV 7] [4 0 R] [(x) 3]]");
    builder.XRefTable("/Size 8 /Root 1 0 R");
    return builder.Text();
}

// The coordinate as text: its value, or "-" when empty.
std::string Shown(const CObjectPtr& value) {
    if (value == nullptr) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%g", value->GetRealValue());
    return text;
}

TEST(Destination, KindsCoordinatesAndPages) {
    CUpdatedDocument file(ThreePages());
    ASSERT_TRUE(file.opened);
    const CObjectPtr arrays = file.document.GetFile()->GetObject(7, 0);
    const struct {
        const char* kind;
        const char* coordinates;  // left top right bottom zoom
        int page;
    } cases[] = {
        {"XYZ", "100 700 - - -", 2}, {"FitR", "10 400 300 20 -", 3},
        {"FitBH", "- 500 - - -", 1}, {"Fit", "- - - - -", 4},    // a page index into another document
        {"Fit", "- - - - -", 0},                                 // not a page of the tree
        {"Foo", "- - - - -", 2},                                 // unknown kind: no coordinates
        {nullptr, "- - - - -", 1},                               // empty
        {"Fit", "- - - - -", 0},                                 // a negative index is no page
        {"FitV", "7 - - - -", 2},    {nullptr, "- - - - -", 2},  // no kind
        {nullptr, "- - - - -", 1},                               // neither page nor kind name
    };
    ASSERT_EQ(arrays->GetSize(), static_cast<int>(std::size(cases)));
    for (int index = 0; index < arrays->GetSize(); ++index) {
        const auto& c = cases[index];
        const CDestination destination(arrays->GetAt(index));
        const std::string coordinates = Shown(destination.GetLeft()) + " " + Shown(destination.GetTop()) +
                                        " " + Shown(destination.GetRight()) + " " +
                                        Shown(destination.GetBottom()) + " " + Shown(destination.GetZoom());
        EXPECT_STREQ(destination.GetType(), c.kind) << index;
        EXPECT_EQ(coordinates, c.coordinates) << index;
        EXPECT_EQ(destination.GetPage(&file.document), c.page) << index;
    }
    const CDestination none;
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.GetPage(), nullptr);
    EXPECT_EQ(none.GetPage(&file.document), 1);
    EXPECT_EQ(none.GetType(), nullptr);
    // A copy shares the array.
    const CDestination first(arrays->GetAt(0));
    const CDestination copy = first;
    EXPECT_EQ(copy.GetObject().Get(), first.GetObject().Get());
    EXPECT_EQ(first.GetPage()->GetObjNumber(), 4);
}

}  // namespace
}  // namespace PDF
