/*
 * Checks how a document answers questions about finding one's way in it: destinations,
 * annotations, XFA, the outline and the form. Navigation builds a three-page PDF as text,
 * CUpdatedDocument opens it, and the page a name leads to is compared with the order qpdf lists
 * the pages in or, for a real manual, with what pikepdf finds. Some tests change the catalog in
 * memory and then ask again or reread the written file. The last one tries parseInt on its own.
 */
#include "zidive/document/pdfnavigation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "document_support.h"
#include "pdfbuilder.h"
#include "python_support.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/forms/pdfformfield.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::CPdfBuilder;
using Testing::CUpdatedDocument;

// Three pages; named destinations in a Dests name tree of two leaves and,
// when dests is given, a Dests dictionary too.
std::string Navigation(const std::string& dests, const std::string& catalogEntries = "") {
    CPdfBuilder builder;
    builder.Object(1,
                   "<</Type /Catalog /Pages 2 0 R /Names <</Dests 6 0 R>>" + dests + catalogEntries + ">>");
    // The page order 4, 3, 5 differs from that of the object numbers, so mixing up the two shows:
    // object 3 is page 2.
    builder.Object(2, "<</Type /Pages /Kids [4 0 R 3 0 R 5 0 R] /Count 3>>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R /Annots [10 0 R 11 0 R]>>");
    builder.Object(4, "<</Type /Page /Parent 2 0 R /Annots []>>");
    builder.Object(5, "<</Type /Page /Parent 2 0 R /Annots <<>> >>");
    builder.Object(6, "<</Kids [7 0 R 8 0 R]>>");
    builder.Object(7, "<</Limits [(alpha) (beta)] /Names [(alpha) [3 0 R /Fit] (beta) 9 0 R]>>");
    // omega is in the tree but leads nowhere, as its D is a number and no destination array.
    builder.Object(8, "<</Limits [(gamma) (omega)] /Names [(gamma) [5 0 R /XYZ 0 0 0] (omega) <</D 12>>]>>");
    builder.Object(9, "<</D [4 0 R /FitH 10]>>");
    builder.Object(10, "<</Type /Annot /Subtype /Text /Rect [0 0 1 1]>>");
    builder.Object(11, "<</Type /Annot /Subtype /Popup /Rect [0 0 1 1]>>");
    builder.XRefTable("/Size 12 /Root 1 0 R");
    return builder.Text();
}

// Page positions by object number, as qpdf shows them.
std::map<int, int> QpdfPositions(const std::string& bytes) {
    // Positions count from 1, which leaves 0 for an object that is no page. Navigation's pages
    // give 4 the position 1, 3 the position 2 and 5 the position 3.
    std::map<int, int> positions;
    int position = 0;
    for (const int number : Testing::QpdfPages(bytes)) positions[number] = ++position;
    return positions;
}

// The page position the destination of name leads to, 0 for none.
int Target(CDocument& document, std::map<int, int>& positions, const char* name) {
    const CDestination destination = document.GetDestination(name);
    if (destination.IsEmpty()) return 0;
    // The map is not const because operator[] adds an unknown object number with 0, which then
    // reads as no page.
    return positions[destination.GetObject()->GetAt(0)->GetObjNumber()];
}

// A Dests entry in the catalog takes the place of the name tree: "alpha" then leads through object
// 9 to page 1, not to page 2 as in the tree. Even a Dests that is an array keeps the tree from
// being asked.
TEST(Navigation, NamedDestinationsLeadToThePagesQpdfShows) {
    const struct {
        const char* dests;
        const char* name;
        int page;
    } cases[] = {
        {"", "alpha", 2},
        {"", "beta", 1},
        {"", "gamma", 3},
        {"", "omega", 0},
        {"", "delta", 0},
        {" /Dests <</first [5 0 R /Fit] /alpha 9 0 R>>", "first", 3},
        {" /Dests <</first [5 0 R /Fit] /alpha 9 0 R>>", "alpha", 1},
        {" /Dests <</first [5 0 R /Fit] /alpha 9 0 R>>", "gamma", 0},  // only Dests is asked
        {" /Dests [5 0 R /Fit]", "alpha", 0},
    };
    for (const auto& c : cases) {
        const std::string bytes = Navigation(c.dests);
        std::map<int, int> positions = QpdfPositions(bytes);
        // Without this, an empty listing would turn every target into 0, and the cases that expect
        // 0 would pass for the wrong reason.
        ASSERT_EQ(positions.size(), 3u);
        CUpdatedDocument file(bytes);
        ASSERT_TRUE(file.opened);
        EXPECT_EQ(Target(file.document, positions, c.name), c.page) << c.dests << " " << c.name;
    }

    CUpdatedDocument file(Navigation(""));
    ASSERT_TRUE(file.opened);
    // An explicit destination comes back as the very array passed in, whether given directly or as
    // D of a dictionary; without D it is empty.
    const CObjectPtr explicitArray = new CArrayObject();
    explicitArray->Add(file.document.GetPage(1));
    EXPECT_EQ(file.document.GetDestination(explicitArray).GetObject(), explicitArray);
    CObjectPtr wrapped = new CDictionaryObject();
    wrapped->AddEntry("D", explicitArray);
    EXPECT_EQ(file.document.GetDestination(wrapped).GetObject(), explicitArray);
    wrapped->DeleteEntry("D");
    EXPECT_TRUE(file.document.GetDestination(wrapped).IsEmpty());
    EXPECT_TRUE(file.document.GetDestination(CObjectPtr()).IsEmpty());
    // The cast picks the overload that takes a name, since a bare nullptr could also mean an
    // object pointer.
    EXPECT_TRUE(file.document.GetDestination(static_cast<const char*>(nullptr)).IsEmpty());
}

// Names are read through the tree the catalog names at the time: one put in
// place of the first answers from then on.
TEST(Navigation, NamedDestinationsFollowATreePutInPlace) {
    CUpdatedDocument file(Navigation(""));
    ASSERT_TRUE(file.opened);
    const int first = file.document.GetPage(1)->GetObjNumber(),
              third = file.document.GetPage(3)->GetObjNumber();
    const auto targetOf = [&file](const char* name) {
        const CDestination destination = file.document.GetDestination(name);
        return destination.IsEmpty() ? 0 : destination.GetObject()->GetAt(0)->GetObjNumber();
    };
    // Asked once before the change, so that anything kept from the first tree would show in the
    // answers after it.
    EXPECT_EQ(targetOf("beta"), first);
    const CObjectPtr names = file.document.GetCatalog()->GetEntry("Names");
    // The new tree is a single leaf without Limits. Its one pair sends "beta" to page 3, and
    // "alpha", found only in the old tree, must be gone.
    const CObjectPtr leaf = new CDictionaryObject(), pairs = new CArrayObject(), fit = new CArrayObject();
    fit->Add(file.document.GetPage(3));
    fit->Add(CObjectPtr(new CNameObject("Fit")));
    pairs->Add(CObjectPtr(new CStringObject(CString("beta"))));
    pairs->Add(fit);
    leaf->AddEntry("Names", pairs);
    names->AddEntry("Dests", leaf);
    EXPECT_EQ(targetOf("beta"), third);
    EXPECT_EQ(targetOf("alpha"), 0);
}

// Every name of a LaTeX manual's Dests tree (tens of thousands, a tree of
// many levels) leads to the page pikepdf finds for it.
TEST(Navigation, NamedDestinationsOfAManualLeadToThePagesPikepdfFinds) {
    const std::filesystem::path manual = "/usr/share/doc/texlive-doc/latex/base/source2e.pdf";
    if (!std::filesystem::exists(manual) || !Testing::HasPython("pikepdf"))
        GTEST_SKIP() << "no manual or pikepdf";
    // Prints each name with its page, counted from 1, or 0 where it leads to no page, the same
    // convention as ours below.
    const std::string listing = Testing::RunPython(R"(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
pages = {page.objgen: index for index, page in enumerate(pdf.pages, 1)}
for name, value in pikepdf.NameTree(pdf.Root.Names.Dests).items():
    if isinstance(value, pikepdf.Dictionary):
        value = value.get('/D')
    target = value[0] if isinstance(value, pikepdf.Array) and len(value) > 0 else None
    print(name, pages.get(target.objgen, 0) if isinstance(target, pikepdf.Dictionary) else 0)
)",
                                                   "'" + manual.string() + "'");
    std::ifstream in(manual, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CUpdatedDocument file(bytes);
    ASSERT_TRUE(file.opened);
    std::map<int, int> positions;
    for (int page = 1; page <= file.document.GetPageCount(); ++page)
        positions[file.document.GetPage(page)->GetObjNumber()] = page;
    std::istringstream lines(listing);
    int names = 0, differing = 0;
    std::string name;
    // The loop ends at the first line that does not read as a name and a number; the check on
    // names afterwards keeps a short listing from passing.
    for (int page = 0; lines >> name >> page; ++names) {
        const CDestination destination = file.document.GetDestination(name.c_str());
        const int ours =
            destination.IsEmpty() ? 0 : positions[destination.GetObject()->GetAt(0)->GetObjNumber()];
        // Counts all differences but reports only the first four, to keep the output readable.
        if (ours != page && ++differing < 5) ADD_FAILURE() << name << ": " << ours << " against " << page;
    }
    EXPECT_GT(names, 10000);
    EXPECT_EQ(differing, 0);
}

// Page 1 is object 4, page 2 is object 3, and page 3 is object 5, whose Annots is a dictionary.
// There is no page 4, and asking for it must answer false.
TEST(Navigation, AnnotationsPopupsAndXfaOfPages) {
    CUpdatedDocument file(Navigation(""));
    ASSERT_TRUE(file.opened);
    EXPECT_FALSE(file.document.HasAnnotations(1));  // empty array
    EXPECT_TRUE(file.document.HasAnnotations(2));
    EXPECT_FALSE(file.document.HasAnnotations(3));  // no array
    EXPECT_FALSE(file.document.HasAnnotations(4));
    EXPECT_FALSE(file.document.HasPopups(1));
    EXPECT_TRUE(file.document.HasPopups(2));
    EXPECT_FALSE(file.document.GetXFANeedsRendering());

    // Only NeedsRendering true together with an XFA array gives true; a string as XFA or a missing
    // flag does not.
    const struct {
        const char* entries;
        bool needed;
    } cases[] = {{" /NeedsRendering true /AcroForm <</XFA [(template) 10 0 R]>>", true},
                 {" /NeedsRendering true /AcroForm <</XFA (text)>>", false},
                 {" /NeedsRendering false /AcroForm <</XFA []>>", false},
                 {" /AcroForm <</XFA []>>", false}};
    for (const auto& c : cases) {
        CUpdatedDocument xfa(Navigation("", c.entries));
        ASSERT_TRUE(xfa.opened);
        EXPECT_EQ(xfa.document.GetXFANeedsRendering(), c.needed) << c.entries;
    }
}

TEST(Navigation, OutlineIsReadOnceAndFieldsOnlyWhenThereAreAny) {
    CUpdatedDocument file(Navigation(""));
    ASSERT_TRUE(file.opened);
    // The catalog has no Outlines, yet an outline is returned, and the second call gives the same
    // pointer.
    COutline* outline = file.document.GetOutlines();
    ASSERT_NE(outline, nullptr);
    EXPECT_EQ(file.document.GetOutlines(), outline);

    // Asking with false must leave the document as it is, so the catalog gets no AcroForm.
    EXPECT_EQ(file.document.GetFormFields(false), nullptr);
    EXPECT_EQ(file.document.GetCatalog()->GetEntry("AcroForm"), nullptr);
    // Created on request, the form has no fields.
    const CSubForm* fields = file.document.GetFormFields(true);
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(file.document.GetFormFields(false), fields);
    const CObjectPtr form = file.document.GetCatalog()->GetEntry("AcroForm");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->GetEntry("Fields")->GetSize(), 0);
    EXPECT_FALSE(file.document.HasFormFields());

    // Reading the written bytes again shows that the new form reached the file and was not just
    // held in memory.
    file.document.Close();
    CUpdatedDocument reread(file.Written());
    ASSERT_TRUE(reread.opened);
    EXPECT_NE(reread.document.GetCatalog()->GetEntry("AcroForm"), nullptr);
}

// Widens char by char, which is right for the ASCII texts used here.
std::u16string Text(const char* text) {
    std::u16string wide;
    for (; *text != 0; ++text) wide += static_cast<char16_t>(*text);
    return wide;
}

// parseInt moves the pointer past what it read: "  0x1F word" is left after two blanks and four
// characters, at 6. Numbers too large keep their low 32 bits, so 4294967297, which is 2^32 + 1,
// gives 1. A quoted character needs its closing quote: 'AB' gives 0 and is left at 2.
TEST(Navigation, NumbersAreReadFromText) {
    const struct {
        const char* text;
        int value;
        int stop;  // where the text is left
    } cases[] = {{"  0x1F word", 31, 6}, {"-12", -12, 3},       {"'A' 'B'", 65, 3},
                 {" 'B'", 66, 4},        {"'AB'", 0, 2},        {"'", 0, 1},
                 {"0x", 0, 2},           {"-", 0, 1},           {"word", 0, 0},
                 {"\t42x", 42, 3},       {"4294967297", 1, 10}, {"-2147483648", -2147483647 - 1, 11},
                 {"0x1FFFFFFFF", -1, 11}};
    for (const auto& c : cases) {
        const std::u16string text = Text(c.text);
        const auto* start = reinterpret_cast<const unsigned short*>(text.c_str());
        const unsigned short* at = start;
        EXPECT_EQ(parseInt(at), c.value) << c.text;
        EXPECT_EQ(at - start, c.stop) << c.text;
    }
}

}  // namespace
}  // namespace PDF
