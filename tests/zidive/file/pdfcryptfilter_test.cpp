/*
 * Checks the stream filters that decrypt while being read and encrypt while being written. Helpers
 * build a filter over a source or target, cut the data into reads or writes of chosen sizes and
 * compare the result with OpenSSL's, since the filters must give the same bytes however the data
 * are cut. AES data begin with the 16-byte vector and end with a padded block, so block
 * boundaries, the last block and the release of the encrypt filter get most of the attention. Keys
 * come from the fixture, which holds one random file key.
 */
#include "file/pdfcryptfilter.h"

#include <gtest/gtest.h>

#include <functional>

#include "crypt_support.h"
#include "radeze/bsememorystream.h"

namespace PDF {
namespace {

using Testing::Random;
using Testing::TBytes;

// A source that does not tell its length and hands out at most a piece per
// read, as a decoded or network stream does.
class CTrickleStream : public ZAZ::CMemoryStream {
public:
    // The piece must not be 0, because a read that returns nothing counts as the end of the data.
    CTrickleStream(const TBytes& data, unsigned long piece)
        : CMemoryStream(data.data(), static_cast<unsigned long>(data.size())), m_piece(piece) {}
    // A length of -1 means unknown, so the filter has to find the end by reading.
    long long OnGetLength() const override { return -1; }
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override {
        return CMemoryStream::OnRead(buffer, std::min(count, m_piece));
    }

private:
    unsigned long m_piece;
};

// A target with the preferred buffer size a writer will copy in.
class CSizedTarget : public ZAZ::CMemoryStream {
public:
    explicit CSizedTarget(unsigned long preferred) : m_preferred(preferred) {}
    // The encrypt filter takes its piece size from this value; for AES it must be a multiple of 16
    // and not 0, as a test below shows.
    unsigned long OnGetPreferredBufferSize() const override { return m_preferred; }

    // Moves the stream position to the start and reads to the end, so it belongs after the last
    // write. An empty target is not read at all.
    TBytes Contents() {
        TBytes bytes(static_cast<std::size_t>(GetLength()));
        Seek(0);
        if (!bytes.empty()) ReadAll(bytes.data(), static_cast<unsigned long>(bytes.size()));
        return bytes;
    }

private:
    unsigned long m_preferred;
};

using TSourceMaker = std::function<ZAZ::IByteStream*(const TBytes&)>;

// Sources of known length read in one piece, and of unknown length in
// pieces that split blocks in every way.
struct TSource {
    const char* name;
    // Makes a new stream on each call, because a filter uses up its source.
    TSourceMaker make;
};

// The first entry must remain the one of known length: the RC4 test takes it by index and expects
// a length of 300. The pieces of 1, 5 and 16 bytes are the smallest possible, one out of step with
// the blocks, and exactly one block.
const std::vector<TSource>& Sources() {
    static const std::vector<TSource> sources = {
        {"memory",
         [](const TBytes& d) {
             return new ZAZ::CMemoryStream(d.data(), static_cast<unsigned long>(d.size()));
         }},
        {"trickle 1", [](const TBytes& d) { return new CTrickleStream(d, 1); }},
        {"trickle 5", [](const TBytes& d) { return new CTrickleStream(d, 5); }},
        {"trickle 16", [](const TBytes& d) { return new CTrickleStream(d, 16); }},
    };
    return sources;
}

ZAZ::CObjectPtr<CDecryptFilter> Decryptor(ZAZ::IByteStream* source, const char* method,
                                          const TObjectKeySource& key) {
    // The algorithm is deleted on return, before anything is read, so the filter must not need
    // this object later.
    const std::unique_ptr<CCryptAlgorithm> algorithm(CCryptAlgorithm::Create(method));
    ZAZ::CObjectPtr<CDecryptFilter> filter(new CDecryptFilter(source, algorithm.get()));
    // The result is not checked here; a key that was refused shows in the caller's IsValid.
    filter->SetDecryptKey(key);
    return filter;
}

// Reads with the sizes given, then with the last size until the data end.
TBytes ReadInPieces(ZAZ::IByteStream* stream, const std::vector<unsigned long>& sizes) {
    TBytes out;
    for (std::size_t k = 0;; ++k) {
        // Once the list is used up its last size repeats, so the list must not be empty and its
        // last size must not be 0.
        const unsigned long size = sizes[std::min(k, sizes.size() - 1)];
        TBytes buffer(size);
        const unsigned long got = stream->Read(buffer.data(), size);
        EXPECT_LE(got, size);
        // An empty read ends the loop only from the last listed size on, so each listed size is
        // tried even when the data end early.
        if (got == 0 && k >= sizes.size() - 1) break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<long>(got));
    }
    return out;
}

// Every way to cut count bytes into reads, each a list of sizes.
void ForEveryComposition(unsigned long count,
                         const std::function<void(const std::vector<unsigned long>&)>& visit) {
    // Works by backtracking: next picks the size of one read, calls itself for what is left and
    // takes the size off again. A count of 3 gives 1+1+1, 1+2, 2+1 and 3, in general 2^(count - 1)
    // ways, so the count must stay small. A count of 0 visits once, with just the closing 1.
    std::vector<unsigned long> sizes;
    std::function<void(unsigned long)> next = [&](unsigned long left) {
        if (left == 0) {
            sizes.push_back(1);  // then read until the data end
            visit(sizes);
            sizes.pop_back();
            return;
        }
        for (unsigned long size = 1; size <= left; ++size) {
            sizes.push_back(size);
            next(left - size);
            sizes.pop_back();
        }
    };
    next(count);
}

class CryptFilterTest : public testing::Test {
protected:
    // The test framework builds a new fixture for each test, so with the fixed seed a test gets
    // the same key and data whichever tests ran before it.
    CryptFilterTest() : m_random(22), m_fileKey(Random(m_random, 32)) {}

    // AES-256 data: vector and OpenSSL's encryption with the file key.
    TBytes AES256(const TBytes& plain, bool padding = true) {
        const TBytes iv = Random(m_random, 16);
        TBytes data = iv;
        // Without padding OpenSSL accepts whole blocks only, so plain must then be a multiple of
        // 16 long.
        const TBytes cipher = Testing::OpenSSLCipher(EVP_aes_256_cbc(), m_fileKey, iv, plain, true, padding);
        data.insert(data.end(), cipher.begin(), cipher.end());
        return data;
    }
    // Object and generation are the defaults of KeySource. The RC4 tests compute their reference
    // key for object 7, generation 0, and must be kept in step with them.
    TObjectKeySource Key(int keyLength = 32) const { return Testing::KeySource(m_fileKey, keyLength); }

    // Must stay declared before m_fileKey: members are initialised in the order of declaration,
    // and the key is drawn from this generator.
    std::mt19937 m_random;
    const TBytes m_fileKey;
};

TEST_F(CryptFilterTest, AESDecryptsTheSameOnEverySplitIntoReads) {
    // Ten bytes already mean 512 ways to cut them for each source, so longer data get the smaller
    // choice of sizes below.
    for (unsigned long length = 0; length <= 10; ++length) {
        const TBytes plain = Random(m_random, length), data = AES256(plain);
        for (const auto& source : Sources()) {
            ForEveryComposition(length, [&](const std::vector<unsigned long>& sizes) {
                const auto filter = Decryptor(source.make(data), "AESV3", Key());
                // A failed ASSERT leaves just this lambda, so the remaining cuts still run.
                ASSERT_EQ(ReadInPieces(filter, sizes), plain) << source.name << ", length " << length;
            });
        }
    }
    // Longer data: a first read of every size, then reads of a few sizes.
    for (unsigned long length : {15ul, 16ul, 17ul, 31ul, 32ul, 33ul, 47ul, 48ul, 100ul}) {
        const TBytes plain = Random(m_random, length), data = AES256(plain);
        for (const auto& source : Sources()) {
            // The first read goes up to 17 bytes past the plain data, more than a block, so it
            // also asks for more than the filter can deliver.
            for (unsigned long first = 1; first <= length + 17; ++first) {
                for (unsigned long then : {1ul, 3ul, 16ul, 17ul, 64ul}) {
                    const auto filter = Decryptor(source.make(data), "AESV3", Key());
                    ASSERT_EQ(ReadInPieces(filter, {first, then}), plain)
                        << source.name << ", length " << length << ", reads " << first << " then " << then;
                }
            }
        }
    }
}

TEST_F(CryptFilterTest, AESDataOfUnusualShape) {
    TBytes block = Random(m_random, 32);
    const auto withPadding = [&](unsigned char last) {
        // Changes the shared block. The braces of the table are evaluated from left to right, so
        // the copy of block that follows a withPadding call in the same row already has this last
        // byte.
        block[31] = last;
        // The block carries its own final byte, so OpenSSL must not add another padding block.
        return AES256(block, false);
    };
    // Ten bytes give a vector and one block, 32 bytes; the five appended below make 37. The
    // padding must be taken from the last whole block and the five dropped.
    TBytes truncated = AES256(TBytes(block.begin(), block.begin() + 10));
    const TBytes truncatedPlain(block.begin(), block.begin() + 10);
    truncated.insert(truncated.end(), 5, 0xab);
    const struct {
        const char* name;
        TBytes data;
        TBytes plain;
    } cases[] = {
        {"no data", {}, {}},
        {"shorter than a vector", Random(m_random, 15), {}},
        {"vector only", Random(m_random, 16), {}},
        {"padding block only", AES256({}), {}},
        {"padding length 0 keeps the block", withPadding(0), block},
        {"padding length 17 keeps the block", withPadding(17), block},
        {"padding length 4", withPadding(4), TBytes(block.begin(), block.begin() + 28)},
        {"incomplete last block is dropped", truncated, truncatedPlain},
    };
    // Data too short to hold a vector and a block read as empty, not as an error, and this must
    // not depend on how the source hands them out.
    for (const auto& c : cases) {
        for (const auto& source : Sources()) {
            for (unsigned long size : {1ul, 7ul, 4096ul}) {
                const auto filter = Decryptor(source.make(c.data), "AESV3", Key());
                EXPECT_EQ(ReadInPieces(filter, {size}), c.plain)
                    << c.name << ", " << source.name << ", reads of " << size;
            }
        }
    }
}

TEST_F(CryptFilterTest, AESDecryptFilterStartsOverOnReset) {
    const TBytes plain = Random(m_random, 70), data = AES256(plain);
    for (const auto& source : Sources()) {
        SCOPED_TRACE(source.name);
        const auto filter = Decryptor(source.make(data), "AESV3", Key());
        ASSERT_TRUE(filter->IsValid());
        // The length is unknown even for a source in memory, since it depends on the padding in
        // the last block.
        EXPECT_EQ(filter->GetLength(), -1);
        // A reset before anything was read changes nothing.
        EXPECT_TRUE(filter->Reset());
        EXPECT_EQ(ReadInPieces(filter, {9}), plain);
        // After the end, further reads must go on returning nothing.
        unsigned char byte;
        EXPECT_EQ(filter->Read(&byte, 1), 0u);
        EXPECT_TRUE(filter->Reset());
        EXPECT_EQ(ReadInPieces(filter, {64}), plain);
        // The filter is at its end, so this seek goes backwards. Position 33 is the second byte of
        // the third block, so the filter has to drop part of a decrypted block; 37 of the 70 bytes
        // remain.
        ASSERT_TRUE(filter->Seek(33));
        EXPECT_EQ(ReadInPieces(filter, {5}), TBytes(plain.begin() + 33, plain.end()));
    }
}

TEST_F(CryptFilterTest, RC4DecryptsObjectDataOnEverySplit) {
    ASSERT_TRUE(Testing::LoadLegacyCiphers());
    const TBytes plain = Random(m_random, 300);
    // The reference key is made for a 5-byte file key, object 7 and generation 0, which Key(5)
    // must describe as well.
    const TBytes data = Testing::OpenSSLRC4(Testing::ReferenceObjectKey(m_fileKey, 5, 7, 0, false), plain);
    for (const auto& source : Sources()) {
        for (unsigned long first = 1; first <= 40; ++first) {
            for (unsigned long then : {1ul, 13ul, 256ul, 9000ul}) {
                const auto filter = Decryptor(source.make(data), "V2", Key(5));
                ASSERT_EQ(ReadInPieces(filter, {first, then}), plain)
                    << source.name << ", " << first << " then " << then;
            }
        }
    }
    const auto filter = Decryptor(Sources()[0].make(data), "V2", Key(5));
    // RC4 keeps the length, so a source that tells its length passes it on unchanged.
    EXPECT_EQ(filter->GetLength(), 300);
    EXPECT_EQ(ReadInPieces(filter, {100}), plain);
    // The keystream cannot be entered in the middle: going back to byte 10 means starting it over
    // and skipping ten bytes.
    ASSERT_TRUE(filter->Seek(10));
    EXPECT_EQ(ReadInPieces(filter, {100}), TBytes(plain.begin() + 10, plain.end()));
}

TEST_F(CryptFilterTest, DecryptFiltersThatCannotServe) {
    // An empty RC4 source: the handler then reads the source itself.
    const auto empty = Decryptor(new ZAZ::CMemoryStream(), "V2", Key(5));
    EXPECT_FALSE(empty->IsValid());
    // Without an algorithm the filter refuses the key, and a read returns nothing instead of
    // handing out the undecrypted source.
    const ZAZ::CObjectPtr<CDecryptFilter> unkeyed(new CDecryptFilter(new ZAZ::CMemoryStream(16ul), nullptr));
    EXPECT_FALSE(unkeyed->SetDecryptKey(Key()));
    EXPECT_FALSE(unkeyed->IsValid());
    unsigned char buffer[16];
    EXPECT_EQ(unkeyed->Read(buffer, sizeof buffer), 0u);
    // The algorithm reports -1 for the null file key, and the filter becomes invalid.
    const auto noFileKey = Decryptor(new ZAZ::CMemoryStream(48ul), "AESV2", {nullptr, 16, 1, 0});
    EXPECT_FALSE(noFileKey->IsValid());
}

// Writes count bytes of plain in the pieces given, then releases the filter.
TBytes WriteInPieces(const TBytes& plain, const std::vector<unsigned long>& sizes, const char* method,
                     const TObjectKeySource& key, unsigned long preferred = 8192) {
    const ZAZ::CObjectPtr<CSizedTarget> target(new CSizedTarget(preferred));
    {
        // The inner scope releases the filter before the target is looked at. AES writes its last
        // padded block at that point if no short write has ended the data before.
        const std::unique_ptr<CCryptAlgorithm> algorithm(CCryptAlgorithm::Create(method));
        const ZAZ::CObjectPtr<CEncryptFilter> filter(new CEncryptFilter(target, algorithm.get()));
        EXPECT_TRUE(filter->SetEncryptKey(key));
        unsigned long done = 0;
        for (unsigned long size : sizes) {
            // The sizes must add up to the length of plain; each write has to be taken in full.
            EXPECT_EQ(filter->Write(plain.data() + done, size), size);
            done += size;
        }
        // The filter counts the plain bytes it took, not the longer output with vector and
        // padding.
        EXPECT_EQ(filter->GetLength(), static_cast<long long>(done));
    }
    return target->Contents();
}

TEST_F(CryptFilterTest, AESEncryptsOnEverySplitIntoWholeBlocks) {
    for (unsigned long length = 0; length <= 70; ++length) {
        const TBytes plain = Random(m_random, length);
        // Whole blocks in every composition, then the rest (if any) in one write.
        ForEveryComposition(length / 16, [&](const std::vector<unsigned long>& blocks) {
            std::vector<unsigned long> sizes;
            // The last entry of a composition is the extra 1 for readers and is left out. For 70
            // bytes there are four whole blocks, cut in 8 ways, and a last write of 6 bytes.
            for (std::size_t k = 0; k + 1 < blocks.size(); ++k) sizes.push_back(16 * blocks[k]);
            // The incomplete rest must come last, because a piece that is not whole blocks ends
            // the data.
            if (length % 16) sizes.push_back(length % 16);
            const TBytes data = WriteInPieces(plain, sizes, "AESV3", Key());
            // Length 0 makes no write at all, and the release alone must still produce 32 bytes:
            // the vector and one block of padding.
            ASSERT_EQ(data.size(), static_cast<std::size_t>(CAESV3CryptAlgorithm().GetLength(length)));
            const TBytes iv(data.begin(), data.begin() + 16), cipher(data.begin() + 16, data.end());
            ASSERT_EQ(cipher, Testing::OpenSSLCipher(EVP_aes_256_cbc(), m_fileKey, iv, plain, true))
                << "length " << length;
        });
    }
    // Writes longer than the target's pieces are cut into them.
    const TBytes plain = Random(m_random, 1000);
    // With pieces of 32 bytes the write is cut into 31 full pieces and a rest of 8, and the
    // chaining must go on across them.
    const TBytes data = WriteInPieces(plain, {1000}, "AESV3", Key(), 32);
    EXPECT_EQ(Testing::OpenSSLCipher(EVP_aes_256_cbc(), m_fileKey, TBytes(data.begin(), data.begin() + 16),
                                     TBytes(data.begin() + 16, data.end()), false),
              plain);
}

TEST_F(CryptFilterTest, AESEncryptFilterEndsAtTheFirstShortPiece) {
    const ZAZ::CObjectPtr<CSizedTarget> target(new CSizedTarget(8192));
    const TBytes plain = Random(m_random, 24);
    {
        CAESV3CryptAlgorithm algorithm;
        const ZAZ::CObjectPtr<CEncryptFilter> filter(new CEncryptFilter(target, &algorithm));
        ASSERT_TRUE(filter->SetEncryptKey(Key()));
        EXPECT_FALSE(filter->IsSeekable());
        // A reset is refused even before the first write.
        EXPECT_FALSE(filter->Reset());
        // Twenty bytes are one block and 4 more, so the filter pads and ends the data here: 16 for
        // the vector and 32 of cipher text make 48.
        EXPECT_EQ(filter->Write(plain.data(), 20), 20u);
        EXPECT_EQ(target->GetLength(), 48);
        // The data are already closed, so later bytes are refused. The release below must not add
        // a second padding block either, and the length stays 48.
        EXPECT_EQ(filter->Write(plain.data() + 20, 4), 0u);
    }
    EXPECT_EQ(target->GetLength(), 48);
}

TEST_F(CryptFilterTest, AESEncryptFilterNeedsWholeBlocksFromTheTarget) {
    const struct {
        unsigned long preferred;
        // Valid sizes are multiples of 16 above 0; 1000 is 62 blocks and 8 bytes, so a full piece
        // would end inside a block and close the data too early.
        bool valid;
    } cases[] = {{8192, true}, {4096, true}, {16, true}, {1000, false}, {8, false}, {0, false}};
    for (const auto& c : cases) {
        CAESCryptAlgorithm algorithm;
        const ZAZ::CObjectPtr<CEncryptFilter> filter(
            new CEncryptFilter(new CSizedTarget(c.preferred), &algorithm));
        EXPECT_EQ(filter->SetEncryptKey(Key(16)), c.valid) << c.preferred;
        EXPECT_EQ(filter->IsValid(), c.valid) << c.preferred;
    }
    const ZAZ::CObjectPtr<CEncryptFilter> noTarget(new CEncryptFilter(nullptr, nullptr));
    EXPECT_FALSE(noTarget->SetEncryptKey(Key()));
    EXPECT_FALSE(noTarget->IsValid());
}

TEST_F(CryptFilterTest, RC4EncryptFilterKeepsTheLength) {
    ASSERT_TRUE(Testing::LoadLegacyCiphers());
    const TBytes plain = Random(m_random, 500);
    const TBytes expected =
        Testing::OpenSSLRC4(Testing::ReferenceObjectKey(m_fileKey, 16, 7, 0, false), plain);
    // RC4 has no blocks, so any piece size will do, even 1, and the target receives exactly the
    // 500 bytes.
    for (unsigned long preferred : {1ul, 100ul, 8192ul}) {
        for (const auto& sizes : std::vector<std::vector<unsigned long>>{{500}, {1, 499}, {250, 3, 247}}) {
            EXPECT_EQ(WriteInPieces(plain, sizes, "RC4", Key(16), preferred), expected) << preferred;
        }
    }
}

TEST_F(CryptFilterTest, EncryptAndDecryptFiltersRoundTrip) {
    // Also AES-128, whose key is made per object.
    for (const char* method : {"AESV2", "AESV3"}) {
        const TBytes plain = Random(m_random, 100000);
        std::vector<unsigned long> sizes;
        for (unsigned long done = 0; done < plain.size();) {
            // Pieces are whole blocks of up to 11200 bytes, some above the target's 8192 and some
            // below. The total of 100000 is 6250 blocks, so the last piece is whole as well.
            const unsigned long size =
                std::min<unsigned long>(16 * (1 + m_random() % 700), plain.size() - done);
            sizes.push_back(size);
            done += size;
        }
        const TBytes data = WriteInPieces(plain, sizes, method, Key(16));
        for (const auto& source : Sources()) {
            // Both filters get the same key source, so this shows that they agree with each other
            // on long data; the tests above compare them with OpenSSL.
            const auto filter = Decryptor(source.make(data), method, Key(16));
            EXPECT_EQ(ReadInPieces(filter, {1 + m_random() % 20000}), plain) << method << ", " << source.name;
        }
    }
}

TEST_F(CryptFilterTest, NothingIsEncryptedWithoutTheCryptographicGenerator) {
    const ZAZ::CObjectPtr<CSizedTarget> target(new CSizedTarget(8192));
    {
        CAESCryptAlgorithm algorithm;
        const ZAZ::CObjectPtr<CEncryptFilter> filter(new CEncryptFilter(target, &algorithm));
        // The key is accepted while the generator still works, so the failure below comes from
        // drawing the vector in the first write.
        ASSERT_TRUE(filter->SetEncryptKey(Key(16)));
        Testing::CFailingRandom failing;
        const TBytes plain(32);
        EXPECT_EQ(filter->Write(plain.data(), 32), 0u);
        // The filter stays unusable after the failure, so its release must not write a padding
        // block: the target has to remain empty.
        EXPECT_FALSE(filter->IsValid());
    }
    EXPECT_EQ(target->GetLength(), 0);
}

}  // namespace
}  // namespace PDF
