#include "radeze/bseuuid.h"

#include "radeze/bsebitstring.h"
#include "radeze/bselibrary.h"

namespace ZAZ {

namespace {

constexpr std::uint64_t kUuidBits = 128;

// 32 hexadecimal digits with dashes before digits 20, 16, 12 and 8.
CBasicString<char> CanonicalText(const CBitString& bits) {
    CBasicString<char> text(36);
    bits.EncodeHexBase2N(4, text);
    for (unsigned long at : {20ul, 16ul, 12ul, 8ul}) text.Insert(at, '-');
    return text;
}

}  // namespace

CUuid::CUuid() {
    // Identifiers may serve as unguessable names, so they come from the
    // cryptographic generator rather than the per-thread rand_r seed.
    unsigned char bytes[kUuidBits / 8];
    if (!CLibrary::GetInstance()->GetSecureRandomBytes(bytes, sizeof(bytes))) return;
    CBitString bits(bytes, kUuidBits);
    bits.Set(64, 2, 0b10);    // RFC 4122 variant
    bits.Set(48, 4, 0b0100);  // version 4
    m_text = CanonicalText(bits);
}

CUuid::CUuid(const char* text) {
    CBitString bits;
    bits.DecodeBase16(text);
    if (bits.GetLength() == kUuidBits) m_text = CanonicalText(bits);
}

}  // namespace ZAZ
