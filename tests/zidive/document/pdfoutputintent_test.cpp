// Output intents written from the ICC profiles of ghostscript, colord and
// icc-profiles-free (Debian libgs-common, colord-data, icc-profiles-free)
// under each conformance's version limit, and the kind of
// intent read back from the catalog of an opened file; the written profile
// stream is compared with its source and what Little CMS reads of it
// through PIL (python3-pil).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "document_support.h"
#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

// File names are appended directly, so the trailing slash is needed. A name starting with "../"
// leads to a neighbouring directory of profiles.
const std::string kProfiles = "/usr/share/color/icc/ghostscript/";

// One profile from each of the three directories is checked, and the tests skip instead of failing
// when one is missing.
bool HasProfiles() {
    return std::filesystem::exists(kProfiles + "ps_cmyk.icc") &&
           std::filesystem::exists(kProfiles + "../sRGB.icc") &&
           std::filesystem::exists(kProfiles + "../colord/sRGB.icc");
}

CByteStreamPtr ProfileStream(const std::string& name) {
    const std::vector<unsigned char> bytes = Testing::LoadFile(kProfiles + name);
    return Testing::Memory(std::string(bytes.begin(), bytes.end()));
}

int IntentCount(CDocument& document) {
    const CObjectPtr intents = document.GetCatalog()->GetEntry("OutputIntents");
    // A catalog without the entry counts as 0, the same as one with an empty array.
    return intents != nullptr ? intents->GetSize() : 0;
}

TEST(OutputIntent, ProfileVersionAndColourSpaceDecide) {
    if (!HasProfiles()) GTEST_SKIP() << "the ICC profiles are missing";
    // PDF/A-1b takes versions 2.1 and 2.3 but refuses 4.2 and 4.4, which PDF/A-2b accepts. The
    // colour space is a separate condition: gray is refused even under PDF 1.7, where no version
    // limit applies.
    const struct {
        TPDFCompliance compliance;
        const char* profile;  // version, colour space
        bool accepted;
        CDocument::TOutputIntentColorSpace kind;
    } cases[] = {
        {ePDFA1b, "ps_cmyk.icc", false, CDocument::eOutputIntentNone},         // 4.2 CMYK
        {ePDFA2b, "ps_cmyk.icc", true, CDocument::eOutputIntentCMYK},          // 4.2 CMYK
        {ePDFA3b, "ps_rgb.icc", true, CDocument::eOutputIntentRGB},            // 4.2 RGB
        {ePDFA1b, "default_cmyk.icc", true, CDocument::eOutputIntentCMYK},     // 2.1 CMYK
        {ePDFA1b, "srgb.icc", true, CDocument::eOutputIntentRGB},              // 2.1 RGB
        {ePDF17, "ps_rgb.icc", true, CDocument::eOutputIntentRGB},             // no limit
        {ePDF17, "default_gray.icc", false, CDocument::eOutputIntentNone},     // gray
        {ePDFA2b, "lab.icc", false, CDocument::eOutputIntentNone},             // Lab
        {ePDFA1b, "../colord/sRGB.icc", false, CDocument::eOutputIntentNone},  // 4.4 RGB
        {ePDFA2b, "../colord/sRGB.icc", true, CDocument::eOutputIntentRGB},    // 4.4 RGB
        {ePDFA1b, "../sRGB.icc", true, CDocument::eOutputIntentRGB},           // 2.3 RGB
    };
    for (const auto& c : cases) {
        // Intents accumulate in a document, so each row needs a fresh one for its count of 0 or 1
        // to mean anything.
        Testing::CNewDocument made(c.compliance);
        ASSERT_TRUE(made.created);
        const CByteStreamPtr profile = ProfileStream(c.profile);
        const CObjectPtr stream = made.creator.SetOutputIntent(profile.Get());
        EXPECT_EQ(stream != nullptr, c.accepted) << c.profile << " " << c.compliance;
        // A refusal must leave no half-made intent in the catalog.
        EXPECT_EQ(IntentCount(made.creator), c.accepted ? 1 : 0) << c.profile;
        // An accepted profile settles the kind at once, with no call to DetermineOutputIntent.
        EXPECT_EQ(made.creator.IsOutputIntentDetermined(), c.accepted) << c.profile;
        // A refused profile has no stream, and the N check below would dereference null.
        if (!c.accepted) continue;
        EXPECT_EQ(made.creator.GetOutputIntentColorSpace(), c.kind) << c.profile;
        // N is the number of colour components, 3 for RGB and 4 for CMYK.
        EXPECT_EQ(stream->GetEntry("N")->GetIntegerValue(), c.kind == CDocument::eOutputIntentRGB ? 3 : 4);
    }
}

TEST(OutputIntent, RegisteredIntentsAppendAndAGrayOneCounts) {
    if (!HasProfiles()) GTEST_SKIP() << "the ICC profiles are missing";
    Testing::CNewDocument made(ePDFA2b);
    ASSERT_TRUE(made.creator.SetOutputIntent((kProfiles + "srgb.icc").c_str()) != nullptr);
    ASSERT_TRUE(made.creator.SetOutputIntent((kProfiles + "ps_cmyk.icc").c_str()) != nullptr);
    EXPECT_EQ(IntentCount(made.creator), 2);
    // The intent set last decides the kind, so CMYK replaces the RGB of the first one.
    EXPECT_EQ(made.creator.GetOutputIntentColorSpace(), CDocument::eOutputIntentCMYK);
    // An intent copied from elsewhere may be gray; a PDF/A-2 one above
    // version 4 may not.
    const CObjectPtr copied(new CDictionaryObject());
    EXPECT_TRUE(made.creator.DoSetOutputIntent(copied, 0x02100000, DOC::CCMS::eGray));
    EXPECT_EQ(made.creator.GetOutputIntentColorSpace(), CDocument::eOutputIntentGray);
    // The version is in the high byte, so 0x05000000 is refused as version 5. The next call has
    // the version that was accepted for gray and is refused for Lab alone.
    EXPECT_FALSE(made.creator.DoSetOutputIntent(copied, 0x05000000, DOC::CCMS::eRGB));
    EXPECT_FALSE(made.creator.DoSetOutputIntent(copied, 0x02100000, DOC::CCMS::eLab));
    // Two profiles and the copied gray intent; the two refusals added nothing, and the kind stays
    // gray.
    EXPECT_EQ(IntentCount(made.creator), 3);
    EXPECT_EQ(made.creator.GetOutputIntentColorSpace(), CDocument::eOutputIntentGray);
    EXPECT_TRUE(made.creator.SetOutputIntent("") == nullptr);
    // The cast selects the overload that takes a path, as a stream pointer could be null as well.
    // An empty path, a null path and a missing file each return null.
    EXPECT_TRUE(made.creator.SetOutputIntent(static_cast<const char*>(nullptr)) == nullptr);
    EXPECT_TRUE(made.creator.SetOutputIntent((kProfiles + "missing.icc").c_str()) == nullptr);
}

// A catalog with these output intents, the profiles given by name (an
// empty name for an intent without profile).
std::string FileWithIntents(const std::vector<std::pair<const char*, std::string>>& intents) {
    // The array is built by hand because SetOutputIntent refuses gray and Lab profiles, and these
    // files need them, along with other subtypes and intents without a profile.
    Testing::CNewDocument made;
    CFile* file = made.creator.GetFile();
    const CObjectPtr array(new CArrayObject());
    for (const auto& [subtype, profile] : intents) {
        const CObjectPtr intent(new CDictionaryObject());
        intent->AddEntry("Type", CObjectPtr(new CNameObject("OutputIntent")));
        intent->AddEntry("S", CObjectPtr(new CNameObject(subtype)));
        if (!profile.empty()) {
            const CObjectPtr stream = file->CreateObject(0, 0, kNoObjectStream);
            stream->Encode(ProfileStream(profile).Get(), "FlateDecode", CObjectPtr());
            intent->AddEntry("DestOutputProfile", stream);
        }
        array->Add(intent);
    }
    // Added even when there are no intents, so the first case reads an empty array rather than a
    // catalog without the entry.
    made.creator.GetCatalog()->AddEntry("OutputIntents", array);
    return made.Written();
}

TEST(OutputIntent, OpenedFileAnswersItsFirstPdfAIntent) {
    if (!HasProfiles()) GTEST_SKIP() << "the ICC profiles are missing";
    // Intents of another subtype, such as GTS_PDFX, are passed over. The first GTS_PDFA1 intent
    // then decides alone: if it has no profile or a Lab one, the answer is none, even though a
    // usable intent follows. Gray is a valid answer here, unlike when a profile is set.
    const struct {
        std::vector<std::pair<const char*, std::string>> intents;
        CDocument::TOutputIntentColorSpace kind;
    } cases[] = {
        {{}, CDocument::eOutputIntentNone},
        {{{"GTS_PDFX", "ps_cmyk.icc"}, {"GTS_PDFA1", "srgb.icc"}}, CDocument::eOutputIntentRGB},
        {{{"GTS_PDFA1", ""}, {"GTS_PDFA1", "srgb.icc"}}, CDocument::eOutputIntentNone},
        {{{"GTS_PDFA1", "default_gray.icc"}}, CDocument::eOutputIntentGray},
        {{{"GTS_PDFA1", "lab.icc"}, {"GTS_PDFA1", "ps_cmyk.icc"}}, CDocument::eOutputIntentNone},
        {{{"GTS_PDFA1", "ps_cmyk.icc"}}, CDocument::eOutputIntentCMYK},
    };
    for (const auto& c : cases) {
        Testing::CUpdatedDocument opened(FileWithIntents(c.intents));
        ASSERT_TRUE(opened.opened);
        // Opening the file does not examine the intents; that waits for DetermineOutputIntent.
        EXPECT_FALSE(opened.document.IsOutputIntentDetermined());
        opened.document.DetermineOutputIntent();
        // Holds for the rows that expect none too: having found nothing also counts as determined.
        EXPECT_TRUE(opened.document.IsOutputIntentDetermined());
        EXPECT_EQ(opened.document.GetOutputIntentColorSpace(), c.kind) << c.intents.size();
        opened.document.Close();
        // Closing discards the answer, which belonged to the closed file.
        EXPECT_FALSE(opened.document.IsOutputIntentDetermined());
    }
}

TEST(OutputIntent, WrittenProfileIsTheSourceAsLittleCmsReadsIt) {
    if (!HasProfiles() || !Testing::HasPython("pikepdf") || !Testing::HasPython("PIL.ImageCms"))
        GTEST_SKIP() << "pikepdf or PIL is missing";
    for (const std::string profile :
         {"srgb.icc", "ps_cmyk.icc", "default_cmyk.icc", "../sRGB.icc", "../compatibleWithAdobeRGB1998.icc",
          "../colord/AdobeRGB1998.icc", "../colord/ProPhotoRGB.icc"}) {
        Testing::CNewDocument made(ePDFA2b);
        ASSERT_TRUE(made.creator.SetOutputIntent((kProfiles + profile).c_str()) != nullptr);
        // The process id keeps test processes that run at the same time from sharing a file.
        // Within one process each profile reuses the name after the previous file was removed.
        const std::string path = ::testing::TempDir() + "intent-" + std::to_string(getpid()) + ".pdf";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before qpdf reads it.
        std::ofstream(path, std::ios::binary) << made.Written();
        ASSERT_TRUE(Testing::Succeeds("qpdf --check '" + path + "'")) << profile;
        // Prints one line of answers: whether the embedded bytes equal the source, N, the colour
        // space, whether the three text entries agree with each other and with the profile's
        // description, and the subtype. The strip calls drop padding, such as the blank that fills
        // RGB up to four characters.
        const std::string answer = Testing::RunPython(R"(
import io, sys, pikepdf
from PIL import ImageCms
pdf = pikepdf.open(sys.argv[1])
intent = pdf.Root.OutputIntents[0]
data = intent.DestOutputProfile.read_bytes()
source = open(sys.argv[2], 'rb').read()
icc = ImageCms.ImageCmsProfile(io.BytesIO(data)).profile
same = str(intent.OutputCondition) == str(intent.OutputConditionIdentifier) == str(intent.Info)
print(data == source, int(intent.DestOutputProfile.N), icc.xcolor_space.strip(),
      str(intent.OutputCondition).strip() == icc.profile_description.strip() and same, intent.S)
)",
                                                      "'" + path + "' '" + kProfiles + profile + "'");
        // The expected N and colour space follow from the file name. For ps_cmyk.icc the whole
        // answer is "True 4 CMYK True /GTS_PDFA1".
        const std::string space = profile.find("cmyk") == std::string::npos ? "3 RGB" : "4 CMYK";
        EXPECT_EQ(answer, "True " + space + " True /GTS_PDFA1\n") << profile;
        // A failed ASSERT above returns first, so a file that qpdf rejects stays on disk.
        std::filesystem::remove(path);
    }
}

}  // namespace
}  // namespace PDF
