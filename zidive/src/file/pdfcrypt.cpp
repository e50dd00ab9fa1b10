/*
 * Implements the ciphers of PDF encryption: RC4, and AES in CBC mode with 128-bit object keys or a
 * 256-bit file key. Lookup tables built at compile time drive the rijndael functions, and the CBC
 * class runs its blocks through those. Create picks an algorithm by method name; a key call must
 * follow, which derives the key for one object and returns the length of the initialisation
 * vector, 0 for RC4, or -1 on failure. For AES, StartEncrypt or StartDecrypt then sets the chain,
 * Encrypt or Decrypt take whole blocks, and EndEncrypt or EndDecrypt handle the padded last one.
 * Cipher state carries over from call to call, so data must be passed in order.
 */
#include "zidive/file/pdfcrypt.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "radeze/bsehashopenssl.h"
#include "radeze/bselibrary.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

namespace {

// Arithmetic in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1, for building the
// tables at compile time.
constexpr unsigned char Times2(unsigned char a) {
    // The shift happens in int, so the cast is what drops bit 8: 0x80 becomes 0x100 ^ 0x1b and is
    // stored as 0x1b.
    return static_cast<unsigned char>((a << 1) ^ ((a & 0x80) ? 0x1b : 0));
}

// Shift-and-add multiplication where adding is XOR: a is doubled for each bit of b and added where
// the bit is set. For 0x57 times 0x13 the terms 0x57, 0xae and 0x07 combine to 0xfe.
constexpr unsigned char Multiply(unsigned char a, unsigned char b) {
    unsigned char product = 0;
    for (; b; b >>= 1, a = Times2(a))
        if (b & 1) product ^= a;
    return product;
}

constexpr unsigned char RotateLeft(unsigned char a, int n) {
    return static_cast<unsigned char>((a << n) | (a >> (8 - n)));
}

// The two arrays undo each other: inverse[forward[x]] is x for every byte.
struct TSBoxes {
    unsigned char forward[256];
    unsigned char inverse[256];
};

// The S-box: the multiplicative inverse (found through powers of the
// generator 3) followed by the affine transformation.
constexpr TSBoxes MakeSBoxes() {
    unsigned char power[255] = {};
    unsigned char logarithm[256] = {};
    unsigned char p = 1;
    for (int i = 0; i < 255; ++i) {
        power[i] = p;
        logarithm[p] = static_cast<unsigned char>(i);
        // p ^ Times2(p) is p times 3. The powers of 3 run through all 255 nonzero bytes before
        // repeating, so each of them gets a logarithm; 0 has none and is handled apart below.
        p = static_cast<unsigned char>(p ^ Times2(p));
    }
    TSBoxes boxes = {};
    for (int x = 0; x < 256; ++x) {
        // The inverse of 3^n is 3^(255 - n). The remainder is needed for x = 1, whose logarithm 0
        // would otherwise index one past the end of power. Example: 1 is its own inverse, and the
        // next step turns it into 0x1f ^ 0x63 = 0x7c.
        const unsigned char inverse = x == 0 ? 0 : power[(255 - logarithm[x]) % 255];
        const auto s = static_cast<unsigned char>(inverse ^ RotateLeft(inverse, 1) ^ RotateLeft(inverse, 2) ^
                                                  RotateLeft(inverse, 3) ^ RotateLeft(inverse, 4) ^ 0x63);
        boxes.forward[x] = s;
        boxes.inverse[s] = static_cast<unsigned char>(x);
    }
    return boxes;
}

constexpr TSBoxes kSBoxes = MakeSBoxes();

// b0 lands in the high byte whatever the byte order of the machine. Widening to unsigned before
// the shift keeps a large b0 out of the sign bit of an int.
constexpr unsigned int Word(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3) {
    return (unsigned{b0} << 24) | (unsigned{b1} << 16) | (unsigned{b2} << 8) | b3;
}

constexpr unsigned int RotateRight(unsigned int w, int bytes) {
    // Zero is handled apart because shifting a 32-bit word by 32 bits is undefined.
    return bytes == 0 ? w : (w >> (8 * bytes)) | (w << (32 - 8 * bytes));
}

// One column of a round: the S-box entry times the four MixColumns (or
// InvMixColumns) coefficients, rotated by `rotation` bytes.
constexpr TAESTable MakeRoundTable(const unsigned char* box, const unsigned char (&coefficients)[4],
                                   int rotation) {
    TAESTable table = {};
    for (int x = 0; x < 256; ++x) {
        const unsigned char s = box[x];
        table[x] = RotateRight(Word(Multiply(s, coefficients[0]), Multiply(s, coefficients[1]),
                                    Multiply(s, coefficients[2]), Multiply(s, coefficients[3])),
                               rotation);
    }
    return table;
}

constexpr TAESTable MakeBoxTable(const unsigned char* box) {
    TAESTable table = {};
    // The byte is repeated in all four positions so that SubstituteBytes can pick any of them with
    // a mask instead of a shift.
    for (int x = 0; x < 256; ++x) table[x] = Word(box[x], box[x], box[x], box[x]);
    return table;
}

constexpr unsigned char kMix[4] = {2, 1, 1, 3};
constexpr unsigned char kInverseMix[4] = {14, 9, 13, 11};

// Successive doublings in the high byte: 0x01, 0x02 and so on to 0x80, then 0x1b and 0x36. Ten are
// enough, as AES-128 uses the most, one for each of its ten rounds.
constexpr std::array<unsigned int, 10> MakeRoundConstants() {
    std::array<unsigned int, 10> constants = {};
    unsigned char c = 1;
    for (auto& constant : constants) {
        constant = unsigned{c} << 24;
        c = Times2(c);
    }
    return constants;
}

unsigned int Load(const unsigned char* p) {
    return Word(p[0], p[1], p[2], p[3]);
}

void Store(unsigned int w, unsigned char* p) {
    p[0] = static_cast<unsigned char>(w >> 24);
    p[1] = static_cast<unsigned char>(w >> 16);
    p[2] = static_cast<unsigned char>(w >> 8);
    p[3] = static_cast<unsigned char>(w);
}

// Index 0 is the high byte, matching the order in which Load fills a word.
unsigned int Byte(unsigned int w, int index) {
    return (w >> (24 - 8 * index)) & 0xff;
}

// One byte of the S-box (Te4, Td4) in each position of the word.
unsigned int SubstituteBytes(const TAESTable& box, unsigned int a, unsigned int b, unsigned int c,
                             unsigned int d) {
    return (box[a] & 0xff000000) ^ (box[b] & 0x00ff0000) ^ (box[c] & 0x0000ff00) ^ (box[d] & 0x000000ff);
}

// The rounds of the cipher or of the equivalent inverse cipher: column c of
// a round takes row r from column c + r (forward) or c - r (inverse).
template <bool Inverse>
void Rounds(const unsigned int* schedule, int rounds, const unsigned char* in, unsigned char* out) {
    const TAESTable& t0 = Inverse ? Td0 : Te0;
    const TAESTable& t1 = Inverse ? Td1 : Te1;
    const TAESTable& t2 = Inverse ? Td2 : Te2;
    const TAESTable& t3 = Inverse ? Td3 : Te3;
    const TAESTable& box = Inverse ? Td4 : Te4;
    const auto column = [&](unsigned int a, unsigned int b, unsigned int c, unsigned int d,
                            unsigned int key) {
        return t0[a >> 24] ^ t1[(b >> 16) & 0xff] ^ t2[(c >> 8) & 0xff] ^ t3[d & 0xff] ^ key;
    };
    // The last round has no MixColumns step, so it reads the plain box instead of the round
    // tables.
    const auto last = [&](unsigned int a, unsigned int b, unsigned int c, unsigned int d, unsigned int key) {
        return SubstituteBytes(box, a >> 24, (b >> 16) & 0xff, (c >> 8) & 0xff, d & 0xff) ^ key;
    };
    // The columns of a round in the order the rows are taken from.
    const auto round = [](auto function, const unsigned int* s, const unsigned int* key, unsigned int* t) {
        if constexpr (Inverse) {
            t[0] = function(s[0], s[3], s[2], s[1], key[0]);
            t[1] = function(s[1], s[0], s[3], s[2], key[1]);
            t[2] = function(s[2], s[1], s[0], s[3], key[2]);
            t[3] = function(s[3], s[2], s[1], s[0], key[3]);
        } else {
            t[0] = function(s[0], s[1], s[2], s[3], key[0]);
            t[1] = function(s[1], s[2], s[3], s[0], key[1]);
            t[2] = function(s[2], s[3], s[0], s[1], key[2]);
            t[3] = function(s[3], s[0], s[1], s[2], key[3]);
        }
    };

    unsigned int s[4], t[4];
    // The whole input is loaded before anything is stored, so in and out may be the same block;
    // the CBC Encrypt relies on this.
    for (int c = 0; c < 4; ++c) s[c] = Load(in + 4 * c) ^ schedule[c];
    for (int r = 1; r < rounds; ++r) {
        schedule += 4;
        round(column, s, schedule, t);
        // Every new column draws on all four old ones, so a round writes to t and s is replaced
        // only when the round is complete.
        std::memcpy(s, t, sizeof s);
    }
    // The loop leaves schedule at the key of the last full round, so the final key is four words
    // on. With 10 rounds it stops at word 36 and this uses words 40 to 43.
    round(last, s, schedule + 4, t);
    for (int c = 0; c < 4; ++c) Store(t[c], out + 4 * c);
}

constexpr int kFileKeySize = 32;
constexpr int kDigestSize = 16;
constexpr int kMaxRC4KeySize = 16;
// The bytes Algorithm 1 appends to the key data for AES-128: "sAlT".
constexpr unsigned char kAESSalt[4] = {0x73, 0x41, 0x6c, 0x54};

// The digest of the first keyLength bytes of the file key, the low three
// bytes of the object number and the low two of the generation (low byte
// first), and for AES-128 the salt. False when the digest failed.
bool ObjectKeyDigest(const TObjectKeySource& source, bool salted, unsigned char* digest) {
    if (!source.fileKey) return false;
    // Room for the longest case: 32 key bytes, 3 of the object number, 2 of the generation and 4
    // of salt. The clamp below keeps keyLength within that.
    unsigned char data[kFileKeySize + 5 + sizeof kAESSalt];
    const int keyLength = std::clamp(source.keyLength, 0, kFileKeySize);
    std::memcpy(data, source.fileKey, static_cast<std::size_t>(keyLength));
    unsigned char* p = data + keyLength;
    for (int shift = 0; shift < 24; shift += 8)
        *p++ = static_cast<unsigned char>(source.objectNumber >> shift);
    for (int shift = 0; shift < 16; shift += 8)
        *p++ = static_cast<unsigned char>(source.generationNumber >> shift);
    if (salted) p = std::copy(std::begin(kAESSalt), std::end(kAESSalt), p);
    ZAZ::CHashMD5 md5;
    return md5.Hash(data, static_cast<std::size_t>(p - data), digest);
}

void XorBlock(unsigned char* target, const unsigned char* other) {
    for (int k = 0; k < kAESBlockSize; ++k) target[k] ^= other[k];
}

}  // namespace

// Te1 to Te3 hold the entries of Te0 rotated by one to three bytes, one table for each row, so a
// round needs only lookups and XORs. For byte 0 the S-box gives 0x63: Te0[0] is 0xc66363a5 and
// Te1[0] is 0xa5c66363.
constexpr TAESTable Te0 = MakeRoundTable(kSBoxes.forward, kMix, 0);
constexpr TAESTable Te1 = MakeRoundTable(kSBoxes.forward, kMix, 1);
constexpr TAESTable Te2 = MakeRoundTable(kSBoxes.forward, kMix, 2);
constexpr TAESTable Te3 = MakeRoundTable(kSBoxes.forward, kMix, 3);
constexpr TAESTable Te4 = MakeBoxTable(kSBoxes.forward);
constexpr TAESTable Td0 = MakeRoundTable(kSBoxes.inverse, kInverseMix, 0);
constexpr TAESTable Td1 = MakeRoundTable(kSBoxes.inverse, kInverseMix, 1);
constexpr TAESTable Td2 = MakeRoundTable(kSBoxes.inverse, kInverseMix, 2);
constexpr TAESTable Td3 = MakeRoundTable(kSBoxes.inverse, kInverseMix, 3);
constexpr TAESTable Td4 = MakeBoxTable(kSBoxes.inverse);
constexpr std::array<unsigned int, 10> rcon = MakeRoundConstants();

// Expands the key into four words for each round plus four for the start and returns the number of
// rounds, or 0 with the schedule untouched for an unsupported size. 128 bits give 10 rounds and 44
// words, 256 bits give 14 rounds and 60 words, which schedule must have room for.
int rijndaelKeySetupEnc(unsigned int* schedule, const unsigned char* key, int keyBits) {
    if (keyBits != 128 && keyBits != 192 && keyBits != 256) return 0;
    const int keyWords = keyBits / 32;
    const int rounds = keyWords + 6;
    for (int i = 0; i < keyWords; ++i) schedule[i] = Load(key + 4 * i);
    for (int i = keyWords; i < 4 * (rounds + 1); ++i) {
        unsigned int t = schedule[i - 1];
        if (i % keyWords == 0) {
            // Taking bytes 1, 2, 3, 0 rotates the word left by one byte while substituting. The
            // constant index starts at 0, since the first i to get here equals keyWords.
            t = SubstituteBytes(Te4, Byte(t, 1), Byte(t, 2), Byte(t, 3), Byte(t, 0)) ^ rcon[i / keyWords - 1];
        } else if (keyWords == 8 && i % keyWords == 4) {
            // Only 256-bit keys get this extra substitution, halfway through each group of eight
            // words and without rotation or constant.
            t = SubstituteBytes(Te4, Byte(t, 0), Byte(t, 1), Byte(t, 2), Byte(t, 3));
        }
        schedule[i] = schedule[i - keyWords] ^ t;
    }
    return rounds;
}

// Rounds<true> applies the inverse steps in the same order as encryption, so it needs the round
// keys reversed and the inner ones passed through InvMixColumns. A schedule made here therefore
// serves rijndaelDecrypt only.
int rijndaelKeySetupDec(unsigned int* schedule, const unsigned char* key, int keyBits) {
    const int rounds = rijndaelKeySetupEnc(schedule, key, keyBits);
    if (rounds == 0) return 0;
    for (int first = 0, last = 4 * rounds; first < last; first += 4, last -= 4)
        std::swap_ranges(schedule + first, schedule + first + 4, schedule + last);
    // InvMixColumns of every round key but the first and the last: Td0 to
    // Td3 undo the S-box that Te4 applies first.
    for (int i = 4; i < 4 * rounds; ++i) {
        const unsigned int w = schedule[i];
        schedule[i] = Td0[Te4[Byte(w, 0)] & 0xff] ^ Td1[Te4[Byte(w, 1)] & 0xff] ^
                      Td2[Te4[Byte(w, 2)] & 0xff] ^ Td3[Te4[Byte(w, 3)] & 0xff];
    }
    return rounds;
}

void rijndaelEncrypt(const unsigned int* schedule, int rounds, const unsigned char* in, unsigned char* out) {
    Rounds<false>(schedule, rounds, in, out);
}

void rijndaelDecrypt(const unsigned int* schedule, int rounds, const unsigned char* in, unsigned char* out) {
    Rounds<true>(schedule, rounds, in, out);
}

// A null or empty method means RC4. The result is null for an unknown name or when memory runs
// out; otherwise the caller owns it and must key it before use.
CCryptAlgorithm* CCryptAlgorithm::Create(const char* method) {
    if (!method || !*method || std::strcmp(method, "V2") == 0 || std::strcmp(method, "RC4") == 0)
        return new (std::nothrow) CRC4CryptAlgorithm;
    if (std::strcmp(method, "AESV2") == 0) return new (std::nothrow) CAESCryptAlgorithm;
    if (std::strcmp(method, "AESV3") == 0) return new (std::nothrow) CAESV3CryptAlgorithm;
    return nullptr;
}

// Follows the entry key of the encryption dictionary to a crypt filter name, looks that name up
// under CF and creates the algorithm its CFM entry names. A filter whose CFM is AESV2, for
// example, yields a CAESCryptAlgorithm.
CCryptAlgorithm* CCryptAlgorithm::Create(const CObjectPtr& encrypt, const char* key) {
    if (key == nullptr) return nullptr;
    const CObjectPtr name = encrypt.GetProxy()[key];
    // A missing entry names the identity filter, which encrypts nothing; so
    // does a dictionary without crypt filters.
    if (name == nullptr || !name->IsName()) return nullptr;
    const CObjectPtr filter = encrypt.GetProxy()["CF"].GetProxy()[name->GetName()];
    const CObjectPtr method = filter.GetProxy()["CFM"];
    if (filter == nullptr || !filter->IsDictionary() || method == nullptr || !method->IsName())
        return nullptr;
    return Create(method->GetName());
}

int CRC4CryptAlgorithm::SetEncryptKey(const TObjectKeySource& source) {
    return SetDecryptKey(source);
}

int CRC4CryptAlgorithm::SetDecryptKey(const TObjectKeySource& source) {
    unsigned char digest[kDigestSize];
    if (!ObjectKeyDigest(source, false, digest)) return -1;
    // The object key is five bytes longer than the file key but never longer than the digest: a
    // 5-byte file key gives 10 bytes, a 16-byte one gives 16 rather than 21.
    SetDecryptKey(digest, std::min(std::clamp(source.keyLength, 0, kFileKeySize) + 5, kMaxRC4KeySize));
    // Zero is the length of the initialisation vector; the filters take it as the sign of a stream
    // cipher.
    return 0;
}

void CRC4CryptAlgorithm::SetEncryptKey(const unsigned char* key, int length) {
    SetDecryptKey(key, length);
}

void CRC4CryptAlgorithm::SetDecryptKey(const unsigned char* key, int length) {
    if (!key || length <= 0) {
        std::memset(m_keyTable, 0, sizeof m_keyTable);
    } else if (key != m_keyTable) {
        // The key is repeated to fill the table, so ScheduleKey needs no length: with 10 bytes,
        // entry 13 is key[3]. The table outlives the call because Reset schedules from it again.
        for (int k = 0; k < 256; ++k) m_keyTable[k] = key[k % length];
    }
    ScheduleKey();
}

// Starts from the identity permutation and only swaps entries, so m_state keeps holding each byte
// value once. Clearing m_i and m_j puts the key stream back at its first byte.
void CRC4CryptAlgorithm::ScheduleKey() {
    for (int k = 0; k < 256; ++k) m_state[k] = static_cast<unsigned char>(k);
    unsigned char j = 0;
    for (int k = 0; k < 256; ++k) {
        j = static_cast<unsigned char>(j + m_state[k] + m_keyTable[k]);
        std::swap(m_state[k], m_state[j]);
    }
    m_i = m_j = 0;
}

bool CRC4CryptAlgorithm::Reset() {
    ScheduleKey();
    return true;
}

// The key stream continues from m_state, m_i and m_j, so data may be split anywhere: 5 bytes and
// then 3 give the same as 8 at once. Each byte is read before its place is written, which lets
// CDecryptFilter decrypt in its caller's buffer.
unsigned long CRC4CryptAlgorithm::Encrypt(const unsigned char* in, unsigned char* out, unsigned long count) {
    unsigned char i = m_i, j = m_j;
    for (unsigned long k = 0; k < count; ++k) {
        i = static_cast<unsigned char>(i + 1);
        j = static_cast<unsigned char>(j + m_state[i]);
        std::swap(m_state[i], m_state[j]);
        out[k] = in[k] ^ m_state[static_cast<unsigned char>(m_state[i] + m_state[j])];
    }
    m_i = i;
    m_j = j;
    return count;
}

unsigned long CRC4CryptAlgorithm::Decrypt(const unsigned char* in, unsigned char* out, unsigned long count) {
    return Encrypt(in, out, count);
}

unsigned long CRC4CryptAlgorithm::EndDecrypt(const unsigned char* in, unsigned char* out,
                                             unsigned long count) {
    return Encrypt(in, out, count);
}

// For 20 bytes this gives 16 + 32 = 48: the vector, the data and 12 bytes of padding.
// CDecryptFilter also takes its chunk size from here, which has to be whole blocks.
long long CAESCBCCryptAlgorithm::GetLength(long long count) const {
    // The initialisation vector and the padding, which adds a whole block
    // when count is a multiple of the block size.
    return count / kAESBlockSize * kAESBlockSize + 2 * kAESBlockSize;
}

int CAESCBCCryptAlgorithm::SetEncryptKey(const TObjectKeySource& source) {
    unsigned char key[kMaxKeySize];
    // The derived class makes the key and returns its size in bytes, 0 meaning failure.
    const int size = MakeObjectKey(source, key);
    if (size == 0) return -1;
    SetEncryptKey(key, size);
    return kAESBlockSize;
}

int CAESCBCCryptAlgorithm::SetDecryptKey(const TObjectKeySource& source) {
    unsigned char key[kMaxKeySize];
    const int size = MakeObjectKey(source, key);
    if (size == 0) return -1;
    SetDecryptKey(key, size);
    return kAESBlockSize;
}

// Fills the same m_schedule as decryption does, so an object works in one direction at a time.
void CAESCBCCryptAlgorithm::SetEncryptKey(const unsigned char* key, int length) {
    m_rounds = key ? rijndaelKeySetupEnc(m_schedule, key, length * 8) : 0;
}

void CAESCBCCryptAlgorithm::SetDecryptKey(const unsigned char* key, int length) {
    // When key is m_savedKey itself, the saved bytes and their saved length stay as they are and
    // length is not looked at.
    if (key != m_savedKey) {
        m_savedLength = key ? std::clamp(length, 0, kMaxKeySize) : 0;
        if (m_savedLength > 0) std::memcpy(m_savedKey, key, static_cast<std::size_t>(m_savedLength));
        // A key of another size than AES knows is not kept whole: it must
        // not be taken for one.
        if (m_savedLength != length) m_savedLength = 0;
    }
    Reset();
}

// Rebuilds the decryption schedule from the saved key. The chain is left alone, so StartDecrypt
// must be called again before data are decrypted from their beginning.
bool CAESCBCCryptAlgorithm::Reset() {
    m_rounds = rijndaelKeySetupDec(m_schedule, m_savedKey, m_savedLength * 8);
    return true;
}

bool CAESCBCCryptAlgorithm::StartEncrypt(unsigned char* iv) {
    // A predictable vector would give away equal beginnings of plain texts:
    // without the cryptographic generator nothing is encrypted.
    if (!ZAZ::CLibrary::GetInstance()->GetSecureRandomBytes(m_chain, sizeof m_chain)) return false;
    // iv receives 16 bytes, which the caller has to write ahead of the encrypted data, since
    // decryption starts its chain from them.
    std::memcpy(iv, m_chain, sizeof m_chain);
    return true;
}

void CAESCBCCryptAlgorithm::StartDecrypt(const unsigned char* iv) {
    std::memcpy(m_chain, iv, sizeof m_chain);
}

// Each plain block is XORed with the previous encrypted one before encryption. Only whole blocks
// are taken: of 40 bytes 32 are done, and the caller must hand the other 8 to EndEncrypt.
unsigned long CAESCBCCryptAlgorithm::Encrypt(const unsigned char* in, unsigned char* out,
                                             unsigned long count) {
    const unsigned long done = count / kAESBlockSize * kAESBlockSize;
    for (unsigned long k = 0; k < done; k += kAESBlockSize) {
        XorBlock(m_chain, in + k);
        rijndaelEncrypt(m_schedule, m_rounds, m_chain, m_chain);
        std::memcpy(out + k, m_chain, kAESBlockSize);
    }
    return done;
}

unsigned long CAESCBCCryptAlgorithm::Decrypt(const unsigned char* in, unsigned char* out,
                                             unsigned long count) {
    const unsigned long done = count / kAESBlockSize * kAESBlockSize;
    unsigned char cipher[kAESBlockSize];
    for (unsigned long k = 0; k < done; k += kAESBlockSize) {
        // The encrypted block is kept aside because it is the chain value for the next block and
        // would be lost if out were the same buffer as in.
        std::memcpy(cipher, in + k, kAESBlockSize);
        rijndaelDecrypt(m_schedule, m_rounds, cipher, out + k);
        XorBlock(out + k, m_chain);
        std::memcpy(m_chain, cipher, kAESBlockSize);
    }
    return done;
}

// Writes up to 16 bytes more than count. With 20 bytes, 16 are encrypted directly and the last 4
// are filled up with twelve bytes of value 12. With no rest a whole block of sixteens follows, so
// the last byte always tells the padding length. in may be null when count is 0, as in the
// destructor of CEncryptFilter.
unsigned long CAESCBCCryptAlgorithm::EndEncrypt(const unsigned char* in, unsigned char* out,
                                                unsigned long count) {
    const unsigned long done = Encrypt(in, out, count);
    const unsigned long rest = count - done;
    unsigned char block[kAESBlockSize];
    if (rest > 0) std::memcpy(block, in + done, rest);
    std::memset(block + rest, static_cast<int>(kAESBlockSize - rest), kAESBlockSize - rest);
    return done + Encrypt(block, out + done, kAESBlockSize);
}

// Handles a single block, the final one; the blocks before it must have gone through Decrypt so
// that the chain is right.
unsigned long CAESCBCCryptAlgorithm::EndDecrypt(const unsigned char* in, unsigned char* out,
                                                unsigned long count) {
    if (count < kAESBlockSize) return 0;
    unsigned char block[kAESBlockSize];
    Decrypt(in, block, kAESBlockSize);
    const int padding = block[kAESBlockSize - 1];
    // A last byte of 12 leaves 4 bytes and one of 16 leaves none. Values of 0 or above 16 are not
    // a padding length, and the whole block is kept.
    const int kept = padding <= kAESBlockSize ? kAESBlockSize - padding : kAESBlockSize;
    std::memcpy(out, block, static_cast<std::size_t>(kept));
    return static_cast<unsigned long>(kept);
}

int CAESCryptAlgorithm::MakeObjectKey(const TObjectKeySource& source, unsigned char* key) const {
    // The whole digest is the key, whatever the length of the file key, so AES runs with 128 bits.
    return ObjectKeyDigest(source, true, key) ? kDigestSize : 0;
}

int CAESV3CryptAlgorithm::MakeObjectKey(const TObjectKeySource& source, unsigned char* key) const {
    if (!source.fileKey) return 0;
    // The file key is used directly, the same for every object. source.keyLength is not consulted,
    // so fileKey must point to 32 bytes.
    std::memcpy(key, source.fileKey, kFileKeySize);
    return kFileKeySize;
}

}  // namespace PDF
