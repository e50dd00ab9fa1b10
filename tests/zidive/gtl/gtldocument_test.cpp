// The output document of the assembly layer: its output intent, the merge of
// an input's conformance, the viewer settings, the parent tree and the copy
// of metadata.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cvrndoc/doclcms.h"
#include "gtl/gtl_support.h"
#include "object/pdfvalueaccess.h"
#include "pdfbuilder.h"
#include "pdfcopy/copier_support.h"
#include "tool_support.h"
#include "zidive/color/pdfciecolorspace.h"
#include "zidive/document/pdfxmp.h"

namespace PDF::GTL {
namespace {

using Testing::CAssembly;

// The length is passed on its own, so a zero byte inside the string does not cut the text short.
std::string Text(const CObjectPtr& string) {
    const CString& bytes = StringOf(string);
    return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetLength());
}

// Saves the built-in sRGB profile to a memory stream and makes the output's ICC colour space from
// it, with DeviceRGB as the alternate space. The answer is null when the profile cannot be made or
// saved, so callers check it before use.
CICCBasedColorSpace* SRGBSpace(COutputDocument& output) {
    const std::unique_ptr<DOC::ClcmsProfile> profile(DOC::ClcmsProfile::CreatesRGBProfile());
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> bytes(new ZAZ::CMemoryStream());
    if (profile == nullptr || !profile->Save(bytes.Get())) return nullptr;
    // The same stream is written and then read, so its position has to go back to the start in
    // between.
    bytes->Reset();
    return output.CreateICCColorSpace(bytes.Get(), output.CreateColorSpace(DOC::IColorSpace::eDeviceRGB));
}

TEST(GtlOutputDocument, OutputIntentTextsComeFromTheCallerOrTheProfile) {
    const std::unique_ptr<DOC::ClcmsProfile> builtIn(DOC::ClcmsProfile::CreatesRGBProfile());
    // Read from the profile at run time, so the expected texts below follow the colour library. It
    // must not be empty, or a fallback to the profile could not be told from a text left out.
    const std::string description = builtIn->TakeProductDesc();
    ASSERT_FALSE(description.empty());
    const CTextString id("Id"), info("Info"), condition("Condition"), empty;
    // The caller's texts count only when both identifier and info are given and not empty.
    // Otherwise all three come from the profile: the third row passes "Condition" without an info
    // and still expects the description. With identifier and info present, a null condition just
    // gives an empty text. Pointers are used because null and an empty text are separate cases.
    const struct {
        const CTextString *id, *info, *condition;
        std::string identifier, information, outputCondition;
    } cases[] = {
        {&id, &info, &condition, "Id", "Info", "Condition"},
        {&id, &info, nullptr, "Id", "Info", ""},
        {&id, nullptr, &condition, description, description, description},
        {&id, &empty, nullptr, description, description, description},
        {nullptr, nullptr, nullptr, description, description, description},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.identifier + "/" + test.information);
        // A new assembly for each row, so that no intent set by an earlier row can satisfy the
        // checks.
        CAssembly assembly(ePDFA2b);
        CICCBasedColorSpace* space = SRGBSpace(*assembly.Output());
        ASSERT_NE(space, nullptr);
        ASSERT_TRUE(assembly.Output()->SetOutputIntent(space, test.id, test.info, test.condition));
        const CObjectPtr intent = assembly.Output()->GetOutputIntent();
        ASSERT_NE(intent, nullptr);
        // PDF/A-2 keeps the subtype name of the first part, so the 1 is right for an ePDFA2b
        // output.
        EXPECT_TRUE(NameIs(Entry(intent, "S"), "GTS_PDFA1"));
        EXPECT_EQ(Text(Entry(intent, "OutputConditionIdentifier")), test.identifier);
        EXPECT_EQ(Text(Entry(intent, "Info")), test.information);
        EXPECT_EQ(Text(Entry(intent, "OutputCondition")), test.outputCondition);
        EXPECT_NE(Entry(intent, "DestOutputProfile"), nullptr);
    }
}

TEST(GtlOutputDocument, AnInputOfAnotherMajorVersionDoesNotMerge) {
    CAssembly later(ePDF20);
    later.Output()->CreatePage(CRect(0, 0, 10, 10));
    const ZAZ::CObjectPtr<CPage> page = later.Output()->CreatePage(CRect(0, 0, 10, 10));
    ASSERT_TRUE(later.Output()->AppendPage(*page));
    CAssembly earlier(ePDF17);
    CInputDocument* input = earlier.AddInput(later.Close());
    ASSERT_NE(input, nullptr);
    // A 2.0 input is refused by a 1.7 output, and the refusal must leave the output's own version
    // as it was.
    EXPECT_FALSE(earlier.Output()->MergeCompliance(input));
    EXPECT_EQ(earlier.Output()->GetCompliance().GetCode(), ePDF17);
    // After the refusal the output still closes to bytes that open as an input, and an assembly
    // created without conformance accepts them. A null input is answered with false.
    CAssembly plain;
    CInputDocument* again = plain.AddInput(earlier.Close());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(plain.Output()->MergeCompliance(again));
    EXPECT_FALSE(plain.Output()->MergeCompliance(nullptr));
}

TEST(GtlOutputDocument, ViewerSettingsReplaceTheCatalogsThree) {
    CAssembly assembly;
    const CObjectPtr catalog = assembly.Output()->GetCatalog();
    ASSERT_NE(catalog, nullptr);
    // Set directly in the catalog and absent from the settings below, so its disappearance shows
    // that the call replaces the entries and does not merge them.
    catalog->AddEntry("PageMode", CObjectPtr(new CNameObject("UseOutlines")));
    const CObjectPtr settings(new CDictionaryObject());
    settings->AddEntry("PageLayout", CObjectPtr(new CNameObject("TwoColumnLeft")));
    settings->AddEntry("ViewerPreferences", CObjectPtr(new CDictionaryObject()));
    assembly.Output()->SetViewerSettings(settings.Get());
    EXPECT_EQ(catalog->GetEntry("PageMode"), nullptr);
    EXPECT_TRUE(NameIs(catalog->GetEntry("PageLayout"), "TwoColumnLeft"));
    EXPECT_NE(catalog->GetEntry("ViewerPreferences"), nullptr);
    // Null settings remove the entries that the first call had set.
    assembly.Output()->SetViewerSettings(nullptr);
    EXPECT_EQ(catalog->GetEntry("PageLayout"), nullptr);
    EXPECT_EQ(catalog->GetEntry("ViewerPreferences"), nullptr);
}

TEST(GtlOutputDocument, ParentTreeNeedsAStructureRoot) {
    CAssembly assembly;
    // Even the document's own parent tree is refused without a structure root, and the failed call
    // must not leave a new root in the catalog.
    EXPECT_FALSE(assembly.Output()->SetParentTree(assembly.Output()->GetParentTree()));
    EXPECT_EQ(assembly.Output()->GetCatalog()->GetEntry("StructTreeRoot"), nullptr);
}

// Takes the getter as a member pointer, so one helper reads both title and producer. Units are
// narrowed to char, which suits ASCII texts only.
std::string Title(CMetadata& metadata, std::size_t (CMetadata::*get)(unsigned short*, std::size_t) const) {
    // Zeroed first, so the loop below ends at once if the getter writes nothing. Texts must stay
    // shorter than 64 units to keep a terminating zero.
    unsigned short buffer[64] = {};
    (metadata.*get)(buffer, 64);
    std::string text;
    for (const unsigned short* unit = buffer; *unit != 0; ++unit) text += static_cast<char>(*unit);
    return text;
}

TEST(GtlOutputDocument, CopiedMetadataHasNoProducerNorModificationDate) {
    CAssembly source;
    const ZAZ::CObjectPtr<CPage> page = source.Output()->CreatePage(CRect(0, 0, 10, 10));
    ASSERT_TRUE(source.Output()->AppendPage(*page));
    CAssembly assembly;
    CInputDocument* input = assembly.AddInput(source.Close());
    ASSERT_NE(input, nullptr);
    const CObjectPtr info(new CDictionaryObject());
    info->AddEntry("Title", CObjectPtr(new CStringObject(CString("Kept"))));
    info->AddEntry("Producer", CObjectPtr(new CStringObject(CString("Gone"))));
    info->AddEntry("ModDate", CObjectPtr(new CStringObject(CString("D:20200101000000Z"))));
    const ZAZ::CObjectPtr<CMetadata> metadata(
        new CMetadata(input, info.Get(), static_cast<XMP::CPacket*>(nullptr)));
    // Proves that the producer is readable before the copy, so that its absence afterwards is the
    // work of CopyMetadata.
    ASSERT_EQ(Title(*metadata, &CMetadata::GetProducer), "Gone");
    const ZAZ::CObjectPtr<CMetadata> copy = assembly.Output()->CopyMetadata(input, metadata.Get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Title(*copy, &CMetadata::GetTitle), "Kept");
    EXPECT_EQ(Title(*copy, &CMetadata::GetProducer), "");
    CDate date;
    EXPECT_FALSE(copy->GetModDate(date));
}

// A one-page file of the header's version.
std::string OnePage(const std::string& version) {
    // The version stands in the header alone, as the catalog has no Version entry. The four bytes
    // above 127 in the comment line mark the file as binary.
    PDF::Testing::CPdfBuilder builder("%PDF-" + version + "\n%\xE2\xE3\xCF\xD3\n");
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R] /Count 1>>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 10 10]>>");
    builder.XRefTable("/Size 4 /Root 1 0 R");
    return builder.Text();
}

// The version qpdf reads in a file, which it takes from the header alone.
std::string QpdfVersion(const std::string& bytes) {
    // The process id keeps test processes that run at the same time from sharing a file.
    const std::string path = ::testing::TempDir() + "merged-" + std::to_string(getpid()) + ".pdf";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // qpdf opens it.
    std::ofstream(path, std::ios::binary) << bytes;
    const std::string shown = PDF::Testing::Output("qpdf --check '" + path + "' 2>&1");
    std::filesystem::remove(path);
    const std::size_t at = shown.find("PDF Version: ");
    // 13 is the length of "PDF Version: " and 3 that of a version such as "1.7". Without the label
    // the answer is empty, and the caller's comparison fails.
    return at != std::string::npos ? shown.substr(at + 13, 3) : std::string();
}

// A document created without conformance is written in the highest version
// of the sources merged into it, whatever their order: the header names it,
// for the readers that read the version there, even when the first source
// fixed it lower before its pages were written.
TEST(GtlOutputDocument, AMergeIsWrittenInItsSourcesHighestVersion) {
    const std::string pdfa2 = PDF::Testing::ReadFileBytes(std::filesystem::path(CVRN_TEST_DATA_DIR) /
                                                          "compliance" / "gs-pdfa2.pdf");
    const struct {
        const char* name;
        std::vector<std::string> sources;
    } cases[] = {
        {"1.4 then 1.7", {OnePage("1.4"), OnePage("1.7")}},
        {"1.7 then 1.4", {OnePage("1.7"), OnePage("1.4")}},
        {"1.4 then PDF/A-2b", {OnePage("1.4"), pdfa2}},
        {"1.3, 1.5, then 1.6", {OnePage("1.3"), OnePage("1.5"), OnePage("1.6")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAssembly assembly;
        for (const std::string& source : c.sources) {
            CInputDocument* input = assembly.AddInput(source);
            ASSERT_NE(input, nullptr);
            // Each source is merged and its pages appended before the next one is opened, so a
            // later source raises the version after pages have already been written.
            ASSERT_TRUE(assembly.Output()->MergeCompliance(input));
            ASSERT_TRUE(Testing::CopyAndAppendAll(*assembly.Output(), input, 0));
        }
        // The row with three sources is the only one that ends at 1.6. A new row must fit this
        // rule or change it.
        const std::string expected = c.sources.size() == 3 ? "1.6" : "1.7";
        EXPECT_EQ(assembly.Output()->GetCompliance().GetCode(), expected == "1.7" ? ePDF17 : ePDF16);
        const std::string bytes = assembly.Close();
        ASSERT_FALSE(bytes.empty());
        // Eight characters cover "%PDF-" and the three of the version.
        EXPECT_EQ(bytes.substr(0, 8), "%PDF-" + expected);
        EXPECT_EQ(QpdfVersion(bytes), expected);
    }
}

}  // namespace
}  // namespace PDF::GTL
