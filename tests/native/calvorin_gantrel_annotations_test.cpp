// The handle factories: destination classes by their kind name, and the
// mappings of navigation panes and image types.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_factories.h"
#include "zidive/object/pdfcontainers.h"

namespace {

// A destination [0 /kind 700], or [0] without kind.
PDF::CDestination Destination(const char* kind) {
    const PDF::CObjectPtr array(new PDF::CArrayObject());
    array->Add(PDF::CObjectPtr(new PDF::CIntegerObject(0)));
    if (kind != nullptr) array->Add(PDF::CObjectPtr(new PDF::CNameObject(kind)));
    array->Add(PDF::CObjectPtr(new PDF::CIntegerObject(700)));
    return PDF::CDestination(array);
}

TEST(HandleFactories, DestinationClassFollowsTheKindName) {
    TQlxSys_StreamDescriptor memory;
    ASSERT_TRUE(QlxSys_MemoryStreamDescriptor_Create(&memory));
    TQlxPdf_Document* document = QlxPdf_Document_Create(&memory, nullptr, nullptr);
    ASSERT_NE(document, nullptr);
    struct Case {
        const char* kind;
        const std::type_info* type;  // null: no handle
    };
    const Case cases[] = {
        {"XYZ", &typeid(TQlxPdfNav_LocationZoomDestination)},
        {"Fit", &typeid(TQlxPdfNav_FitPageDestination)},
        {"FitB", &typeid(TQlxPdfNav_FitPageDestination)},
        {"FitH", &typeid(TQlxPdfNav_FitWidthDestination)},
        {"FitBH", &typeid(TQlxPdfNav_FitWidthDestination)},
        {"FitV", &typeid(TQlxPdfNav_FitHeightDestination)},
        {"FitBV", &typeid(TQlxPdfNav_FitHeightDestination)},
        {"FitR", &typeid(TQlxPdfNav_FitRectangleDestination)},
        // Names compare exactly.
        {"fit", nullptr},
        {"FitRB", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        TQlxPdfNav_DirectDestination* handle =
            TQlxPdfNav_DirectDestination::Create(document, Destination(c.kind));
        const std::string label = c.kind != nullptr ? c.kind : "(none)";
        if (c.type == nullptr) {
            EXPECT_EQ(handle, nullptr) << label;
            continue;
        }
        ASSERT_NE(handle, nullptr) << label;
        EXPECT_EQ(typeid(*handle), *c.type) << label;
        EXPECT_TRUE(handle->OnIsValid()) << label;
        handle->OnAddRef();
        Qlx_Release(handle);
    }
    // A second element that is no name gives no kind.
    const PDF::CObjectPtr numbers(new PDF::CArrayObject());
    numbers->Add(PDF::CObjectPtr(new PDF::CIntegerObject(0)));
    numbers->Add(PDF::CObjectPtr(new PDF::CIntegerObject(1)));
    EXPECT_EQ(TQlxPdfNav_DirectDestination::Create(document, PDF::CDestination(numbers)), nullptr);
    EXPECT_TRUE(QlxPdf_Document_Close(document));
    QlxSys_MemoryStreamDescriptor_Close(&memory);
}

TEST(HandleFactories, NavigationPanesMapToPageModes) {
    const char* const names[] = {"UseNone", "UseOutlines", "UseThumbs", "UseOC", "UseAttachments"};
    for (int pane = 0; pane < 5; ++pane) {
        EXPECT_STREQ(GetPageMode(pane), names[pane]);
        EXPECT_EQ(GetViewerNavigationPane(names[pane]), pane);
    }
    for (const int pane : {-1, 5, 7}) EXPECT_STREQ(GetPageMode(pane), "UseNone") << pane;
    for (const char* name :
         {"FullScreen", "", "useoutlines", "UseOutlines ", static_cast<const char*>(nullptr)})
        EXPECT_EQ(GetViewerNavigationPane(name), 0) << (name != nullptr ? name : "(null)");
}

TEST(HandleFactories, ImageTypesCountFromOne) {
    EXPECT_EQ(GetInternalImageType(nullptr), 0);
    for (TQlxPdfContent_ImageType type = -1; type <= 8; ++type) {
        const int expected = type >= 0 && type <= 6 ? type + 1 : 0;
        EXPECT_EQ(GetInternalImageType(&type), expected) << type;
    }
}

}  // namespace
