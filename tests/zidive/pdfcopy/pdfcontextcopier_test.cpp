// The context-driven document copier on contexts of the tests' own that
// record what they are asked.
#include "zidive/pdfcopy/pdfcontextcopier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "pdfbuilder.h"
#include "pdffile_double.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdfcontext.h"

namespace PDF {
namespace {

using Testing::Array;
using Testing::CFakeFile;
using Testing::Dict;

// ------------------------------------------------------ context-driven copy

// A dictionary context that answers one context for one key and records
// every key it is asked about: the keys of the dictionaries copied under it.
class CRecordingDict : public CTX::CDict {
public:
    CRecordingDict(std::string name, std::vector<std::string>& asked)
        : m_name(std::move(name)), m_asked(asked) {}
    void Type(const char* key, CTX::IContext* context) { m_typed[key] = context; }

    CTX::IContext* Get(const char* key, PDF::CObject*) const override {
        m_asked.push_back(m_name + "." + key);
        const auto typed = m_typed.find(key);
        return typed != m_typed.end() ? typed->second : nullptr;
    }

private:
    std::string m_name;
    std::vector<std::string>& m_asked;
    std::map<std::string, CTX::IContext*> m_typed;
};

// An array context that answers a context for some indexes.
class CRecordingArray : public CTX::CArray {
public:
    explicit CRecordingArray(std::map<int, CTX::IContext*> typed) : m_typed(std::move(typed)) {}
    CTX::IContext* Get(int index, PDF::CObject*) const override {
        const auto typed = m_typed.find(index);
        return typed != m_typed.end() ? typed->second : nullptr;
    }

private:
    std::map<int, CTX::IContext*> m_typed;
};

class ContextCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_output.m_nNextPosition = 900;
        m_copier.Init(&m_input, &m_output);
        m_root.Type("Typed", &m_a);
        m_root.Type("List", &m_list);
    }
    // Object number with the single entry Key<number>.
    void AddObject(int number) {
        m_input.Add(number, number * 10, [number] {
            return Dict({{("Key" + std::to_string(number)).c_str(), new CIntegerObject(1)}});
        });
    }
    CObjectPtr Ref(int number) { return m_input.GetObject(number, 0); }
    bool Asked(const std::string& entry) const {
        return std::find(m_asked.begin(), m_asked.end(), entry) != m_asked.end();
    }

    CFakeFile m_input, m_output;
    std::vector<std::string> m_asked;
    CRecordingDict m_root{"root", m_asked}, m_a{"a", m_asked}, m_b{"b", m_asked};
    // Elements 1, 2 and 5 typed a, element 3 typed b.
    CRecordingArray m_list{{{1, &m_a}, {2, &m_a}, {3, &m_b}, {5, &m_a}}};
    CContextDocumentCopierNonRec m_copier{static_cast<ZAZ::IErrorContext*>(nullptr)};
};

TEST_F(ContextCopyTest, QueuedObjectsAreCopiedUnderTheirFirstTypedReferrersContext) {
    for (const int number : {5, 6, 7, 8}) AddObject(number);
    // 5 is met without context first, then typed; 6 typed a, then b; 8
    // never typed; 7 typed last, after 8 was queued without context.
    const CObjectPtr copy =
        m_copier.Traverse(Dict({{"List", Array({Ref(5), Ref(5), Ref(6), Ref(6), Ref(8), Ref(7)})}}), &m_root);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(Asked("a.Key5"));
    EXPECT_TRUE(Asked("a.Key6"));
    EXPECT_FALSE(Asked("b.Key6"));
    EXPECT_TRUE(Asked("a.Key7"));
    for (const std::string entry : {"a.Key8", "b.Key8", "root.Key8"}) EXPECT_FALSE(Asked(entry)) << entry;
    // Each copied and written once, whatever the number of contexts it met.
    EXPECT_EQ(m_output.m_stored.size(), 4u);
    EXPECT_EQ(std::count(m_asked.begin(), m_asked.end(), "a.Key5"), 1);
}

TEST_F(ContextCopyTest, AContextLearnedAfterTheCopyChangesNothing) {
    AddObject(5);
    m_copier.Traverse(Ref(5), nullptr);
    EXPECT_EQ(m_output.m_stored.size(), 1u);
    m_copier.Traverse(Dict({{"Typed", Ref(5)}}), &m_root);
    EXPECT_FALSE(Asked("a.Key5"));
    EXPECT_EQ(m_output.m_stored.size(), 1u);
}

TEST_F(ContextCopyTest, AValueOfTheOtherShapeOrWithoutContextPassesNoneOn) {
    AddObject(5);
    AddObject(6);
    // An array under a dictionary context, and a dictionary under an array
    // context: neither asks its context.
    m_root.Type("Shape", &m_list);
    m_copier.Traverse(Dict({{"Typed", Array({Ref(5)})}, {"Shape", Dict({{"Key", Ref(6)}})}}), &m_root);
    EXPECT_FALSE(Asked("a.Key5"));
    EXPECT_FALSE(Asked("a.Key6"));
    EXPECT_EQ(m_output.m_stored.size(), 2u);
}

// ------------------------------------------------- with the typed schema

// The number of objects of the copy SaveAs writes with TCopier, and its
// pages; -1 when the copy fails.
template <class TCopier>
std::pair<int, int> CopiedObjectsAndPages(const std::string& input) {
    TCopier copier(static_cast<ZAZ::IErrorContext*>(nullptr));
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> output(new ZAZ::CMemoryStream());
    if (!copier.Open(Testing::Memory(input), CTextString()) ||
        !copier.SaveAs(output.Get(), CTextString(), CTextString(), -1, 128, "", ""))
        return {-1, -1};
    output->Reset();
    CDocument copy(static_cast<ZAZ::IErrorContext*>(nullptr));
    if (!copy.Open(output.Get(), CTextString(), false)) return {-1, -1};
    return {copy.GetFile()->GetXRefTable().GetSize(), copy.GetPageCount()};
}

// A document copied under the schema's page and catalog contexts holds the
// objects the recursive copier's copy holds: references to pages (an open
// action, a link, an annotation's page) leave them to the page copy.
TEST(ContextDocumentCopy, AWholeCopyHoldsTheRecursiveCopiersObjects) {
    Testing::CPdfBuilder builder;
    builder.Object(1, "<< /Type /Catalog /Pages 2 0 R /OpenAction [4 0 R /Fit] >>");
    builder.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >>");
    builder.Object(3, "<< /Type /Page /Parent 2 0 R /Annots [5 0 R] >>");
    builder.Object(4, "<< /Type /Page /Parent 2 0 R >>");
    builder.Object(5, "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /P 4 0 R /Dest [4 0 R /Fit] >>");
    builder.XRefTable("/Size 6 /Root 1 0 R");
    const auto contextual = CopiedObjectsAndPages<CContextDocumentCopierNonRec>(builder.Text());
    EXPECT_EQ(contextual.second, 2);
    EXPECT_EQ(contextual, CopiedObjectsAndPages<CDocumentCopier>(builder.Text()));
}

}  // namespace
}  // namespace PDF
