/*
 * Checks page geometry on a document held in memory: how logical coordinates map to raw ones, what
 * a new crop box does to content already drawn, and how rotation angles add up. Each test opens a
 * page through CNewPage, changes it through the page object, and reads the result back there or
 * through the core page beneath it.
 */
#include "gtldocument.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "radeze/bseerrorhandling.h"
#include "radeze/bsememorystream.h"

namespace PDF::GTL {
namespace {

// An open page of a new document written to memory.
struct CNewPage {
    explicit CNewPage(const CRect& mediaBox) {
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
        EXPECT_TRUE(document.Create(CByteStreamPtr(output.Get()), CTextString(), CTextString(), -1, 128,
                                    nullptr, nullptr, CString(), true));
        page = document.CreatePage(mediaBox);
    }

    // The document receives the handler's address, so the handler is declared first: it is built
    // before the document and destroyed after it.
    ZAZ::CAPIErrorHandler handler;
    COutputDocument document{&handler};
    ZAZ::CObjectPtr<CPage> page;
};

std::string Decoded(const CObjectPtr& stream) {
    // A null stream and one without decoded data both end up as empty text.
    const CByteStreamPtr data = stream != nullptr ? stream->GetDecodedStream() : CByteStreamPtr();
    std::string text;
    unsigned char buffer[256];
    for (unsigned long read; data != nullptr && (read = data->Read(buffer, sizeof buffer)) > 0;)
        text.append(reinterpret_cast<const char*>(buffer), read);
    return text;
}

// Logical coordinates start at the crop box's corner as the page is shown.
TEST(GtlPage, LogicalCoordinatesFollowCropBoxAndRotation) {
    CNewPage fixture(CRect(0, 0, 600, 800));
    fixture.page->SetCropBox(CRect(10, 20, 300, 400));
    fixture.page->Rotate(90);
    const ZAZ::CTransformMatrix toRaw = fixture.page->GetLtoRTransform();
    ZAZ::CPoint points[] = {{0, 0}, {1, 0}};
    toRaw.Transform(points, 2);
    // Turned by 90, the corner shown at the lower left is the raw box's lower right, (300, 20). A
    // step right on the shown page is a step up in raw space, so (1, 0) lands on (300, 21).
    EXPECT_DOUBLE_EQ(points[0].x, 300);
    EXPECT_DOUBLE_EQ(points[0].y, 20);
    EXPECT_DOUBLE_EQ(points[1].x, 300);
    EXPECT_DOUBLE_EQ(points[1].y, 21);
}

// Content drawn before a crop box grows stays clipped to the old box; a
// smaller box clips nothing.
TEST(GtlPage, GrowingTheCropBoxClipsTheContentDrawnBefore) {
    CNewPage fixture(CRect(0, 0, 612, 792));
    PDF::CPage core = fixture.page->GetCorePage();
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> drawing(new ZAZ::CMemoryStream("0 0 m 9 9 l S", 13));
    ASSERT_TRUE(core.AddContent(drawing.Get()));
    const CObjectPtr drawn = core.GetContents();

    fixture.page->SetCropBox(CRect(10, 10, 500.5, 700));
    EXPECT_EQ(core.GetContents().Get(), drawn.Get());

    // (-10, -10) logical is (0, 0) raw: the box grows on every side.
    fixture.page->SetCropBox(CRect(-10, -10, 600, 800));
    const CObjectPtr contents = core.GetContents();
    ASSERT_TRUE(contents != nullptr && contents->IsArray());
    // The old box as x, y, width and height: 500.5 - 10 = 490.5 and 700 - 10 = 690. The n ends the
    // path unpainted, so it only clips.
    EXPECT_EQ(Decoded(contents->GetAt(0)), "10 10 490.5 690 re\nW\nn");
    EXPECT_EQ(Decoded(contents->GetAt(1)), "0 0 m 9 9 l S");
    CRect crop;
    core.GetCropBox(crop);
    EXPECT_EQ(crop.right, 610);
    EXPECT_EQ(crop.top, 810);
}

TEST(GtlPage, RotationAddsUpAndKeepsNegativeSums) {
    // The sum is reduced by whole turns but keeps its sign when stored; the page's own getter
    // turns -90 into 270. INT_MAX - 37 leaves 90 after whole turns, so 90 + 90 gives 180, while
    // adding the stored 90 before reducing would overflow an int.
    const struct {
        int stored, angle, written, read;
    } cases[] = {{180, 270, 90, 90},
                 {270, 90, 0, 0},
                 {0, 450, 90, 90},
                 {0, -90, -90, 270},
                 {90, INT_MAX - 37, 180, 180},
                 {270, INT_MIN + 38, 180, 180},
                 {0, INT_MIN + 38 + 360, -90, 270}};
    for (const auto& c : cases) {
        CNewPage fixture(CRect(0, 0, 100, 100));
        PDF::CPage core = fixture.page->GetCorePage();
        core.SetRotate(c.stored);
        fixture.page->Rotate(c.angle);
        EXPECT_EQ(core.GetRotate(), c.written) << c.stored << " + " << c.angle;
        EXPECT_EQ(fixture.page->GetRotate(), c.read) << c.stored << " + " << c.angle;
    }
}

}  // namespace
}  // namespace PDF::GTL
