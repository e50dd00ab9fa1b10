// The codec against OpenSSL's tools over real data: the root certificates of
// ca-certificates and CMS signed data that openssl cms makes at test time
// (tests/data/cvrnsig/make_fixtures.sh). DER input decodes and re-encodes
// byte for byte, a scanner walk lists what openssl asn1parse lists, BER
// re-encoded as DER prints as openssl cms prints the original, and the texts,
// times and identifiers of a certificate are those openssl x509 shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "asn1_fuzz.h"
#include "cvrnsig/sigdatavalue.h"
#include "cvrnsig/sigmessage.h"
#include "radeze/bsecharset.h"
#include "radeze/bsethread.h"
#include "sigsupport.h"

namespace SIG {
namespace {

using Testing::MakeFixtures;
using Testing::OpenSslDate;
using Testing::ReadFile;
using Testing::Utf8Text;

using ZAZ::CObjectPtr;
namespace fs = std::filesystem;

// OpenSSL's names of the universal tag numbers.
std::string TagName(int cls, int tag) {
    // The tag number is the index, so the order counts and the numbers 15 and 29 need their
    // placeholder entries.
    static const char* const kUniversal[] = {"EOC",
                                             "BOOLEAN",
                                             "INTEGER",
                                             "BIT STRING",
                                             "OCTET STRING",
                                             "NULL",
                                             "OBJECT",
                                             "OBJECT DESCRIPTOR",
                                             "EXTERNAL",
                                             "REAL",
                                             "ENUMERATED",
                                             "EMBEDDED PDV",
                                             "UTF8STRING",
                                             "RELATIVE OID",
                                             "TIME",
                                             "<ASN1 15>",
                                             "SEQUENCE",
                                             "SET",
                                             "NUMERICSTRING",
                                             "PRINTABLESTRING",
                                             "T61STRING",
                                             "VIDEOTEXSTRING",
                                             "IA5STRING",
                                             "UTCTIME",
                                             "GENERALIZEDTIME",
                                             "GRAPHICSTRING",
                                             "VISIBLESTRING",
                                             "GENERALSTRING",
                                             "UNIVERSALSTRING",
                                             "<ASN1 29>",
                                             "BMPSTRING"};
    const std::string number = std::to_string(tag);
    switch (cls) {
        case 0x40:
            return "appl [ " + number + " ]";
        case 0x80:
            return "cont [ " + number + " ]";
        case 0xC0:
            return "priv [ " + number + " ]";
        default:
            // The table has entries for 0 to 30; a higher number must not reach it and gets the
            // placeholder form.
            return tag <= 30 ? kUniversal[tag] : "<ASN1 " + number + ">";
    }
}

std::string Line(long offset, int depth, long header, long long length, bool constructed,
                 const std::string& name) {
    // Both walks build their lines here, so they can be compared as text. An indefinite SET at
    // offset 4, depth 1, with a two-octet header gives "4 d=1 hl=2 l=inf cons SET".
    return std::to_string(offset) + " d=" + std::to_string(depth) + " hl=" + std::to_string(header) +
           " l=" + (length < 0 ? std::string("inf") : std::to_string(length)) +
           (constructed ? " cons " : " prim ") + name;
}

// Lists the values from p to end as asn1parse does: constructed values are
// entered, an indefinite one up to its end-of-contents pair (listed too).
const unsigned char* Walk(const unsigned char* base, const unsigned char* p, const unsigned char* end,
                          int depth, bool indefinite, std::vector<std::string>& lines) {
    // One scanner serves a single level, and the recursion makes its own. Content and length are
    // copied out of it before the next Scan replaces them.
    CScanner scanner;
    while (p < end) {
        // Null means a header that cannot be read and is passed up through the callers, unlike
        // end, which is a normal finish.
        if (!scanner.Scan(p, static_cast<std::size_t>(end - p))) return nullptr;
        const unsigned char* content = scanner.GetContent();
        const long long length = scanner.GetLength();
        lines.push_back(Line(p - base, depth, content - p, length, scanner.GetConstructed() != 0,
                             TagName(scanner.GetClass(), scanner.GetTag())));
        // Only a level opened with an indefinite length may end this way. The pair has already
        // been listed, and the address behind it tells the caller where the next sibling starts.
        if (indefinite && *p == 0 && length == 0) return content;
        if (scanner.GetConstructed() != 0 && length < 0) {
            // The end of an indefinite value is not known yet, so the inner walk gets this level's
            // end as its bound and reports where it stopped.
            p = Walk(base, content, end, depth + 1, true, lines);
            if (p == nullptr) return nullptr;
        } else if (scanner.GetConstructed() != 0) {
            // A definite value bounds its own children. The walk then goes on at content + length,
            // whatever the inner call returned short of null.
            if (Walk(base, content, content + length, depth + 1, false, lines) == nullptr) return nullptr;
            p = content + length;
        } else {
            // A length of -1 must not move p backwards, so it counts as 0 here.
            p = content + std::max<long long>(length, 0);
        }
    }
    // Input that runs out before the end-of-contents pair is accepted, as the scanner accepts it.
    return end;
}

std::vector<std::string> OurWalk(const std::vector<unsigned char>& bytes) {
    std::vector<std::string> lines;
    EXPECT_NE(Walk(bytes.data(), bytes.data(), bytes.data() + bytes.size(), 0, false, lines), nullptr);
    return lines;
}

// The value lines of `openssl asn1parse -i`, in the form of Line.
std::vector<std::string> OpenSslWalk(const fs::path& file) {
    const std::string output =
        Testing::RunCommand("openssl asn1parse -inform DER -i -in '" + file.string() + "' 2>/dev/null");
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t stop = output.find('\n', start);
        // The last line may lack its newline; without this, the next start would wrap around.
        if (stop == std::string::npos) stop = output.size();
        const std::string text = output.substr(start, stop - start);
        start = stop + 1;
        long offset, header;
        int depth, used = 0;
        char length[16], form[8];
        // The %n does not count as a converted field, so 5 is the full result, and used stays 0 if
        // the colon after cons or prim is missing. Lines of another shape are skipped. The widths
        // 15 and 7 leave room for the closing zero in both arrays.
        if (std::sscanf(text.c_str(), "%ld:d=%d hl=%ld l=%15s %7[a-z]:%n", &offset, &depth, &header, length,
                        form, &used) != 5 ||
            used == 0)
            continue;
        std::string name = text.substr(static_cast<std::size_t>(used));
        // The option -i indents the names by depth, and that indentation has to go.
        name.erase(0, name.find_first_not_of(' '));
        // Names are padded and may be followed by a colon and the value. Cutting at two spaces or
        // a colon turns "OBJECT            :sha256" into "OBJECT" and keeps the single space in
        // "BIT STRING".
        name = name.substr(0, std::min(name.find("  "), name.find(':')));
        while (!name.empty() && name.back() == ' ') name.pop_back();
        // The scanner gives -1 for an indefinite length, so "inf" becomes the same number before
        // Line prints it.
        const long long size = std::string(length) == "inf" ? -1 : std::stoll(length);
        lines.push_back(Line(offset, depth, header, size, std::string(form) == "cons", name));
    }
    return lines;
}

std::vector<unsigned char> Reencoded(const std::vector<unsigned char>& bytes) {
    CMessage message(bytes.data(), bytes.size());
    const CObjectPtr<CDataValue> tree = message.Decode();
    EXPECT_NE(tree, nullptr);
    // A tree alone proves little, as the decoder also returns partial ones, so the error code is
    // checked besides. The comparison by the caller would show what got lost.
    EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0u);
    CMessage der(0);
    EXPECT_TRUE(der.Encode(tree));
    EXPECT_EQ(der.GetLength(), der.GetBufferSize());
    // Two pointers in the braces select the vector's range constructor, so the octets are copied
    // before the message is destroyed.
    return {der.GetData(), der.GetData() + der.GetLength()};
}

// The ASSERT inside ends only this helper, so a loop over several files goes on with the next one.
void ExpectRoundTripAndWalk(const fs::path& file) {
    SCOPED_TRACE(file.filename().string());
    const std::vector<unsigned char> bytes = ReadFile(file);
    ASSERT_FALSE(bytes.empty());
    // Comparing to a bool keeps a mismatch from printing the whole file as octets.
    EXPECT_TRUE(Reencoded(bytes) == bytes);
    const std::vector<std::string> theirs = OpenSslWalk(file);
    // Shows a failed openssl run or output that could not be parsed as such, and not just as a
    // long list of differences.
    EXPECT_GT(theirs.size(), 10u);
    EXPECT_EQ(OurWalk(bytes), theirs);
}

bool HasTools() {
    return Testing::HasTool("openssl") && Testing::HasTool("python3");
}

TEST(SigOracleTest, RootCertificatesRoundTripAndWalkAsAsn1parse) {
    if (!HasTools()) GTEST_SKIP() << "openssl is not installed";
    const Testing::CTempFolder folder("roots");
    const fs::path made = MakeFixtures(folder, "roots");
    // An empty path stands for fixtures that could not be made.
    ASSERT_FALSE(made.empty());
    int roots = 0;
    for (const auto& entry : fs::directory_iterator(made / "roots")) {
        ExpectRoundTripAndWalk(entry.path());
        ++roots;
    }
    // Without a lower bound, a nearly empty folder would pass with hardly anything tested.
    EXPECT_GT(roots, 100);
}

TEST(SigOracleTest, SignedDataRoundTripsAndBerPrintsAsTheOriginal) {
    if (!HasTools()) GTEST_SKIP() << "openssl is not installed";
    const Testing::CTempFolder folder("cms");
    const fs::path made = MakeFixtures(folder, "cms");
    ASSERT_FALSE(made.empty());
    // These inputs are DER already and must come back unchanged. The streamed file is handled
    // apart, because its octets have to change.
    for (const char* name : {"plain.der", "cades.der", "noattr.der", "keyid.der", "sha512.der"})
        ExpectRoundTripAndWalk(made / name);

    const fs::path ber = made / "stream.ber";
    const std::vector<unsigned char> bytes = ReadFile(ber);
    EXPECT_EQ(OurWalk(bytes), OpenSslWalk(ber));
    const std::vector<unsigned char> der = Reencoded(bytes);
    // Definite lengths need no end-of-contents pairs, and strings sent in pieces become one, so
    // the result has to shrink.
    EXPECT_LT(der.size(), bytes.size());
    const fs::path written = made / "stream.der";
    Testing::WriteFile(written, der.data(), der.size());
    const auto print = [](const fs::path& file) {
        return Testing::RunCommand("openssl cms -cmsout -inform DER -print -in '" + file.string() +
                                   "' 2>/dev/null");
    };
    const std::string original = print(ber);
    // Error output is thrown away, so two failed runs would print the same nothing. Finding
    // signerInfos first makes the comparison below mean something.
    EXPECT_NE(original.find("signerInfos"), std::string::npos);
    EXPECT_EQ(print(written), original);
    // The DER form walks as asn1parse walks it, definite lengths throughout.
    EXPECT_EQ(OurWalk(der), OpenSslWalk(written));
}

TEST(SigOracleTest, CutSignedDataGivesPartialTreesAtEveryOffset) {
    if (!HasTools()) GTEST_SKIP() << "openssl is not installed";
    const Testing::CTempFolder folder("cut");
    const fs::path made = MakeFixtures(folder, "cms");
    ASSERT_FALSE(made.empty());
    // One file with definite lengths and one with indefinite ones, as a cut is noticed differently
    // in each.
    for (const char* name : {"plain.der", "stream.ber"}) {
        SCOPED_TRACE(name);
        const std::vector<unsigned char> bytes = ReadFile(made / name);
        // Starts at 1, since empty input gives no value at all, and stops short of the complete
        // file.
        for (std::size_t size = 1; size < bytes.size(); ++size) {
            CMessage message(bytes.data(), size);
            const CObjectPtr<CDataValue> tree = message.Decode();
            // ASSERT and not EXPECT, so that the first bad offset ends the test instead of
            // thousands of them being reported.
            ASSERT_NE(tree, nullptr) << size;
            ASSERT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0u) << size;
            CScanner scanner;
            // Values that run past the cut are shortened to it, so the skip must end exactly at
            // the cut.
            ASSERT_EQ(scanner.SkipValue(bytes.data(), size), bytes.data() + size) << size;
            // The fuzz target's whole path, at a sample of the offsets.
            if (size % 61 == 0) {
                ASSERT_EQ(ZAZ::Fuzzing::FuzzAsn1(bytes.data(), size), 0);
            }
        }
    }
}

TEST(SigOracleTest, NamesTimesAndIdentifiersReadAsOpenSslShowsThem) {
    if (!HasTools() || std::system("python3 -c 'import cryptography' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-cryptography is not installed";
    const Testing::CTempFolder folder("names");
    const fs::path made = MakeFixtures(folder, "names");
    ASSERT_FALSE(made.empty());
    const fs::path file = made / "names.der";
    ExpectRoundTripAndWalk(file);
    const std::vector<unsigned char> bytes = ReadFile(file);
    CMessage message(bytes.data(), bytes.size());
    const CObjectPtr<CDataValue> certificate = message.Decode();
    ASSERT_NE(certificate, nullptr);
    // The raw pointers below lead into the tree that certificate owns, so it has to stay alive
    // until the end. The indices count the version field as 0, which puts the validity at 4 and
    // the subject at 5; a certificate without that field would have them one lower.
    const CDataValue* tbs = certificate->OnGetAt(0);
    ASSERT_NE(tbs, nullptr);

    // The subject's three common names, a BMPString, a TeletexString and a
    // UTF8String, in openssl's one-line form.
    const CDataValue* subject = tbs->OnGetAt(5);
    ASSERT_NE(subject, nullptr);
    ASSERT_EQ(subject->OnGetCount(), 3);
    std::string names = "subject=";
    for (int i = 0; i < subject->OnGetCount(); ++i) {
        // Three steps lead to a name: the set at i, its single attribute, and in that the value at
        // 1 behind the type at 0.
        const CDataValue* attribute = subject->OnGetAt(i)->OnGetAt(0);
        names += (i != 0 ? ", CN=" : "CN=") + Utf8Text(attribute->OnGetAt(1));
    }
    const auto x509 = [&](const char* options) {
        return Testing::RunCommand("openssl x509 -inform DER -noout " + std::string(options) + " -in '" +
                                   file.string() + "'");
    };
    // Utf8Text has to turn three string types into the same UTF-8 that openssl prints; the newline
    // is the one ending its output.
    EXPECT_EQ(names + "\n", x509("-subject -nameopt utf8"));
    // Makes sure that the first name really went through the BMPString conversion.
    EXPECT_EQ(subject->OnGetAt(0)->OnGetAt(0)->OnGetAt(1)->GetId(), kTagBMPString);

    const CDataValue* validity = tbs->OnGetAt(4);
    // The end date must be a GeneralizedTime for OpenSslDate to be tried on more than one way of
    // writing a year.
    EXPECT_EQ(validity->OnGetAt(1)->GetId(), kTagGeneralizedTime);
    EXPECT_EQ("notBefore=" + OpenSslDate(validity->OnGetAt(0)) +
                  "\nnotAfter=" + OpenSslDate(validity->OnGetAt(1)) + "\n",
              x509("-dates"));

    // The certificate policy of 2.25 and a UUID, as asn1parse writes it.
    const CDataValue* extensions = tbs->OnGetAt(tbs->OnFind(3))->OnGetAt(0);
    // OnFind(3) looks up the field with tag 3, as optional fields before it could shift a fixed
    // index; the list of extensions is the single child inside it.
    const CDataValue* policies = nullptr;
    // An extension holds its identifier at 0 and its value at 1 as long as it is not marked
    // critical; that flag would stand between them and move the value to 2.
    for (int i = 0; i < extensions->OnGetCount(); ++i)
        if (extensions->OnGetAt(i)->OnGetAt(0)->OnEqualsOID("2.5.29.32"))
            policies = extensions->OnGetAt(i)->OnGetAt(1);
    ASSERT_NE(policies, nullptr);
    const fs::path value = made / "policies.der";
    // The extension value is an octet string with an encoding of its own inside. Its content is
    // decoded a second time here and also written out, so that asn1parse reads the same octets.
    Testing::WriteFile(value, policies->OnGetData(), policies->OnGetSize());
    CMessage inner(policies->OnGetData(), policies->OnGetSize());
    const CObjectPtr<CDataValue> tree = inner.Decode();
    ASSERT_NE(tree, nullptr);
    // The first 0 is the first policy in the list, the second its identifier.
    const CDataValue* oid = tree->OnGetAt(0)->OnGetAt(0);
    const std::string text = Utf8Text(oid);
    EXPECT_EQ(text, "2.25.329800735698586629295641978511506172918");
    // The last arc is larger than 64 bits, so the value can be shown as text but does not compare
    // equal even to that text. Code that looks for such an identifier must compare the text
    // itself.
    EXPECT_FALSE(oid->OnEqualsOID(text));
    const std::string parsed =
        Testing::RunCommand("openssl asn1parse -inform DER -in '" + value.string() + "'");
    EXPECT_NE(parsed.find("OBJECT            :" + text + "\n"), std::string::npos) << parsed;
}

}  // namespace
}  // namespace SIG
