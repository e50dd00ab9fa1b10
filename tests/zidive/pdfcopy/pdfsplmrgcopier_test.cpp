// The split/merge copier so far: the copy-flags word after the flatten bits,
// the copy contexts and their lookup, the widget keys, the inherited field
// attributes, binding to the documents and the context errors carry.
#include "zidive/pdfcopy/pdfsplmrgcopier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "copier_support.h"
#include "onepage_support.h"
#include "radeze/bseerror.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/file/pdffile.h"

namespace PDF {
namespace {

using Testing::Memory;
using Testing::OnePageFile;

struct CDocuments {
    explicit CDocuments(IByteStream* source)
        : input(new CSplMrgInputDocument(new ZAZ::CErrorContextPlug(nullptr))),
          output(new CSplMrgOutputDocument(new ZAZ::CErrorContextPlug(nullptr))) {
        opened = input->Open(source, nullptr, CTextString(), false, false) &&
                 output->PDF::CDocument::Create(stream, CTextString(), CTextString(), -1, 128, nullptr,
                                                nullptr, CString(), false);
    }
    CByteStreamPtr stream{new ZAZ::CMemoryStream()};
    ZAZ::CObjectPtr<CSplMrgInputDocument> input;
    ZAZ::CObjectPtr<CSplMrgOutputDocument> output;
    bool opened;
};

TEST(SplMrgCopierTest, FlattenBitsClearTheCopyBitsTheyExclude) {
    const struct {
        unsigned given, kept;
    } cases[] = {
        {0x40 | 0x2, 0x40},     {0x80 | 0x4, 0x80}, {0x2000 | 0x1, 0x2000},   {0x8000 | 0x4000, 0x8000},
        {0x1 | 0x2 | 0x4, 0x7}, {0xA00, 0xA00},     {0xFFFFFFFF, 0xFFFFBFF8},
    };
    for (const auto& test : cases) {
        CSplMrgCopier copier(nullptr, nullptr, test.given);
        EXPECT_EQ(copier.GetCopyFlags(), test.kept) << std::hex << test.given;
    }
}

TEST(SplMrgCopierTest, NextContextIsTheFirstMatchingEntry) {
    const CSplMrgCopier copier(nullptr, nullptr, 0);
    const struct {
        const CContext* context;
        const char* key;
        const CContext* next;
    } cases[] = {
        {copier.GetPageContext(), "Annots", g_aAnnot},
        {copier.GetPageContext(), "Contents", nullptr},
        {copier.GetAnnotationContext(), "Popup", g_aAnnot},
        {copier.GetAnnotationContext(), "Dest", g_aDestination},
        {copier.GetGoToActionContext(), "D", g_aDestination},
        {copier.GetResourcesContext(), "Properties", g_aPropertiess},
        {copier.GetSingleOutlineItemContext(), "A", g_aAction},
        {g_aFonts, "F1", g_aFont},
        {g_aAppearances, "N", g_aAppearances},
        {g_aAdditionalAction, "O", g_aAction},
        {g_aImageXObject, "SMask", g_aSMaskXObject},
        {g_aOutputIntent, "DestOutputProfile", g_aICCProfile},
        {g_aXObject, "Subtype", nullptr},
        {nullptr, "Annots", nullptr},
    };
    for (const auto& test : cases)
        EXPECT_EQ(copier.GetNextContext(test.context, test.key), test.next) << test.key;
    // Tables without entries are distinct kinds.
    EXPECT_NE(g_aXObject, g_aMaskXObject);
    EXPECT_NE(g_aSignatureWidget, g_aParentOutlineItem);
}

TEST(SplMrgCopierTest, WidgetKeysAreSortedAndFound) {
    const auto less = [](const char* a, const char* b) { return std::strcmp(a, b) < 0; };
    EXPECT_TRUE(
        std::is_sorted(std::begin(g_szNecessarilyWidgetKeys), std::end(g_szNecessarilyWidgetKeys), less));
    for (const char* key : g_szNecessarilyWidgetKeys) EXPECT_TRUE(IsNecessarilyWidgetKey(key)) << key;
    for (const char* key : {"T", "IC", "FT", "Kids", "", "Z"})
        EXPECT_FALSE(IsNecessarilyWidgetKey(key)) << key;
    EXPECT_FALSE(IsNecessarilyWidgetKey(nullptr));
}

TEST(SplMrgCopierTest, InheritedAttributesFollowParentsAndStopOnCycles) {
    const CByteStreamPtr source =
        Memory(OnePageFile("", {
                                   "<< /DA (/Helv 0 Tf) /Fields [11 0 R] >>",
                                   "<< /FT /Tx /DA (/Cour 9 Tf) /T (top) /Kids [12 0 R] /Q 1 >>",
                                   "<< /Parent 11 0 R /DA (/Helv 12 Tf) /Ff 4096 /T (mid) /Kids [13 0 R] >>",
                                   "<< /Parent 12 0 R /Subtype /Widget >>",
                                   "<< /Parent 15 0 R >>",
                                   "<< /Parent 14 0 R >>",
                               }));
    CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(document.Open(source.Get(), CTextString(), false));
    CFile* file = document.GetFile();
    const CObjectPtr widget = file->GetObject(13, 0);
    EXPECT_STREQ(GetInheritedAttr("FT", widget)->GetName(), "Tx");
    EXPECT_EQ(GetInheritedAttr("Ff", widget)->GetIntegerValue(), 4096);
    EXPECT_EQ(GetInheritedAttr("V", widget), nullptr);
    EXPECT_EQ(GetInheritedAttr("V", file->GetObject(14, 0)), nullptr);

    ZAZ::CObjectArray<CObject*> chain;
    for (int number : {10, 11, 12}) chain.Add(file->GetObject(number, 0).Get());
    const CObjectPtr attributes = GetInheritableAttributes(chain, 3);
    EXPECT_EQ(attributes->GetEntry("DA")->GetStringValue(), CString("/Helv 12 Tf"));
    EXPECT_STREQ(attributes->GetEntry("FT")->GetName(), "Tx");
    EXPECT_EQ(attributes->GetEntry("Ff")->GetIntegerValue(), 4096);
    EXPECT_EQ(attributes->GetEntry("Q")->GetIntegerValue(), 1);
    for (const char* key : {"T", "Kids", "Parent", "Fields"})
        EXPECT_EQ(attributes->GetEntry(key), nullptr) << key;
    // Element 0, the form, is not read.
    EXPECT_EQ(GetInheritableAttributes(chain, 1)->GetEntry("DA"), nullptr);
}

// The output is destroyed first here: binding must leave the input file
// naming no output file it could reach afterwards.
TEST(SplMrgCopierTest, InitLinksTheDocumentsOnce) {
    const CByteStreamPtr source = Memory(OnePageFile());
    CDocuments documents(source.Get());
    ASSERT_TRUE(documents.opened);
    CSplMrgCopier copier(documents.input.Get(), documents.output.Get(), 0);
    // Unbound, the metadata copy would bind the copier the base's way.
    EXPECT_FALSE(copier.OnCopyDocumentMetadata());
    ASSERT_TRUE(copier.Init(documents.input.Get(), documents.output.Get()));
    const int slot = documents.output->GetFile()->GetInputFileNo(documents.input->GetFile());
    EXPECT_GE(slot, 0);
    EXPECT_EQ(copier.GetInputFileNo(), slot);
    EXPECT_TRUE(copier.Init(documents.input.Get(), documents.output.Get()));
    EXPECT_FALSE(copier.OnCopyPage(1));
    EXPECT_FALSE(CSplMrgCopier(nullptr, nullptr, 0).Init(nullptr, nullptr));
}

struct CProbe : CSplMrgCopier {
    using CSplMrgCopier::CSplMrgCopier;
    using CSplMrgCopier::m_bStore;
    using CSplMrgCopier::m_nCurrentPage;
    using CSplMrgCopier::m_pContext;
    using CSplMrgCopier::OnAddContextInfo;

    // Records the context of every dictionary; throws at a dictionary with
    // the entry Throw.
    CObjectPtr OnDictionaryObject(const CObjectPtr& value) override {
        seen.push_back({m_pContext, m_bStore});
        if (value->GetEntry("Throw") != nullptr) throw 1;
        return CSplMrgCopier::OnDictionaryObject(value);
    }
    std::vector<std::pair<const CContext*, bool>> seen;
};

TEST(SplMrgCopierTest, TraverseCopiesUnderItsContextAndRestoresIt) {
    const CByteStreamPtr source =
        Memory(OnePageFile("", {"<< /Font << /F1 11 0 R >> >>", "<< /Type /Font >>", "<< /Throw 1 >>"}));
    CDocuments documents(source.Get());
    ASSERT_TRUE(documents.opened);
    CProbe copier(documents.input.Get(), documents.output.Get(), 0);
    ASSERT_TRUE(copier.Init(documents.input.Get(), documents.output.Get()));
    CFile* input = documents.input->GetFile();

    const CObjectPtr copy = copier.Traverse(input->GetObject(10, 0), copier.GetResourcesContext(), false);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetEntry("Font")->GetEntry("F1")->GetEntry("Type")->GetName(), "Font");
    ASSERT_FALSE(copier.seen.empty());
    EXPECT_EQ(copier.seen.front().first, g_aResources);
    EXPECT_FALSE(copier.seen.front().second);
    EXPECT_EQ(copier.m_pContext, nullptr);
    EXPECT_TRUE(copier.m_bStore);

    EXPECT_THROW(copier.Traverse(input->GetObject(12, 0), g_aAnnot, false), int);
    EXPECT_EQ(copier.m_pContext, nullptr);
    EXPECT_TRUE(copier.m_bStore);
}

// A copy that throws deep in a chain, past the objects filled in place,
// leaves none of the chain's copies locked, so that none stays unwritten.
TEST(SplMrgCopierTest, ThrowingCopyLeavesNoObjectLocked) {
    constexpr int kChain = 300;
    std::vector<std::string> chain;
    for (int index = 0; index < kChain - 1; ++index)
        chain.push_back("<< /S /JavaScript /Next " + std::to_string(11 + index) + " 0 R >>");
    chain.push_back("<< /Throw 1 >>");
    const CByteStreamPtr source = Memory(OnePageFile("", chain));
    CDocuments documents(source.Get());
    ASSERT_TRUE(documents.opened);
    CProbe copier(documents.input.Get(), documents.output.Get(), 0);
    ASSERT_TRUE(copier.Init(documents.input.Get(), documents.output.Get()));
    CFile* input = documents.input->GetFile();
    EXPECT_THROW(copier.Traverse(input->GetObject(10, 0), g_aAction, true), int);
    EXPECT_EQ(copier.m_pContext, nullptr);
    EXPECT_TRUE(copier.m_bStore);
    for (int number = 10; number < 10 + kChain; ++number) {
        const CObjectPtr copy = documents.output->GetFile()->GetOutputObject(input, number);
        ASSERT_NE(copy, nullptr) << number;
        EXPECT_FALSE(copy->IsLocked()) << number;
    }
}

TEST(SplMrgCopierTest, ErrorsCarryThePageAndTheInputFile) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "splmrgcopier_input.pdf";
    std::ofstream(path, std::ios::binary) << OnePageFile();
    const CByteStreamPtr source(new ZAZ::CFileStream(path.c_str(), ZAZ::CFileStream::eRead, nullptr));
    CDocuments documents(source.Get());
    ASSERT_TRUE(documents.opened);
    CProbe copier(documents.input.Get(), documents.output.Get(), 0);

    ZAZ::CError outside(0x80410401);
    copier.OnAddContextInfo(&outside);
    EXPECT_EQ(outside.GetProperties().Find("Page No."), nullptr);
    ASSERT_NE(outside.GetProperties().Find("Input File"), nullptr);

    copier.m_nCurrentPage = 3;
    ZAZ::CError inside(0x80410401);
    copier.OnAddContextInfo(&inside);
    ASSERT_NE(inside.GetProperties().Find("Page No."), nullptr);
    EXPECT_EQ(inside.GetProperties().Find("Page No.")->GetInteger(), 3);
    documents.input->Close();
    std::filesystem::remove(path);
}

// A copier without documents of the caller's refuses every part, reporting nothing.
TEST(SplMrgCopierTest, UnbuiltPartsAreRefused) {
    struct CRefused : CSplMrgCopier {
        using CSplMrgCopier::CSplMrgCopier;
        using CSplMrgCopier::m_pParent;
    };
    CRefused copier(nullptr, nullptr, 0);
    Testing::CArgumentContext context;
    copier.m_pParent = &context;
    EXPECT_EQ(copier.OnCopyStructParent(0, nullptr), nullptr);
    // Built, but a copier without documents of the caller's binds none.
    EXPECT_FALSE(copier.CopyPages(1, 1));
    EXPECT_EQ(copier.OnDoCopyPage(1), nullptr);
    EXPECT_FALSE(copier.OnCopyOutputIntent());
    EXPECT_FALSE(copier.OnCopyCatalog());
    EXPECT_FALSE(copier.OnCopyViewerProperties());
    EXPECT_FALSE(copier.CopyEmbeddedFiles(true));
    EXPECT_TRUE(copier.OnCopyEmbeddedFiles(nullptr, true));
    EXPECT_FALSE(copier.OnCopyFileversion(0));
    EXPECT_TRUE(context.reports.empty());
}

}  // namespace
}  // namespace PDF
