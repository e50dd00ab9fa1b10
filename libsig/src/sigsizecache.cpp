/*
 * Keeps signature sizes in a file cache, each as hexadecimal text in a file named after its key.
 * The overloads that take a configuration first make the key, the SHA-1 of what the provider
 * hashes for it, and then go on to the overloads that take a key. A missing entry, a text without
 * digits and a key that cannot be made all read as 0, so callers cannot tell a stored 0 from no
 * entry.
 */
#include "cvrnsig/sigsizecache.h"

#include <cstdio>

#include "radeze/bsehashopenssl.h"

namespace SIG {

namespace {

// An entry holds a few hexadecimal digits; more is not read.
constexpr unsigned long kMaxEntryText = 256;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One number as scanf's "%x" reads it into 32 bits: blanks, a sign, "0x",
// then digits up to the first other character; 0 when there is none.
std::uint32_t ReadHexNumber(const char* text) {
    // The text must end in a zero character, which stops every loop here. Digits beyond eight push
    // the first ones out of the 32 bits, and a minus sign negates modulo 2^32: "-1" reads as
    // 0xFFFFFFFF.
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // The prefix is skipped only before a hexadecimal digit; otherwise its 0 is read as the number
    // and the x ends it.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && HexDigit(p[2]) >= 0) p += 2;
    std::uint32_t value = 0;
    for (int digit; (digit = HexDigit(*p)) >= 0; ++p) value = value << 4 | static_cast<std::uint32_t>(digit);
    return negative ? 0u - value : value;
}

}  // namespace

CSignatureSizeCache::CSignatureSizeCache() : m_cache("Signature Sizes") {}

CSignatureSizeCache* CSignatureSizeCache::GetInstance() {
    // Built at the first call and shared by all callers, who must not delete it.
    static CSignatureSizeCache instance;
    return &instance;
}

ZAZ::CBasicString<char> CSignatureSizeCache::GetFileName(const ZAZ::CBitString& key) {
    ZAZ::CBasicString<char> name;
    key.EncodeBase32(name);
    name.Append(".bin");
    return name;
}

unsigned long CSignatureSizeCache::Get(const ZAZ::CBitString& key) {
    const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream = m_cache.Get(GetFileName(key), nullptr);
    if (stream == nullptr || !stream->IsValid()) return 0;
    unsigned char bytes[kMaxEntryText] = {};
    const unsigned long read = stream->ReadAll(bytes, kMaxEntryText);
    char text[kMaxEntryText] = {};
    // Stops one short of the buffer, so that its initial zeros end the text even when the entry
    // fills it.
    for (unsigned long i = 0; i < read && i < kMaxEntryText - 1 && bytes[i] != 0; ++i)
        text[i] = static_cast<char>(bytes[i]);
    return ReadHexNumber(text);
}

bool CSignatureSizeCache::Add(const ZAZ::CBitString& key, unsigned long size) {
    char text[kMaxEntryText];
    // Keeps the low 32 bits, the width that ReadHexNumber gives back. 4096 is stored as "1000" and
    // its terminating zero, five octets in all.
    const int length = std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(size & 0xFFFFFFFFu));
    return m_cache.Add(GetFileName(key), text, static_cast<std::size_t>(length) + 1);
}

template <class TConfiguration>
bool CSignatureSizeCache::MakeKey(ISignatureSizeHashProvider& provider,
                                  const ZAZ::CObjectPtr<TConfiguration>& configuration,
                                  ZAZ::CBitString& key) {
    // The provider's HashConfiguration is chosen by the type of the configuration pointer. The key
    // is assigned only after all three hash steps succeed; 160 is the digest's 20 octets in bits.
    ZAZ::CHashSHA1 sha1;
    unsigned char digest[20];
    if (!sha1.BeginHash() || !provider.HashConfiguration(sha1, configuration) || !sha1.EndHash(digest))
        return false;
    key = ZAZ::CBitString(digest, 160);
    return true;
}

unsigned long CSignatureSizeCache::Get(ISignatureSizeHashProvider& provider,
                                       const ZAZ::CObjectPtr<CSignatureConfiguration>& configuration) {
    ZAZ::CBitString key;
    return MakeKey(provider, configuration, key) ? Get(key) : 0;
}

unsigned long CSignatureSizeCache::Get(ISignatureSizeHashProvider& provider,
                                       const ZAZ::CObjectPtr<CTimestampConfiguration>& configuration) {
    ZAZ::CBitString key;
    return MakeKey(provider, configuration, key) ? Get(key) : 0;
}

bool CSignatureSizeCache::Add(ISignatureSizeHashProvider& provider,
                              const ZAZ::CObjectPtr<CSignatureConfiguration>& configuration,
                              unsigned long size) {
    ZAZ::CBitString key;
    // Without a key nothing is stored and the answer is false.
    return MakeKey(provider, configuration, key) && Add(key, size);
}

bool CSignatureSizeCache::Add(ISignatureSizeHashProvider& provider,
                              const ZAZ::CObjectPtr<CTimestampConfiguration>& configuration,
                              unsigned long size) {
    ZAZ::CBitString key;
    return MakeKey(provider, configuration, key) && Add(key, size);
}

}  // namespace SIG
