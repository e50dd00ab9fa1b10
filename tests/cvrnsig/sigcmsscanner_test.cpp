// The CMS scanners over hand-made bytes and over CMS that openssl cms makes,
// against the offsets openssl asn1parse gives.
#include "cvrnsig/sigcmsscanner.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "sigsupport.h"

namespace SIG {
namespace {

using Testing::FromHex;

std::string Dotted(const ZAZ::CObjectPtr<CDataValue>& value) {
    return value != nullptr ? Testing::Utf8Text(value) : "<none>";
}

// In the last type row the octets 90 80 80 80 0F carry seven bits each: 0x10 shifted left by 28
// plus 0x0F gives 4294967311, which a 32-bit accumulator would cut to 15. The leading 2A is 42,
// that is 40 * 1 + 2, and reads as "1.2".
TEST(SigCmsScannerTest, ContentTypesAndContents) {
    const struct {
        const char* hex;
        const char* type;
    } types[] = {
        {"300B06092A864886F70D010702", "1.2.840.113549.1.7.2"},
        {"30020600", "<none>"},                    // an empty identifier
        {"310B06092A864886F70D010702", "<none>"},  // a SET
        {"", "<none>"},
        // Subidentifiers past 32 bits read as the decoder reads them.
        {"300806062A908080800F", "1.2.4294967311"},
    };
    for (const auto& c : types) {
        SCOPED_TRACE(c.hex);
        const std::vector<unsigned char> bytes = FromHex(c.hex);
        // The empty row passes size 0 with a data pointer that may be null, so the scanner has to
        // look at the size before it reads.
        EXPECT_EQ(Dotted(CContentInfoScanner::GetContentType(bytes.data(), bytes.size())), c.type);
    }
    const std::vector<unsigned char> info = FromHex("300F06092A864886F70D010702A0020500");
    const void* content = nullptr;
    unsigned long size = 0;
    ASSERT_TRUE(CContentInfoScanner::GetContent(info.data(), info.size(), content, size));
    // The content is the element inside the [0] wrapper with its own header: here the closing 05
    // 00, two octets, addressed in the caller's buffer rather than copied.
    EXPECT_EQ(content, info.data() + info.size() - 2);
    EXPECT_EQ(size, 2u);
    // The first input carries [1] (A1) where [0] is required, the second is a SEQUENCE with
    // nothing in it. Both must fail and leave the content pointer as it was.
    for (const char* hex : {"300F06092A864886F70D010702A1020500", "3000"}) {
        const std::vector<unsigned char> bytes = FromHex(hex);
        content = nullptr;
        EXPECT_FALSE(CContentInfoScanner::GetContent(bytes.data(), bytes.size(), content, size)) << hex;
        EXPECT_EQ(content, nullptr);
    }
}

// SEQUENCE { version, digestAlgorithms, encapContentInfo { id-data },
// [0] certificates, signerInfos } with the certificates given (hex).
std::vector<unsigned char> SignedData(const std::string& certificates) {
    // The fixed fields take 18 octets and the empty signerInfos 2 more, so the body is 20 octets
    // (0x14) without certificates and 32 (0x20) with the definite-length pair.
    const std::string head =
        "020101"
        "3100"
        "300B06092A864886F70D010701";
    const std::string body = head + certificates + "3100";
    std::ostringstream length;
    length << std::uppercase << std::hex;
    // The width holds for the next formatted output alone, so it is set just before the number; 20
    // then prints as "14" and a size below 16 would get its leading zero. One length octet in
    // short form reaches 127, so the body must stay below 128 octets.
    length.width(2);
    length.fill('0');
    length << body.size() / 2;
    return FromHex("30" + length.str() + body);
}

// The definite and the indefinite form must yield the same elements, each with its header. For the
// indefinite one the walk has to stop at the 0000 end marker instead of handing it out as a
// certificate.
TEST(SigCmsScannerTest, CertificatesAreHandedOutInPlace) {
    const struct {
        const char* what;
        std::string certificates;
        std::vector<std::string> expected;
    } cases[] = {
        {"two",
         "A00A"
         "3003020101"
         "3003020102",
         {"3003020101", "3003020102"}},
        {"indefinite",
         "A080"
         "3003020101"
         "3003020102"
         "0000",
         {"3003020101", "3003020102"}},
        {"none", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<unsigned char> bytes = SignedData(c.certificates);
        CSignedDataScanner scanner;
        // Start values that no scan would produce: an address outside the input and a size of 99.
        // They let the checks below tell "left alone" from "set to null and 0".
        const void* certificate = &scanner;
        unsigned long size = 99;
        std::vector<std::string> found;
        for (bool more = scanner.GetFirstCertificate(bytes.data(), bytes.size(), certificate, size); more;
             more = scanner.GetNextCertificate(certificate, size)) {
            // Checked before ToHex reads through the pointer; an ASSERT leaves the test at once.
            ASSERT_GE(static_cast<const unsigned char*>(certificate), bytes.data());
            found.push_back(Testing::ToHex(certificate, size));
        }
        EXPECT_EQ(found, c.expected);
        if (c.expected.empty()) {
            // Without a certificates field the out parameters stay.
            EXPECT_EQ(certificate, &scanner);
            EXPECT_EQ(size, 99u);
        } else {
            // Running off the end of a certificates field clears both out parameters, unlike the
            // case where the field is absent.
            EXPECT_EQ(certificate, nullptr);
            EXPECT_EQ(size, 0u);
            // A scanner that has reached its end does not start over, even on the same bytes. Code
            // that wants a second pass needs a new CSignedDataScanner.
            EXPECT_FALSE(scanner.GetFirstCertificate(bytes.data(), bytes.size(), certificate, size));
            EXPECT_FALSE(scanner.GetNextCertificate(certificate, size));
        }
        // GetContentInfo is static and needs no scan before it. The encapContentInfo built above
        // holds just its type, hence one child, id-data.
        const ZAZ::CObjectPtr<CDataValue> info =
            CSignedDataScanner::GetContentInfo(bytes.data(), bytes.size());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->OnGetCount(), 1);
        EXPECT_EQ(Dotted(info->OnGetAt(0)), "1.2.840.113549.1.7.1");
    }
}

// The offsets and lengths openssl asn1parse gives for the certificates of
// CMS that openssl cms makes with three certificates, in DER and in BER
// (streamed, indefinite lengths).
TEST(SigCmsScannerTest, CertificatesAreThoseOpenSslFinds) {
    if (!Testing::HasTool("openssl")) GTEST_SKIP() << "needs openssl";
    const Testing::CTempFolder folder("scanner");
    ASSERT_FALSE(Testing::MakeFixtures(folder, "cms").empty());
    const std::string in = Testing::Quoted(folder.Path() / "content.bin");
    const std::string signer = " -signer " + Testing::Quoted(folder.Path() / "signer.pem") + " -inkey " +
                               Testing::Quoted(folder.Path() / "key.pem") + " -certfile " +
                               Testing::Quoted(folder.Path() / "second.pem");
    // The second form makes openssl write indefinite lengths for the outer structures, so the
    // scanner has to find the ends by their markers.
    for (const char* form : {"-outform DER", "-outform DER -stream -indef"}) {
        SCOPED_TRACE(form);
        const auto out = folder.Path() / "scanned.der";
        ASSERT_TRUE(Testing::Succeeds("openssl cms -sign -binary -in " + in + signer + " " + form + " -out " +
                                      Testing::Quoted(out)));
        const std::vector<unsigned char> bytes = Testing::ReadFile(out);
        EXPECT_EQ(Dotted(CContentInfoScanner::GetContentType(bytes.data(), bytes.size())),
                  "1.2.840.113549.1.7.2");
        const void* signedData = nullptr;
        unsigned long signedSize = 0;
        // The scanner below expects the SignedData itself, so the ContentInfo around it is taken
        // off first.
        ASSERT_TRUE(CContentInfoScanner::GetContent(bytes.data(), bytes.size(), signedData, signedSize));
        // asn1parse: the certificates are the SEQUENCEs at depth 4 under
        // the [0] at depth 3 (in the SignedData) that follows the
        // encapContentInfo.
        std::istringstream lines(
            Testing::RunCommand("openssl asn1parse -inform DER -i -in " + Testing::Quoted(out)));
        // The groups are offset, depth, header length, content length and description. The length
        // is matched as any non-blank text because asn1parse prints "inf" for an indefinite one.
        const std::regex entry(R"(^\s*(\d+):d=(\d+)\s+hl=(\d+)\s+l=\s*(\S+)\s+(.*)$)");
        std::vector<std::string> expected;
        bool inCertificates = false;
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (!std::regex_match(line, m, entry)) continue;
            const int depth = std::stoi(m[2]);
            // Each line at depth 3 sets the flag anew, so the next field of the SignedData ends
            // the certificates. The [0] inside encapContentInfo lies at depth 4 and cannot switch
            // it on.
            if (depth == 3) inCertificates = m[5].str().find("cont [ 0 ]") != std::string::npos;
            // An entry is "offset+size" with the header counted in: hl=4 and l=909 at offset 60
            // would give "60+913". The length becomes a number only here, where a certificate has
            // a definite one; std::stoi would throw on "inf".
            if (inCertificates && depth == 4 && m[5].str().find("SEQUENCE") != std::string::npos)
                expected.push_back(m[1].str() + "+" + std::to_string(std::stoi(m[3]) + std::stoi(m[4])));
        }
        std::vector<std::string> found;
        CSignedDataScanner scanner;
        const void* certificate = nullptr;
        unsigned long size = 0;
        // Offsets are taken from the start of the whole file, not from signedData, because
        // asn1parse counts from there too.
        for (bool more = scanner.GetFirstCertificate(signedData, signedSize, certificate, size); more;
             more = scanner.GetNextCertificate(certificate, size))
            found.push_back(std::to_string(static_cast<const unsigned char*>(certificate) - bytes.data()) +
                            "+" + std::to_string(size));
        // Guards the comparison after it: two empty lists would be equal as well.
        EXPECT_EQ(found.size(), 2u);
        EXPECT_EQ(found, expected);
    }
}

}  // namespace
}  // namespace SIG
