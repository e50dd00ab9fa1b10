/*
 * Checks how the OCR element tree dispatches visitors and who owns its nodes. Accept picks the
 * Visit overload by the object's real class and leaves the children to the caller, which a visitor
 * that records a number per overload makes visible. Elements are built with new and handed to a
 * parent through Add, after which deleting the root deletes them all. Fragments that write their
 * name to a log on destruction show which leaves were reached and in what order.
 */
#include "cvrntiff/tifocr.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace TIFF {
namespace {

// Records the position of each overload called, 1 for the header to 19 for
// the word, in the order the visitor declares them.
class CRecordingVisitor : public IOcrVisitor {
public:
    // Keeps repeats and order, so a second call or a descent into children shows as an extra
    // entry.
    std::vector<int> m_calls;

    void Visit(COcrHeader&) override { m_calls.push_back(1); }
    void Visit(COcrFooter&) override { m_calls.push_back(2); }
    void Visit(COcrPageSection&) override { m_calls.push_back(3); }
    void Visit(COcrArtifact&) override { m_calls.push_back(4); }
    void Visit(COcrIncutGroup&) override { m_calls.push_back(5); }
    void Visit(COcrIncut&) override { m_calls.push_back(6); }
    void Visit(COcrFootnote&) override { m_calls.push_back(7); }
    void Visit(COcrPicture&) override { m_calls.push_back(8); }
    void Visit(COcrBarcode&) override { m_calls.push_back(9); }
    void Visit(COcrTable&) override { m_calls.push_back(10); }
    void Visit(COcrTableRow&) override { m_calls.push_back(11); }
    void Visit(COcrTableCell&) override { m_calls.push_back(12); }
    void Visit(COcrCaption&) override { m_calls.push_back(13); }
    void Visit(COcrText&) override { m_calls.push_back(14); }
    void Visit(COcrList&) override { m_calls.push_back(15); }
    void Visit(COcrListItem&) override { m_calls.push_back(16); }
    void Visit(COcrHeading&) override { m_calls.push_back(17); }
    void Visit(COcrParagraph&) override { m_calls.push_back(18); }
    void Visit(COcrWord&) override { m_calls.push_back(19); }
};

// A fragment that notes its destruction in a shared log.
class CLoggedFragment : public COcrTextFragment {
public:
    // The log is held by reference and written to in the destructor, so it must outlive the
    // fragment. Tests declare it before they build the tree.
    CLoggedFragment(std::vector<std::string>& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~CLoggedFragment() override { m_log.push_back(m_name); }

private:
    std::vector<std::string>& m_log;
    std::string m_name;
};

TEST(OcrModel, AcceptCallsTheOverloadOfTheElementsOwnClass) {
    struct Case {
        // The lambdas below return pointers to different classes. This common signature converts
        // each to IOcrElement, so Accept is called without the static type giving the class away.
        std::function<IOcrElement*()> make;
        int overload;
    };
    const Case cases[] = {
        {[] { return new COcrHeader; }, 1},      {[] { return new COcrFooter; }, 2},
        {[] { return new COcrPageSection; }, 3}, {[] { return new COcrArtifact; }, 4},
        {[] { return new COcrIncutGroup; }, 5},  {[] { return new COcrIncut; }, 6},
        {[] { return new COcrFootnote; }, 7},    {[] { return new COcrPicture; }, 8},
        {[] { return new COcrBarcode; }, 9},     {[] { return new COcrTable; }, 10},
        {[] { return new COcrTableRow; }, 11},   {[] { return new COcrTableCell; }, 12},
        {[] { return new COcrCaption; }, 13},    {[] { return new COcrText; }, 14},
        {[] { return new COcrList; }, 15},       {[] { return new COcrListItem; }, 16},
        {[] { return new COcrHeading; }, 17},    {[] { return new COcrParagraph; }, 18},
        {[] { return new COcrWord; }, 19},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<IOcrElement> element(c.make());
        CRecordingVisitor visitor;
        element->Accept(visitor);
        // The braces make a list of one number, not a vector of that size, so the check fails on a
        // wrong overload and equally on a second call.
        EXPECT_EQ(visitor.m_calls, std::vector<int>{c.overload}) << "overload " << c.overload;
    }
}

// A heading is also a paragraph and a container, so a call through one of those bases could end in
// overload 18 instead of 17. The word inside it would add a 19 if Accept went down into the
// children.
TEST(OcrModel, AcceptThroughAnyInterfaceReachesTheSameOverloadAndDoesNotDescend) {
    COcrHeading heading;
    heading.Add(new COcrWord);
    CRecordingVisitor visitor;
    static_cast<IOcrTextElement&>(heading).Accept(visitor);
    static_cast<COcrParagraph&>(heading).Accept(visitor);
    // Reaches IOcrElement by way of the container base, a different path from the two calls above.
    static_cast<IOcrElement&>(static_cast<COcrContainer<IOcrParagraphElement>&>(heading)).Accept(visitor);
    EXPECT_EQ(visitor.m_calls, (std::vector<int>{17, 17, 17}));

    // A visitor walks the children itself.
    CRecordingVisitor walker;
    for (int i = 0; i < heading.GetCount(); ++i) heading.GetAt(i)->Accept(walker);
    EXPECT_EQ(walker.m_calls, std::vector<int>{19});
}

// A page section holding an incut group of two incuts, each with a text of
// one paragraph of three words: fourteen elements, each word with two
// fragments. Leaks of elements show under the leak checker; the fragments'
// log shows the deletion reached every leaf, in order.
TEST(OcrModel, DeletingAnElementDeletesItsWholeSubtreeInOrder) {
    // Declared ahead of the tree because the fragments write to it while they are being destroyed.
    std::vector<std::string> log;
    IOcrPageElement* section = nullptr;
    {
        auto* group = new COcrIncutGroup;
        for (int incutIndex = 0; incutIndex < 2; ++incutIndex) {
            auto* paragraph = new COcrParagraph;
            for (int wordIndex = 0; wordIndex < 3; ++wordIndex) {
                auto* word = new COcrWord;
                // A name is incut, word and part: "10b" is the second fragment of the first word
                // in the second incut. Two incuts of three words with two fragments give the
                // twelve names expected below.
                for (const char* part : {"a", "b"})
                    word->Add(new CLoggedFragment(
                        log, std::to_string(incutIndex) + std::to_string(wordIndex) + part));
                // From here the paragraph owns the word. Each Add passes ownership one level up,
                // so in the end only the section is left to delete.
                paragraph->Add(word);
            }
            auto* text = new COcrText;
            text->Add(paragraph);
            auto* incut = new COcrIncut;
            incut->Add(text);
            group->Add(incut);
        }
        auto* pageSection = new COcrPageSection;
        pageSection->Add(group);
        section = pageSection;
    }
    // Deletes through the interface pointer, which reaches the children only if the destructor is
    // virtual. Children go in the order they were added, depth first, so all of incut 0 is logged
    // before incut 1.
    delete section;
    EXPECT_EQ(log, (std::vector<std::string>{"00a", "00b", "01a", "01b", "02a", "02b", "10a", "10b", "11a",
                                             "11b", "12a", "12b"}));
}

// A null child takes up an index and counts towards GetCount, so code that walks the children must
// test each pointer before using it.
TEST(OcrModel, NullChildrenAreKeptAsGapsAndSkippedOnDeletion) {
    std::vector<std::string> log;
    auto* word = new COcrWord;
    word->Add(nullptr);
    word->Add(new CLoggedFragment(log, "kept"));
    word->Add(nullptr);
    EXPECT_EQ(word->GetCount(), 3);
    EXPECT_EQ(word->GetAt(0), nullptr);
    // An index one past the end gives null as well, so null does not mark the end of the children.
    // Use GetCount for that.
    EXPECT_EQ(word->GetAt(3), nullptr);
    delete static_cast<IOcrParagraphElement*>(word);
    EXPECT_EQ(log, std::vector<std::string>{"kept"});
}

TEST(OcrModel, BarcodeOwnsACopyOfItsText) {
    delete new COcrBarcode;  // no text: nothing to free

    std::string source = "4006381333931";
    COcrBarcode barcode;
    ASSERT_TRUE(barcode.SetText(source.c_str()));
    // Changes the caller's buffer after the call. A barcode that had kept the pointer would now
    // read "X006381333931".
    source[0] = 'X';
    EXPECT_STREQ(barcode.GetText(), "4006381333931");
    // Null is accepted as a value: it succeeds and takes the text away, and a new text can be set
    // afterwards.
    ASSERT_TRUE(barcode.SetText(nullptr));
    EXPECT_EQ(barcode.GetText(), nullptr);
    ASSERT_TRUE(barcode.SetText("second"));
    EXPECT_STREQ(barcode.GetText(), "second");
}

}  // namespace
}  // namespace TIFF
