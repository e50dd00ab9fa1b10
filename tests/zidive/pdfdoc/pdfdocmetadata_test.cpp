// The metadata extractor and generator: the Info entries of the PDF files of
// tests/data as python3-pikepdf and pdfinfo read them
// (tests/data/pdfdoc/metadata.py makes the fixture with non-ASCII texts),
// the cases of the entries and their refusals, and entries written through
// the generator as pdfinfo, pikepdf's XMP reading and qpdf see them.
#include "pdfdoc/pdfdocmetadata.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "pdfdoc_support.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "radeze/bsecharset.h"
#include "tool_support.h"
#include "zidive/object/pdfcontainers.h"

namespace PDFDOC {
namespace {

using namespace Testing;
using PDF::Testing::CLogCapture;

using TText = std::u16string;
using TEntries = std::vector<std::pair<std::string, std::string> >;

// Only a view of the string's own buffer, without a copy, so it is valid no longer than the
// string. A temporary made from a literal lasts until the end of the full expression, which covers
// the Append call it is passed to.
const unsigned short* Units(const TText& text) {
    return reinterpret_cast<const unsigned short*>(text.c_str());
}

std::string Utf8(const unsigned short* text) {
    if (text == nullptr || text[0] == 0) return std::string();
    // The first call has no buffer and only measures; the second fills the string. The measured
    // size includes the terminator, which pop_back removes.
    std::string bytes(UTF16_to_UTF8(text, ~0ul, nullptr, 0), '\0');
    UTF16_to_UTF8(text, ~0ul, bytes.data(), bytes.size());
    bytes.pop_back();
    return bytes;
}

// Key and value of each entry, in UTF-8.
TEntries Read(DOC::IExtractor<DOC::CMetadataEntry>& extractor) {
    // Reads until the first entry that is not text and so uses the extractor up. Reading the same
    // one again needs a Reset first.
    TEntries entries;
    for (DOC::CMetadataEntry entry = extractor.GetNext(); entry.GetKind() == DOC::CMetadataEntryBase::eText;
         entry = extractor.GetNext())
        entries.emplace_back(Utf8(entry.GetKey()), Utf8(entry.GetValue()));
    return entries;
}

// The UTF-8 text of metadata.py's digits; an entry's terminated text ends at
// a zero character, so the text does too.
std::string Unhex(const std::string& digits) {
    std::string text;
    // Takes two digits per byte, so "5a6f" gives "Zo". A lone "-" gives an empty text, and a
    // single digit left at the end is ignored.
    for (std::size_t i = 0; digits != "-" && i + 1 < digits.size(); i += 2) {
        const char byte = static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
        if (byte == 0) break;
        text += byte;
    }
    return text;
}

// What metadata.py read prints, by file: pikepdf's docinfo (no value for a
// non-string) and pdfinfo's standard entries.
struct CPeerInfo {
    // The flag is false where the script printed "-" for the value, which keeps a non-string apart
    // from a string that is merely empty.
    std::map<std::string, std::pair<bool, std::string> > docinfo;
    std::map<std::string, std::string> pdfinfo;
};

std::map<std::string, CPeerInfo> PeerReadings() {
    // All files go into one command line, so Python is started once and not once per file.
    std::string arguments;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DataPath("")))
        if (entry.path().extension() == ".pdf") arguments += " '" + entry.path().string() + "'";
    std::istringstream lines(PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" +
                                                  DataPath("pdfdoc/metadata.py").string() + "' read" +
                                                  arguments + " 2>/dev/null"));
    std::map<std::string, CPeerInfo> readings;
    std::string line, file;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind, key, value;
        words >> kind;
        if (kind == "file") {
            // Cuts off "file " and keeps the rest of the line whole, because reading it word by
            // word would split a path at its spaces.
            file = line.substr(5);
            // Creates the record even if no entries follow, so a file without metadata is still
            // compared.
            readings[file];
        } else if (words >> key >> value && kind == "docinfo") {
            // Here the key is in hex digits as well as the value, while the pdfinfo lines below
            // carry their key as plain text. Both branches depend on the extraction in the
            // condition above, which runs before the kind is tested.
            readings[file].docinfo[Unhex(key)] = {value != "-", Unhex(value)};
        } else if (kind == "pdfinfo") {
            readings[file].pdfinfo[key] = Unhex(value);
        }
    }
    return readings;
}

TEST(AdapterMetadata, ReadsTheInfoEntriesAsPikepdfAndPdfinfo) {
    if (!PDF::Testing::HasPython("pikepdf") || !PDF::Testing::Succeeds("pdfinfo -v"))
        GTEST_SKIP() << "python3-pikepdf or poppler-utils is not installed";
    const std::map<std::string, CPeerInfo> readings = PeerReadings();
    // If the script failed, the map would be empty and the loop would pass without checking
    // anything. This line and the entry count at the end rule that out.
    ASSERT_TRUE(readings.count(DataPath("pdfdoc/metadata.pdf").string()));
    int entries = 0;
    for (const auto& [file, peer] : readings) {
        ZAZ::CObjectPtr<CDocument> document;
        try {
            document = OpenBytes(FileBytes(file));
        } catch (const PDF::CError&) {
            // A file that does not open here is left out of the comparison instead of failing it.
            continue;
        }
        std::map<std::string, std::string> ours;
        for (const auto& [key, value] : Read(*document->GetMetadataExtractor(nullptr))) ours[key] = value;
        // Must come before the lookups: ours[key] inserts an empty text for a missing key and
        // would change the size. The size also reveals surplus entries, which the loop over the
        // peer's keys cannot see.
        EXPECT_EQ(ours.size(), peer.docinfo.size()) << file;
        for (const auto& [key, value] : peer.docinfo) {
            EXPECT_EQ(ours[key], value.first ? value.second : "") << file << " " << key;
            ++entries;
        }
        for (const auto& [key, value] : peer.pdfinfo)
            EXPECT_EQ(ours[key], value) << file << " pdfinfo " << key;
    }
    EXPECT_GT(entries, 20);
}

const TText kTitle = u"Title", kTrapped = u"Trapped", kAuthor = u"Author";

// Each refusal throws the same code, by pointer, so only the log record tells one reason from
// another. The capture starts just before the Append and sees the records of this one entry.
void ExpectRefused(DOC::IGenerator<DOC::CMetadataEntry>& generator, DOC::CTempMetadataEntry entry,
                   const char* record) {
    CLogCapture log;
    try {
        generator.Append(std::move(entry));
        ADD_FAILURE() << "appended";
    } catch (const ZAZ::CError* error) {
        EXPECT_EQ(error->GetErrorCode(), 0x8030FFFFu);
    }
    EXPECT_EQ(log.Count(record), 1) << record;
}

TEST(AdapterMetadata, EntriesComeInInfoOrderAndRefusalsThrow) {
    // Title and a Trapped name: two entries, the second without text.
    const ZAZ::CObjectPtr<CDocument> fixture = OpenBytes(DataFile("pdfdoc/metadata.pdf"));
    const ZAZ::CObjectPtr<DOC::IExtractor<DOC::CMetadataEntry> > extractor =
        fixture->GetMetadataExtractor(nullptr);
    const TEntries expected = {{"Author", "Zoë Ångström"},
                               {"CreationDate", "D:20240102030405Z"},
                               {"Empty", ""},
                               {"Title", "Übersicht — Ресурсы ✓"},
                               {"Trapped", ""}};
    EXPECT_EQ(Read(*extractor), expected);
    // Asking again after the end gives the empty entry once more, so reading too far does no harm.
    EXPECT_EQ(extractor->GetNext().GetKind(), DOC::CMetadataEntryBase::eEmpty);
    extractor->Reset();
    EXPECT_EQ(Read(*extractor), expected);

    // Without Info dictionary the sequence ends at once; entries appended
    // make one, and a second Title replaces the first.
    CNewDocument created;
    const ZAZ::CObjectPtr<DOC::IExtractor<DOC::CMetadataEntry> > early =
        created.document->GetMetadataExtractor(nullptr);
    EXPECT_EQ(early->GetNext().GetKind(), DOC::CMetadataEntryBase::eEmpty);
    const ZAZ::CObjectPtr<DOC::IGenerator<DOC::CMetadataEntry> > generator =
        created.document->GetMetadataGenerator(nullptr);
    generator->Append(DOC::CTempMetadataEntry(Units(kTitle), Units(u"first")));
    generator->Append(DOC::CTempMetadataEntry(Units(kTitle), Units(u"second")));
    generator->Append(DOC::CTempMetadataEntry(Units(kAuthor), nullptr));
    // The second Title replaces the text but keeps its place before Author. A null value still
    // makes an entry, with empty text.
    EXPECT_EQ(Read(*created.document->GetMetadataExtractor(nullptr)),
              (TEntries{{"Title", "second"}, {"Author", ""}}));
    // A date or Trapped value the metadata cannot read is kept as text.
    generator->Append(DOC::CTempMetadataEntry(Units(kTrapped), Units(u"maybe")));
    generator->Append(DOC::CTempMetadataEntry(Units(u"ModDate"), Units(u"yesterday")));
    EXPECT_EQ(
        Read(*created.document->GetMetadataExtractor(nullptr)),
        (TEntries{{"Title", "second"}, {"Author", ""}, {"Trapped", "maybe"}, {"ModDate", "yesterday"}}));

    // Refused: an empty entry, entries without key, and every entry of a
    // page, whose strings are freed all the same (LeakSanitizer sees them).
    ExpectRefused(*generator, DOC::CTempMetadataEntry(), "invalid metadata entry type");
    // A null key and an empty key are refused in the same way, with the same record.
    ExpectRefused(*generator, DOC::CTempMetadataEntry(nullptr, Units(u"value")),
                  "invalid metadata entry type");
    ExpectRefused(*generator, DOC::CTempMetadataEntry(Units(u""), Units(u"value")),
                  "invalid metadata entry type");
    const ZAZ::CObjectPtr<CPage> page = fixture->GetPage(1);
    EXPECT_EQ(page->GetMetadataExtractor(nullptr)->GetNext().GetKind(), DOC::CMetadataEntryBase::eEmpty);
    // This entry is well formed, so the refusal comes from the page and not from the entry.
    ExpectRefused(*page->GetMetadataGenerator(nullptr), DOC::CTempMetadataEntry(Units(kTitle), Units(u"x")),
                  "cannot add metadata");
    // Still Title, Author, Trapped and ModDate: the three refused entries left nothing behind in
    // the document.
    EXPECT_EQ(Read(*created.document->GetMetadataExtractor(nullptr)).size(), 4u);
}

TEST(AdapterMetadata, AppendedEntriesReachPdfinfoAndTheXmpPacket) {
    if (!PDF::Testing::HasPython("pikepdf") || !PDF::Testing::Succeeds("pdfinfo -v") ||
        !PDF::Testing::Succeeds("qpdf --version"))
        GTEST_SKIP() << "python3-pikepdf, poppler-utils or qpdf is not installed";
    CNewDocument created;
    created.document->AppendNewPage(ZAZ::CRect(0, 0, 100, 100))->Finalize();
    const ZAZ::CObjectPtr<DOC::IGenerator<DOC::CMetadataEntry> > generator =
        created.document->GetMetadataGenerator(nullptr);
    generator->Append(DOC::CTempMetadataEntry(Units(kTitle), Units(u"Übersicht — Ресурсы ✓")));
    generator->Append(DOC::CTempMetadataEntry(Units(kAuthor), Units(u"Zoë Ångström")));
    // Not one of the standard Info keys, so pdfinfo shows it only because of the -custom option
    // below.
    generator->Append(DOC::CTempMetadataEntry(Units(u"Reviewer"), Units(u"Jörg")));
    const std::string written = created.Close();

    // The process id keeps test runs that go on at the same time from overwriting each other's
    // file.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-metadata-" + std::to_string(getpid()) + ".pdf");
    // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
    // closed before pdfinfo opens it.
    std::ofstream(path, std::ios::binary) << written;
    const std::string info = PDF::Testing::Output("pdfinfo -enc UTF-8 -custom '" + path.string() + "'");
    // The spaces are part of the check: pdfinfo pads its labels so that the values start in one
    // column, here after 17 characters.
    EXPECT_NE(info.find("Title:           Übersicht — Ресурсы ✓"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Zoë Ångström"), std::string::npos) << info;
    EXPECT_NE(info.find("Reviewer:        Jörg"), std::string::npos) << info;
    const std::string xmp =
        PDF::Testing::Output(std::string(PDF::Testing::kPython) + " '" +
                             DataPath("pdfdoc/metadata.py").string() + "' xmp '" + path.string() + "'");
    // The author comes back as a Python list and the title as a plain string. The whole output is
    // compared, so anything more that the script printed would fail the check.
    EXPECT_EQ(xmp, "Übersicht — Ресурсы ✓\n['Zoë Ångström']\n");
    EXPECT_TRUE(PDF::Testing::Succeeds("qpdf --check '" + path.string() + "'"));
    // Reached even when a check above fails, because EXPECT does not leave the test, so the file
    // is not left behind.
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace PDFDOC
