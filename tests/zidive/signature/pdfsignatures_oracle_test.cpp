// Signature fields of files signed by openssl, compared with what pdfsig
// (poppler-utils), pikepdf and openssl ts read from them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "python_support.h"
#include "radeze/bsefilestream.h"
#include "signature_support.h"
#include "stream_support.h"
#include "tool_support.h"
#include "zidive/signature/pdfsignatures.h"

namespace PDF {
namespace {

using PDFSIG::CDocumentTimeStamp;
using PDFSIG::CSignatureField;
using PDFSIG::CSignedSignatureField;
namespace fs = std::filesystem;

// Runs PDF tools on signed files, parses the text they print and holds our fields against it. The
// helpers bring both sides to one form: dates in pdfsig's layout, signature values as hex. Compare
// does the matching, by position for pdfsig and by field name for pikepdf. A Python script makes
// the files once for the suite; one test compares the whole set, one updates an encrypted file
// first, and one looks at files kept with the test data.
const fs::path kData = fs::path(CVRN_TEST_DATA_DIR);

// What pdfsig says of one field.
struct TPeerField {
    // The strings stay empty where pdfsig prints nothing, and Compare relies on that.
    std::string name;
    bool bSigned = false;
    std::string signer;
    std::string time;
    std::string type;
    std::string total;  // "total", "not total" or "" (no ranges shown)
};

// A "Signature #" line opens a new record and the lines after it fill the latest one, so the
// result is in pdfsig's order. No output gives an empty list.
std::vector<TPeerField> Pdfsig(const fs::path& file) {
    // TZ=UTC makes the printed times comparable with PeerTime, which converts to UTC too.
    std::istringstream lines(Testing::Output("TZ=UTC pdfsig -nocert '" + file.string() + "' 2>/dev/null"));
    std::vector<TPeerField> fields;
    auto value = [](const std::string& line, const std::string& key) {
        const std::size_t at = line.find(key);
        // The \x01 mark means that the key is not on this line. An empty string could not say so,
        // as a key may stand there with nothing after it.
        return at == std::string::npos ? std::string("\x01") : line.substr(at + key.size());
    };
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("Signature #", 0) == 0) fields.emplace_back();
        // Skips what is printed before the first signature; back() needs at least one record.
        if (fields.empty()) continue;
        TPeerField& field = fields.back();
        if (std::string v = value(line, "Signature Field Name: "); v != "\x01") field.name = v;
        if (std::string v = value(line, "Signer Certificate Common Name: "); v != "\x01") {
            // Having a signer line at all is what counts as signed, even when the name is
            // "(null)".
            field.bSigned = true;
            field.signer = v == "(null)" ? "" : v;
        }
        if (std::string v = value(line, "Signing Time: "); v != "\x01")
            field.time = v == "Jan 01 1970 00:00:00" ? "" : v;
        if (std::string v = value(line, "Signature Type: "); v != "\x01") field.type = v;
        // The capital T keeps this from matching "- Not total document signed", so a line sets at
        // most one of the two values.
        if (line.find("- Total document signed") != std::string::npos) field.total = "total";
        if (line.find("- Not total document signed") != std::string::npos) field.total = "not total";
    }
    return fields;
}

// A date as pdfsig prints it, in UTC.
std::string PeerTime(ZAZ::CDate date) {
    date.ToUTC();
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[40];
    // Month 1 gives index 0 and month 12 gives 11; the remainder also keeps a month of 0 inside
    // the table. 3 February 2001, 04:05:06 becomes "Feb 03 2001 04:05:06".
    std::snprintf(text, sizeof text, "%s %02d %04d %02d:%02d:%02d", kMonths[(date.GetMonth() + 11) % 12],
                  date.GetDay(), date.GetYear(), date.GetHour(), date.GetMinute(), date.GetSecond());
    return text;
}

// The time openssl ts prints for a time-stamp token, as pdfsig would.
std::string TokenTime(const fs::path& token) {
    const std::string out =
        Testing::Output("openssl ts -reply -token_in -in '" + token.string() + "' -text 2>/dev/null");
    const std::size_t at = out.find("Time stamp: ");
    // "?" equals no printed date, so a token that openssl can't read fails the comparison.
    if (at == std::string::npos) return "?";
    std::tm parts{};
    // "Time stamp: " is 12 characters long. openssl puts the year after the time and pdfsig before
    // it, hence the parsing and printing again.
    std::istringstream(out.substr(at + 12)) >> std::get_time(&parts, "%b %d %H:%M:%S %Y");
    char text[40];
    std::strftime(text, sizeof text, "%b %d %Y %H:%M:%S", &parts);
    return text;
}

// pikepdf's /Contents of every field with a value, by field name.
std::map<std::string, std::string> PikepdfContents(const fs::path& file) {
    // Only the entries of /Fields themselves are visited, not their /Kids, so a nested field has
    // no entry in the result.
    std::istringstream lines(
        Testing::RunPython("import pikepdf, sys\n"
                           "pdf = pikepdf.open(sys.argv[1])\n"
                           "for f in pdf.Root.AcroForm.Fields:\n"
                           "    v = f.get('/V')\n"
                           "    if v is not None and '/Contents' in v:\n"
                           "        print(str(f.T), bytes(v.Contents).hex().upper())\n",
                           "'" + file.string() + "'"));
    std::map<std::string, std::string> contents;
    // Reads pairs split at white space, which holds as long as field names contain none.
    for (std::string name, hex; lines >> name >> hex;) contents[name] = hex;
    return contents;
}

std::string StreamHex(const ZAZ::CObjectPtr<IByteStream>& stream) {
    if (stream == nullptr) return "";
    std::vector<unsigned char> bytes(static_cast<std::size_t>(stream->GetLength()));
    // Goes back to the start, as the stream may be handed over at another position.
    stream->Reset();
    if (!bytes.empty()) stream->ReadAll(bytes.data(), static_cast<unsigned long>(bytes.size()));
    return Testing::Hex(bytes);
}

class SignatureOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = fs::temp_directory_path() / ("cvrn-signed-" + std::to_string(getpid()));
        // Clears what an earlier process with the same id may have left behind.
        fs::remove_all(s_folder);
        // The chain stops at the first failure, so the script runs only when the tools tested
        // before it are there.
        s_made = Testing::HasPython("pikepdf") && Testing::Succeeds("command -v pdfsig") &&
                 Testing::Succeeds("command -v qpdf") &&
                 Testing::Succeeds(std::string(Testing::kPython) + " '" +
                                   (kData / "signatures" / "make_signed.py").string() + "' '" +
                                   s_folder.string() + "'");
    }
    static void TearDownTestSuite() { fs::remove_all(s_folder); }

    void SetUp() override {
        if (!s_made) GTEST_SKIP() << "needs openssl, pdfsig, qpdf and python3-pikepdf";
    }

    // Our fields of a file against pdfsig's, the manifest's kinds and the
    // values pdfsig dumps and pikepdf reads.
    static void Compare(const fs::path& file, const std::vector<std::string>& kinds) {
        const std::vector<TPeerField> peer = Pdfsig(file);
        const fs::path dumps = s_folder / ("dump-" + file.filename().string());
        fs::create_directories(dumps);
        fs::copy_file(file, dumps / file.filename(), fs::copy_options::overwrite_existing);
        // pdfsig writes its dumps into the current directory, hence the copy and the cd into a
        // folder for this file. The result is not checked here; the value comparison below looks
        // for each dump instead.
        Testing::Succeeds("cd '" + dumps.string() + "' && pdfsig -nocert -dump '" + file.filename().string() +
                          "'");
        const std::map<std::string, std::string> pikepdf = PikepdfContents(file);
        // Taken again after the document is closed: reading the fields must leave the file's check
        // unchanged.
        const std::string checkBefore = Testing::Output("qpdf --check '" + file.string() + "' 2>&1");

        ZAZ::CObjectPtr<IByteStream> stream(
            new ZAZ::CFileStream(file.c_str(), ZAZ::CFileStream::eRead, nullptr));
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        ASSERT_TRUE(document.Open(stream.Get(), CTextString(), false));
        Testing::TFields fields = CSignatureField::LoadSignatures(&document);
        ASSERT_EQ(fields.size(), static_cast<int>(peer.size()));
        // Counts revisions until there is none; with revisions 0, 1 and 2 the last is 2.
        const int lastRevision = [&] {
            int count = 0;
            while (document.GetFile()->GetRevision(count) != nullptr) ++count;
            return count - 1;
        }();
        // pdfsig lists the fields in /Fields order, every one in place; ours
        // puts the unsigned ones last. The signed ones keep their order.
        std::vector<const TPeerField*> peerOrder;
        // Two passes, signed then unsigned: pdfsig's a (unsigned), b, c becomes b, c, a. The
        // pointers refer into peer, which must not change size while they are used.
        for (const TPeerField& field : peer)
            if (field.bSigned) peerOrder.push_back(&field);
        for (const TPeerField& field : peer)
            if (!field.bSigned) peerOrder.push_back(&field);
        for (int i = 0; i < fields.size(); ++i) {
            const TPeerField& expected = *peerOrder[static_cast<std::size_t>(i)];
            CSignatureField* field = fields[i];
            const std::string name = Testing::Narrow(field->GetFieldName());
            SCOPED_TRACE(file.filename().string() + " " + name);
            EXPECT_EQ(name, expected.name);
            if (!kinds.empty()) EXPECT_EQ(kinds[static_cast<std::size_t>(i)], Kind(field));
            auto* signedField = dynamic_cast<CSignedSignatureField*>(field);
            // Both sides must agree on whether the field is signed; the checks after the next line
            // apply to signed ones only.
            ASSERT_EQ(signedField != nullptr, expected.bSigned);
            if (signedField == nullptr) continue;
            const bool stamp = dynamic_cast<CDocumentTimeStamp*>(field) != nullptr;
            EXPECT_EQ(Testing::Narrow(signedField->GetName()), expected.signer);
            // pdfsig prints "unknown" for a document time stamp and for a signature without a
            // sub-filter.
            EXPECT_EQ(stamp || signedField->GetSubFilter().empty() ? "unknown" : signedField->GetSubFilter(),
                      expected.type);
            ZAZ::CDate date;
            bool fromTimeStamp = false;
            const bool dated = signedField->GetDate(date, &fromTimeStamp);
            // Recovers the field's place in pdfsig's own order, which numbers the dumps. In the
            // example above b is compared first but has index 1, so its dump ends in .sig1.
            const std::size_t peerIndex = static_cast<std::size_t>(&expected - peer.data());
            const fs::path dump = dumps / (file.filename().string() + ".sig" + std::to_string(peerIndex));
            const std::string value = StreamHex(signedField->GetContentsStream(nullptr));
            if (stamp) {
                // pdfsig shows no time for a document time stamp: its token's
                // time is openssl's.
                ASSERT_TRUE(dated);
                EXPECT_TRUE(fromTimeStamp);
                EXPECT_EQ(PeerTime(date), TokenTime(dump));
            } else {
                EXPECT_EQ(dated ? PeerTime(date) : "", expected.time);
            }
            // Without a dump there is nothing to compare, and likewise for a field that pikepdf
            // did not list.
            if (fs::exists(dump)) EXPECT_EQ(value, Testing::Hex(Testing::LoadFile(dump)));
            if (pikepdf.count(name) != 0) EXPECT_EQ(value, pikepdf.at(name));
            if (expected.total.empty()) continue;
            // Covering its own revision is not enough: after a later update, a signature of
            // revision 0 no longer covers the whole file, and pdfsig calls it "not total".
            const bool total =
                signedField->IsFullRevisionCovered() == true && signedField->GetRevision() == lastRevision;
            // pdfsig counts a wrapped value as not covering the file: it
            // expects the digits without line ends.
            const bool wrapped = file.filename() == "wrapped.pdf";
            EXPECT_EQ(total ? (wrapped ? "not total" : "total") : "not total", expected.total);
        }
        document.Close();
        EXPECT_EQ(Testing::Output("qpdf --check '" + file.string() + "' 2>&1"), checkBefore);
    }

    static std::string Kind(CSignatureField* field) {
        // The first cast that succeeds decides. The text has the form of a manifest entry, kind
        // and permissions, with 0 for kinds other than certification.
        if (dynamic_cast<CDocumentTimeStamp*>(field) != nullptr) return "timestamp 0";
        if (auto* certification = dynamic_cast<PDFSIG::CCertificationSignature*>(field))
            return "certification " + std::to_string(certification->GetPermissions());
        if (dynamic_cast<PDFSIG::CDocumentSignature*>(field) != nullptr) return "approval 0";
        return "unsigned 0";
    }

    static fs::path s_folder;
    static bool s_made;
};

fs::path SignatureOracle::s_folder;
bool SignatureOracle::s_made = false;

TEST_F(SignatureOracle, GeneratedSetReadsAsPeersReadIt) {
    // Each row holds file, field, kind and permissions; a file with several fields has several
    // rows.
    std::ifstream manifest(s_folder / "MANIFEST");
    std::map<std::string, std::vector<std::string>> kinds;
    std::vector<std::string> order;
    for (std::string file, field, kind, permissions; manifest >> file >> field >> kind >> permissions;) {
        // Keeps the files in manifest order, since the map would sort them by name.
        if (kinds.count(file) == 0) order.push_back(file);
        kinds[file].push_back(kind + " " + permissions);
    }
    // An absent or cut-off manifest would leave the loop with little or nothing to compare and let
    // the test pass.
    ASSERT_EQ(order.size(), 11u);
    // The manifest lists fields.pdf's unsigned field last, in our order.
    for (const std::string& file : order) Compare(s_folder / file, kinds[file]);
}

// An update of the encrypted signed file that writes its signature
// dictionary again keeps the value as it was signed, unencrypted: pdfsig
// still finds the signature valid, and the file still reads as signed.
TEST_F(SignatureOracle, AnUpdateOfAnEncryptedFileKeepsItsSignature) {
    const std::vector<unsigned char> original = Testing::LoadFile(s_folder / "encrypted.pdf");
    // The update is made on a copy in memory, so encrypted.pdf stays as the script wrote it for
    // the other test.
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory = new ZAZ::CMemoryStream();
    memory->Write(original.data(), static_cast<unsigned long>(original.size()));
    memory->Reset();
    {
        CDocument document(static_cast<ZAZ::IErrorContext*>(nullptr));
        ASSERT_TRUE(document.Open(memory.Get(), CTextString(), true));
        // Relies on the script giving the signature dictionary object number 5.
        const CObjectPtr signature = document.GetFile()->GetObject(5, 0);
        ASSERT_NE(signature, nullptr);
        // The new entry changes the dictionary but not its /Contents, which must come through byte
        // for byte.
        signature->AddEntry("Reason", CObjectPtr(new CStringObject(CString("Updated"))));
        ASSERT_TRUE(document.GetFile()->StoreObject(signature, true));
        ASSERT_TRUE(document.Close());
    }
    const fs::path updated = s_folder / "updated.pdf";
    memory->Reset();
    std::ofstream(updated, std::ios::binary) << Testing::ReadAll(memory.Get());
    // A larger file shows that something was written, so the checks below don't merely pass on the
    // original bytes.
    ASSERT_GT(fs::file_size(updated), original.size());
    EXPECT_NE(Testing::Output("pdfsig -nocert '" + updated.string() + "' 2>&1").find("Signature is Valid."),
              std::string::npos);
    Compare(updated, {"approval 0"});
}

// Neither signed file of the test data has an interactive form: pdfsig finds
// the two signature widgets of annots.pdf on its page, but the fields of a
// document are those its form lists, and signed-odd.pdf's signature
// dictionary belongs to no field.
TEST_F(SignatureOracle, SignedFilesOfTheTestData) {
    EXPECT_EQ(Pdfsig(kData / "splmrg" / "annots.pdf").size(), 2u);
    Testing::COpened annots(Testing::Output("cat '" + (kData / "splmrg" / "annots.pdf").string() + "'"));
    // Asserted first, so that a count of 0 means a document without signature fields and not one
    // that failed to open.
    ASSERT_TRUE(annots.opened);
    EXPECT_EQ(annots.Load().size(), 0);
    Testing::COpened outsideTheForm(
        Testing::Output("cat '" + (kData / "updates" / "signed-odd.pdf").string() + "'"));
    ASSERT_TRUE(outsideTheForm.opened);
    EXPECT_EQ(outsideTheForm.Load().size(), 0);
}

}  // namespace
}  // namespace PDF
