// Hash objects made by algorithm identifier, checked against openssl dgst.
#include "cvrnsig/sighash.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "radeze/bsethread.h"
#include "sigsupport.h"

namespace SIG {
namespace {

using Testing::LastErrorText;
using Testing::ToHex;
using ZAZ::CObjectPtr;

class CTestSession : public CSession {};

// Takes the value through GetValue and gives its octets as hexadecimal text. EXPECT_NE only
// records a failure and runs on, so the null check after it is what keeps the value from being
// dereferenced.
std::string Digest(CHash& hash) {
    const CObjectPtr<CDataValue> value = hash.GetValue();
    EXPECT_NE(value, nullptr);
    if (value == nullptr) return "";
    EXPECT_EQ(value->GetId(), kTagOctetString);
    return ToHex(value->OnGetData(), value->OnGetSize());
}

TEST(SigHashTest, EveryAlgorithmMatchesOpenSslOverAMegabyte) {
    if (!Testing::HasTool("openssl")) GTEST_SKIP() << "openssl is not installed";
    const Testing::CTempFolder folder("hash");
    std::vector<unsigned char> data(1 << 20);
    // The product is shifted before the cast keeps the low byte: i = 1 gives 2654435761 >> 13 =
    // 324027, which is 187 modulo 256. The pattern is the same on each run.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 2654435761u >> 13);
    const auto file = folder.Path() / "megabyte.bin";
    Testing::WriteFile(file, data.data(), data.size());
    const struct {
        const char* oid;
        const char* tool;
    } algorithms[] = {
        {g_szOID_OIWSEC_sha1, "sha1"},
        {g_szOID_OIWSEC_sha256, "sha256"},
        {g_szOID_OIWSEC_sha384, "sha384"},
        {g_szOID_OIWSEC_sha512, "sha512"},
        {g_szOID_TELETRUST_ripemd160, "ripemd160"},
        {g_szOID_RSA_MD5, "md5"},
        {g_szOID_OIWSEC_sha3_256, "sha3-256"},
        {g_szOID_OIWSEC_sha3_384, "sha3-384"},
        {g_szOID_OIWSEC_sha3_512, "sha3-512"},
    };
    CTestSession session;
    for (const auto& algorithm : algorithms) {
        SCOPED_TRACE(algorithm.tool);
        const CObjectPtr<CHash> hash = session.CreateHash(algorithm.oid);
        ASSERT_NE(hash, nullptr);
        EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0u);
        EXPECT_STREQ(hash->GetOID(), algorithm.oid);
        // In two pieces, as a signer feeds byte ranges.
        EXPECT_TRUE(hash->AddData(data.data(), 1000));
        // 1048576 - 1000 leaves 1047576 octets. A hash that lost its state between the calls would
        // differ from the tool's, which reads the file whole.
        EXPECT_TRUE(hash->AddData(data.data() + 1000, static_cast<unsigned long>(data.size() - 1000)));
        std::string expected = Testing::RunCommand("openssl dgst -" + std::string(algorithm.tool) + " -r '" +
                                                   file.string() + "' 2>/dev/null");
        // With -r the digest comes first, then a space and the file name. If the command fails,
        // the text is empty and the comparison below fails.
        expected = expected.substr(0, expected.find(' '));
        // ToHex writes capitals, openssl small letters. toupper needs a value in the range of
        // unsigned char, hence the inner cast.
        for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(Digest(*hash), expected);
    }
}

TEST(SigHashTest, TheValueIsComputedOnce) {
    CTestSession session;
    const CObjectPtr<CHash> hash = session.CreateHash("2.16.840.1.101.3.4.2.1");
    ASSERT_NE(hash, nullptr);
    hash->AddData("abc", 3);
    const CObjectPtr<CDataValue> first = hash->GetValue();
    EXPECT_EQ(Digest(*hash), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    // Data added after the value was taken must not change it: the next GetValue still has to
    // equal the first.
    hash->AddData("more", 4);
    EXPECT_EQ(hash->GetValue(), first);
}

// Identifiers are matched as they stand: the trailing space in the second case is enough to refuse
// it, and it reappears in the message.
TEST(SigHashTest, UnknownAndMissingIdentifiersFail) {
    CTestSession session;
    const struct {
        const char* oid;
        unsigned code;
        std::string text;
    } cases[] = {
        {nullptr, 0x80300103, "Illegal hash algorithm OID."},
        {"1.3.14.3.2.26 ", 0x80300113, "The hash algorithm 1.3.14.3.2.26  is not supported."},
        {"2.16.840.1.101.3.4.2.4", 0x80300113, "The hash algorithm 2.16.840.1.101.3.4.2.4 is not supported."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(session.CreateHash(c.oid), nullptr);
        EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), c.code);
        EXPECT_EQ(LastErrorText(), c.text);
        // A good identifier right after the failure shows that the session still works and that
        // the old error code is cleared.
        EXPECT_NE(session.CreateHash(g_szOID_RSA_MD5), nullptr);
        EXPECT_EQ(ZAZ::IError::s_lastError.GetErrorCode(), 0u);
    }
}

}  // namespace
}  // namespace SIG
