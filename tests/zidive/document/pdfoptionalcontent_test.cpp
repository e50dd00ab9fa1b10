/*
 * Opens small PDFs from memory and checks which optional content counts as visible, how groups and
 * labels are ordered, and which expression a membership yields. The bytes come from fixture files
 * or from Groups, which wraps a given OCProperties value in a one-page document. COpened opens
 * them, looks up entries in the Properties of page 1 and folds nested marks into one membership,
 * each result being the parent of the next. Positions in the list that GetOCG reads, labels
 * included, are the numbers that expressions, group sets and radio groups refer to.
 */
#include "zidive/document/pdfoptionalcontent.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "hang_bound.h"
#include "pdfbuilder.h"
#include "radeze/bseerror.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;
using Testing::CPdfBuilder;

// The constructor records the result of Open instead of asserting it, because a fatal gtest
// assertion needs a function that returns void. Each test therefore asserts opened before it uses
// the document.
struct COpened {
    explicit COpened(const std::string& bytes) {
        opened = document.Open(Testing::Memory(bytes), CTextString(), false);
    }
    // No step is checked for null, so the file must have a page 1 whose resources hold a
    // Properties dictionary.
    CObjectPtr Property(const std::string& name) {
        const CObjectPtr resources = document.GetPage(1).GetResources();
        return resources->GetEntry("Properties")->GetEntry(name.c_str());
    }
    // The membership of content marked with names, outer first.
    COptionalContentMembership Marked(const std::vector<std::string>& names) {
        // Empty for the outermost name, which has no parent. For {"A", "C"} the first pass yields
        // A's membership and the second joins C to it as "(0) && (3)".
        std::optional<COptionalContentMembership> membership;
        for (const std::string& name : names)
            membership = document.RetrieveOcmBlock(Property(name), membership);
        // Needs at least one name, since an empty list leaves nothing to dereference.
        return *membership;
    }
    // Keeps the low byte of each 16-bit unit, which is enough for the ASCII names compared here. A
    // null entry or null name gives an empty string.
    std::string Name(int position) {
        const COCG* entry = document.GetOCG(position);
        const unsigned short* name = entry != nullptr ? entry->GetName() : nullptr;
        std::string text;
        for (; name != nullptr && *name != 0; ++name) text += static_cast<char>(*name);
        return text;
    }

    CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
    bool opened = false;
};

// Binary mode keeps the byte offsets inside a PDF intact. A file that cannot be opened gives an
// empty string, not an error.
std::string Fixture(const char* name) {
    std::ifstream in(fs::path(CVRN_TEST_DATA_DIR) / "optionalcontent" / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every marked square is visible exactly when pdftoppm paints it.
TEST(OptionalContent, VisibilityIsWhatPopplerRenders) {
    for (const char* name : {"order", "baseoff"}) {
        COpened file(Fixture((std::string(name) + ".pdf").c_str()));
        ASSERT_TRUE(file.opened) << name;
        std::istringstream shown(Fixture((std::string(name) + ".shown").c_str()));
        int regions = 0;
        for (std::string line; std::getline(shown, line); ++regions) {
            std::istringstream words(line);
            std::vector<std::string> names;
            for (std::string word; words >> word;) names.push_back(word);
            // The last word of a line is the expected result and the words before it are the
            // names, outer first: "A C 1" would mean that content marked C inside A is painted.
            const bool visible = names.back() == "1";
            names.pop_back();
            EXPECT_EQ(file.Marked(names).visible, visible) << name << ": " << line;
            // With a single name there is no parent, so the direct query has to agree with the
            // membership.
            if (names.size() == 1)
                EXPECT_EQ(file.document.DetermineOcVisibility(file.Property(names[0])), visible);
        }
        // Guards against a missing or short .shown file, with which the loop would compare little
        // or nothing and still pass.
        EXPECT_GT(regions, 2) << name;
    }
}

// OCGs [E D C B A] under Order [A [(Label) B C] [[D]] A].
TEST(OptionalContent, GroupsAndLabelsStandInViewerOrder) {
    COpened file(Fixture("order.pdf"));
    ASSERT_TRUE(file.opened);
    // Five groups and one label: the label takes a position of its own, while the second A in
    // Order adds none.
    ASSERT_EQ(file.document.GetOCGCount(), 6);
    // The level is the number of arrays around the entry inside Order: 0 for A, 1 for B and C, 2
    // for D. E is in OCGs but not in Order, so it comes last with level -1.
    const struct {
        const char* name;
        int level;
        bool label;
    } expected[] = {{"A", 0, false}, {"Label", 1, true}, {"B", 1, false},
                    {"C", 1, false}, {"D", 2, false},    {"E", -1, false}};
    for (int position = 0; position < 6; ++position) {
        const COCG* entry = file.document.GetOCG(position);
        EXPECT_EQ(file.Name(position), expected[position].name);
        EXPECT_EQ(entry->GetLevel(), expected[position].level) << position;
        EXPECT_EQ(entry->GetLabel(), expected[position].label) << position;
        // Position 3 is the group C; the label at position 1 must report unlocked as well.
        EXPECT_EQ(entry->GetLocked(), position == 3) << position;
    }
    EXPECT_EQ(file.document.GetOCG(-1), nullptr);
    EXPECT_EQ(file.document.GetOCG(6), nullptr);
    // [A B] and [B C] share B: two sets of positions, neither owning it.
    EXPECT_EQ(file.document.GetOCGRadioGroups(), (std::vector<std::vector<int>>{{0, 2}, {2, 3}}));
}

TEST(OptionalContent, ExpressionsNameListPositions) {
    COpened file(Fixture("order.pdf"));
    ASSERT_TRUE(file.opened);
    // A nested mark puts both expressions in parentheses and joins them with &&, parent first. The
    // groups run the other way, inner content first: D inside MAnyOnAB gives "(0 || 2) && (4)" but
    // {4, 0, 2}.
    const struct {
        std::vector<std::string> marked;
        const char* expression;
        std::vector<std::uint64_t> groups;
    } cases[] = {
        {{"A"}, "0", {0}},
        {{"MDefaultAB"}, "0 || 2", {0, 2}},
        {{"MAnyOnAB"}, "0 || 2", {0, 2}},
        {{"MAllOnAB"}, "0 && 2", {0, 2}},
        {{"MAllOffAB"}, "!0 && !2", {0, 2}},
        {{"MAnyOffAB"}, "!0 || !2", {0, 2}},
        {{"A", "C"}, "(0) && (3)", {3, 0}},
        {{"MAnyOnAB", "D"}, "(0 || 2) && (4)", {4, 0, 2}},
    };
    for (const auto& c : cases) {
        const COptionalContentMembership membership = file.Marked(c.marked);
        EXPECT_EQ(membership.expression, c.expression) << c.marked.back();
        EXPECT_EQ(membership.groups, c.groups) << c.marked.back();
    }
}

// Groups 5 and 6; the properties of the page mark with them, with
// memberships of each kind.
std::string Groups(const std::string& ocProperties, const std::string& extra = "") {
    // The extra text is inserted raw before the cross-reference table, so it must bring complete
    // objects with their own obj and endobj.
    CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R /OCProperties " + ocProperties + ">>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.Object(3,
                   "<</Type /Page /Parent 2 0 R /Resources <</Properties <</G5 5 0 R /G6 6 0 R /Odd 7 0 R "
                   "/Bare 8 0 R /Stray 9 0 R /Lone 10 0 R>> >> >>");
    builder.Object(4, "(unused)");
    // G5 and G6 have opposite usage settings, so a view event and a print event must leave them in
    // opposite states, and a state that never changes cannot satisfy both.
    builder.Object(
        5, "<</Type /OCG /Name (G5) /Usage <</View <</ViewState /OFF>> /Print <</PrintState /ON>> >> >>");
    builder.Object(
        6, "<</Type /OCG /Name (G6) /Usage <</View <</ViewState /ON>> /Print <</PrintState /OFF>> >> >>");
    // Sometimes is not one of the four policies that PDF defines: AllOn, AnyOn, AnyOff and AllOff.
    builder.Object(7, "<</Type /OCMD /OCGs [5 0 R 6 0 R] /P /Sometimes>>");
    builder.Object(8, "<</Type /OCMD>>");
    builder.Object(9, "<</Type /OCG /Name (not listed)>>");
    builder.Object(10, "<</Type /OCMD /OCGs 6 0 R /P /AllOff>>");
    builder.Raw(extra);
    builder.XRefTable("/Size 11 /Root 1 0 R");
    return builder.Text();
}

TEST(OptionalContent, MembershipsThatCannotBeEvaluatedCountAsVisible) {
    COpened file(Groups("<</OCGs [5 0 R 6 0 R] /D <</OFF [5 0 R]>> >>"));
    ASSERT_TRUE(file.opened);
    const COptionalContentMembership hidden = file.Marked({"G5"});
    EXPECT_FALSE(hidden.visible);
    // An unknown policy ignores even a hidden parent.
    const COptionalContentMembership odd = file.document.RetrieveOcmBlock(file.Property("Odd"), hidden);
    EXPECT_TRUE(odd.visible);
    // Neither the parent's expression "0" nor its position is carried over, so nothing in the
    // result still depends on G5.
    EXPECT_EQ(odd.expression, "");
    EXPECT_TRUE(odd.groups.empty());
    // Without OCGs the parent alone decides.
    const COptionalContentMembership bare = file.document.RetrieveOcmBlock(file.Property("Bare"), hidden);
    EXPECT_FALSE(bare.visible);
    // The parent fills the first pair of parentheses; with no OCGs the second pair stays empty.
    EXPECT_EQ(bare.expression, "(0) && ()");
    EXPECT_TRUE(file.document.DetermineOcVisibility(file.Property("Stray")));
    // OCGs that is a single group.
    EXPECT_FALSE(file.document.DetermineOcVisibility(file.Property("Lone")));
    EXPECT_EQ(file.Marked({"Lone"}).expression, "!1");

    // With an empty OCProperties no group is listed, and even G5, a real group object, counts as
    // visible.
    COpened plain(Groups("<<>>"));
    ASSERT_TRUE(plain.opened);
    EXPECT_EQ(plain.document.GetOCGCount(), 0);
    EXPECT_TRUE(plain.document.DetermineOcVisibility(plain.Property("G5")));
}

TEST(OptionalContent, BaseStateAndUsageEvents) {
    // BaseState /OFF shows just what ON names, and /Unchanged hides both groups. A BaseState that
    // is not a name, here 3, acts like the default of on. Listing a group twice in OFF changes
    // nothing, and a group in both ON and OFF ends up off.
    const struct {
        const char* configuration;
        bool g5;
        bool g6;
    } cases[] = {{"", true, true},
                 {"/D <<>>", true, true},
                 {"/D <</BaseState /OFF /ON [6 0 R]>>", false, true},
                 {"/D <</BaseState /Unchanged>>", false, false},
                 {"/D <</BaseState 3 /OFF [6 0 R 6 0 R]>>", true, false},
                 {"/D <</ON [5 0 R] /OFF [5 0 R]>>", false, true}};
    for (const auto& c : cases) {
        // The null takes no position, so the count is 2 and G6 is found at 1.
        COpened file(Groups(std::string("<</OCGs [5 0 R null 6 0 R] ") + c.configuration + ">>"));
        ASSERT_TRUE(file.opened) << c.configuration;
        ASSERT_EQ(file.document.GetOCGCount(), 2);
        EXPECT_EQ(file.document.GetOCG(0)->GetVisible(), c.g5) << c.configuration;
        EXPECT_EQ(file.document.GetOCG(1)->GetVisible(), c.g6) << c.configuration;
    }

    // The Zoom entry also belongs to the print event, but G6 has no Zoom usage, so it must not
    // disturb the state that PrintState sets.
    COpened file(
        Groups("<</OCGs [5 0 R 6 0 R] /D <</AS [<</Event /View /Category [/View] /OCGs [5 0 R 6 0 R]>> "
               "<</Event /Print /Category [/Print] /OCGs [5 0 R 6 0 R]>> "
               "<</Event /Print /Category [/Zoom] /OCGs [6 0 R]>>]>> >>"));
    ASSERT_TRUE(file.opened);
    file.document.ApplyOcgUaEvent(CDocument::eOcgUaView);
    EXPECT_FALSE(file.document.GetOCG(0)->GetVisible());
    EXPECT_TRUE(file.document.GetOCG(1)->GetVisible());
    // Applied on top of the view event rather than to a fresh document, so both groups have to
    // flip.
    file.document.ApplyOcgUaEvent(CDocument::eOcgUaPrint);
    EXPECT_TRUE(file.document.GetOCG(0)->GetVisible());
    EXPECT_FALSE(file.document.GetOCG(1)->GetVisible());
}

// Order arrays that contain themselves or each other, nest without end, or
// list many groups open in bounded time and place each group once. Counts
// asserted: the groups and radio groups read, each once; the time is a hang
// bound only.
TEST(OptionalContent, HostileOrderTreesOpenInBoundedTime) {
    std::string deep = "[5 0 R]";
    // Puts 1000 arrays around the innermost one, leaving group 5 at 1001 arrays deep.
    for (int level = 0; level < 1000; ++level) deep = "[" + deep + "]";
    // The count is the two groups plus the labels kept. "shared" refers three times to an array
    // with one label and still expects 3, not 5.
    const struct {
        const char* name;
        std::string properties;
        std::string extra;
        int count;
    } cases[] = {
        {"self", "<</OCGs [5 0 R 6 0 R] /D <</Order 11 0 R>> >>", "11 0 obj\n[11 0 R 6 0 R]\nendobj\n", 2},
        {"mutual", "<</OCGs [5 0 R 6 0 R] /D <</Order [11 0 R]>> >>",
         "11 0 obj\n[5 0 R 12 0 R]\nendobj\n12 0 obj\n[11 0 R (label) 11 0 R]\nendobj\n", 3},
        {"deep", "<</OCGs [5 0 R 6 0 R] /D <</Order " + deep + ">> >>", "", 2},
        {"shared", "<</OCGs [5 0 R 6 0 R] /D <</Order [11 0 R 11 0 R 11 0 R]>> >>",
         "11 0 obj\n[(once) 6 0 R 5 0 R]\nendobj\n", 3},
    };
    for (const auto& c : cases) {
        COpened file(Groups(c.properties, c.extra));
        ASSERT_TRUE(file.opened) << c.name;
        EXPECT_EQ(file.document.GetOCGCount(), c.count) << c.name;
    }

    // 10,000 groups, each named in ON, OFF, Order and radio groups.
    CPdfBuilder builder;
    const int groups = 10000;
    std::string all;
    // The same list of references goes into OCGs, ON, OFF, Order and the radio groups. A linear
    // search for each name would take up to 10,000 x 10,000 steps per list.
    for (int n = 0; n < groups; ++n) all += std::to_string(10 + n) + " 0 R ";
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R /OCProperties <</OCGs [" + all + "] /D <</ON [" + all +
                          all + "] /OFF [" + all + "] /Order [" + all + "] /RBGroups [[" + all + "] [" + all +
                          "]]>> >> >>");
    builder.Object(2, "<</Type /Pages /Kids [] /Count 0>>");
    for (int n = 0; n < groups; ++n) builder.Object(10 + n, "<</Type /OCG /Name (g)>>");
    builder.XRefTable("/Size " + std::to_string(10 + groups) + " /Root 1 0 R");
    const auto start = std::chrono::steady_clock::now();
    COpened file(builder.Text());
    ASSERT_TRUE(file.opened);
    EXPECT_EQ(file.document.GetOCGCount(), groups);
    // This group stands twice in ON and once in OFF, and OFF wins.
    EXPECT_FALSE(file.document.GetOCG(groups - 1)->GetVisible());
    EXPECT_EQ(file.document.GetOCGRadioGroups().size(), 2u);
    // Closing comes before the clock is read, so releasing the groups counts towards the bound
    // too.
    file.document.Close();
    EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
}

}  // namespace
}  // namespace PDF
