// Pages and groups of the assembly layer: logical coordinates, boxes,
// rotation, content streams, the append under the PDF/A transparency rule
// and the group attributes, read back from the objects they write.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gtl/gtl_support.h"
#include "object/pdfvalueaccess.h"

namespace PDF::GTL {
namespace {

using Testing::CAssembly;
using Testing::Decoded;
using Testing::Text;

// The result stands for the page's own dictionary, not a snapshot: entries the tests add through
// it are seen by the page's methods, and entries the page writes can be read back here.
CObjectPtr Dictionary(const CPage& page) {
    return page.GetCorePage();
}

// Boxes are compared as text, in the order left, bottom, right, top. std::to_string writes six
// decimals, so differences too small to reach the sixth decimal do not fail a test, and a failure
// prints all four edges at once.
std::string Box(const ZAZ::CRect& box) {
    return std::to_string(box.left) + " " + std::to_string(box.bottom) + " " + std::to_string(box.right) +
           " " + std::to_string(box.top);
}

// Only quarter turns count. -90 and -450 act as 270, while 45 and INT_MAX (127 modulo 360) are no
// multiple of 90 and leave the page unturned. At 90 the logical origin is the raw lower right
// corner (300, 20) and logical x runs up the raw page, so (1, 0) lands on (300, 21).
TEST(GtlPage, LogicalCoordinatesFollowCropBoxAndRotation) {
    // Crop box (10, 20, 300, 400): where logical (0, 0) and (1, 0) land.
    const struct {
        int rotate;
        double x0, y0, x1, y1;
    } cases[] = {
        {0, 10, 20, 11, 20},     {90, 300, 20, 300, 21}, {180, 300, 400, 299, 400}, {270, 10, 400, 10, 399},
        {-90, 10, 400, 10, 399}, {45, 10, 20, 11, 20},   {INT_MAX, 10, 20, 11, 20}, {-450, 10, 400, 10, 399},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.rotate);
        CAssembly assembly;
        const ZAZ::CObjectPtr<CPage> page = assembly.Output()->CreatePage(CRect(0, 0, 600, 800));
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(page->SetCropBox(CRect(10, 20, 300, 400)));
        // Written straight into the dictionary because CPage::Rotate refuses angles that are no
        // quarter turn, and the cases 45 and INT_MAX must reach GetLtoRTransform as a file could
        // hold them.
        Dictionary(*page)->AddEntry("Rotate", CObjectPtr(new CIntegerObject(test.rotate)));
        // The first point fixes where the origin lands, the second the direction and scale of the
        // logical x axis.
        ZAZ::CPoint points[] = {{0, 0}, {1, 0}};
        page->GetLtoRTransform().ZAZ::CTransformMatrix::Transform(points, 2);
        EXPECT_DOUBLE_EQ(points[0].x, test.x0);
        EXPECT_DOUBLE_EQ(points[0].y, test.y0);
        EXPECT_DOUBLE_EQ(points[1].x, test.x1);
        EXPECT_DOUBLE_EQ(points[1].y, test.y1);
    }
}

// The getters answer in logical coordinates: the origin is the shown lower left corner of the crop
// box, after rotation. With raw crop box (50, 50, 550, 750) turned by 90, a raw point (x, y)
// becomes (y - 50, 550 - x).
TEST(GtlPage, BoxesAreGivenAsThePageIsShown) {
    CAssembly assembly;
    const ZAZ::CObjectPtr<CPage> page = assembly.Output()->CreatePage(CRect(0, 0, 600, 800));
    ASSERT_TRUE(page->SetCropBox(CRect(50, 50, 550, 750)));
    ASSERT_TRUE(page->Rotate(90));
    CRect box;
    page->GetCropBox(box);
    // The crop box is 500 wide and 700 high, so turned it is shown as 700 by 500 and starts at (0,
    // 0) by definition.
    EXPECT_EQ(Box(box), Box(CRect(0, 0, 700, 500)));
    page->GetMediaBox(box);
    // The media box reaches past the crop box, so its logical edges go negative: left is 0 - 50,
    // bottom 550 - 600, right 800 - 50 and top 550 - 0.
    EXPECT_EQ(Box(box), Box(CRect(-50, -50, 750, 550)));
    // The odd values are a marker: without a TrimBox entry the getter returns false and must leave
    // the caller's box as it was.
    CRect trim(1, 2, 3, 4);
    EXPECT_FALSE(page->GetTrimBox(trim));
    EXPECT_EQ(Box(trim), Box(CRect(1, 2, 3, 4)));
    Dictionary(*page)->AddEntry("TrimBox", CRect(60, 70, 540, 740));
    ASSERT_TRUE(page->GetTrimBox(trim));
    // Raw (60, 70, 540, 740) gives left 70 - 50 = 20, bottom 550 - 540 = 10, right 740 - 50 = 690
    // and top 550 - 60 = 490.
    EXPECT_EQ(Box(trim), Box(CRect(20, 10, 690, 490)));
}

// SetCropBox refuses boxes with an edge that is not finite and boxes without width or height.
// Corners given in the wrong order are no error; they are sorted before the box is stored.
TEST(GtlPage, CropBoxesThatAreNoAreaAreRefused) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const struct {
        ZAZ::CRect box;
        bool set;
    } cases[] = {
        {{kNaN, 0, 100, 100}, false}, {{0, 0, kInf, 100}, false}, {{0, -kInf, 100, 100}, false},
        {{0, 0, 0, 100}, false},      {{5, 5, 100, 5}, false},    {{100, 100, 10, 20}, true},
    };
    for (const auto& test : cases) {
        CAssembly assembly;
        const ZAZ::CObjectPtr<CPage> page = assembly.Output()->CreatePage(CRect(0, 0, 200, 200));
        CRect requested;
        requested = test.box;
        EXPECT_EQ(page->SetCropBox(requested), test.set);
        // A refused box must leave no trace in the dictionary. The check also relies on CreatePage
        // writing no CropBox entry of its own.
        EXPECT_EQ(Dictionary(*page)->GetEntry("CropBox") != nullptr, test.set);
        if (!test.set) continue;
        CRect crop;
        page->GetCorePage().GetCropBox(crop);
        // (100, 100, 10, 20) comes back with left below right and bottom below top. The media box
        // starts at (0, 0) and the page is not rotated, so logical and raw values agree here.
        EXPECT_EQ(Box(crop), Box(CRect(10, 20, 100, 100)));
    }
}

// Rotate adds to the stored angle and refuses an angle that is no multiple of 90, leaving the
// entry alone. A stored 45 counts as 0. INT_MAX - 37 is 90 modulo 360, so with a stored 90 the
// result is 180 although the plain sum does not fit an int. Sums of 360 or more are reduced;
// negative sums are written as they are.
TEST(GtlPage, RotationAddsUpInQuarterTurnsAndKeepsNegativeSums) {
    const struct {
        int stored, angle;
        bool rotated;
        // The value found in the dictionary entry, and the angle the page reports for it, brought
        // into 0 to 270: a written -90 is read as 270.
        int written, read;
    } cases[] = {{180, 270, true, 90, 90},
                 {270, 90, true, 0, 0},
                 {0, 450, true, 90, 90},
                 {0, -90, true, -90, 270},
                 {90, INT_MAX - 37, true, 180, 180},
                 {270, INT_MIN + 38, true, 270 + INT_MIN + 38, 180},
                 {45, 90, true, 90, 90},
                 {90, 45, false, 90, 90},
                 {90, INT_MAX, false, 90, 90}};
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.stored) + " + " + std::to_string(test.angle));
        CAssembly assembly;
        const ZAZ::CObjectPtr<CPage> page = assembly.Output()->CreatePage(CRect(0, 0, 100, 100));
        // This handle shares the page's dictionary. It sets the starting angle without the checks
        // of Rotate and shows the written value before it is brought into range.
        PDF::CPage core = page->GetCorePage();
        core.SetRotate(test.stored);
        EXPECT_EQ(page->Rotate(test.angle), test.rotated);
        EXPECT_EQ(core.GetRotate(), test.written);
        EXPECT_EQ(page->GetRotate(), test.read);
    }
}

// Content drawn before a crop box grows stays clipped to the old box, and
// content appended after it is not clipped; a smaller box clips nothing.
TEST(GtlPage, GrowingTheCropBoxClipsOnlyTheContentDrawnBefore) {
    CAssembly assembly;
    const ZAZ::CObjectPtr<CPage> page = assembly.Output()->CreatePage(CRect(0, 0, 612, 792));
    ASSERT_TRUE(page->AddContentStream(Text("0 0 m 9 9 l S").Get(), false));
    const CObjectPtr drawn = page->GetCorePage().GetContents();
    // This box lies inside the old one, so nothing hidden can come into view: the contents stay
    // the very same object and the page stays open for plain appending.
    ASSERT_TRUE(page->SetCropBox(CRect(10, 10, 500.5, 700)));
    EXPECT_EQ(page->GetCorePage().GetContents().Get(), drawn.Get());
    EXPECT_EQ(page->GetContentState(), eContentOpen);

    // (-10, -10) logical is (0, 0) raw: the box grows on every side.
    ASSERT_TRUE(page->SetCropBox(CRect(-10, -10, 600, 800)));
    // From here the earlier content has to be wrapped in a save and a restore before anything
    // follows it; otherwise its clip would also cut what is appended.
    EXPECT_EQ(page->GetContentState(), eContentEnclose);
    ASSERT_TRUE(page->AddContentStream(Text("1 1 m 2 2 l S").Get(), false));
    const CObjectPtr contents = page->GetCorePage().GetContents();
    ASSERT_TRUE(IsArray(contents));
    ASSERT_EQ(contents->GetSize(), 4);
    EXPECT_EQ(Decoded(contents->GetAt(0)), "q\n");
    // The clip is the old crop box in raw coordinates, as corner and size: 500.5 - 10 = 490.5 wide
    // and 700 - 10 = 690 high. It has to come after the save and before the old content.
    EXPECT_EQ(Decoded(contents->GetAt(1)), "10 10 490.5 690 re\nW\nn");
    EXPECT_EQ(Decoded(contents->GetAt(2)), "0 0 m 9 9 l S");
    // The restore travels at the start of the appended stream, not in a stream of its own, and
    // ends both the clip and the state of the old content.
    EXPECT_EQ(Decoded(contents->GetAt(3)), "Q\n1 1 m 2 2 l S");
    CRect crop;
    page->GetCorePage().GetCropBox(crop);
    // Logical coordinates count from the previous crop box corner at raw (10, 10), so 600 and 800
    // become 610 and 810. The top is kept although it lies beyond the media box's 792.
    EXPECT_EQ(Box(crop), Box(CRect(0, 0, 610, 810)));
}

// Content left with saves open (common in damaged files) would keep its
// matrix and clip for what is appended, and a restore without a save would
// undo the save put before it: the content is balanced by streams in front
// of and behind it, then enclosed.
TEST(GtlPage, AppendedContentStartsFromTheInitialState) {
    // Expected streams follow from the running depth of saves. "q Q Q q" goes 1, 0, -1, 0: the
    // lowest point asks for one extra save in front, and with it the content ends at depth 1,
    // which asks for one restore behind. "Q Q" at the start asks for two saves in front and none
    // behind.
    const struct {
        const char* old;
        std::vector<std::string> contents;
    } cases[] = {
        {"0 0 m 9 9 l S", {"q\n", "0 0 m 9 9 l S", "Q\n0 0 1 1 re f"}},
        {"q 2 0 0 2 0 0 cm q q 0 0 m 9 9 l S",
         {"q\n", "q 2 0 0 2 0 0 cm q q 0 0 m 9 9 l S", "Q\nQ\nQ\n", "Q\n0 0 1 1 re f"}},
        {"q Q Q q", {"q\n", "q\n", "q Q Q q", "Q\n", "Q\n0 0 1 1 re f"}},
        {"Q Q 1 0 0 1 200 200 cm", {"q\n", "q\nq\n", "Q Q 1 0 0 1 200 200 cm", "Q\n0 0 1 1 re f"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.old);
        CAssembly assembly;
        const ZAZ::CObjectPtr<CPage> made = assembly.Output()->CreatePage(CRect(0, 0, 100, 100));
        ASSERT_TRUE(made->AddContentStream(Text(test.old).Get(), false));
        // A second page object over the same dictionary, because the one that made the content is
        // in the open state and would append without enclosing. The state passed here is what
        // calls for the balancing.
        CPage page(ZAZ::CObjectPtr<PDFDOC::CPage>(made->GetDocumentPage()), assembly.Output(),
                   eContentEnclose);
        ASSERT_TRUE(page.AddContentStream(Text("0 0 1 1 re f").Get(), false));
        ASSERT_TRUE(page.AddContentStream(Text("2 2 1 1 re f").Get(), false));
        const CObjectPtr contents = page.GetCorePage().GetContents();
        std::vector<std::string> decoded;
        for (int index = 0; index < contents->GetSize(); ++index)
            decoded.push_back(Decoded(contents->GetAt(index)));
        // The second stream needs no further save or restore.
        std::vector<std::string> expected = test.contents;
        // Enclosing happens once: the first append uses it up, so this stream must arrive byte for
        // byte as given.
        expected.emplace_back("2 2 1 1 re f");
        EXPECT_EQ(decoded, expected);
        EXPECT_TRUE(page.IsContentAdded());
    }
}

// The flag true puts a stream in front of what is there. With no contents yet the stream is stored
// alone; only the second one turns the entry into an array.
TEST(GtlPage, PrependedContentGoesFirst) {
    CAssembly assembly;
    const ZAZ::CObjectPtr<CPage> page = assembly.Output()->CreatePage(CRect(0, 0, 100, 100));
    ASSERT_TRUE(page->AddContentStream(Text("old").Get(), true));
    EXPECT_TRUE(page->GetCorePage().GetContents()->IsStream());
    ASSERT_TRUE(page->AddContentStream(Text("new").Get(), true));
    const CObjectPtr contents = page->GetCorePage().GetContents();
    ASSERT_TRUE(IsArray(contents));
    ASSERT_EQ(contents->GetSize(), 2);
    EXPECT_EQ(Decoded(contents->GetAt(0)), "new");
    EXPECT_EQ(Decoded(contents->GetAt(1)), "old");
}

// Equality goes by the page dictionary, not by the CPage object or its content state. A page and a
// group differ whichever side asks, and null equals no page.
TEST(GtlPage, PagesOverOneDictionaryAreEqual) {
    CAssembly assembly;
    const ZAZ::CObjectPtr<CPage> page = assembly.Output()->CreatePage(CRect(0, 0, 100, 100));
    const CPage again(ZAZ::CObjectPtr<PDFDOC::CPage>(page->GetDocumentPage()), assembly.Output(),
                      eContentOpen);
    const ZAZ::CObjectPtr<CGroup> group = assembly.Output()->CreateGroup(CRect(0, 0, 10, 10), true, true);
    // The casts select the comparison that takes a CContent pointer; for the null case below the
    // cast also gives the literal its type.
    EXPECT_TRUE(page->Equals(static_cast<const CContent*>(&again)));
    EXPECT_FALSE(page->Equals(static_cast<const CContent*>(group.Get())));
    EXPECT_FALSE(group->Equals(static_cast<const CContent*>(page.Get())));
    EXPECT_FALSE(page->Equals(static_cast<const CContent*>(nullptr)));
}

// ------------------------------------------------------------------ append

// A page whose content paints at half opacity.
ZAZ::CObjectPtr<CPage> TranslucentPage(COutputDocument& output) {
    ZAZ::CObjectPtr<CPage> page = output.CreatePage(CRect(0, 0, 100, 100));
    const CObjectPtr state(new CDictionaryObject());
    // The entry ca is the opacity of fills, so the rectangle filled below is what makes the page
    // transparent.
    state->AddEntry("ca", CObjectPtr(new CRealObject(0.5)));
    const CObjectPtr states(new CDictionaryObject());
    states->AddEntry("GS0", state);
    // The key GS0 under ExtGState must match the name the content selects with gs, or the opacity
    // would not apply.
    page->CreateResources()->AddEntry("ExtGState", states);
    page->AddContentStream(Text("/GS0 gs 0 0 50 50 re f").Get(), false);
    return page;
}

// Appending under PDF/A-2 or PDF/A-3 completes the group of a page that uses transparency with a
// subtype and a CalRGB colour space. Under PDF/A-1 and plain PDF 1.7 the group keeps just what it
// had.
TEST(GtlCopier, AppendedTransparentPagesOfPdfA2GetACalibratedGroup) {
    const struct {
        TPDFCompliance compliance;
        bool grouped;
    } cases[] = {{ePDFA2b, true}, {ePDFA3u, true}, {ePDFA1b, false}, {ePDF17, false}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.compliance);
        CAssembly assembly(test.compliance);
        const ZAZ::CObjectPtr<CPage> page = TranslucentPage(*assembly.Output());
        // The page starts with a group holding only the isolated flag, so the test can tell
        // completing the dictionary from replacing it: the flag has to survive in all cases.
        Dictionary(*page)->AddEntry("Group", [] {
            const CObjectPtr group(new CDictionaryObject());
            group->AddEntry("I", CObjectPtr(new CBooleanObject(true)));
            return group;
        }());
        const CObjectPtr dictionary = Dictionary(*page);
        ASSERT_TRUE(assembly.Output()->AppendPage(*page));
        const CObjectPtr group = dictionary->GetEntry("Group");
        EXPECT_EQ(NameIs(Entry(group, "S"), "Transparency"), test.grouped);
        const CObjectPtr space = Entry(group, "CS");
        EXPECT_EQ(space != nullptr && NameIs(space->GetAt(0), "CalRGB"), test.grouped);
        EXPECT_TRUE(Entry(group, "I") != nullptr && Entry(group, "I")->GetBooleanValue());
        // Appending closes the page: it takes no more content, and a second append is refused
        // without adding to the page count.
        EXPECT_FALSE(page->CanAddContentStream(false));
        EXPECT_FALSE(assembly.Output()->AppendPage(*page));
        EXPECT_EQ(assembly.Output()->GetPageCount(), 1);
    }
}

// Numbers stored directly in a page dictionary must be copied too, not shared, so the output does
// not hold objects that belong to the input. The different pointers and equal values below show
// both.
TEST(GtlCopier, CopiedScalarsAreObjectsOfTheOutput) {
    CAssembly source;
    const ZAZ::CObjectPtr<CPage> made = source.Output()->CreatePage(CRect(0, 0, 100, 100));
    Dictionary(*made)->AddEntry("PZ", CObjectPtr(new CRealObject(1.5)));
    // 2 to the power of 40 does not fit 32 bits, so a copy that narrowed the value on the way
    // would be caught.
    Dictionary(*made)->AddEntry("Big", CObjectPtr(new CIntegerObject(1LL << 40)));
    made->AddContentStream(Text("q 1 0 0 1 5 5 cm").Get(), false);
    ASSERT_TRUE(source.Output()->AppendPage(*made));
    CAssembly assembly;
    CInputDocument* input = assembly.AddInput(source.Close());
    ASSERT_NE(input, nullptr);
    ZAZ::CObjectArray<PDF::CObject*> pages;
    ASSERT_TRUE(assembly.Output()->CopyPages(input, 1, 1, 0, pages));
    ASSERT_EQ(pages.size(), 1);
    const CObjectPtr copy(pages[0]);
    const CObjectPtr original = *input->GetPage(1);
    EXPECT_NE(Entry(copy, "PZ").Get(), Entry(original, "PZ").Get());
    EXPECT_EQ(Entry(copy, "PZ")->GetRealValue(), 1.5);
    EXPECT_EQ(Entry(copy, "Big")->Tell(), 1LL << 40);
    EXPECT_TRUE(copy->IsLocked());
    // An empty range copies nothing; the caller checks ranges.
    ZAZ::CObjectArray<PDF::CObject*> none;
    // First page 3 after last page 2 makes the range empty. The call succeeds although the input
    // has a single page, so success alone does not mean that a page was copied.
    EXPECT_TRUE(assembly.Output()->CopyPages(input, 3, 2, 0, none));
    EXPECT_EQ(none.size(), 0);
}

// The source page leaves a save and a moved matrix open. The copy is open for content even though
// the input page is wrapped as closed, and its first append has to undo what the copied content
// leaves behind.
TEST(GtlCopier, ACopiedPageEnclosesItsContentOnce) {
    CAssembly source;
    const ZAZ::CObjectPtr<CPage> made = source.Output()->CreatePage(CRect(0, 0, 100, 100));
    made->AddContentStream(Text("q 1 0 0 1 5 5 cm").Get(), false);
    ASSERT_TRUE(source.Output()->AppendPage(*made));
    CAssembly assembly;
    CInputDocument* input = assembly.AddInput(source.Close());
    ASSERT_NE(input, nullptr);
    ZAZ::CObjectPtr<PDFDOC::CPage> first = input->GetPage(1);
    CPage inputPage(first, input, eContentClosed);
    const ZAZ::CObjectPtr<CPage> copy = assembly.Output()->CopyPage(inputPage, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetContentState(), eContentEnclose);
    EXPECT_TRUE(copy->IsOpen());
    ASSERT_TRUE(copy->AddContentStream(Text("0 0 1 1 re f").Get(), false));
    const CObjectPtr contents = copy->GetCorePage().GetContents();
    // The save the copied content leaves open is closed behind it.
    ASSERT_EQ(contents->GetSize(), 4);
    EXPECT_EQ(Decoded(contents->GetAt(2)), "Q\n");
    // This restore pairs with the enclosing save in front of the copied content; the one in the
    // stream before it pairs with the save the content itself left open.
    EXPECT_EQ(Decoded(contents->GetAt(3)), "Q\n0 0 1 1 re f");
    ASSERT_TRUE(assembly.Output()->AppendPage(*copy));
    EXPECT_FALSE(assembly.Close().empty());
}

TEST(GtlCopier, PageMetadataIsWrittenWhenThePageIsAppended) {
    CAssembly assembly;
    const ZAZ::CObjectPtr<CPage> page = assembly.Output()->CreatePage(CRect(0, 0, 100, 100));
    EXPECT_EQ(page->GetMetadata(), nullptr);
    const ZAZ::CObjectPtr<CMetadata> metadata(
        new CMetadata(assembly.Output(), nullptr, static_cast<XMP::CPacket*>(nullptr)));
    // The title is a string of 16-bit units ended by a zero.
    const unsigned short title[] = {'T', 0};
    metadata->SetTitle(title, CMetadata::eCreateXmp);
    // The page hands back this same metadata object afterwards, not a copy. The dictionary entry
    // is looked at only after AppendPage, through a handle taken before it.
    ASSERT_TRUE(page->SetMetadata(metadata.Get()));
    EXPECT_EQ(page->GetMetadata(), metadata.Get());
    const CObjectPtr dictionary = Dictionary(*page);
    ASSERT_TRUE(assembly.Output()->AppendPage(*page));
    EXPECT_TRUE(NameIs(Entry(dictionary->GetEntry("Metadata"), "Subtype"), "XML"));
}

// ------------------------------------------------------------------ groups

TEST(GtlGroup, OnlyTheGroupSetIsolatedCarriesTheFlag) {
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    // Groups made with false as the second argument are not yet transparency groups. They refer to
    // one shared attribute dictionary that has no subtype until the upgrade.
    const ZAZ::CObjectPtr<CGroup> one = output.CreateGroup(CRect(0, 0, 10, 10), false, true);
    const ZAZ::CObjectPtr<CGroup> two = output.CreateGroup(CRect(0, 0, 20, 20), false, true);
    const CObjectPtr shared = output.PeekDelayedTransparencyGroup();
    ASSERT_NE(shared, nullptr);
    // Equal object numbers show that both groups refer to one indirect object, so a flag written
    // into it would change every group that shares it.
    EXPECT_EQ(one->GetGroupObject()->GetEntry("Group")->GetObjNumber(), shared->GetObjNumber());
    EXPECT_EQ(two->GetGroupObject()->GetEntry("Group")->GetObjNumber(), shared->GetObjNumber());
    // Setting a flag gives this group an attribute object of its own, which keeps the other group
    // and the shared dictionary unchanged.
    ASSERT_TRUE(one->SetIsolated(true));
    EXPECT_TRUE(one->IsIsolated());
    EXPECT_FALSE(two->IsIsolated());
    EXPECT_EQ(Entry(shared, "I"), nullptr);
    // Its own attributes wait for the upgrade too.
    const CObjectPtr own = one->GetGroupObject()->GetEntry("Group");
    EXPECT_NE(own->GetObjNumber(), shared->GetObjNumber());
    EXPECT_EQ(Entry(own, "S"), nullptr);
    ASSERT_TRUE(one->SetKnockOut(true));
    // The two flags are independent: clearing isolated must leave knockout set.
    ASSERT_TRUE(one->SetIsolated(false));
    EXPECT_FALSE(one->IsIsolated());
    EXPECT_TRUE(one->IsKnockOut());

    // The upgrade gives the subtype to the shared dictionary and to the split-off one, then
    // forgets the shared one. Groups made later therefore start a new shared dictionary instead of
    // joining one already upgraded.
    output.UpgradeDelayedTransparencyGroups();
    EXPECT_TRUE(NameIs(Entry(shared, "S"), "Transparency"));
    EXPECT_TRUE(NameIs(Entry(own, "S"), "Transparency"));
    EXPECT_EQ(output.PeekDelayedTransparencyGroup(), nullptr);
    // With nothing waiting, a second upgrade must be harmless.
    output.UpgradeDelayedTransparencyGroups();
    const ZAZ::CObjectPtr<CGroup> three = output.CreateGroup(CRect(0, 0, 5, 5), false, true);
    const CObjectPtr next = output.PeekDelayedTransparencyGroup();
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next->GetObjNumber(), shared->GetObjNumber());
    EXPECT_EQ(Entry(next, "S"), nullptr);
}

// A group takes a single content stream, and that stream finishes it. Before that it cannot be
// painted; after it, neither content nor resources can be added, so resources have to be created
// first.
TEST(GtlGroup, GroupsArePaintedOnceFinishedAndWithoutInteractiveParts) {
    CAssembly assembly;
    COutputDocument& output = *assembly.Output();
    const ZAZ::CObjectPtr<CPage> page = output.CreatePage(CRect(0, 0, 100, 100));
    const ZAZ::CObjectPtr<CGroup> group = output.CreateGroup(CRect(0, 0, 10, 10), true, true);
    EXPECT_FALSE(page->CanPaintGroup(*group));
    EXPECT_NE(group->CreateResources(), nullptr);
    ASSERT_TRUE(group->AddContentStream(Text("0 0 5 5 re f").Get(), false));
    EXPECT_FALSE(group->CanAddContentStream(false));
    EXPECT_FALSE(group->AddContentStream(Text("more").Get(), false));
    EXPECT_EQ(group->CreateResources(), nullptr);
    EXPECT_TRUE(page->CanPaintGroup(*group));
    page->PaintedGroup(*group, CTransformMatrix());
    EXPECT_TRUE(group->IsPainted());
    // Once painted, the group's attributes are fixed, yet a group without interactive parts may be
    // painted again, as the next check shows.
    EXPECT_FALSE(group->SetIsolated(true));
    EXPECT_TRUE(page->CanPaintGroup(*group));

    // A group carrying an annotation is painted once: what it carries goes
    // where it is painted first.
    const ZAZ::CObjectPtr<CGroup> outer = output.CreateGroup(CRect(0, 0, 10, 10), true, true);
    const ZAZ::CObjectPtr<CGroup> inner = output.CreateGroup(CRect(0, 0, 10, 10), true, true);
    inner->AddAnnot(CObjectPtr(new CDictionaryObject()), true);
    // Even an empty stream finishes a group, which is all that painting it requires.
    ASSERT_TRUE(inner->AddContentStream(Text("").Get(), false));
    EXPECT_TRUE(inner->HasInteractiveContent());
    EXPECT_FALSE(outer->HasInteractiveContent());
    EXPECT_TRUE(outer->CanPaintGroup(*inner));
    outer->PaintedGroup(*inner, CTransformMatrix());
    EXPECT_FALSE(outer->CanPaintGroup(*inner));
    EXPECT_FALSE(page->CanPaintGroup(*inner));
    // Painting hands the interactive content on: outer had none before and counts as interactive
    // now.
    EXPECT_TRUE(outer->HasInteractiveContent());
    // A group that may hold no interactive content paints none once it has
    // some.
    const ZAZ::CObjectPtr<CGroup> stamp = output.CreateGroup(CRect(0, 0, 10, 10), true, false);
    const ZAZ::CObjectPtr<CGroup> carrier = output.CreateGroup(CRect(0, 0, 10, 10), true, true);
    carrier->AddAnnot(CObjectPtr(new CDictionaryObject()), true);
    ASSERT_TRUE(carrier->AddContentStream(Text("").Get(), false));
    EXPECT_TRUE(stamp->CanPaintGroup(*carrier));
    stamp->PaintedGroup(*carrier, CTransformMatrix());
    // This group carries nothing interactive and the page could still paint it, so the refusal
    // comes from what stamp itself has taken in.
    EXPECT_FALSE(stamp->CanPaintGroup(*group));

    // Another document's group is never painted.
    CAssembly other;
    EXPECT_FALSE(other.Output()->CreatePage(CRect(0, 0, 10, 10))->CanPaintGroup(*group));
}

// Callers see the box after the group's matrix, while the BBox entry holds it before the matrix.
// The matrix here maps (x, y) to (100 - y, x), so (0, 0, 10, 20) is seen as (80, 0, 100, 10).
TEST(GtlGroup, BoundingBoxFollowsTheMatrix) {
    CAssembly assembly;
    const ZAZ::CObjectPtr<CGroup> group = assembly.Output()->CreateGroup(CRect(0, 0, 10, 20), true, true);
    group->GetGroupObject()->AddEntry("Matrix", CTransformMatrix(0, 1, -1, 0, 100, 0));
    CRect box;
    group->GetBBox(box);
    EXPECT_EQ(Box(box), Box(CRect(80, 0, 100, 10)));
    ASSERT_TRUE(group->SetBBox(CRect(90, 0, 100, 30)));
    CRect stored;
    stored = group->GetGroupObject()->GetEntry("BBox");
    // Setting goes through the inverse, (x, y) to (y, 100 - x): (90, 0, 100, 30) is stored with x
    // from 0 to 30 and y from 0 to 10.
    EXPECT_EQ(Box(stored), Box(CRect(0, 0, 30, 10)));
}

}  // namespace
}  // namespace PDF::GTL
