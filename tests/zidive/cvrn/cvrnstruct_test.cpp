// Structure elements and the structure tree root of the helper layer: a
// tagged file with an untagged page between two tagged ones, kids given as
// integers, arrays and marked-content references, a parent tree written by
// identifier and one written in call order, and role maps with a chain and
// a cycle; elements built and linked in memory; the accessibility
// declaration.
#include "zidive/cvrn/cvrnstruct.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "document_support.h"
#include "pdfbuilder.h"
#include "pdfcopy/copier_support.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/file/pdffile.h"

namespace cvrn {
namespace {

namespace fs = std::filesystem;

// Pages 3 (StructParents 0), 4 (untagged) and 5 (StructParents 1). On page
// 3 element 22 owns identifier 0 and 23 owns 1 and 2, filed by identifier;
// on page 5 element 24 owns 4 and 9 and 25 owns 5 through a marked-content
// reference, filed in call order.
std::string TaggedFile() {
    // The text is assembled object by object, and the object numbers serve as names throughout the
    // tests below: 3 to 5 are pages, 20 is the root, 21 to 25 are elements and 30 is the parent
    // tree.
    PDF::Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 20 0 R /MarkInfo << /Marked true >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /StructParents 0 >>");
    pdf.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    pdf.Object(5, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /StructParents 1 >>");
    // The role map pairs a name with the name it stands for. MyHead leads over Heading to H1, A
    // leads over B to P, and Loop1 and Loop2 point at each other.
    pdf.Object(
        20,
        "<< /Type /StructTreeRoot /K 21 0 R /ParentTree 30 0 R /RoleMap << /MyHead /Heading /Heading /H1 "
        "/Loop1 /Loop2 /Loop2 /Loop1 /A /B /B /P >> >>");
    pdf.Object(21, "<< /S /Document /P 20 0 R /K [22 0 R 23 0 R 24 0 R 25 0 R] >>");
    pdf.Object(22, "<< /S /MyHead /P 21 0 R /Pg 3 0 R /K 0 /Lang (de-CH) >>");
    // The box sits in the attribute dictionary, not on the element, so reading it takes the second
    // place where a box may be.
    pdf.Object(23, "<< /S /P /P 21 0 R /Pg 3 0 R /K [1 2] /A << /BBox [1 2 3 4] >> >>");
    // This box stands on the element itself but has three numbers, so it must not count as a box.
    pdf.Object(24, "<< /S /Loop1 /P 21 0 R /Pg 5 0 R /K [4 9] /BBox [0 0 612] >>");
    // The element has no Pg of its own; the page is named only inside the marked-content
    // reference.
    pdf.Object(25, "<< /S /A /P 21 0 R /K [<< /Type /MCR /Pg 5 0 R /MCID 5 >>] >>");
    // Key 0 lists an owner at the position of each identifier: 0 gives 22, 1 and 2 give 23. Key 1
    // has two positions for the identifiers 4, 9 and 5, so there the position does not tell the
    // identifier.
    pdf.Object(30, "<< /Nums [0 [22 0 R 23 0 R 23 0 R] 1 [24 0 R 25 0 R]] >>");
    pdf.XRefTable("/Size 31 /Root 1 0 R");
    return pdf.Text();
}

class CvrnStructFile : public ::testing::Test {
protected:
    // The file has to be open before the root is read from its document. A failed assertion here
    // keeps the test body from running with an empty optional.
    void SetUp() override {
        file.emplace(TaggedFile());
        ASSERT_TRUE(file->opened);
        Result<StructTreeRoot> read = StructTreeRoot::read(document());
        ASSERT_TRUE(read.ok());
        root.emplace(read.value());
    }
    PDF::CDocument& document() { return file->document; }
    // Gives the object number of the element, by which the tests compare elements without regard
    // to which wrapper holds them.
    int Number(const StructElem& element) { return element.dictionary().ptr()->GetObjNumber(); }
    // Makes a new wrapper on each call, around the same object of the file, so a change made
    // through one is seen by the next. The results are dereferenced unchecked: the number must be
    // that of a dictionary with a tag.
    StructElem Element(int number) {
        return *StructElem::tryFrom(
            *RcRawObject(document().GetFile()->GetObject(number, 0)).asDictionaryThrough(), document());
    }

    // Declared before the root so that it is destroyed after it, since the root works on this
    // document.
    std::optional<PDF::Testing::CUpdatedDocument> file;
    std::optional<StructTreeRoot> root;
};

TEST_F(CvrnStructFile, TheTreeIsWalkedDownAndUp) {
    const std::vector<StructElem> top = root->getChildren();
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].getTag(), "Document");
    // The parent is a variant: index 1 is the root, index 2 another element.
    EXPECT_EQ(top[0].getParent().index(), 1u);
    std::vector<int> numbers;
    for (const StructElem& kid : top[0].getChildren()) {
        numbers.push_back(Number(kid));
        // The index is asserted first because std::get throws when another alternative is held.
        ASSERT_EQ(kid.getParent().index(), 2u);
        EXPECT_EQ(Number(std::get<2>(kid.getParent())), 21);
    }
    EXPECT_EQ(numbers, (std::vector<int>{22, 23, 24, 25}));
    // Kids holding identifiers are no elements.
    EXPECT_TRUE(Element(23).getChildren().empty());
    EXPECT_EQ(Element(22).getLang(), "de-CH");
    EXPECT_EQ(Element(22).getPage()->Get()->GetObjNumber(), 3);
    // A page named only in a marked-content reference is not reported as the page of the element.
    EXPECT_FALSE(Element(25).getPage());
    // An own box of three numbers reads as none; the attributes' box counts.
    EXPECT_FALSE(Element(24).getBoundingBox());
    EXPECT_EQ(Element(23).getBoundingBox(), (Rectangle<double>{1, 2, 3, 4}));
}

// Links, notes and paragraphs with spans mix identifiers, references to
// content and objects and elements in one K: the elements among them are
// the children.
TEST(CvrnStructKids, ElementsAmongMixedKidsAreTheChildren) {
    // Paragraph 21 has five kids: the identifiers 0 and 1, a reference to identifier 2, and the
    // elements 23 and 24. Only the last two may come out as children, in that order.
    PDF::Testing::CPdfBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 20 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /StructParents 0 >>");
    pdf.Object(20, "<< /Type /StructTreeRoot /K [21 0 R 22 0 R] >>");
    pdf.Object(21,
               "<< /S /P /P 20 0 R /Pg 3 0 R /K [0 23 0 R 1 << /Type /MCR /Pg 3 0 R /MCID 2 >> 24 0 R] >>");
    // Here K holds an identifier and an object reference. The latter is a dictionary too, so being
    // a dictionary is not enough to count as a child; this element must have none.
    pdf.Object(22, "<< /S /Link /P 20 0 R /Pg 3 0 R /K [3 << /Type /OBJR /Obj 3 0 R >>] >>");
    pdf.Object(23, "<< /S /Span /P 21 0 R /Pg 3 0 R /K 4 >>");
    // K is one reference to an element, with no array around it.
    pdf.Object(24, "<< /S /Note /P 21 0 R /Pg 3 0 R /K 25 0 R >>");
    pdf.Object(25, "<< /S /Span /P 24 0 R /Pg 3 0 R /K 5 >>");
    pdf.XRefTable("/Size 26 /Root 1 0 R");
    PDF::Testing::CUpdatedDocument file(pdf.Text());
    ASSERT_TRUE(file.opened);
    Result<StructTreeRoot> root = StructTreeRoot::read(file.document);
    ASSERT_TRUE(root.ok());
    const auto numbers = [](const std::vector<StructElem>& elements) {
        std::vector<int> found;
        for (const StructElem& element : elements)
            found.push_back(element.dictionary().ptr()->GetObjNumber());
        return found;
    };
    const std::vector<StructElem> top = root.value().getChildren();
    // The numbers are compared before the size is asserted, so a failure prints which elements
    // were found. The assertion then guards the indexing below.
    EXPECT_EQ(numbers(top), (std::vector<int>{21, 22}));
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(numbers(top[0].getChildren()), (std::vector<int>{23, 24}));
    EXPECT_TRUE(top[1].getChildren().empty());
    // A single element kid, through its reference.
    EXPECT_EQ(numbers(top[0].getChildren()[1].getChildren()), (std::vector<int>{25}));
}

// The parent-tree key of a page is its StructParents, the untagged page in
// between notwithstanding. An entry is indexed by identifier, so position 0
// of page 5's answers 0; where the entry holds nothing at the identifier's
// position, its elements are searched for the identifier.
TEST_F(CvrnStructFile, FindAnswersTheOwnerOfEachIdentifier) {
    // The pages are built straight from their objects, so the lookup has the page dictionary to go
    // by and not a position in the page tree.
    PDF::CPage first(document().GetFile()->GetObject(3, 0));
    PDF::CPage untagged(document().GetFile()->GetObject(4, 0));
    PDF::CPage last(document().GetFile()->GetObject(5, 0));
    // On page 5 the identifiers 4, 9 and 5 lie beyond the entry's two positions, so the elements
    // are searched: 24 lists 4 and 9, and 25 names 5 in its reference. On page 3 the identifier 3
    // is past the three positions and in no element, so there is no owner. A negative identifier
    // and a page without StructParents give none as well.
    const struct {
        PDF::CPage* page;
        int mcid;
        int owner;  // 0: none
    } cases[] = {
        {&first, 0, 22}, {&first, 1, 23}, {&first, 2, 23}, {&first, 3, 0}, {&first, -1, 0},
        {&last, 4, 24},  {&last, 9, 24},  {&last, 5, 25},  {&last, 0, 24}, {&untagged, 0, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.page->Get()->GetObjNumber()) + " " + std::to_string(test.mcid));
        const Option<StructElem> found = root->find(*test.page, test.mcid);
        // Asserted so that a missing owner ends the test here; the comparison below is made only
        // where an owner was found.
        ASSERT_EQ(found.has_value(), test.owner != 0);
        if (found) {
            EXPECT_EQ(Number(*found), test.owner);
        }
    }
}

TEST_F(CvrnStructFile, RoleMapsAreFollowedToAStandardTypeOrACycle) {
    // Element 22 goes from MyHead over Heading to H1, and 25 from A over B to P. Element 23 is
    // already P and stays. Element 24 goes from Loop1 to Loop2, whose target was seen before, so
    // the walk stops at Loop2.
    const struct {
        int element;
        const char* tag;
    } cases[] = {{22, "H1"}, {23, "P"}, {24, "Loop2"}, {25, "P"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.element);
        EXPECT_EQ(StructElemResolver(Element(test.element), root->getRoleMap()).getTag(), test.tag);
    }
    // Without a role map the element's own tag is the answer, standard or not.
    EXPECT_EQ(StructElemResolver(Element(22), std::nullopt).getTag(), "MyHead");
    EXPECT_TRUE(names::predefinedTags.count("Artifact") && names::predefinedTags.count("Field") &&
                names::predefinedTags.count("BlockQuote") && names::predefinedTags.count("H") &&
                names::predefinedTags.count("Formula"));
    // The set is case-sensitive, so "p" is not "P", and a name that needs a role map is not in it.
    EXPECT_FALSE(names::predefinedTags.count("p") || names::predefinedTags.count("MyHead"));
}

TEST_F(CvrnStructFile, ReadingTheRootFailsByName) {
    // The three cases are an absent entry, an entry of the wrong kind (the integer 7), and a
    // dictionary that holds nothing but an empty K.
    const struct {
        const char* root;
        const char* message;
    } cases[] = {
        {"", "StructTreeRoot not found"},
        {"/StructTreeRoot 7", "StructTreeRoot is not a dictionary"},
        {"/StructTreeRoot << /K [] >>", "Invalid StructTreeRoot"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.message);
        PDF::Testing::CPdfBuilder pdf;
        pdf.Object(1, std::string("<< /Type /Catalog /Pages 2 0 R ") + test.root + " >>");
        pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
        pdf.XRefTable("/Size 3 /Root 1 0 R");
        PDF::Testing::CUpdatedDocument other(pdf.Text());
        ASSERT_TRUE(other.opened);
        const Result<StructTreeRoot> read = StructTreeRoot::read(other.document);
        // The failure is asserted first because the next lines ask for the error. The code is the
        // same in the three cases, so the message alone tells them apart.
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().code, kStructureError);
        EXPECT_EQ(read.error().message, test.message);
    }
}

// Sequences on pages without content show no text; an element naming no
// sequence on a page has no texts at all, a loop in the kids ends.
TEST_F(CvrnStructFile, ElementsWithoutContentHaveEmptyOrNoTexts) {
    // The pages of this file have no content, yet the elements name sequences on them. The answer
    // is therefore an empty list, which differs from the none expected further down.
    EXPECT_EQ(Element(22).extractText(7), std::vector<std::string>());
    EXPECT_EQ(Element(21).extractText(7), std::vector<std::string>());
    StructElem document21 = Element(21);
    // The copied handle refers to the same dictionary, so the insert changes the element in the
    // file. The empty array takes the place of identifier 0, leaving the child added next as the
    // only kid.
    RcRawDictionary(Element(22).dictionary()).insert(StdKey::K, RcRawArray());
    // Adding 21 below its own kid 22 closes a loop, 21 to 22 to 21. The extraction must still
    // return, and with the empty list.
    Element(22).addChild(document21);
    EXPECT_EQ(document21.extractText(7), std::vector<std::string>());
    // With neither kids nor a page there is no text to look for. Adding the identifier 3 below
    // changes nothing, since an identifier means a sequence only together with a page.
    RcRawDictionary pageless;
    pageless.insert(StdKey::S, RcRawName("P"));
    EXPECT_FALSE(StructElem(pageless, document()).extractText(7));
    pageless.insert(StdKey::K, RcRawInt(3));
    EXPECT_FALSE(StructElem(pageless, document()).extractText(7));
}

// The texts of elements of the committed tagged files: tagged-pages.pdf
// (tests/data/cvrn/make_tagged.py) and the copier's tagged.pdf, whose figure
// lies in a form with structure parents of its own, painted on page 2.
TEST(CvrnStructText, ElementsReadTheirSequencesInTheOrderOfTheirKids) {
    using Texts = std::vector<std::string>;
    // Passed to extractText as the mode. With it the cases expect "Tagged heading" as one text;
    // with 7 they expect the two words apart.
    constexpr int kLines = 27;
    const fs::path data = CVRN_TEST_DATA_DIR;
    // Both documents have to outlive the roots and elements in the table, which refer to them.
    PDF::Testing::CUpdatedDocument pages(PDF::Testing::ReadFileBytes(data / "cvrn" / "tagged-pages.pdf"));
    PDF::Testing::CUpdatedDocument copied(PDF::Testing::ReadFileBytes(data / "splmrg" / "tagged.pdf"));
    ASSERT_TRUE(pages.opened && copied.opened);
    Result<StructTreeRoot> readPages = StructTreeRoot::read(pages.document);
    Result<StructTreeRoot> readCopied = StructTreeRoot::read(copied.document);
    ASSERT_TRUE(readPages.ok() && readCopied.ok());
    const StructTreeRoot& pagesRoot = readPages.value();
    const StructTreeRoot& copiedRoot = readCopied.value();
    // Finds the element to test through the parent tree, so the table depends on a working find. A
    // case must name an identifier that has an owner, because the result is unwrapped at once.
    const auto owner = [](const StructTreeRoot& root, int page, int mcid) {
        return root.find(root.document().GetPage(page), mcid).value();
    };
    // Works only below another element: for a child of the root the variant holds the root, and
    // std::get<2> throws.
    const auto parent = [](const StructElem& element) { return std::get<2>(element.getParent()); };
    // The parent of this section is the document element, which the table reaches by one more step
    // up.
    const StructElem section = parent(owner(pagesRoot, 3, 4));
    // One text is expected per sequence, in the order of the kids and not of the content: kids [4
    // 9] give the text of 4 first although the page shows 9 first. A parent's list joins those of
    // its kids in place. The figure is reached by walking down the children, since its identifiers
    // belong to the form and not to the page.
    const struct {
        const char* name;
        StructElem element;
        int mode;
        Texts texts;
    } cases[] = {
        {"one identifier", owner(pagesRoot, 1, 0), kLines, {"Tagged heading"}},
        {"the same cut into words", owner(pagesRoot, 1, 0), 7, {"Tagged", "heading"}},
        {"two identifiers, the artifact between them left out",
         owner(pagesRoot, 1, 1),
         kLines,
         {"A paragraph", "in two parts."}},
        {"kids [4 9] against the content's order 9, 4",
         owner(pagesRoot, 3, 4),
         kLines,
         {"Shown second, read first,", "after the other."}},
        {"a marked-content reference and its page", owner(pagesRoot, 3, 5), kLines, {"Referenced span"}},
        {"the kids' sequences in their places",
         section,
         kLines,
         {"Shown second, read first,", "after the other.", "Referenced span", "Figure text"}},
        {"the whole document, the untagged pages left out",
         parent(section),
         kLines,
         {"Tagged heading", "A paragraph", "in two parts.", "Shown second, read first,", "after the other.",
          "Referenced span", "Figure text", "Last page."}},
        {"identifiers of two pages",
         owner(copiedRoot, 1, 0),
         kLines,
         {"Alpha one", "Alpha two", "Alpha three"}},
        {"the page's identifiers without the form's", owner(copiedRoot, 2, 1), kLines, {"Bravo"}},
        {"a reference into a form",
         copiedRoot.getChildren()[0].getChildren()[0].getChildren()[2],
         kLines,
         {"Figure"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The result is optional, so an element without texts would compare unequal to a list,
        // even to an empty one.
        EXPECT_EQ(test.element.extractText(test.mode), test.texts);
    }
}

// Elements made in a new document and linked in memory.
class CvrnStructNew : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(output.created); }
    PDF::CDocument& document() { return output.creator; }
    // Without an argument the element is left untagged, a state that some calls do not accept. The
    // check is an EXPECT because a fatal assertion needs a function returning void.
    StructElem Made(const char* tag = nullptr) {
        Result<StructElem> made = StructElem::create(document());
        EXPECT_TRUE(made.ok());
        if (tag != nullptr) made.value().setTag(tag);
        return made.value();
    }
    // Writes K directly, past addChild, so that a test can start from kids that addChild would not
    // produce. The handle is copied to get one that can be changed; both refer to the same
    // dictionary.
    StructElem WithKids(const RcRawObject& kids) {
        StructElem element = Made("P");
        RcRawDictionary(element.dictionary()).insert(StdKey::K, kids);
        return element;
    }

    // A new document per test, so elements and a root made in one test do not appear in the next.
    PDF::Testing::CNewDocument output;
};

TEST_F(CvrnStructNew, CreatedElementsAreNumberedAndGetTheirTagLater) {
    StructElem element = Made();
    // The element is held through its reference. That is what lets a parent list it by number
    // instead of embedding its dictionary.
    EXPECT_TRUE(element.dictionary().ptr()->IsReference());
    EXPECT_EQ(element.getType(), "StructElem");
    // Creating an element sets its type but no tag, and asking for the tag throws until setTag has
    // been called.
    EXPECT_THROW(element.getTag(), std::bad_optional_access);
    element.setTag("P");
    EXPECT_EQ(element.getTag(), "P");
    // An element is recognized by a tag that is a name. The string "P" does not serve, and neither
    // does a dictionary without S.
    RcRawDictionary asString;
    asString.insert(StdKey::S, RcRawString("P"));
    EXPECT_FALSE(StructElem::tryFrom(asString, document()));
    EXPECT_FALSE(StructElem::tryFrom(RcRawDictionary(), document()));
    element.setLang("de-CH");
    element.setAlternativeText("Grüße");
    EXPECT_EQ(element.getLang(), "de-CH");
    EXPECT_EQ(element.getAlternativeText(), "Grüße");
    // The getter takes a string only. After the name has replaced "de-CH" the language reads as
    // none, not as "de".
    RcRawDictionary(element.dictionary()).insert(StdKey::Lang, RcRawName("de"));
    EXPECT_FALSE(element.getLang());
    element.setBoundingBox({10, 20, 110, 220});
    EXPECT_EQ(element.getBoundingBox(), (Rectangle<double>{10, 20, 110, 220}));
    // The box that was set is also found as the attribute BBox, stored as an array.
    EXPECT_TRUE(element.getAttribute("BBox")->isArray());
    element.setAttribute("Placement", RcRawName("Block"));
    EXPECT_TRUE(element.getAttribute("Placement")->asName()->is("Block"));
    EXPECT_FALSE(element.getAttribute("Missing"));
}

TEST_F(CvrnStructNew, KidsTakeChildrenAndIdentifiers) {
    StructElem parent = Made("Sect");
    StructElem child = Made("P");
    StructElem second = Made("P");
    // The first child meets an element without K, the second one with a kid already there. After
    // both, K must be an array of two.
    parent.addChild(child);
    parent.addChild(second);
    const RcRawArray kids = *parent.dictionary().find(StdKey::K)->asArray();
    ASSERT_EQ(kids.size(), 2);
    // Numbered children stay references.
    EXPECT_EQ(kids.at(0)->ptr()->GetObjNumber(), child.dictionary().ptr()->GetObjNumber());
    EXPECT_EQ(parent.getChildren().size(), 2u);
    // addChild works in both directions: it enters the child in K and makes this element the
    // child's parent.
    EXPECT_EQ(std::get<2>(child.getParent()).dictionary().ptr()->GetObjNumber(),
              parent.dictionary().ptr()->GetObjNumber());

    // K starts as the bare integer 3. Adding a child must turn it into the array [3, child] and
    // keep the identifier in front.
    StructElem withId = WithKids(RcRawInt(3));
    withId.addChild(child);
    const RcRawArray both = *withId.dictionary().find(StdKey::K)->asArray();
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both.at(0)->asInt()->value(), 3);
    // The element beside the identifier is a child.
    ASSERT_EQ(withId.getChildren().size(), 1u);
    EXPECT_EQ(withId.getChildren()[0].dictionary().ptr()->GetObjNumber(),
              child.dictionary().ptr()->GetObjNumber());

    // This array is [dictionary, 4, 9]. The identifier reported is its first integer, 4, although
    // it is not the first item.
    RcRawArray idsAfterDictionary;
    idsAfterDictionary.push(RcRawDictionary());
    idsAfterDictionary.push(RcRawInt(4));
    idsAfterDictionary.push(RcRawInt(9));
    RcRawArray dictionaryOnly;
    dictionaryOnly.push(RcRawDictionary());
    RcRawArray two;
    two.push(RcRawInt(2));
    const struct {
        const char* name;
        RcRawObject kids;
        std::optional<int> mcid;
        bool mcidArray;
    } cases[] = {
        {"an identifier", RcRawInt(7), 7, false},
        {"identifiers after a dictionary", idsAfterDictionary, 4, false},
        {"a dictionary only", dictionaryOnly, std::nullopt, false},
        {"an array of one identifier", two, 2, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const StructElem element = WithKids(test.kids);
        // Converted to std::optional so that "no identifier" can stand in the table and be
        // compared directly.
        EXPECT_EQ(std::optional<int>(element.getMarkedContentId()), test.mcid);
        // The content type is 1 as soon as K exists, whatever it holds, even for the array with
        // only a dictionary.
        EXPECT_EQ(element.getContentType(), 1);
        const Option<RcRawArray> array = element.getChildrenAsMCIDArray();
        ASSERT_EQ(array.has_value(), test.mcidArray);
        if (array) {
            // The array returned is the one stored under K and not a copy, so identifiers pushed
            // to it become kids of the element.
            EXPECT_EQ(array->ptr(), test.kids.ptr());
        }
    }
    // The order matters here: an element without K has content type 0, but asking for its
    // identifier array creates an empty K and stores it. The type has to be checked before that
    // call.
    const StructElem bare = Made("P");
    EXPECT_EQ(bare.getContentType(), 0);
    const Option<RcRawArray> made = bare.getChildrenAsMCIDArray();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->size(), 0);
    EXPECT_EQ(bare.dictionary().find(StdKey::K)->ptr(), made->ptr());
}

TEST_F(CvrnStructNew, TheRootIsMadeOnceAndTakesARoleMap) {
    Result<StructTreeRoot> made = StructTreeRoot::create(document());
    ASSERT_TRUE(made.ok());
    EXPECT_EQ(document().GetStructureTreeType(), PDF::eStructElemTreeCreated);
    StructTreeRoot root = made.value();
    // A new root has no role map, and asking for one does not make it. getOrCreateRoleMap does,
    // and what is inserted through its result is in the document, as the last check shows.
    EXPECT_FALSE(root.getRoleMap());
    root.getOrCreateRoleMap().insert("MyHead", RcRawName("H1"));
    StructElem element = Made("MyHead");
    root.addChild(element);
    // For a child of the root the parent is alternative 1, with the same dictionary object as the
    // root.
    EXPECT_EQ(std::get<1>(element.getParent()).dictionary().ptr(), root.dictionary().ptr());
    // Read from the document in memory, without a save in between: the created root, its child and
    // its role map must be visible at once.
    Result<StructTreeRoot> read = StructTreeRoot::read(document());
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value().getChildren().size(), 1u);
    EXPECT_EQ(StructElemResolver(element, read.value().getRoleMap()).getTag(), "H1");
}

TEST_F(CvrnStructNew, AccessibilityIsDeclaredAndWithdrawn) {
    // A new document makes no claim, so the later answers come from the calls to
    // declareAsAccessible.
    EXPECT_FALSE(isDeclaredAsAccessible(document()));
    declareAsAccessible(document(), true);
    EXPECT_TRUE(document().IsMarked());
    EXPECT_TRUE(isDeclaredAsAccessible(document()));
    declareAsAccessible(document(), false);
    // The declaration lives in two places, the mark of the document and its metadata. Withdrawing
    // it has to clear both.
    EXPECT_FALSE(document().IsMarked());
    EXPECT_FALSE(document().GetMetadata()->GetAccessible());
    EXPECT_FALSE(isDeclaredAsAccessible(document()));
}

// The XMP packet the catalog of the file names.
std::string CatalogPacket(const std::string& file) {
    // The cast gives the null pointer a type, so that the constructor taking an error context is
    // chosen.
    PDF::CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    // A file that does not open gives an empty packet, as does a catalog without metadata. The
    // caller has to check for that before it trusts a count.
    if (!document.Open(PDF::Testing::Memory(file).Get(), PDF::CTextString(), false)) return {};
    const PDF::CObjectPtr stream = document.GetCatalog()->GetEntry("Metadata");
    // The stream is read to its end before the document it belongs to is closed.
    const std::string packet = stream != nullptr ? PDF::Testing::ReadAll(stream->GetDecodedStream()) : "";
    document.Close();
    return packet;
}

// xmllint's answer for the expression over the packet.
std::string XPath(const std::string& packet, const std::string& expression) {
    // The process number in the name keeps test processes that run at the same time from
    // overwriting each other's packet.
    const fs::path path =
        fs::temp_directory_path() / ("cvrn-accessible-" + std::to_string(getpid()) + ".xmp");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint reads it.
    std::ofstream(path, std::ios::binary) << packet;
    // The expression stands in double quotes for the shell, so it may use only single quotes
    // itself. Error output is joined to the answer, so a failing xmllint shows its message in the
    // comparison.
    std::string answer =
        PDF::Testing::Output("xmllint --xpath \"" + expression + "\" '" + path.string() + "' 2>&1");
    fs::remove(path);
    while (!answer.empty() && answer.back() == '\n') answer.pop_back();
    // The line ends are gone by now, so the answer can be compared with a plain "1".
    return answer;
}

// The PDF/A extension schemas of the packet that name the PDF/UA
// identification namespace, whether the entry holds its fields as elements
// or as attributes.
const char* const kPdfUaExtensions =
    "count(//*[local-name()='schemas']//*[(*[local-name()='namespaceURI'] | @*[local-name()='namespaceURI'])"
    "='http://www.aiim.org/pdfua/ns/id/'])";
// The same schema's prefix, and its properties named "part".
const char* const kPdfUaSchema =
    "//*[local-name()='schemas']//*[*[local-name()='namespaceURI']='http://www.aiim.org/pdfua/ns/id/']";

TEST(CvrnAccessible, APdfADocumentDeclaresThePdfUaSchemaOnceInEverySave) {
    if (!PDF::Testing::Succeeds("command -v xmllint")) GTEST_SKIP() << "xmllint missing";
    PDF::Testing::CNewDocument created(PDF::ePDFA2b);
    ASSERT_TRUE(created.created);
    PDF::CObjectPtr page = created.creator.GetPageTree()->CreatePage();
    created.creator.GetPageTree()->AddPage(page, -1);
    // The output is PDF/A, where the properties of the PDF/UA namespace need an extension schema
    // in the packet. The declaration has to add that as well.
    declareAsAccessible(created.creator, true);
    // Declared twice before the save, the schema is still written once.
    declareAsAccessible(created.creator, true);
    const std::string first = created.Written();
    const std::string packet = CatalogPacket(first);
    ASSERT_FALSE(packet.empty());
    // The union accepts the part as an attribute or as an element, since XMP allows both spellings
    // of a simple property.
    EXPECT_EQ(XPath(packet,
                    "string(//@*[local-name()='part' and namespace-uri()="
                    "'http://www.aiim.org/pdfua/ns/id/'] | //*[local-name()='part' and "
                    "namespace-uri()='http://www.aiim.org/pdfua/ns/id/'])"),
              "1")
        << packet;
    EXPECT_EQ(XPath(packet, kPdfUaExtensions), "1") << packet;
    // This expression matches only a schema whose fields are written as elements. The prefix is
    // then a child of the matched node.
    EXPECT_EQ(XPath(packet, "string(" + std::string(kPdfUaSchema) + "/*[local-name()='prefix'])"), "pdfuaid");
    EXPECT_EQ(XPath(packet, "count(" + std::string(kPdfUaSchema) +
                                "/*[local-name()='property']//*[local-name()='name' and .='part'])"),
              "1");

    // Saved again as an update, declared once more: the one entry stays.
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> file(new ZAZ::CMemoryStream);
    // Writing leaves the position at the end of the stream, so it is reset before the document is
    // opened from it.
    file->Write(reinterpret_cast<const unsigned char*>(first.data()), first.size());
    file->Reset();
    PDF::CDocument updated(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(updated.Open(file.Get(), PDF::CTextString(), true));
    // The schema is already in the packet read from the file. The declaration must recognize it
    // there, not only when it was added in the same session.
    declareAsAccessible(updated, true);
    EXPECT_TRUE(isDeclaredAsAccessible(updated));
    EXPECT_TRUE(updated.Close());
    // Closing has written the update to this stream and moved its position, so it is reset again
    // before the whole file is read.
    file->Reset();
    const std::string second = PDF::Testing::ReadAll(file.Get());
    // A longer file shows that an update was written; otherwise the count below could pass on the
    // unchanged first save.
    ASSERT_GT(second.size(), first.size());
    const std::string saved = CatalogPacket(second);
    EXPECT_EQ(XPath(saved, kPdfUaExtensions), "1") << saved;
}

}  // namespace
}  // namespace cvrn
