// Paints hold colours of their document's colour spaces within the space's
// components and ranges, and transparency only where the document's
// conformance carries it; colour spaces come from the document, from ICC
// profiles and from opened documents.
#include "calvorin_gantrel_paints.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "content_test_documents.h"
#include "zidive/gtl/gtldocument.h"
#include "zidive/object/pdfcontainers.h"

namespace {

using content_test::CreatedDocument;
using content_test::kInf;
using content_test::kNaN;
using content_test::LastMessage;

// The ICC test reads these two files from the system's colour directory, so its result depends on
// what the machine that runs it has installed.
constexpr const char* kRgbProfile = "/usr/share/color/icc/sRGB.icc";
constexpr const char* kGrayProfile = "/usr/share/color/icc/Gray.icc";

TEST(ColorSpaces, ProcessSpacesAreSharedPerType) {
    CreatedDocument created;
    const struct {
        TQlxPdfContent_ProcessColorSpaceType type;
        int components;
    } cases[] = {{1, 1}, {2, 3}, {3, 4}};
    for (const auto& c : cases) {
        // Two requests for the same type must give handles that compare equal and hash alike. Both
        // are released, because each call hands out a reference of its own.
        TQlxPdfContent_ColorSpace* first = created.Process(c.type);
        TQlxPdfContent_ColorSpace* second = created.Process(c.type);
        ASSERT_NE(first, nullptr) << c.type;
        EXPECT_TRUE(Qlx_Equals(first, second));
        EXPECT_EQ(Qlx_GetHashCode(first), Qlx_GetHashCode(second));
        EXPECT_EQ(QlxPdfContent_ColorSpace_GetType(first), c.type);
        EXPECT_EQ(QlxPdfContent_ColorSpace_GetComponentCount(first), c.components);
        Qlx_Release(first);
        Qlx_Release(second);
    }
    // Valid types run from 1 to 3, so 0 and 4 sit just outside the two ends.
    for (const int type : {0, 4, -1}) {
        EXPECT_EQ(created.Process(type), nullptr);
        EXPECT_EQ(Qlx_GetLastError(), 3);
    }
    // A null document is a bad argument and answers 3, while a null or closed object that a call
    // works on answers 2, as the later tests show.
    EXPECT_EQ(QlxPdfContent_ColorSpace_CreateProcessColorSpace(nullptr, 1), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), 3);
}

TEST(ColorSpaces, DeviceColoursOfPdfaWithoutIntentAreCalibrated) {
    CreatedDocument pdfa(0x1701);
    // Indexed by the requested type minus one: asking for 3 reads types[2], which is 7, the type
    // that the ICC test also finds on a space made from a profile.
    const TQlxPdfContent_ColorSpaceType types[] = {4, 5, 7};
    for (int type = 1; type <= 3; ++type) {
        TQlxPdfContent_ColorSpace* space = pdfa.Process(type);
        ASSERT_NE(space, nullptr) << type;
        EXPECT_EQ(QlxPdfContent_ColorSpace_GetType(space), types[type - 1]) << type;
        Qlx_Release(space);
    }
    // Handing out calibrated spaces lets the document keep the conformance it was made with. A
    // plain device space would need an output intent under PDF/A.
    EXPECT_EQ(QlxPdf_Document_GetConformance(pdfa.document), 0x1701);
    // Made for no conformance, a PDF/A document is lowered to its version
    // and given the device space.
    CreatedDocument plain;
    // The compliance is set on the core document directly, so the document is PDF/A without anyone
    // having requested it. That difference decides between calibrating, as above, and lowering the
    // document.
    plain.document->GetOutputDocument()->SetCompliance(PDF::ePDFA2u);
    TQlxPdfContent_ColorSpace* rgb = plain.Process(2);
    EXPECT_EQ(QlxPdfContent_ColorSpace_GetType(rgb), 2);
    // Read after the space is made, because it is the request for the device space that lowers the
    // document.
    EXPECT_EQ(QlxPdf_Document_GetConformance(plain.document), 0x1700);
    Qlx_Release(rgb);
}

TEST(ColorSpaces, IccProfilesOfRgbAndCmykOnly) {
    CreatedDocument created;
    TQlxSys_StreamDescriptor profile;
    ASSERT_TRUE(QlxSys_PathStreamDescriptor_CreateA(&profile, kRgbProfile, true));
    TQlxPdfContent_IccBasedColorSpace* rgb =
        QlxPdfContent_IccBasedColorSpace_Create(created.document, &profile);
    // Closed before the assertion, so a failed creation does not leave the file open. The type and
    // component count are read afterwards, so the space must not need the open stream.
    QlxSys_PathStreamDescriptor_Close(&profile);
    ASSERT_NE(rgb, nullptr) << LastMessage();
    // The cast changes the pointer's type and not its address, so the colour space functions must
    // accept the address of an ICC handle as it is.
    auto* space = reinterpret_cast<TQlxPdfContent_ColorSpace*>(rgb);
    EXPECT_EQ(QlxPdfContent_ColorSpace_GetType(space), 7);
    EXPECT_EQ(QlxPdfContent_ColorSpace_GetComponentCount(space), 3);
    Qlx_Release(rgb);
    ASSERT_TRUE(QlxSys_PathStreamDescriptor_CreateA(&profile, kGrayProfile, true));
    EXPECT_EQ(QlxPdfContent_IccBasedColorSpace_Create(created.document, &profile), nullptr);
    // A readable profile of the wrong kind answers 15, which callers can tell from the 3 of a
    // missing stream below.
    EXPECT_EQ(Qlx_GetLastError(), 15);
    QlxSys_PathStreamDescriptor_Close(&profile);
    EXPECT_EQ(QlxPdfContent_IccBasedColorSpace_Create(created.document, nullptr), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), 3);
}

TEST(Paints, RefuseValuesTheSpaceCannotTake) {
    CreatedDocument created;
    CreatedDocument other;
    TQlxPdfContent_ColorSpace* rgb = created.Process(2);
    // The same type as rgb but from another document: belonging is decided by the document, not by
    // how alike the spaces are.
    TQlxPdfContent_ColorSpace* foreign = other.Process(2);
    const double fine[] = {0, 0.5, 1};
    struct Case {
        const char* name;
        TQlxPdfContent_ColorSpace* space;
        std::vector<double> values;
        const char* message;
    };
    // Each row breaks one rule and names the message of that rule, so a check that is dropped or
    // reordered shows up by name. NaN has its own row because it compares false with both bounds:
    // a test for below 0 or above 1 would let it through.
    const Case cases[] = {
        {"other document", foreign, {0, 0, 0}, "The color space object belongs to a different document."},
        {"too few",
         rgb,
         {0, 0},
         "The number of color values does not correspond to the number of color space components."},
        {"above range", rgb, {0, 1.0001, 0}, "A color value is out of range."},
        {"below range", rgb, {-0.1, 0, 0}, "A color value is out of range."},
        {"not a number", rgb, {0, kNaN, 0}, "A color value is out of range."},
        {"infinite", rgb, {kInf, 0, 0}, "A color value is out of range."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            QlxPdfContent_Paint_Create(created.document, c.space, c.values.data(), c.values.size(), nullptr),
            nullptr)
            << c.name;
        EXPECT_EQ(Qlx_GetLastError(), 3) << c.name;
        EXPECT_EQ(LastMessage(), c.message) << c.name;
    }
    // The count of 3 fits the space, so it is the null array alone that is refused.
    EXPECT_EQ(QlxPdfContent_Paint_Create(created.document, rgb, nullptr, 3, nullptr), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), 3);
    EXPECT_EQ(QlxPdfContent_Paint_Create(nullptr, rgb, fine, 3, nullptr), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), 3);
    // The range's ends are inside it.
    TQlxPdfContent_Paint* paint = QlxPdfContent_Paint_Create(created.document, rgb, fine, 3, nullptr);
    ASSERT_NE(paint, nullptr);
    // Without a buffer the call answers how many values there are, here 3, so a caller can size
    // its array first.
    EXPECT_EQ(QlxPdfContent_Paint_GetColor(paint, nullptr, 0), 3);
    // The value 9 lies outside the range of a colour, so an entry that was not written can be
    // recognised. With room for one value, the call writes color[0], answers 1 and leaves color[1]
    // at 9.
    double color[3] = {9, 9, 9};
    EXPECT_EQ(QlxPdfContent_Paint_GetColor(paint, color, 1), 1);
    EXPECT_EQ(color[0], 0);
    EXPECT_EQ(color[1], 9);
    // Null here means that the paint has no transparency. Callers tell this from a failure by the
    // last error, which must be 0.
    EXPECT_EQ(QlxPdfContent_Paint_GetTransparency(paint), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), 0);
    TQlxPdfContent_ColorSpace* back = QlxPdfContent_Paint_GetColorSpace(paint);
    EXPECT_TRUE(Qlx_Equals(back, rgb));
    // Objects of different kinds compare unequal and do not fail.
    EXPECT_FALSE(Qlx_Equals(paint, back));
    Qlx_Release(back);
    // Closing the document closes its paints and colour spaces.
    EXPECT_TRUE(QlxPdf_Document_Close(created.document));
    created.document = nullptr;
    // The handles outlive the document, but their calls fail with 2. The failure values differ: -1
    // for the colour and 0 for the component count, so a count of 0 needs the last error to be
    // understood.
    EXPECT_EQ(QlxPdfContent_Paint_GetColor(paint, nullptr, 0), -1);
    EXPECT_EQ(Qlx_GetLastError(), 2);
    EXPECT_EQ(QlxPdfContent_ColorSpace_GetComponentCount(rgb), 0);
    EXPECT_EQ(Qlx_GetLastError(), 2);
    // Closing the document does not give back the caller's references, so they are still released
    // here.
    Qlx_Release(paint);
    Qlx_Release(rgb);
    Qlx_Release(foreign);
}

// A DeviceN space of n colorants over DeviceGray, as the core reads one.
PDF::CColorSpace* DeviceN(PDF::CDocument& document, int n) {
    // For n = 2 this makes the names C0 and C1 and the domain 0 1 0 1, one pair of bounds for each
    // colorant.
    PDF::CObjectPtr names = new PDF::CArrayObject();
    for (int i = 0; i < n; ++i) names->Add(new PDF::CNameObject(("C" + std::to_string(i)).c_str()));
    PDF::CObjectPtr domain = new PDF::CArrayObject();
    for (int i = 0; i < n; ++i) {
        domain->Add(new PDF::CRealObject(0));
        domain->Add(new PDF::CRealObject(1));
    }
    PDF::CObjectPtr function = new PDF::CDictionaryObject();
    function->AddEntry("FunctionType", new PDF::CIntegerObject(2));
    function->AddEntry("Domain", domain);
    function->AddEntry("N", new PDF::CRealObject(1));
    // PDF fixes the order of this array: the family name, the colorant names, the alternate space
    // and then the function that maps tints to it.
    PDF::CObjectPtr definition = new PDF::CArrayObject();
    definition->Add(new PDF::CNameObject("DeviceN"));
    definition->Add(names);
    definition->Add(new PDF::CNameObject("DeviceGray"));
    definition->Add(function);
    return PDF::CColorSpace::Create(&document, definition);
}

TEST(Paints, RefuseSpacesOfMoreComponentsThanAColourHolds) {
    CreatedDocument created;
    PDF::CDocument& core = *created.document->GetOutputDocument();
    // The core gives a space of more colorants than a colour holds no
    // components: neither its count of values nor none makes a paint.
    const struct {
        int colorants;
        std::size_t values;
        // The limit is 32 colorants. The row with 40 colorants and 0 values matters because 0
        // values would agree with a space that reports 0 components, so comparing the counts is
        // not enough to refuse it.
        bool made;
    } cases[] = {{32, 32, true}, {40, 40, false}, {40, 32, false}, {40, 0, false}};
    for (const auto& c : cases) {
        PDF::CColorSpace* space = DeviceN(core, c.colorants);
        ASSERT_NE(space, nullptr) << c.colorants;
        // The handle is made with new and not by the interface, so OnAddRef takes the reference
        // that Qlx_Release gives back at the end of the round.
        auto* handle = new TQlxPdfContent_ColorSpace(created.document, space);
        handle->OnAddRef();
        EXPECT_EQ(QlxPdfContent_ColorSpace_GetType(handle), 10);
        // There are 40 values in every round, enough for the largest count passed, and 0.5 is
        // within range, so a refusal comes from the counts and not from a value.
        const std::vector<double> values(40, 0.5);
        TQlxPdfContent_Paint* paint =
            QlxPdfContent_Paint_Create(created.document, handle, values.data(), c.values, nullptr);
        EXPECT_EQ(paint != nullptr, c.made) << c.colorants << " " << c.values;
        if (c.made)
            EXPECT_EQ(QlxPdfContent_Paint_GetColor(paint, nullptr, 0), 32);
        else
            EXPECT_EQ(Qlx_GetLastError(), 3);
        Qlx_Release(paint);
        Qlx_Release(handle);
    }
}

TEST(Paints, TransparencyFollowsTheConformance) {
    struct Case {
        const char* name;
        TQlxPdf_Conformance requested;
        double alpha;
        TQlx_ErrorCode code;
        // Equal to the requested conformance in all rows: a document made for a conformance
        // refuses what does not fit and is not raised to make room for it.
        TQlxPdf_Conformance after;
    };
    // The first row passes a transparency object to PDF/A-1b and succeeds, because alpha 1 with
    // the blend mode left alone changes nothing on the page. Alpha 0.5 in the same conformance
    // answers 18.
    const Case cases[] = {
        {"PDF/A-1b opaque", 0x1401, 1, 0, 0x1401}, {"PDF/A-1b translucent", 0x1401, 0.5, 18, 0x1401},
        {"PDF 1.3", 0x1300, 0.5, 18, 0x1300},      {"PDF/A-2b", 0x1701, 0.5, 0, 0x1701},
        {"PDF 1.7", 0x1700, 0.5, 0, 0x1700},
    };
    for (const Case& c : cases) {
        CreatedDocument created(c.requested);
        ASSERT_NE(created.document, nullptr) << c.name;
        TQlxPdfContent_ColorSpace* gray = created.Process(1);
        TQlxPdfContent_Transparency* transparency = QlxPdfContent_Transparency_New(c.alpha);
        const double value = 0.25;
        TQlxPdfContent_Paint* paint =
            QlxPdfContent_Paint_Create(created.document, gray, &value, 1, transparency);
        // Read directly after the creation, before another call can replace the code. Success must
        // leave 0.
        EXPECT_EQ(Qlx_GetLastError(), c.code) << c.name;
        EXPECT_EQ(paint != nullptr, c.code == 0) << c.name;
        if (c.code == 18) {
            EXPECT_EQ(LastMessage(), "Transparency is not supported by the requested conformance level.");
        }
        EXPECT_EQ(QlxPdf_Document_GetConformance(created.document), c.after) << c.name;
        Qlx_Release(paint);
        Qlx_Release(transparency);
        Qlx_Release(gray);
    }
    // Without a requested conformance a document that forbids transparency
    // is raised to PDF 1.4.
    CreatedDocument created;
    // Set on the core document again, so no conformance was requested and the outcome is a raised
    // version instead of error 18.
    created.document->GetOutputDocument()->SetCompliance(PDF::ePDFA1b);
    TQlxPdfContent_ColorSpace* gray = created.Process(1);
    TQlxPdfContent_Transparency* transparency = QlxPdfContent_Transparency_New(1);
    // Alpha 1 alone would count as opaque, as the first row above shows. It is the blend mode that
    // makes this paint need transparency.
    ASSERT_TRUE(QlxPdfContent_Transparency_SetBlendMode(transparency, 1));
    const double value = 0.25;
    TQlxPdfContent_Paint* paint = QlxPdfContent_Paint_Create(created.document, gray, &value, 1, transparency);
    ASSERT_NE(paint, nullptr);
    EXPECT_EQ(QlxPdf_Document_GetConformance(created.document), 0x1400);
    // The paint keeps the transparency it was made with.
    ASSERT_TRUE(QlxPdfContent_Transparency_SetBlendMode(transparency, 2));
    TQlxPdfContent_Transparency* kept = QlxPdfContent_Paint_GetTransparency(paint);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(QlxPdfContent_Transparency_GetBlendMode(kept), 1);
    Qlx_Release(kept);
    Qlx_Release(paint);
    Qlx_Release(transparency);
    Qlx_Release(gray);
}

TEST(Transparency, IsAValueOfAlphaAndBlendMode) {
    // Both ends, 0 and 1, are accepted below, so -0.01 and 1.01 lie just outside the range.
    for (const double alpha : {-0.01, 1.01, kNaN, kInf}) {
        EXPECT_EQ(QlxPdfContent_Transparency_New(alpha), nullptr);
        EXPECT_EQ(Qlx_GetLastError(), 3);
    }
    TQlxPdfContent_Transparency* a = QlxPdfContent_Transparency_New(0);
    TQlxPdfContent_Transparency* b = QlxPdfContent_Transparency_New(1);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    EXPECT_FALSE(Qlx_Equals(a, b));
    EXPECT_FALSE(QlxPdfContent_Transparency_SetAlpha(b, kNaN));
    EXPECT_EQ(Qlx_GetLastError(), 3);
    // A refused change keeps the old alpha.
    EXPECT_EQ(QlxPdfContent_Transparency_GetAlpha(b), 1);
    ASSERT_TRUE(QlxPdfContent_Transparency_SetAlpha(b, 0));
    // Equality goes by value and not by identity, so equal objects must also hash alike.
    EXPECT_TRUE(Qlx_Equals(a, b));
    EXPECT_EQ(Qlx_GetHashCode(a), Qlx_GetHashCode(b));
    ASSERT_TRUE(QlxPdfContent_Transparency_SetBlendMode(b, 1));
    EXPECT_FALSE(Qlx_Equals(a, b));
    // Different values may in general share a hash. This line expects these two not to, so a
    // change to the hash function can fail here while equality still holds.
    EXPECT_NE(Qlx_GetHashCode(a), Qlx_GetHashCode(b));
    Qlx_Release(a);
    Qlx_Release(b);
    // -1 cannot be a real alpha, so it marks the failure by itself.
    EXPECT_EQ(QlxPdfContent_Transparency_GetAlpha(nullptr), -1.0);
    EXPECT_EQ(Qlx_GetLastError(), 2);
}

TEST(ColorSpaces, CopiesComeFromOpenedDocumentsOnly) {
    CreatedDocument source;
    CreatedDocument target;
    // This space is from a document that was created, not opened, and Copy refuses it with 3.
    TQlxPdfContent_ColorSpace* created = source.Process(2);
    EXPECT_EQ(QlxPdfContent_ColorSpace_Copy(target.document, created), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), 3);
    Qlx_Release(created);
    TQlxSys_StreamDescriptor file;
    ASSERT_TRUE(
        QlxSys_PathStreamDescriptor_CreateA(&file, (CVRN_TEST_DATA_DIR + "/capi/boxes.pdf").c_str(), true));
    TQlxPdf_Document* opened = QlxPdf_Document_OpenA(&file, nullptr);
    ASSERT_NE(opened, nullptr);
    // The interface makes no colour space for an opened document, so the space is created in the
    // core and wrapped by hand, with OnAddRef taking the reference released below.
    PDF::CColorSpace* rgb = PDF::CColorSpace::Create(opened->GetInputDocument(), "DeviceRGB");
    auto* handle = new TQlxPdfContent_ColorSpace(opened, rgb);
    handle->OnAddRef();
    // An opened document takes no new colour spaces.
    EXPECT_EQ(QlxPdfContent_ColorSpace_CreateProcessColorSpace(opened, 2), nullptr);
    EXPECT_EQ(LastMessage(), "The document is not writable.");
    TQlxPdfContent_ColorSpace* copy = QlxPdfContent_ColorSpace_Copy(target.document, handle);
    ASSERT_NE(copy, nullptr) << LastMessage();
    EXPECT_EQ(QlxPdfContent_ColorSpace_GetType(copy), 2);
    // Both are of type 2, yet they belong to different documents and so are not equal.
    EXPECT_FALSE(Qlx_Equals(copy, handle));
    const double black[] = {0, 0, 0};
    // A paint refuses a space of another document, so making one proves that the copy belongs to
    // the target.
    TQlxPdfContent_Paint* paint = QlxPdfContent_Paint_Create(target.document, copy, black, 3, nullptr);
    EXPECT_NE(paint, nullptr);
    Qlx_Release(paint);
    Qlx_Release(copy);
    Qlx_Release(handle);
    // The handle goes first, then the document, and last the stream that the document was opened
    // from.
    QlxPdf_Document_Close(opened);
    QlxSys_PathStreamDescriptor_Close(&file);
}

}  // namespace
