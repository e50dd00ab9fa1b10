/*
 * Checks the RC4 and AES code at three levels: the raw block functions, the CCryptAlgorithm
 * classes and the keys made for single PDF objects. Expected values come from published vectors or
 * from OpenSSL, so an error that encryption and decryption share would still show. A class is
 * given a key first; AES then needs a start call for the vector, whole blocks through Encrypt or
 * Decrypt, and an end call that handles the padding. Random inputs come from generators with fixed
 * seeds, so a failing round can be repeated.
 */
#include "zidive/file/pdfcrypt.h"

#include <gtest/gtest.h>

#include <memory>

#include "crypt_support.h"

namespace PDF {
namespace {

using Testing::Hex;
using Testing::Random;
using Testing::TBytes;

TEST(AESBlockTest, MatchesTheFips197Examples) {
    const TBytes plain = Hex("00112233445566778899aabbccddeeff");
    const struct {
        const char* key;
        const char* cipher;
        int rounds;
    } cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a", 10},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191", 12},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "8ea2b7ca516745bfeafc49904b496089", 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const TBytes key = Hex(c.key);
        // Keys of 16, 24 and 32 bytes give 128, 192 and 256 bits, for which the setup functions
        // return 10, 12 and 14 rounds.
        const int bits = static_cast<int>(key.size()) * 8;
        unsigned int encryption[kAESScheduleWords], decryption[kAESScheduleWords];
        ASSERT_EQ(rijndaelKeySetupEnc(encryption, key.data(), bits), c.rounds);
        ASSERT_EQ(rijndaelKeySetupDec(decryption, key.data(), bits), c.rounds);
        TBytes block = plain;
        // Input and output are the same buffer, so the block functions must read the whole block
        // before they overwrite it. The decryption below starts from the cipher text left there.
        rijndaelEncrypt(encryption, c.rounds, block.data(), block.data());
        EXPECT_EQ(block, Hex(c.cipher));
        rijndaelDecrypt(decryption, c.rounds, block.data(), block.data());
        EXPECT_EQ(block, plain);
    }
    // FIPS-197 appendix A.1: the last word of the expanded 128-bit key.
    unsigned int schedule[kAESScheduleWords];
    rijndaelKeySetupEnc(schedule, Hex("2b7e151628aed2a6abf7158809cf4f3c").data(), 128);
    // Ten rounds need 4 * (10 + 1) = 44 words, so index 43 is the last one.
    EXPECT_EQ(schedule[43], 0xb6630ca6u);
    // These constants fix how bytes are packed into words, highest byte first: Te0[0] is the S-box
    // value 0x63 times 2, 1, 1 and 3, which gives c6 63 63 a5.
    EXPECT_EQ(Te0[0], 0xc66363a5u);
    EXPECT_EQ(Td0[0], 0x51f4a750u);
    EXPECT_EQ(rcon[9], 0x36000000u);
}

TEST(AESBlockTest, OtherKeySizesGiveNoRounds) {
    unsigned int schedule[kAESScheduleWords] = {};
    // The key has 32 bytes although 512 bits are asked for below, so a bad size must be turned
    // down before the key is read.
    const TBytes key(32);
    for (int bits : {0, 64, 127, 160, 512})
        EXPECT_EQ(rijndaelKeySetupEnc(schedule, key.data(), bits), 0) << bits;
    EXPECT_EQ(rijndaelKeySetupDec(schedule, key.data(), 100), 0);
}

// A missing or empty method name means RC4, which reports itself as "V2" even when asked for as
// "RC4". Names are matched with their case, and a null result stands for both "no encryption" and
// an unknown name.
TEST(CryptAlgorithmTest, CreateByMethodName) {
    const struct {
        const char* method;
        const char* name;  // null: no algorithm
    } cases[] = {{nullptr, "V2"},    {"", "V2"},         {"V2", "V2"},      {"RC4", "V2"},
                 {"AESV2", "AESV2"}, {"AESV3", "AESV3"}, {"None", nullptr}, {"Identity", nullptr},
                 {"aesv2", nullptr}, {"AESV4", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method ? c.method : "(null)");
        const std::unique_ptr<CCryptAlgorithm> algorithm(CCryptAlgorithm::Create(c.method));
        if (!c.name) {
            EXPECT_EQ(algorithm, nullptr);
            continue;
        }
        ASSERT_NE(algorithm, nullptr);
        EXPECT_STREQ(algorithm->GetName(), c.name);
        // Create on an object gives a new one of the same kind, which the caller has to delete.
        const std::unique_ptr<CCryptAlgorithm> copy(algorithm->Create());
        EXPECT_STREQ(copy->GetName(), c.name);
    }
}

// RC4 keeps the length. AES adds the 16-byte vector and pads up to the next whole block, with a
// full extra block if the data already end on one: 15 gives 16 + 16 = 32, and 16 gives 16 + 32 =
// 48. The last row needs lengths beyond 32 bits.
TEST(CryptAlgorithmTest, EncryptedLengths) {
    CRC4CryptAlgorithm rc4;
    CAESCryptAlgorithm aes;
    CAESV3CryptAlgorithm aes256;
    const struct {
        long long plain, aes;
    } cases[] = {{0, 32}, {1, 32}, {15, 32}, {16, 48}, {20, 48}, {1ll << 40, (1ll << 40) + 32}};
    for (const auto& c : cases) {
        EXPECT_EQ(rc4.GetLength(c.plain), c.plain);
        EXPECT_EQ(aes.GetLength(c.plain), c.aes);
        EXPECT_EQ(aes256.GetLength(c.plain), c.aes);
    }
}

TEST(RC4Test, MatchesTheRfc6229Keystreams) {
    const struct {
        const char* key;
        std::size_t offset;
        const char* keystream;
    } cases[] = {
        {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
        {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
        {"0102030405", 4096, "ff25b58995996707e51fbdf08b34d875"},
        {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const TBytes key = Hex(c.key);
        CRC4CryptAlgorithm rc4;
        rc4.SetEncryptKey(key.data(), static_cast<int>(key.size()));
        // RC4 XORs the keystream onto the data, so encrypting zeros yields the keystream itself.
        // For offset 4096 all 4112 bytes are produced and the last 16 compared.
        TBytes stream(c.offset + 16);
        rc4.Encrypt(stream.data(), stream.data(), stream.size());
        EXPECT_EQ(TBytes(stream.begin() + static_cast<long>(c.offset), stream.end()), Hex(c.keystream));
    }
}

TEST(RC4Test, AgreesWithOpenSSLOnRandomKeysAndData) {
    ASSERT_TRUE(Testing::LoadLegacyCiphers());
    std::mt19937 random(1);
    for (int round = 0; round < 3000; ++round) {
        // Key lengths run from 1 to 32 bytes and data lengths from 0 to 299, so empty data occur
        // as well.
        const TBytes key = Random(random, 1 + random() % 32);
        const TBytes plain = Random(random, random() % 300);
        CRC4CryptAlgorithm rc4;
        rc4.SetEncryptKey(key.data(), static_cast<int>(key.size()));
        // Split into two calls: the keystream must continue across them.
        TBytes cipher(plain.size());
        const std::size_t split = plain.empty() ? 0 : random() % plain.size();
        ASSERT_EQ(rc4.Encrypt(plain.data(), cipher.data(), split), split);
        ASSERT_EQ(rc4.Encrypt(plain.data() + split, cipher.data() + split, plain.size() - split),
                  plain.size() - split);
        ASSERT_EQ(cipher, Testing::OpenSSLRC4(key, plain)) << "round " << round;
        // Reset starts the keystream over, and decrypting restores the data.
        rc4.Reset();
        TBytes back(plain.size());
        // RC4 has no padding, so EndDecrypt takes data of any length and returns it in full.
        EXPECT_EQ(rc4.EndDecrypt(cipher.data(), back.data(), cipher.size()), cipher.size());
        ASSERT_EQ(back, plain);
    }
}

TEST(RC4Test, KeysBeyondTheTableAndEmptyKeys) {
    ASSERT_TRUE(Testing::LoadLegacyCiphers());
    // Only the first 256 bytes of a key take part in the schedule.
    std::mt19937 random(2);
    const TBytes key = Random(random, 300);
    TBytes a(64), b(64);
    CRC4CryptAlgorithm rc4;
    // Both buffers start as zeros and so end up holding the keystream. Setting the key again must
    // restart it, or b would go on from byte 64 and differ from a.
    rc4.SetEncryptKey(key.data(), 300);
    rc4.Encrypt(a.data(), a.data(), a.size());
    rc4.SetEncryptKey(key.data(), 256);
    rc4.Encrypt(b.data(), b.data(), b.size());
    EXPECT_EQ(a, b);
    // An empty key is a zero byte, not a division by zero.
    rc4.SetEncryptKey(key.data(), 0);
    // A call with no data must not use up keystream, or the comparison below would be shifted.
    rc4.Encrypt(a.data(), a.data(), 0);
    // The reference is computed before zeros is encrypted in place.
    TBytes zeros(16), expected = Testing::OpenSSLRC4(TBytes(1, 0), zeros);
    rc4.Encrypt(zeros.data(), zeros.data(), zeros.size());
    EXPECT_EQ(zeros, expected);
}

// Our CBC encryption (vector drawn by StartEncrypt, whole blocks in two
// Encrypt calls, the rest padded by EndEncrypt) without the vector.
TBytes EncryptCBC(CCryptAlgorithm& aes, const TBytes& plain, std::mt19937& random, TBytes& iv) {
    iv.assign(16, 0);
    EXPECT_TRUE(aes.StartEncrypt(iv.data()));
    // Padding is always added: 20 bytes take 32 and 16 bytes take 32 too.
    TBytes out(plain.size() / 16 * 16 + 16);
    // The split falls on a block boundary before the last whole block; 50 bytes hold three blocks,
    // so it is 0, 16 or 32.
    const std::size_t split = plain.size() / 16 == 0 ? 0 : 16 * (random() % (plain.size() / 16));
    std::size_t done = aes.Encrypt(plain.data(), out.data(), split);
    // The call also gets the incomplete tail but takes whole blocks and returns how much it took.
    // With 50 bytes done reaches 48, and EndEncrypt turns the other 2 into one padded block.
    done += aes.Encrypt(plain.data() + done, out.data() + done, plain.size() - done);
    EXPECT_EQ(done, plain.size() / 16 * 16);
    EXPECT_EQ(aes.EndEncrypt(plain.data() + done, out.data() + done, plain.size() - done), 16u);
    return out;
}

// Expects the decryption key to be set and at least one block of cipher text, since the length
// minus 16 would wrap around otherwise. The last block is held back for EndDecrypt, which removes
// the padding and returns the bytes kept: 48 bytes of cipher text for 40 of data give 32 and then
// 8.
TBytes DecryptCBC(CCryptAlgorithm& aes, const TBytes& iv, const TBytes& cipher) {
    aes.StartDecrypt(iv.data());
    TBytes out(cipher.size());
    const std::size_t done = aes.Decrypt(cipher.data(), out.data(), cipher.size() - 16);
    out.resize(done + aes.EndDecrypt(cipher.data() + done, out.data() + done, 16));
    return out;
}

TEST(AESTest, AgreesWithOpenSSLOnRandomKeysAndData) {
    std::mt19937 random(3);
    for (int round = 0; round < 3000; ++round) {
        // The size cycles through 16, 24 and 32 while the class alternates, so six rounds cover
        // each size with each class.
        const std::size_t keySize = 16 + 8 * (round % 3);
        const TBytes key = Random(random, keySize);
        const TBytes plain = Random(random, random() % 200);
        // Raw keys of every AES size serve both classes.
        std::unique_ptr<CCryptAlgorithm> aes(round % 2 ? static_cast<CCryptAlgorithm*>(new CAESCryptAlgorithm)
                                                       : new CAESV3CryptAlgorithm);
        aes->SetEncryptKey(key.data(), static_cast<int>(keySize));
        TBytes iv;
        const TBytes cipher = EncryptCBC(*aes, plain, random, iv);
        ASSERT_EQ(cipher, Testing::OpenSSLCipher(Testing::AESCBC(keySize), key, iv, plain, true))
            << "round " << round;

        // The other direction uses data and a vector that our encryption never touched. The same
        // object is given a decryption key after encrypting, so nothing of the earlier state may
        // remain.
        const TBytes otherIV = Random(random, 16);
        const TBytes theirs = Testing::OpenSSLCipher(Testing::AESCBC(keySize), key, otherIV, plain, true);
        aes->SetDecryptKey(key.data(), static_cast<int>(keySize));
        ASSERT_EQ(DecryptCBC(*aes, otherIV, theirs), plain) << "round " << round;
    }
}

TEST(AESTest, ResetRestoresTheDecryptionKey) {
    std::mt19937 random(4);
    const TBytes key = Random(random, 16), other = Random(random, 16), iv = Random(random, 16);
    const TBytes plain = Random(random, 40);
    const TBytes cipher = Testing::OpenSSLCipher(EVP_aes_128_cbc(), key, iv, plain, true);
    CAESCryptAlgorithm aes;
    aes.SetDecryptKey(key.data(), 16);
    // Setting an encryption key after the decryption key must not lose the latter: Reset brings it
    // back, and the data encrypted under key become readable again.
    aes.SetEncryptKey(other.data(), 16);
    EXPECT_TRUE(aes.Reset());
    EXPECT_EQ(DecryptCBC(aes, iv, cipher), plain);
}

TEST(AESTest, PaddingByteOfTheFinalBlock) {
    // Only the last byte counts; a length of 0 or above 16 keeps the block.
    const struct {
        unsigned char last;
        unsigned long kept;
    } cases[] = {{0, 16}, {1, 15}, {12, 4}, {16, 0}, {17, 16}, {0xff, 16}};
    std::mt19937 random(5);
    const TBytes key = Random(random, 32), iv = Random(random, 16);
    for (const auto& c : cases) {
        SCOPED_TRACE(int{c.last});
        // The other 15 bytes stay random, so a check that all padding bytes are equal would fail
        // these cases.
        TBytes block = Random(random, 16);
        block[15] = c.last;
        // The final false turns OpenSSL's padding off, so the block is encrypted with the last
        // byte chosen here and stays a single block.
        const TBytes cipher = Testing::OpenSSLCipher(EVP_aes_256_cbc(), key, iv, block, true, false);
        CAESV3CryptAlgorithm aes;
        aes.SetDecryptKey(key.data(), 32);
        aes.StartDecrypt(iv.data());
        TBytes out(16);
        ASSERT_EQ(aes.EndDecrypt(cipher.data(), out.data(), 16), c.kept);
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<long>(c.kept), block.begin()));
        // Fewer bytes than a block are not read at all.
        EXPECT_EQ(aes.EndDecrypt(cipher.data(), out.data(), 15), 0u);
    }
}

// No key is set here: drawing a vector does not depend on one. Two equal vectors by chance are
// practically impossible at 128 bits.
TEST(AESTest, InitialisationVectorsAreFresh) {
    CAESCryptAlgorithm aes;
    unsigned char a[16], b[16];
    ASSERT_TRUE(aes.StartEncrypt(a));
    ASSERT_TRUE(aes.StartEncrypt(b));
    EXPECT_NE(TBytes(a, a + 16), TBytes(b, b + 16));
}

TEST(AESTest, NoVectorWithoutTheCryptographicGenerator) {
    CAESV3CryptAlgorithm aes;
    unsigned char iv[16] = {};
    // With this object in place StartEncrypt must report failure instead of handing out a
    // predictable vector.
    Testing::CFailingRandom failing;
    EXPECT_FALSE(aes.StartEncrypt(iv));
}

// The per-object keys, checked through OpenSSL's ciphers with the key that
// ISO 32000 derives from OpenSSL's digest.
TEST(ObjectKeyTest, RC4AndAES128KeysDependOnTheObject) {
    ASSERT_TRUE(Testing::LoadLegacyCiphers());
    std::mt19937 random(6);
    const TBytes fileKey = Random(random, 32);
    const TBytes plain = Random(random, 48);
    // The bytes of 0x123456 differ from each other, so a wrong byte order would change the key.
    // The last row has an object number wider than the three bytes that enter the key, and the
    // largest 16-bit generation.
    const struct {
        int keyLength, object, generation;
    } objects[] = {{5, 1, 0}, {5, 0x123456, 1}, {16, 12, 0}, {16, 12, 1}, {10, 0x7fffffff, 65535}};
    for (const auto& o : objects) {
        SCOPED_TRACE(testing::Message() << o.keyLength << " " << o.object << " " << o.generation);
        const TObjectKeySource source = Testing::KeySource(fileKey, o.keyLength, o.object, o.generation);

        CRC4CryptAlgorithm rc4;
        // The result is not the key length: RC4 returns 0 and both AES classes return 16, even
        // with a 32-byte file key. A negative value means failure.
        ASSERT_EQ(rc4.SetEncryptKey(source), 0);
        TBytes cipher(plain.size());
        rc4.Encrypt(plain.data(), cipher.data(), plain.size());
        const TBytes rc4Key =
            Testing::ReferenceObjectKey(fileKey, o.keyLength, o.object, o.generation, false);
        // The object key is five bytes longer than the file key but at most 16: 5 gives 10, 10
        // gives 15, and 16 is capped at 16.
        EXPECT_EQ(rc4Key.size(), std::min<std::size_t>(o.keyLength + 5, 16));
        EXPECT_EQ(cipher, Testing::OpenSSLRC4(rc4Key, plain));

        CAESCryptAlgorithm aes;
        ASSERT_EQ(aes.SetDecryptKey(source), 16);
        const TBytes aesKey = Testing::ReferenceObjectKey(fileKey, o.keyLength, o.object, o.generation, true);
        const TBytes iv = Random(random, 16);
        EXPECT_EQ(DecryptCBC(aes, iv, Testing::OpenSSLCipher(EVP_aes_128_cbc(), aesKey, iv, plain, true)),
                  plain);
    }
    // Checks the reference itself: if it ignored the generation, the matches above would prove
    // less.
    EXPECT_NE(Testing::ReferenceObjectKey(fileKey, 16, 12, 0, true),
              Testing::ReferenceObjectKey(fileKey, 16, 12, 1, true));
}

TEST(ObjectKeyTest, AES256UsesTheFileKeyForEveryObject) {
    std::mt19937 random(7);
    const TBytes fileKey = Random(random, 32), iv = Random(random, 16), plain = Random(random, 33);
    // The data are encrypted once with the plain file key. Each object and generation below must
    // decrypt these same bytes, which fails if either number enters the key.
    const TBytes cipher = Testing::OpenSSLCipher(EVP_aes_256_cbc(), fileKey, iv, plain, true);
    for (int object : {1, 2, 999}) {
        CAESV3CryptAlgorithm aes;
        ASSERT_EQ(aes.SetDecryptKey(Testing::KeySource(fileKey, 32, object, object % 2)), 16);
        EXPECT_EQ(DecryptCBC(aes, iv, cipher), plain);
    }
}

TEST(ObjectKeyTest, NoKeyWithoutAFileKey) {
    // The key length of 16 is a valid one, so the null pointer alone must cause the failure.
    const TObjectKeySource missing = {nullptr, 16, 1, 0};
    EXPECT_EQ(CRC4CryptAlgorithm().SetEncryptKey(missing), -1);
    EXPECT_EQ(CAESCryptAlgorithm().SetDecryptKey(missing), -1);
    EXPECT_EQ(CAESV3CryptAlgorithm().SetEncryptKey(missing), -1);
}

}  // namespace
}  // namespace PDF
