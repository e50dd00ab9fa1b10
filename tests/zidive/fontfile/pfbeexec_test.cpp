/*
 * Sends bytes through the eexec encrypting and decrypting stream filters and checks that what
 * comes out is what went in. Decrypter puts the decrypting filter on top of a memory stream, and
 * ReadAll drains it in pieces until a read gives nothing. The second test feeds the encrypting
 * filter's output back through the same two helpers, so it relies on decryption, which the first
 * test checks on its own.
 */
#include "zidive/fontfile/pfbeexec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pfb_support.h"
#include "radeze/bsememorystream.h"

namespace PFB {
namespace {

using Testing::TBytes;

TBytes ReadAll(ZAZ::IByteStream* stream) {
    TBytes out;
    unsigned char buffer[7];  // small reads cross the leading bytes
    while (const unsigned long got = stream->Read(buffer, sizeof buffer))
        out.insert(out.end(), buffer, buffer + got);
    return out;
}

ZAZ::CObjectPtr<CPFBDecryptFilter> Decrypter(const TBytes& cipher) {
    const ZAZ::CObjectPtr<ZAZ::IByteStream> source(
        new ZAZ::CMemoryStream(cipher.data(), static_cast<unsigned long>(cipher.size())));
    return new CPFBDecryptFilter(source, kEexecKey, kEexecLeadingBytes);
}

TEST(EexecTest, DecryptsAfterTheLeadingBytesAndAgainAfterReset) {
    const std::string text = "dup /Private 8 dict dup begin";
    const TBytes cipher = Testing::EncryptBytes(TBytes(text.begin(), text.end()), kEexecKey, 4);
    const auto filter = Decrypter(cipher);
    EXPECT_EQ(filter->GetLength(), static_cast<long long>(text.size()));
    EXPECT_EQ(ReadAll(filter), TBytes(text.begin(), text.end()));
    // Reset has to restart the key as well as the position; with a key left over from the first
    // pass the second one would give other bytes.
    ASSERT_TRUE(filter->Reset());
    EXPECT_EQ(ReadAll(filter), TBytes(text.begin(), text.end()));
    // A source no longer than the leading bytes holds no data.
    const auto shortFilter = Decrypter(TBytes(cipher.begin(), cipher.begin() + 4));
    EXPECT_EQ(shortFilter->GetLength(), 0);
    EXPECT_TRUE(ReadAll(shortFilter).empty());
}

TEST(EexecTest, EncryptionRoundTripsThroughDecryption) {
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> sink(new ZAZ::CMemoryStream());
    {
        const ZAZ::CObjectPtr<CPFBEncryptFilter> encrypt(new CPFBEncryptFilter(sink, kEexecKey, 4));
        // With no data written yet, Flush must already have put out the four leading bytes.
        ASSERT_TRUE(encrypt->Flush());
        EXPECT_EQ(sink->GetLength(), 4);
        // Only the low byte of i * 7 counts: i = 37 gives 259, which reads back as 3.
        for (int i = 0; i < 20000; ++i) encrypt->WriteChar(i * 7);
    }
    TBytes written(static_cast<std::size_t>(sink->GetLength()));
    sink->Reset();
    sink->Read(written.data(), static_cast<unsigned long>(written.size()));
    // The leading bytes are 0x80 encrypted.
    std::uint16_t key = kEexecKey;
    // The key runs on from byte to byte, so these must be decrypted in order.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Decrypt(written[static_cast<std::size_t>(i)], key), 0x80);
    const TBytes plain = ReadAll(Decrypter(written));
    ASSERT_EQ(plain.size(), 20000u);
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(plain[static_cast<std::size_t>(i)], static_cast<unsigned char>(i * 7));
}

}  // namespace
}  // namespace PFB
