/*
 * Checks the digest classes built on OpenSSL against fixed digests, and checks that a digest which
 * cannot be had is reported as a failure. Table rows pair a factory with four expected digests,
 * and the parameterized tests run once per row. Digest() turns one Hash call into hex text or the
 * word "failed", so success and failure are compared in the same way. The failure tests drive the
 * begin, continue and end calls directly, and one of them changes OpenSSL's default properties for
 * a limited scope.
 */
#include "radeze/bsehashopenssl.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "teststreams.h"

namespace ZAZ {
namespace {

// Writes two lowercase digits per byte, high half first, so the text is twice as long as the
// input: the byte 0x2a gives "2a".
std::string ToHex(const std::vector<unsigned char>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

// The hex digest, or "failed".
std::string Digest(CHashFunction& hash, const std::string& message) {
    // The buffer takes its length from the object itself, because Hash gets a bare output pointer
    // without a size. For an object without an algorithm the length is 0 and data() may be null.
    std::vector<unsigned char> out(hash.GetHashSize());
    return hash.Hash(message.data(), message.size(), out.data()) ? ToHex(out) : "failed";
}

const std::string kEmpty;
const std::string kAbc = "abc";
const std::string k448Bits = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// Parentheses select the constructor that takes a count and a character; with braces the two
// values would be read as a list of characters.
const std::string kMillionA(1000000, 'a');

struct DigestCase {
    const char* name;
    // A factory rather than an object, so that a test starts with a fresh hash and no state from
    // another test.
    std::function<std::unique_ptr<CHashFunction>()> make;
    // Digest length in bytes, compared with GetHashSize(). The expected hex strings are twice as
    // long: 16 for MD5 means 32 digits.
    std::size_t size;
    // Digests of the empty message, "abc", the 448-bit message and a million
    // 'a', as the openssl command computes them.
    const char* expected[4];
};

// Gives the hash classes factories of one common signature that return the base pointer, so that
// they fit the same std::function field.
template <class T>
std::unique_ptr<CHashFunction> Make() {
    return std::make_unique<T>();
}

// The digests in a row stand in the order in which the test feeds its messages. Long ones are
// written as adjacent literals, which the compiler joins, so a comma lost between two digests
// would merge them and shift the rest.
const DigestCase kDigestCases[] = {
    {"MD5",
     Make<CHashMD5>,
     16,
     {"d41d8cd98f00b204e9800998ecf8427e", "900150983cd24fb0d6963f7d28e17f72",
      "8215ef0796a20bcaaae116d3876c664a", "7707d6ae4e027c70eea2a935c2296f21"}},
    {"SHA1",
     Make<CHashSHA1>,
     20,
     {"da39a3ee5e6b4b0d3255bfef95601890afd80709", "a9993e364706816aba3e25717850c26c9cd0d89d",
      "84983e441c3bd26ebaae4aa1f95129e5e54670f1", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"}},
    {"SHA224",
     Make<CHashSHA224>,
     28,
     {"d14a028c2a3a2bc9476102bb288234c415a2b01f828ea62ac5b3e42f",
      "23097d223405d8228642a477bda255b32aadbce4bda0b3f7e36c9da7",
      "75388b16512776cc5dba5da1fd890150b0c6455cb4f58b1952522525",
      "20794655980c91d8bbb4c1ea97618a4bf03f42581948b2ee4ee7ad67"}},
    {"SHA256",
     Make<CHashSHA256>,
     32,
     {"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
      "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
      "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
      "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"}},
    {"SHA384",
     Make<CHashSHA384>,
     48,
     {"38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b",
      "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
      "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b1fe3c8452b",
      "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985"}},
    {"SHA512",
     Make<CHashSHA512>,
     64,
     {"cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931"
      "bd"
      "47417a81a538327af927da3e",
      "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d44"
      "23"
      "643ce80e2a9ac94fa54ca49f",
      "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea57789ca031ad85"
      "c7"
      "a71dd70354ec631238ca3445",
      "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c"
      "5c"
      "2c49aa2e4eadb217ad8cc09b"}},
    {"RipeMd160",
     Make<CHashRipeMd160>,
     20,
     {"9c1185a5c5e9fc54612808977ee8f548b2258d31", "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc",
      "12a053384a9c0c88e405a06c27dcf49ada62eb2b", "52783243c1697bdbe16d37f97f68f08325dc1528"}},
    {"SHA3_256",
     Make<CHashSHA3_256>,
     32,
     {"a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a",
      "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532",
      "41c0dba2a9d6240849100376a8235e2c82e1b9998a999e21db32dd97496d3376",
      "5c8875ae474a3634ba4fd55ec85bffd661f32aca75c6d699d0cdcb6c115891c1"}},
    {"SHA3_384",
     Make<CHashSHA3_384>,
     48,
     {"0c63a75b845e4f7d01107d852e4c2485c51a50aaaa94fc61995e71bbee983a2ac3713831264adb47fb6bd1e058d5f004",
      "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927ac7f539f1edf228376d25",
      "991c665755eb3a4b6bbdfb75c78a492e8c56a22c5c4d7e429bfdbc32b9d4ad5aa04a1f076e62fea19eef51acd0657c22",
      "eee9e24d78c1855337983451df97c8ad9eedf256c6334f8e948d252d5e0e76847aa0774ddb90a842190d2c558b4b8340"}},
    {"SHA3_512",
     Make<CHashSHA3_512>,
     64,
     {"a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a615b2123af1f5f94c11e3e9402c3ac558f50019"
      "9d"
      "95b6d3e301758586281dcd26",
      "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec57647e3934057340b"
      "4c"
      "f408d5a56592f8274eec53f0",
      "04a371e84ecfb5b8b77cb48610fca8182dd457ce6f326a0fd3d7ec2f1e91636dee691fbe0c985302ba1b0d8dc78c086346b533"
      "b4"
      "9c030d99a27daf1139d6e75e",
      "3c3a876da14034ab60627c077bb98f7e120a2a5370212dffb3385a18d4f38859ed311d0a9d5141ce9cc5c66ee689b266a8aa18"
      "ac"
      "e8282a0e0db596c90b0a7b87"}},
};

class OpenSSLDigestTest : public testing::TestWithParam<DigestCase> {};

// One object hashes the four messages in turn, so state left over from one digest would spoil the
// next.
TEST_P(OpenSSLDigestTest, StandardVectorsInARowOnOneObject) {
    const DigestCase& c = GetParam();
    auto hash = c.make();
    EXPECT_EQ(hash->GetHashSize(), c.size);
    const std::string* messages[] = {&kEmpty, &kAbc, &k448Bits, &kMillionA};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Digest(*hash, *messages[i]), c.expected[i]) << "message " << i;
}

TEST_P(OpenSSLDigestTest, StreamInSmallReadsEqualsTheBlock) {
    auto hash = GetParam().make();
    CObjectPtr<Testing::CTestStream> stream = new Testing::CTestStream({k448Bits.begin(), k448Bits.end()});
    // With at most 3 bytes a read, the 56-byte message takes at least 19 reads, so the digest has
    // to be built from many pieces.
    stream->m_preferred = 5;
    stream->m_maxPerRead = 3;
    stream->m_position = 20;  // hashing the stream starts it over
    std::vector<unsigned char> out(hash->GetHashSize());
    ASSERT_TRUE(hash->Hash(stream, out.data()));
    // Index 2 is the digest of the full 56 bytes. Hashing on from position 20 would cover only 36
    // of them and give another value.
    EXPECT_EQ(ToHex(out), GetParam().expected[2]);
}

INSTANTIATE_TEST_SUITE_P(All, OpenSSLDigestTest, testing::ValuesIn(kDigestCases),
                         [](const testing::TestParamInfo<DigestCase>& info) { return info.param.name; });

// Restricts the digests offered to those of a FIPS provider, which is not
// loaded: no digest can be had while it lives.
class CNoDigestsOffered {
public:
    // A null library context means the default one, so the setting reaches beyond this test's own
    // objects and has to be undone before other digests are fetched.
    CNoDigestsOffered() { EVP_set_default_properties(nullptr, "fips=yes"); }
    // Runs also when a failed assertion leaves the scope early, so later tests get their digests
    // again.
    ~CNoDigestsOffered() { EVP_set_default_properties(nullptr, ""); }
};

TEST(OpenSSLDigestFailureTest, RefusedDigestFailsInsteadOfReportingSuccess) {
    CHashMD5 md5;
    // A successful digest comes first, so that the context already holds an algorithm when the
    // restricted start is refused.
    ASSERT_EQ(Digest(md5, kAbc), "900150983cd24fb0d6963f7d28e17f72");
    {
        CNoDigestsOffered restricted;
        EXPECT_EQ(Digest(md5, kAbc), "failed");
        // The context still holds the earlier digest's algorithm: feeding it
        // after the refused start must neither succeed nor touch it.
        EXPECT_FALSE(md5.BeginHash());
        EXPECT_FALSE(md5.ContinueHash(kAbc.data(), kAbc.size()));
        unsigned char out[16];
        EXPECT_FALSE(md5.EndHash(out));
        CObjectPtr<Testing::CTestStream> stream = new Testing::CTestStream(Testing::TBytes(3, 'a'));
        EXPECT_FALSE(md5.Hash(stream, out));
    }
    // The same object gives the right digest once the restriction is gone, so the refused calls
    // have not spoiled it.
    EXPECT_EQ(Digest(md5, kAbc), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(OpenSSLDigestFailureTest, NothingBegunOrAlreadyEndedFails) {
    CHashSHA256 sha;
    unsigned char out[32];
    // Without a BeginHash there is no running digest, so continuing and ending are both refused.
    EXPECT_FALSE(sha.ContinueHash(kAbc.data(), kAbc.size()));
    EXPECT_FALSE(sha.EndHash(out));
    ASSERT_TRUE(sha.BeginHash());
    // Ending with a null buffer fails and also closes the digest, so the next EndHash fails
    // although its buffer is valid. A new digest needs another BeginHash.
    EXPECT_FALSE(sha.EndHash(nullptr));
    EXPECT_FALSE(sha.EndHash(out));
}

TEST(OpenSSLDigestFailureTest, MissingAlgorithmFails) {
    CHashOpenSSL none(nullptr);
    // The size is 0 rather than an error, so the missing algorithm shows as a failure only in the
    // Hash call.
    EXPECT_EQ(none.GetHashSize(), 0u);
    EXPECT_EQ(Digest(none, kAbc), "failed");
}

}  // namespace
}  // namespace ZAZ
