#include "zidive/file/pdfsecurity.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "file/pdfcryptfilter.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bsecharset.h"
#include "radeze/bselibrary.h"
#include "radeze/bselog.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfevents.h"

namespace PDF {

namespace {

constexpr TPDFErrorCode kProprietaryHandler = 0x80410118;
constexpr TPDFErrorCode kAlgorithmNotImplemented = 0x80410119;
// The warning form of "Invalid or inconsistent encryption parameters".
constexpr TPDFErrorCode kPermsMismatch = 0x0041811C;

constexpr int kMD5Size = 16;
constexpr int kSHA256Size = 32;
constexpr int kMaxRC4FileKey = 16;
// Revisions 3 and 4 hash the file key and the owner key 50 more times and
// encrypt U and O in 19 more RC4 passes.
constexpr int kKeyRehashes = 50;
constexpr int kRC4Passes = 19;
// Revisions 5 and 6: hashes of 32 bytes followed by two salts of 8 bytes;
// the file key wrapped in 32 bytes; Perms one block.
constexpr int kSaltSize = 8;
constexpr int kHashEntrySize = kSHA256Size + 2 * kSaltSize;
constexpr int kWrappedKeySize = 32;
constexpr int kPermsSize = 16;
// The format limits passwords of revisions 5 and 6 to 127 bytes of UTF-8.
constexpr std::size_t kMaxAES256Password = 127;

// The padding string of revisions 2 to 4.
constexpr unsigned char kPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E,
                                        0x56, 0xFF, 0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68,
                                        0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
// Bytes 9 to 11 of a decrypted Perms block.
constexpr unsigned char kPermsMarker[3] = {'a', 'd', 'b'};

CObjectPtr EncryptDictionary(CFile* file) {
    return file != nullptr ? file->GetEncrypt() : CObjectPtr();
}

void LittleEndian(int value, unsigned char* out) {
    const auto word = static_cast<unsigned int>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(word >> (8 * i));
}

bool SecureRandom(unsigned char* out, std::size_t length) {
    return ZAZ::CLibrary::GetInstance()->GetSecureRandomBytes(out, length);
}

// RC4 over count bytes in place, with key, or with every key byte XORed
// with pass.
void RC4(const unsigned char* key, int keyLength, unsigned char* data, unsigned long count, int pass = 0) {
    unsigned char passKey[kMaxRC4FileKey];
    for (int i = 0; i < keyLength; ++i) passKey[i] = static_cast<unsigned char>(key[i] ^ pass);
    CRC4CryptAlgorithm rc4;
    rc4.SetEncryptKey(passKey, keyLength);
    rc4.Encrypt(data, data, count);
}

// AES-256 (key of 32 bytes) over whole blocks: CBC with a zero
// initialisation vector, no padding; one block is the same as ECB.
void AES256(const unsigned char* key, const unsigned char* in, unsigned char* out, int count, bool encrypt) {
    unsigned int schedule[kAESScheduleWords];
    const int rounds =
        encrypt ? rijndaelKeySetupEnc(schedule, key, 256) : rijndaelKeySetupDec(schedule, key, 256);
    unsigned char chain[kAESBlockSize] = {};
    for (int offset = 0; offset + kAESBlockSize <= count; offset += kAESBlockSize) {
        unsigned char block[kAESBlockSize];
        if (encrypt) {
            for (int i = 0; i < kAESBlockSize; ++i) block[i] = in[offset + i] ^ chain[i];
            rijndaelEncrypt(schedule, rounds, block, out + offset);
            std::memcpy(chain, out + offset, kAESBlockSize);
        } else {
            std::memcpy(block, in + offset, kAESBlockSize);
            rijndaelDecrypt(schedule, rounds, block, out + offset);
            for (int i = 0; i < kAESBlockSize; ++i) out[offset + i] ^= chain[i];
            std::memcpy(chain, block, kAESBlockSize);
        }
    }
}

// AES-128 CBC encryption of whole blocks, in place.
void AES128Encrypt(const unsigned char* key, const unsigned char* iv, unsigned char* data,
                   std::size_t count) {
    unsigned int schedule[kAESScheduleWords];
    const int rounds = rijndaelKeySetupEnc(schedule, key, 128);
    const unsigned char* chain = iv;
    for (std::size_t offset = 0; offset + kAESBlockSize <= count; offset += kAESBlockSize) {
        unsigned char* block = data + offset;
        for (int i = 0; i < kAESBlockSize; ++i) block[i] ^= chain[i];
        rijndaelEncrypt(schedule, rounds, block, block);
        chain = block;
    }
}

// The text as UTF-8, cut to limit bytes.
CString UTF8Of(const CTextString& text, std::size_t limit) {
    CString bytes;
    const unsigned short* units = text;
    if (units == nullptr) return bytes;
    const unsigned long needed = UTF16_to_UTF8(units, ~0ul, nullptr, 0);
    if (needed == 0) return bytes;
    std::vector<char> utf8(needed);
    UTF16_to_UTF8(units, ~0ul, utf8.data(), needed);
    const std::size_t length = std::min(std::strlen(utf8.data()), limit);
    bytes.Copy(reinterpret_cast<const unsigned char*>(utf8.data()), length);
    return bytes;
}

// The forms a password may have been stored in, in the order they are tried:
// PDFDocEncoding, the Unicode bytes as they are, the locale's multibyte text.
std::vector<CString> LegacyCandidates(const CTextString& password) {
    std::vector<CString> candidates;
    auto add = [&candidates](const CString& candidate) {
        if (std::find(candidates.begin(), candidates.end(), candidate) == candidates.end())
            candidates.push_back(candidate);
    };
    if (password.IsUnicode()) {
        add(password.GetPDFDocEncodedString());
        add(CString(password));
    } else {
        add(CString(password));
    }
    const char* multibyte = password;
    if (multibyte != nullptr) add(CString(multibyte));
    return candidates;
}

CObjectPtr NewString(const CString& value) {
    return new CStringObject(value);
}

CObjectPtr NewInteger(int value) {
    return new CIntegerObject(value);
}

CObjectPtr NewName(const char* name) {
    return new CNameObject(name);
}

CObjectPtr CryptFilterDictionary(const CCryptAlgorithm* algorithm, int keyLength) {
    CObjectPtr filter = new CDictionaryObject;
    filter->AddEntry("Type", NewName("CryptFilter"));
    filter->AddEntry("CFM", NewName(algorithm != nullptr ? algorithm->GetName() : "None"));
    filter->AddEntry("AuthEvent", NewName("DocOpen"));
    filter->AddEntry("Length", NewInteger(keyLength));
    return filter;
}

}  // namespace

bool CSecurityHandler::IsIdentity(const CObjectPtr& encrypt, const char* key) {
    const CObjectPtr name = Entry(encrypt, key);
    return NameOf(name) == nullptr || NameIs(name, "Identity");
}

// ------------------------------------------------------------------ handler

CSecurityHandler* CSecurityHandler::CreateHandler(CFile* file) {
    const CObjectPtr encrypt = EncryptDictionary(file);
    if (!IsDictionary(encrypt)) return nullptr;
    if (NameIs(Entry(encrypt, "Filter"), "Standard")) {
        std::unique_ptr<CSecurityHandler> handler(new (std::nothrow) CStandardSecurityHandler(file));
        if (handler != nullptr && handler->OnIsValid()) return handler.release();
        ZAZ::IErrorContext::ReportError(file, new CError(kProprietaryHandler, 0));
        return nullptr;
    }
    const CObjectPtr subFilter = Entry(encrypt, "SubFilter");
    const bool publicKey = NameIs(subFilter, "adbe.pkcs7.s3") || NameIs(subFilter, "adbe.pkcs7.s4") ||
                           NameIs(subFilter, "adbe.pkcs7.s5");
    ZAZ::IErrorContext::ReportError(
        file, new CError(publicKey ? kAlgorithmNotImplemented : kProprietaryHandler, 0));
    return nullptr;
}

CSecurityHandler::CSecurityHandler(CFile* file) {
    const CObjectPtr encrypt = EncryptDictionary(file);
    if (!IsDictionary(encrypt)) return;
    m_nV = IntegerOf(Entry(encrypt, "V"));
    const CObjectPtr length = Entry(encrypt, "Length");
    m_nKeyLength = length != nullptr && length->IsInteger() ? length->GetIntegerValue() / 8 : 5;
    if (m_nV < 2) m_nKeyLength = 5;
    if (m_nV < 4) {
        m_stringAlgorithm.reset(CCryptAlgorithm::Create("V2"));
        m_streamAlgorithm.reset(CCryptAlgorithm::Create("V2"));
        return;
    }
    m_stringAlgorithm.reset(CCryptAlgorithm::Create(encrypt, "StrF"));
    m_streamAlgorithm.reset(CCryptAlgorithm::Create(encrypt, "StmF"));
    m_bStringsInClear = IsIdentity(encrypt, "StrF");
    m_bStreamsInClear = IsIdentity(encrypt, "StmF");
}

CSecurityHandler::CSecurityHandler(int keyBits, const char* stringMethod, const char* streamMethod)
    : m_stringAlgorithm(CCryptAlgorithm::Create(stringMethod)),
      m_streamAlgorithm(CCryptAlgorithm::Create(streamMethod)) {
    m_nV = keyBits <= 40 ? 1 : 2;
    m_nKeyLength = keyBits / 8;
    for (const char* method : {stringMethod, streamMethod}) {
        if (method == nullptr) continue;
        if (std::strcmp(method, "AESV2") == 0 && m_nV <= 3) m_nV = 4;
        if (std::strcmp(method, "AESV3") == 0 && m_nV <= 4) m_nV = 5;
    }
    if (m_nV == 4) m_nKeyLength = 16;
    if (m_nV == 5) m_nKeyLength = 32;
}

CSecurityHandler::~CSecurityHandler() = default;

bool CSecurityHandler::OnIsValid() const {
    const bool keyFits = (m_nV == 1 && m_nKeyLength == 5) ||
                         (m_nV == 2 && m_nKeyLength >= 5 && m_nKeyLength <= 16) ||
                         (m_nV == 4 && m_nKeyLength == 16) || (m_nV == 5 && m_nKeyLength == 32);
    if (!keyFits) return false;
    if (m_bStringsInClear && m_bStreamsInClear) return true;
    if (m_stringAlgorithm == nullptr || m_streamAlgorithm == nullptr) return false;
    const char* method = m_stringAlgorithm->GetName();
    if (std::strcmp(method, m_streamAlgorithm->GetName()) != 0) return false;
    // AES-256 keys objects with the whole 32-byte file key, the other
    // methods with at most 16 bytes of it.
    return (m_nV == 5) == (std::strcmp(method, "AESV3") == 0);
}

bool CSecurityHandler::md5(const unsigned char* data, unsigned long length, unsigned char* digest) {
    return m_md5.Hash(data, length, digest);
}

void CSecurityHandler::SetObject(int number, int generation) {
    m_nObjNumber = number;
    m_nGenNumber = generation;
}

void CSecurityHandler::SetObject(const CObjectPtr& object) {
    if (object == nullptr)
        SetObject(0, 0);
    else
        SetObject(object->GetObjNumber(), object->GetGenNumber());
}

long long CSecurityHandler::GetStreamLength(long long count) const {
    return m_streamAlgorithm != nullptr ? m_streamAlgorithm->GetLength(count) : count;
}

long long CSecurityHandler::GetStringLength(long long count) const {
    return m_stringAlgorithm != nullptr ? m_stringAlgorithm->GetLength(count) : count;
}

bool CSecurityHandler::Encrypt(const CString& in, CString& out) {
    if (m_stringAlgorithm == nullptr) {
        out = in;
        return true;
    }
    const int ivLength = m_stringAlgorithm->SetEncryptKey(KeySource());
    const auto count = static_cast<unsigned long>(in.GetLength());
    if (ivLength < 0) {
        out.Clear();
        return false;
    }
    if (ivLength == 0) {
        out = in;
        m_stringAlgorithm->Encrypt(out.GetData(), out.GetData(), count);
        return true;
    }
    out.Alloc(static_cast<int>(m_stringAlgorithm->GetLength(count)));
    unsigned char* data = out.GetData();
    if (!m_stringAlgorithm->StartEncrypt(data)) {
        out.Clear();
        return false;
    }
    const unsigned long done = m_stringAlgorithm->Encrypt(in.GetData(), data + ivLength, count);
    m_stringAlgorithm->EndEncrypt(in.GetData() + done, data + ivLength + done, count - done);
    return true;
}

void CSecurityHandler::Decrypt(const CString& in, CString& out) {
    if (m_stringAlgorithm == nullptr) {
        out = in;
        return;
    }
    const int ivLength = m_stringAlgorithm->SetDecryptKey(KeySource());
    const int count = in.GetLength();
    if (ivLength < 0) {
        out.Clear();
        return;
    }
    if (ivLength == 0) {
        out = in;
        m_stringAlgorithm->Decrypt(out.GetData(), out.GetData(), static_cast<unsigned long>(count));
        return;
    }
    if (count < ivLength) return;
    m_stringAlgorithm->StartDecrypt(in.GetData());
    CString plain;
    plain.Alloc(count - ivLength);
    const int blocks = (count - ivLength) / kAESBlockSize * kAESBlockSize;
    m_stringAlgorithm->Decrypt(in.GetData() + ivLength, plain.GetData(), static_cast<unsigned long>(blocks));
    int padding = plain[plain.GetLength() - 1];
    if (padding > kAESBlockSize) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Error in AES decrypt of string");
        padding = kAESBlockSize;
    }
    plain.Alloc(std::max(plain.GetLength() - padding, 0));
    out = std::move(plain);
}

IByteStream* CSecurityHandler::CreateDecryptedStream(IByteStream* source, int number, int generation) {
    if (m_streamAlgorithm == nullptr || !ZAZ::IsValidPointer(source) || source->GetLength() == 0)
        return source;
    auto* filter = new CDecryptFilter(source, m_streamAlgorithm.get());
    // An unusable filter still stands in for the source: encrypted bytes
    // must never be read as if they were plain.
    filter->SetDecryptKey({m_fileKey, m_nKeyLength, number, generation});
    return filter;
}

CByteStreamPtr CSecurityHandler::CreateEncryptFilter(IByteStream* target, const CObjectPtr& object) {
    if (m_streamAlgorithm == nullptr || object == nullptr) return CByteStreamPtr();
    const ZAZ::CObjectPtr<CEncryptFilter> filter(new CEncryptFilter(target, m_streamAlgorithm.get()));
    const TObjectKeySource key = {m_fileKey, m_nKeyLength, object->GetObjNumber(), object->GetGenNumber()};
    if (!filter->SetEncryptKey(key) || !filter->IsValid()) return CByteStreamPtr();
    return CByteStreamPtr(filter.Get());
}

ZAZ::CMajorMinorVersion CSecurityHandler::GetMinimalVersion() const {
    switch (m_nV) {
        case 1:
        case 2:
            return {1, 2};
        case 4:
            return {1, 6};
        case 5:
            return {1, 7};
        default:
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unknown V value {:d} of security handler.", m_nV);
            return {0, 0};
    }
}

// --------------------------------------------------------- standard handler

int CStandardSecurityHandler::ConvertFlags(const char* flags) {
    if (flags == nullptr || *flags == 0) return -1;
    static constexpr struct {
        char letter;
        int bit;
    } kLetters[] = {{'p', ePermPrint},    {'m', ePermModify},          {'c', ePermCopy},
                    {'o', ePermAnnotate}, {'f', ePermFillForms},       {'s', ePermAccessibility},
                    {'a', ePermAssemble}, {'d', ePermPrintHighQuality}};
    int word = 0;
    for (const char* p = flags; *p != 0; ++p) {
        if (*p == '0') {
            word = 0;
            continue;
        }
        const auto* letter = std::find_if(std::begin(kLetters), std::end(kLetters),
                                          [p](const auto& entry) { return entry.letter == *p; });
        word = letter == std::end(kLetters) ? -1 : word | letter->bit;
    }
    return word;
}

CStandardSecurityHandler::CStandardSecurityHandler(CFile* file) : CSecurityHandler(file), m_pFile(file) {
    if (file != nullptr) m_ID = file->GetIdentifiers().first;
    const CObjectPtr encrypt = EncryptDictionary(file);
    if (!IsDictionary(encrypt)) return;
    m_nR = IntegerOf(Entry(encrypt, "R"));
    m_O = StringOf(Entry(encrypt, "O"));
    m_U = StringOf(Entry(encrypt, "U"));
    m_nP = IntegerOf(Entry(encrypt, "P"));
    m_nPermissions = m_nP & ePermAll;
    const CObjectPtr encryptMetadata = Entry(encrypt, "EncryptMetadata");
    if (m_nR > 3 && encryptMetadata != nullptr && encryptMetadata->IsBoolean())
        m_bEncryptMetadata = encryptMetadata->GetBooleanValue();
    if (m_nR > 4) {
        m_OE = StringOf(Entry(encrypt, "OE"));
        m_UE = StringOf(Entry(encrypt, "UE"));
        m_Perms = StringOf(Entry(encrypt, "Perms"));
    }
}

CStandardSecurityHandler::CStandardSecurityHandler(CFile* file, const CTextString& userPassword,
                                                   const CTextString& ownerPassword, int permissions,
                                                   int keyBits, const char* stringMethod,
                                                   const char* streamMethod)
    : CSecurityHandler(keyBits, stringMethod, streamMethod),
      m_userPassword(userPassword),
      m_ownerPassword(ownerPassword.IsEmpty() ? userPassword : ownerPassword),
      m_nPermissions(permissions) {
    switch (m_nV) {
        case 1:
            m_nR = 2;
            break;
        case 2:
            m_nR = 3;
            break;
        case 4:
            m_nR = 4;
            break;
        case 5:
            m_nR = 6;
            break;
        default:
            break;
    }
    m_nP = static_cast<int>(0xFFFFF0C0u | static_cast<unsigned int>(permissions & ePermAll));
    if (file != nullptr) m_ID = file->GetDocumentID();
    if (CSecurityHandler::OnIsValid()) ComputeNewEntries();
}

void CStandardSecurityHandler::ComputeNewEntries() {
    bool computed = false;
    if (m_nR <= 4) {
        computed = Alg3(m_ownerPassword, m_userPassword, m_O) &&
                   (m_nR == 2 ? Alg4(m_userPassword, m_U) : Alg5(m_userPassword, m_U));
    } else {
        computed =
            SecureRandom(m_fileKey, kFileKeySize) && Alg8(m_userPassword) && Alg9(m_ownerPassword) && Alg10();
    }
    if (!computed) m_O = m_U = m_OE = m_UE = m_Perms = CString();
    m_bAuthenticated = computed;
}

bool CStandardSecurityHandler::OnIsValid() const {
    const bool legacy =
        (m_nV == 1 && (m_nR == 2 || m_nR == 3)) || (m_nV == 2 && m_nR == 3) || (m_nV == 4 && m_nR == 4);
    const bool aes256 = m_nV == 5 && (m_nR == 5 || m_nR == 6);
    if (legacy && (m_O.GetLength() < 32 || m_U.GetLength() < 32)) return false;
    if (aes256 && (m_O.GetLength() < kHashEntrySize || m_U.GetLength() < kHashEntrySize ||
                   m_OE.GetLength() < kWrappedKeySize || m_UE.GetLength() < kWrappedKeySize))
        return false;
    return (legacy || aes256) && CSecurityHandler::OnIsValid();
}

void CStandardSecurityHandler::Pad(const CString& password, unsigned char* padded) {
    const int length = std::min(password.GetLength(), 32);
    if (length > 0) std::memcpy(padded, password.GetData(), static_cast<std::size_t>(length));
    std::memcpy(padded + length, kPadding, static_cast<std::size_t>(32 - length));
}

// ------------------------------------------------------- revisions 2 to 4

bool CStandardSecurityHandler::Alg2(const CString& password) {
    const int n = m_nKeyLength;
    if (m_nR >= 3 && n > kMaxRC4FileKey) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "Invalid key length = {:d} in /Length in encryption dictionary.", n);
        return false;
    }
    if (n <= 0 || n > kMaxRC4FileKey || m_O.GetLength() < 32) return false;
    unsigned char padded[32], p[4];
    Pad(password, padded);
    LittleEndian(m_nP, p);
    static constexpr unsigned char kAllMetadata[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    unsigned char digest[kMD5Size];
    bool ok = m_md5.BeginHash() && m_md5.ContinueHash(padded, 32) && m_md5.ContinueHash(m_O.GetData(), 32) &&
              m_md5.ContinueHash(p, 4) &&
              m_md5.ContinueHash(m_ID.GetData(), static_cast<std::size_t>(m_ID.GetLength()));
    if (ok && m_nR >= 4 && !m_bEncryptMetadata) ok = m_md5.ContinueHash(kAllMetadata, 4);
    ok = ok && m_md5.EndHash(digest);
    for (int i = 0; ok && m_nR >= 3 && i < kKeyRehashes; ++i)
        ok = md5(digest, static_cast<unsigned long>(n), digest);
    if (!ok) return false;
    std::memcpy(m_fileKey, digest, static_cast<std::size_t>(n));
    return true;
}

bool CStandardSecurityHandler::Alg3_1_4(const CString& ownerPassword, unsigned char* ownerKey) {
    unsigned char padded[32], digest[kMD5Size];
    Pad(ownerPassword, padded);
    bool ok = md5(padded, 32, digest);
    for (int i = 0; ok && m_nR >= 3 && i < kKeyRehashes; ++i) ok = md5(digest, kMD5Size, digest);
    if (ok) std::memcpy(ownerKey, digest, static_cast<std::size_t>(std::min(m_nKeyLength, kMaxRC4FileKey)));
    return ok;
}

bool CStandardSecurityHandler::Alg3(const CString& ownerPassword, const CString& userPassword, CString& o) {
    const int n = m_nKeyLength;
    if (n <= 0 || n > kMaxRC4FileKey) return false;
    unsigned char ownerKey[kMaxRC4FileKey], data[32];
    if (!Alg3_1_4(ownerPassword, ownerKey)) return false;
    Pad(userPassword, data);
    RC4(ownerKey, n, data, 32);
    for (int pass = 1; m_nR >= 3 && pass <= kRC4Passes; ++pass) RC4(ownerKey, n, data, 32, pass);
    o.Copy(data, 32);
    return true;
}

bool CStandardSecurityHandler::Alg4(const CString& userPassword, CString& u) {
    if (!Alg2(userPassword)) return false;
    unsigned char data[32];
    std::memcpy(data, kPadding, 32);
    RC4(m_fileKey, m_nKeyLength, data, 32);
    u.Copy(data, 32);
    return true;
}

bool CStandardSecurityHandler::Alg5(const CString& userPassword, CString& u) {
    if (!Alg2(userPassword)) return false;
    unsigned char data[32];
    if (!m_md5.BeginHash() || !m_md5.ContinueHash(kPadding, 32) ||
        !m_md5.ContinueHash(m_ID.GetData(), static_cast<std::size_t>(m_ID.GetLength())) ||
        !m_md5.EndHash(data))
        return false;
    RC4(m_fileKey, m_nKeyLength, data, kMD5Size);
    for (int pass = 1; pass <= kRC4Passes; ++pass) RC4(m_fileKey, m_nKeyLength, data, kMD5Size, pass);
    std::memcpy(data + kMD5Size, kPadding, 16);
    u.Copy(data, 32);
    return true;
}

bool CStandardSecurityHandler::Alg6(const CString& userPassword) {
    CString computed;
    const bool made = m_nR == 2 ? Alg4(userPassword, computed) : Alg5(userPassword, computed);
    return made && m_U.GetLength() >= 16 && std::memcmp(computed.GetData(), m_U.GetData(), 16) == 0;
}

bool CStandardSecurityHandler::Alg7(const CString& ownerPassword) {
    const int n = m_nKeyLength;
    unsigned char ownerKey[kMaxRC4FileKey], data[32] = {};
    if (n <= 0 || n > kMaxRC4FileKey || !Alg3_1_4(ownerPassword, ownerKey)) return false;
    std::memcpy(data, m_O.GetData(), static_cast<std::size_t>(std::min(m_O.GetLength(), 32)));
    if (m_nR == 2) {
        RC4(ownerKey, n, data, 32);
    } else {
        for (int pass = kRC4Passes; pass >= 0; --pass) RC4(ownerKey, n, data, 32, pass);
    }
    CString userPassword;
    userPassword.Copy(data, 32);
    return Alg6(userPassword);
}

// ------------------------------------------------------ revisions 5 and 6

bool CStandardSecurityHandler::Alg2B(unsigned char* digest, const CString& password,
                                     const unsigned char* userKey) {
    unsigned char k[64];
    std::size_t kLength = kSHA256Size;
    std::memcpy(k, digest, kSHA256Size);
    const auto passwordLength = static_cast<std::size_t>(password.GetLength());
    const std::size_t userLength = userKey != nullptr ? kHashEntrySize : 0;
    std::vector<unsigned char> e;
    ZAZ::CHashSHA256 sha256;
    ZAZ::CHashSHA384 sha384;
    ZAZ::CHashSHA512 sha512;
    ZAZ::CHashFunction* const hashes[3] = {&sha256, &sha384, &sha512};
    for (int round = 1;; ++round) {
        const std::size_t unit = passwordLength + kLength + userLength;
        e.resize(64 * unit);
        for (std::size_t copy = 0; copy < 64; ++copy) {
            unsigned char* at = e.data() + copy * unit;
            if (passwordLength > 0) std::memcpy(at, password.GetData(), passwordLength);
            std::memcpy(at + passwordLength, k, kLength);
            if (userLength > 0) std::memcpy(at + passwordLength + kLength, userKey, userLength);
        }
        AES128Encrypt(k, k + 16, e.data(), e.size());
        // The first 16 bytes as a big-endian number modulo 3: 256 is 1
        // modulo 3, so the sum of the bytes has the same remainder.
        int sum = 0;
        for (int i = 0; i < 16; ++i) sum += e[static_cast<std::size_t>(i)];
        ZAZ::CHashFunction* hash = hashes[sum % 3];
        if (!hash->Hash(e.data(), e.size(), k)) return false;
        kLength = hash->GetHashSize();
        if (round >= 64 && e.back() <= round - 32) break;
    }
    std::memcpy(digest, k, kSHA256Size);
    return true;
}

bool CStandardSecurityHandler::HashPassword(const CString& password, const unsigned char* salt,
                                            const unsigned char* userKey, unsigned char* hash) {
    ZAZ::CHashSHA256 sha256;
    bool ok = sha256.BeginHash() &&
              sha256.ContinueHash(password.GetData(), static_cast<std::size_t>(password.GetLength())) &&
              sha256.ContinueHash(salt, kSaltSize);
    if (ok && userKey != nullptr) ok = sha256.ContinueHash(userKey, kHashEntrySize);
    ok = ok && sha256.EndHash(hash);
    if (ok && m_nR >= 6) ok = Alg2B(hash, password, userKey);
    return ok;
}

bool CStandardSecurityHandler::IsPermsValid() const {
    if (m_Perms.GetLength() < kPermsSize) return false;
    unsigned char block[kPermsSize];
    AES256(m_fileKey, m_Perms.GetData(), block, kPermsSize, false);
    return std::memcmp(block + 9, kPermsMarker, sizeof kPermsMarker) == 0;
}

bool CStandardSecurityHandler::UnwrapFileKey(const CString& wrapped, const unsigned char* keyHash) {
    if (wrapped.GetLength() < kWrappedKeySize) return false;
    AES256(keyHash, wrapped.GetData(), m_fileKey, kWrappedKeySize, false);
    // The password verified already; a Perms that does not match only
    // leaves the permissions of P, which are the ones in force anyway.
    if (!IsPermsValid()) ZAZ::IErrorContext::ReportError(m_pFile, new CError(kPermsMismatch, 0));
    return true;
}

bool CStandardSecurityHandler::Alg2A(const CString& password, bool& owner) {
    owner = false;
    if (m_O.GetLength() < kHashEntrySize || m_U.GetLength() < kHashEntrySize) return false;
    const unsigned char* o = m_O.GetData();
    const unsigned char* u = m_U.GetData();
    unsigned char hash[kSHA256Size];
    if (HashPassword(password, o + kSHA256Size, u, hash) && std::memcmp(hash, o, kSHA256Size) == 0) {
        owner = HashPassword(password, o + kSHA256Size + kSaltSize, u, hash) && UnwrapFileKey(m_OE, hash);
        if (owner) return true;
    }
    return HashPassword(password, u + kSHA256Size, nullptr, hash) && std::memcmp(hash, u, kSHA256Size) == 0 &&
           HashPassword(password, u + kSHA256Size + kSaltSize, nullptr, hash) && UnwrapFileKey(m_UE, hash);
}

bool CStandardSecurityHandler::MakeKeyPair(const CString& password, const unsigned char* userKey,
                                           CString& hashEntry, CString& wrappedKey) {
    unsigned char salts[2 * kSaltSize], entry[kHashEntrySize], keyHash[kSHA256Size], wrapped[kWrappedKeySize];
    if (!SecureRandom(salts, sizeof salts)) return false;
    if (!HashPassword(password, salts, userKey, entry) ||
        !HashPassword(password, salts + kSaltSize, userKey, keyHash))
        return false;
    std::memcpy(entry + kSHA256Size, salts, sizeof salts);
    AES256(keyHash, m_fileKey, wrapped, kWrappedKeySize, true);
    hashEntry.Copy(entry, kHashEntrySize);
    wrappedKey.Copy(wrapped, kWrappedKeySize);
    return true;
}

CString CStandardSecurityHandler::PasswordForAES256(const CTextString& password) {
    return UTF8Of(password, kMaxAES256Password);
}

bool CStandardSecurityHandler::Alg8(const CString& userPassword) {
    return MakeKeyPair(PasswordForAES256(CTextString(CString(userPassword))), nullptr, m_U, m_UE);
}

bool CStandardSecurityHandler::Alg9(const CString& ownerPassword) {
    if (m_U.GetLength() < kHashEntrySize) return false;
    return MakeKeyPair(PasswordForAES256(CTextString(CString(ownerPassword))), m_U.GetData(), m_O, m_OE);
}

bool CStandardSecurityHandler::Alg10() {
    unsigned char block[kPermsSize];
    LittleEndian(m_nP, block);
    std::memset(block + 4, 0xFF, 4);
    block[8] = m_bEncryptMetadata ? 'T' : 'F';
    std::memcpy(block + 9, kPermsMarker, sizeof kPermsMarker);
    if (!SecureRandom(block + 12, 4)) return false;
    AES256(m_fileKey, block, block, kPermsSize, true);
    m_Perms.Copy(block, kPermsSize);
    return true;
}

// ----------------------------------------------------------- authentication

bool CStandardSecurityHandler::AuthenticateRC4(const CTextString& password, bool& owner) {
    for (const CString& candidate : LegacyCandidates(password)) {
        if (Alg6(candidate)) return true;
        if (Alg7(candidate)) {
            owner = true;
            return true;
        }
    }
    return false;
}

bool CStandardSecurityHandler::AuthenticateAES256(const CTextString& password, bool& owner) {
    const CString utf8 = PasswordForAES256(password);
    if (Alg2A(utf8, owner)) return true;
    if (m_nR != 5) return false;
    for (const CString& candidate : LegacyCandidates(password)) {
        if (candidate != utf8 && Alg2A(candidate, owner)) return true;
    }
    return false;
}

bool CStandardSecurityHandler::Authenticate(const CTextString& password, bool* ownerMatched) {
    m_bAuthenticated = false;
    bool owner = false;
    m_bAuthenticated = m_nR < 5 ? AuthenticateRC4(password, owner) : AuthenticateAES256(password, owner);
    if (ownerMatched != nullptr) *ownerMatched = m_bAuthenticated && owner;
    return m_bAuthenticated;
}

// ----------------------------------------------------------------- writing

CObjectPtr CStandardSecurityHandler::CreateObject(CFile* file) {
    if (file == nullptr) return CObjectPtr();
    CObjectPtr encrypt = file->CreateObject(0, 0, kNoObjectStream);
    if (encrypt == nullptr) return encrypt;
    CObjectPtr dictionary = new CDictionaryObject;
    dictionary->AddEntry("Filter", NewName("Standard"));
    dictionary->AddEntry("V", NewInteger(m_nV));
    dictionary->AddEntry("Length", NewInteger(m_nKeyLength * 8));
    dictionary->AddEntry("R", NewInteger(m_nR));
    dictionary->AddEntry("O", NewString(m_O));
    dictionary->AddEntry("U", NewString(m_U));
    dictionary->AddEntry("P", NewInteger(m_nP));
    if (m_nR > 3) {
        if (m_nR != 4) {
            dictionary->AddEntry("OE", NewString(m_OE));
            dictionary->AddEntry("UE", NewString(m_UE));
            dictionary->AddEntry("Perms", NewString(m_Perms));
        }
        if (!m_bEncryptMetadata) dictionary->AddEntry("EncryptMetadata", new CBooleanObject(false));
        CObjectPtr filters = new CDictionaryObject;
        const bool same = m_stringAlgorithm != nullptr && m_streamAlgorithm != nullptr &&
                          std::strcmp(m_stringAlgorithm->GetName(), m_streamAlgorithm->GetName()) == 0;
        const char* streamFilter = same ? "StdCF" : "StmCF";
        const char* stringFilter = same ? "StdCF" : "StrCF";
        filters->AddEntry(streamFilter, CryptFilterDictionary(m_streamAlgorithm.get(), m_nKeyLength));
        if (!same)
            filters->AddEntry(stringFilter, CryptFilterDictionary(m_stringAlgorithm.get(), m_nKeyLength));
        dictionary->AddEntry("CF", filters);
        dictionary->AddEntry("StmF", NewName(streamFilter));
        dictionary->AddEntry("StrF", NewName(stringFilter));
    }
    encrypt->SetValueObject(dictionary);
    return encrypt;
}

}  // namespace PDF
