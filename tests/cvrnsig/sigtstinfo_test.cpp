// The TSTInfo of time-stamp tokens: its errors, its fields, and tokens of
// openssl ts set into signatures.
#include "cvrnsig/sigtstinfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cvrnsig/sigcms.h"
#include "cvrnsig/sigmessage.h"
#include "radeze/bsethread.h"
#include "sigsupport.h"
#include "sigtrees.h"

namespace SIG {
namespace {

using namespace Testing::Trees;
using Testing::Quoted;
using ZAZ::CObjectPtr;

// The content type CTSTInfo::Create has to find in the token; the failing cases below swap it for
// id-data or leave it out.
constexpr char kIdCtTstInfo[] = "1.2.840.113549.1.9.16.1.4";

// A token whose encapContentInfo is given.
CObjectPtr<CDataValue> Token(CObjectPtr<CDataValue> encapsulated) {
    // The least SignedData that Create needs: version 3, an empty digest algorithm set and the
    // encapContentInfo. Certificates and signer infos are left out, and FieldsOfTheTstInfo still
    // gets a TSTInfo from such a token, so success here says nothing about a signature.
    const auto data = Seq({new CIntegerValue(3), Seq({}), encapsulated});
    return Seq({Oid("1.2.840.113549.1.7.2"), Tagged(0, {data})});
}

// The content sits in an octet string inside [0]. With size 0 that octet string is still there,
// only empty, which is what separates the "empty eContent" case from "no eContent".
CObjectPtr<CDataValue> Encapsulated(const char* type, const void* content, std::size_t size) {
    return Seq({Oid(type), Tagged(0, {new COctetStringValue(content, size)})});
}

CObjectPtr<CDataValue> Encapsulated(const char* type, const TBytes& content) {
    return Encapsulated(type, content.data(), content.size());
}

// Positions matter to the tests: the imprint is the third element, and inside it the algorithm
// comes first and the hash second. The hash is three octets under an algorithm whose digests have
// 32, and Create accepts it.
CObjectPtr<CDataValue> TstInfo(const char* genTime) {
    const auto imprint = Seq({Seq({Oid("2.16.840.1.101.3.4.2.1")}), Octets({1, 2, 3})});
    return Seq({new CIntegerValue(1), Oid("1.2.3.4.1"), imprint, new CIntegerValue(2),
                Text(genTime, kTagGeneralizedTime)});
}

// Each case gets one layer deeper before it fails: no signed data, then a wrong or absent content
// type, then absent, empty and undecodable content. The error code is the same for all, so only
// the text tells the layers apart.
TEST(SigTstInfoTest, CreateFailsForEveryMissingPart) {
    struct Case {
        const char* what;
        CObjectPtr<CDataValue> token;
        const char* error;
    };
    // The literal's closing zero makes this eight bytes long. The corrupt case passes a size of 7,
    // so that zero is not part of the content.
    const char kTooLong[] = "\x30\x85\x01\x02\x03\x04\x05";
    const Case cases[] = {
        {"no token", nullptr, "Missing EncapsulatedContentInfo in time-stamp signature."},
        {"no signed data", Seq({Oid("1.2.840.113549.1.7.2")}),
         "Missing EncapsulatedContentInfo in time-stamp signature."},
        {"a signature's id-data",
         Token(Encapsulated("1.2.840.113549.1.7.1", Der(TstInfo("20240229120000Z")))),
         "EncapsulatedContentInfo has invalid OID in time-stamp signature."},
        {"no content type", Token(Seq({})),
         "EncapsulatedContentInfo has invalid OID in time-stamp signature."},
        {"no eContent", Token(Seq({Oid(kIdCtTstInfo)})),
         "EncapsulatedContentInfo has invalid content in time-stamp signature."},
        {"empty eContent", Token(Encapsulated(kIdCtTstInfo, "", 0)),
         "EncapsulatedContentInfo of time-stamp signature cannot be decoded."},
        {"corrupt eContent", Token(Encapsulated(kIdCtTstInfo, kTooLong, 7)),
         "EncapsulatedContentInfo of time-stamp signature cannot be decoded. Unable to decode corrupt ASN.1 "
         "data. Length out of range."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CTSTInfo::Create(c.token), nullptr) << c.what;
        EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0x80300110u) << c.what;
        // For corrupt content the decoder's own message is appended to the text, so a change of
        // its wording shows up here too.
        EXPECT_EQ(Testing::LastErrorText(), c.error) << c.what;
    }
}

TEST(SigTstInfoTest, FieldsOfTheTstInfo) {
    // The time carries half a second. The date checked below prints whole seconds only, so the
    // fraction has to be accepted, not kept.
    const CObjectPtr<CDataValue> info =
        CTSTInfo::Create(Token(Encapsulated(kIdCtTstInfo, Der(TstInfo("20240229120000.5Z")))));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Testing::LastErrorText(), "");
    ZAZ::CDate date;
    ASSERT_TRUE(CTSTInfo::GetGenTime(info, date));
    EXPECT_EQ(Testing::OpenSslDate(date), "Feb 29 12:00:00 2024 GMT");
    EXPECT_EQ(date.GetUTCOffset(), 0);
    // Index 1 of the imprint is the hashed message; index 0 holds the algorithm that
    // GetMessageImprintAlgorithm returns.
    EXPECT_EQ(Hex(CTSTInfo::GetMessageImprint(info)->OnGetAt(1)), "010203");
    const CObjectPtr<CDataValue> algorithm = CTSTInfo::GetMessageImprintAlgorithm(info);
    EXPECT_EQ(Testing::LastErrorText(), "");
    EXPECT_TRUE(CAlgorithmIdentifier::EqualsOID(algorithm, "2.16.840.1.101.3.4.2.1"));

    // An empty TSTInfo and a null one both answer false, although date still holds the value read
    // above.
    EXPECT_FALSE(CTSTInfo::GetGenTime(Seq({}), date));
    EXPECT_FALSE(CTSTInfo::GetGenTime(nullptr, date));
    struct Case {
        CObjectPtr<CDataValue> info;
        const char* error;
    };
    // The null value and the two-element sequence both lack the third element, so the imprint
    // itself is missing. The last case has an imprint, but an empty one, and the error moves on to
    // the algorithm.
    for (const Case& c :
         {Case{nullptr, "Invalid TSTInfo in time-stamp signature is missing message imprint."},
          Case{Seq({new CIntegerValue(1), Oid("1.2")}),
               "Invalid TSTInfo in time-stamp signature is missing message imprint."},
          Case{Seq({new CIntegerValue(1), Oid("1.2"), Seq({})}),
               "Invalid AlgorithmIdentifier in MessageImprint of time-stamp signature."}}) {
        EXPECT_EQ(CTSTInfo::GetMessageImprintAlgorithm(c.info), nullptr);
        EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0x80300110u);
        EXPECT_EQ(Testing::LastErrorText(), c.error);
    }
}

// ------------------------------------------------------------ against openssl

namespace fs = std::filesystem;

// "Hash Algorithm:", the hexadecimal "Message data:" and "Time stamp:" of
// openssl ts -text, one per line.
std::string OpenSslTstInfo(const fs::path& token) {
    std::istringstream lines(
        Testing::RunCommand("openssl ts -reply -token_in -text -in " + Quoted(token) + " 2>/dev/null"));
    std::string algorithm, imprint, time;
    bool inImprint = false;
    for (std::string line; std::getline(lines, line);) {
        // The offsets 16 and 12 are the lengths of the two prefixes with their closing space, so
        // only the value is kept.
        if (line.rfind("Hash Algorithm: ", 0) == 0) algorithm = line.substr(16);
        if (line.rfind("Time stamp: ", 0) == 0) time = line.substr(12);
        // The "Message data:" line falls to the else branch and switches the flag on for the next
        // line. Dump lines are known by their " - "; the first line without it switches the flag
        // off, so later hexadecimal output is not added.
        if (inImprint && line.find(" - ") != std::string::npos) {
            imprint += Testing::HexDumpOctets(line);
        } else {
            inImprint = line == "Message data:";
        }
    }
    // A field that was not found leaves an empty line, so the comparison fails instead of passing
    // over it.
    return algorithm + "\n" + imprint + "\n" + time + "\n";
}

TEST(SigTstInfoOracleTest, TokensOfOpenSslTsReadAndSetIntoASignature) {
    if (!Testing::HasTool("openssl")) GTEST_SKIP() << "openssl is not installed";
    const Testing::CTempFolder folder("tst");
    ASSERT_FALSE(Testing::MakeFixtures(folder, "ts").empty());
    ASSERT_FALSE(Testing::MakeFixtures(folder, "cms").empty());
    const fs::path made = folder.Path();
    const std::vector<unsigned char> token = Testing::ReadFile(made / "token.der");
    ASSERT_FALSE(token.empty());

    const CObjectPtr<CDataValue> info = CTSTInfo::Create(DecodeFile(made / "token.der"));
    ASSERT_NE(info, nullptr);
    char oid[64];
    ASSERT_TRUE(CAlgorithmIdentifier::GetOID(CTSTInfo::GetMessageImprintAlgorithm(info), oid, sizeof oid));
    // openssl prints a name where the token holds an OID. Only SHA-512 is translated; any other
    // algorithm stays a dotted OID and so fails the comparison with that OID in the message.
    const char* algorithm = GetHashAlgo(oid) == eHashSHA512 ? "sha512" : oid;
    ZAZ::CDate date;
    ASSERT_TRUE(CTSTInfo::GetGenTime(info, date));
    const std::string ours = std::string(algorithm) + "\n" +
                             Hex(CTSTInfo::GetMessageImprint(info)->OnGetAt(1)) + "\n" +
                             Testing::OpenSslDate(date) + "\n";
    EXPECT_EQ(ours, OpenSslTstInfo(made / "token.der"));

    // Set into the signer's unsigned attributes of a signature, byte for
    // byte; the signature still verifies.
    for (const char* name : {"plain.der", "cades.der", "two.der"}) {
        SCOPED_TRACE(name);
        const CObjectPtr<CDataValue> cms = DecodeFile(made / name);
        // The token goes in as already encoded bytes instead of a decoded tree, so that it is not
        // encoded anew: its own signature covers exact bytes.
        ASSERT_TRUE(CCMS::SetTimeStamp(cms, new CEncodedValue(token.data(), token.size())));
        const TBytes stamped = Der(cms);
        const fs::path file = made / "stamped.der";
        Testing::WriteFile(file, stamped.data(), stamped.size());
        const std::string printed =
            Testing::RunCommand("openssl cms -cmsout -print -inform DER -in " + Quoted(file) + " 2>&1");
        EXPECT_NE(printed.find("id-smime-aa-timeStampToken"), std::string::npos) << printed;
        // The missing first letter lets the search match "Error" as well as "error"; standard
        // error is merged into the output for this.
        EXPECT_EQ(printed.find("rror"), std::string::npos) << printed;
        // -noverify skips only the check of the signer's certificate; the signature itself is
        // still verified. It holds because unsigned attributes are not covered by it.
        EXPECT_EQ(std::system(("openssl cms -verify -noverify -binary -inform DER -in " + Quoted(file) +
                               " -out /dev/null 2>/dev/null")
                                  .c_str()),
                  0);
        // The token is read from the written file, not from the tree it was set into, so encoding
        // and decoding are both tested.
        const CObjectPtr<CDataValue> read = CSignedData::GetTimeStamp(CCMS::GetSignedData(DecodeFile(file)));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(Testing::ToHex(Der(read).data(), Der(read).size()),
                  Testing::ToHex(token.data(), token.size()));
        ASSERT_NE(CTSTInfo::Create(read), nullptr);
    }
}

}  // namespace
}  // namespace SIG
