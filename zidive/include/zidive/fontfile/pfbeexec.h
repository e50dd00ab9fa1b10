// The eexec encryption of Type 1 fonts applied to whole streams.
//
// CPFBDecryptFilter decrypts what it reads from its source and drops the
// first `skip` decrypted bytes (the random leading bytes of the format);
// resetting it starts over with the seed key. CPFBEncryptFilter encrypts what
// is written to it before its sink takes it, starting with `count` bytes of
// 0x80 as leading bytes. Both use the format's arithmetic on a 16-bit key
// (the font reader and writer pass 55665 and 4); they report nothing.
#pragma once

#include <cstdint>

#include "radeze/bsebufferedstream.h"
#include "radeze/bsefilter.h"

namespace PFB {

// The key of the eexec-encrypted part of a font file and the number of
// leading bytes it begins with.
inline constexpr std::uint16_t kEexecKey = 55665;
inline constexpr int kEexecLeadingBytes = 4;
// The key of each charstring and subroutine inside that part.
inline constexpr std::uint16_t kCharStringKey = 4330;

// One step of the format's cipher: the plain byte of cipher byte c, the key
// advanced.
inline unsigned char Decrypt(unsigned char c, std::uint16_t& key) {
    const auto plain = static_cast<unsigned char>(c ^ (key >> 8));
    key = static_cast<std::uint16_t>((c + key) * 52845u + 22719u);
    return plain;
}

inline unsigned char Encrypt(unsigned char plain, std::uint16_t& key) {
    const auto c = static_cast<unsigned char>(plain ^ (key >> 8));
    key = static_cast<std::uint16_t>((c + key) * 52845u + 22719u);
    return c;
}

class CPFBDecryptFilter : public ZAZ::CDecodeFilter {
public:
    CPFBDecryptFilter(ZAZ::IByteStream* source, std::uint16_t key, int skip);

    // The source's length less the leading bytes, at least 0; -1 while the
    // source's length is not known, 0 without a source.
    long long OnGetLength() const override;
    bool OnReset() override;
    // Delivers decrypted bytes; 0 at the end of the data, also when the
    // source ends inside the leading bytes.
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

private:
    void SkipLeadingBytes();

    std::uint16_t m_wSeed;
    std::uint16_t m_wKey;
    std::int32_t m_nSkip;
    bool m_bSkipped = false;
};

class CPFBEncryptFilter : public ZAZ::CBufferedOutputStream {
public:
    CPFBEncryptFilter(ZAZ::IByteStream* sink, std::uint16_t key, int count);
    // Flushes what is buffered (the base's destructor would pass it on
    // unencrypted).
    ~CPFBEncryptFilter() override;

    // Encrypts the buffered bytes and hands them to the sink; false when the
    // sink cannot be positioned or does not take them (they stay buffered,
    // encrypted once).
    bool OnFlush() override;

private:
    std::uint16_t m_wKey;
    // Buffered bytes already encrypted by a flush that then failed.
    unsigned long m_nEncrypted = 0;
};

}  // namespace PFB
