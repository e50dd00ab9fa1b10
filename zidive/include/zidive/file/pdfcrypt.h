// The ciphers of PDF encryption: RC4 (crypt filter method "V2"), AES-128 in
// CBC mode ("AESV2") and AES-256 in CBC mode ("AESV3"), with the per-object
// keys of the standard security handler, and the table-driven AES block
// functions that the handler's key algorithms use as well.
//
// An algorithm serves one object at a time: it is keyed for the object
// (SetEncryptKey / SetDecryptKey), started (AES: the initialisation vector
// that encrypted data begins with), fed with any number of Encrypt / Decrypt
// calls, and ended with EndEncrypt / EndDecrypt, which add or remove the AES
// padding. A new algorithm is unkeyed; using it before it is keyed produces
// meaningless bytes but never touches memory outside its arguments. The
// operations report nothing: wrong keys give wrong data. Initialisation
// vectors come from the cryptographic generator of the base library; when it
// fails, StartEncrypt fails and nothing may be encrypted.
#pragma once

#include <array>
#include <new>

namespace PDF {

class CObjectPtr;

// The AES tables: the forward and inverse S-box combined with the MixColumns
// and InvMixColumns coefficients, each table the previous rotated by one
// byte; Te4 and Td4 hold the plain S-boxes in all four bytes, rcon the round
// constants in the high byte.
using TAESTable = std::array<unsigned int, 256>;
extern const TAESTable Te0, Te1, Te2, Te3, Te4;
extern const TAESTable Td0, Td1, Td2, Td3, Td4;
extern const std::array<unsigned int, 10> rcon;

// Words a key schedule needs for the largest key (14 rounds).
inline constexpr int kAESScheduleWords = 60;
inline constexpr int kAESBlockSize = 16;

// Expand a 128-, 192- or 256-bit key (keyBits) into the encryption schedule,
// or into the schedule of the equivalent inverse cipher, of at most
// kAESScheduleWords words. Return the number of rounds (10, 12 or 14), 0 for
// any other key size (the schedule is then left as it was).
int rijndaelKeySetupEnc(unsigned int* schedule, const unsigned char* key, int keyBits);
int rijndaelKeySetupDec(unsigned int* schedule, const unsigned char* key, int keyBits);
// One 16-byte block; in and out may be the same. rounds must be what the
// schedule was built for (0 yields garbage, nothing worse).
void rijndaelEncrypt(const unsigned int* schedule, int rounds, const unsigned char* in, unsigned char* out);
void rijndaelDecrypt(const unsigned int* schedule, int rounds, const unsigned char* in, unsigned char* out);

// What a per-object key is made of: the file key (32 bytes, of which the
// first keyLength count for RC4 and AES-128) and the identity of the object
// being read or written. The security handler fills it from its own state.
struct TObjectKeySource {
    const unsigned char* fileKey;
    int keyLength;
    int objectNumber;
    int generationNumber;
};

// A cipher with a per-object key; owned by exactly one holder.
class CCryptAlgorithm {
public:
    // A new unkeyed algorithm for a crypt filter method: null or empty, "V2"
    // and "RC4" give RC4, "AESV2" AES-128, "AESV3" AES-256; any other name
    // (also "None" and "Identity") gives null. The caller owns the result.
    static CCryptAlgorithm* Create(const char* method);
    // The algorithm of the crypt filter that entry key (StrF or StmF) of the
    // Encrypt dictionary names, through its CFM. Null when the filter is
    // missing, has no known method, or encrypts nothing: the Identity filter,
    // which a missing entry also names.
    static CCryptAlgorithm* Create(const CObjectPtr& encrypt, const char* key);

    CCryptAlgorithm() = default;
    CCryptAlgorithm(const CCryptAlgorithm&) = delete;
    CCryptAlgorithm& operator=(const CCryptAlgorithm&) = delete;
    virtual ~CCryptAlgorithm() = default;

    // A new unkeyed algorithm of the same kind, owned by the caller.
    virtual CCryptAlgorithm* Create() const = 0;
    // Rebuilds the decryption state from the key last given to SetDecryptKey,
    // so that data can be decrypted again from their start.
    virtual bool Reset() = 0;
    // The crypt filter method: "V2", "AESV2" or "AESV3".
    virtual const char* GetName() const = 0;
    // The bytes that count plain bytes occupy once encrypted.
    virtual long long GetLength(long long count) const = 0;
    // Key the algorithm for the object of source and return the length of
    // the initialisation vector that encrypted data begin with (0 or 16), or
    // -1 when the key could not be derived (the digest failed).
    virtual int SetEncryptKey(const TObjectKeySource& source) = 0;
    virtual int SetDecryptKey(const TObjectKeySource& source) = 0;
    // Key the algorithm with raw key bytes; the decryption key is kept for
    // Reset.
    virtual void SetEncryptKey(const unsigned char* key, int length) = 0;
    virtual void SetDecryptKey(const unsigned char* key, int length) = 0;
    // Draws a new initialisation vector and writes it to iv (AES; RC4 writes
    // nothing). False when the random source failed.
    virtual bool StartEncrypt(unsigned char* iv) = 0;
    // Takes the initialisation vector from iv (AES; RC4 reads nothing).
    virtual void StartDecrypt(const unsigned char* iv) = 0;
    // Process as much of count bytes as can be done without knowing whether
    // the data end there (RC4 all, AES the whole blocks) and return how many
    // were done; in and out may be the same.
    virtual unsigned long Encrypt(const unsigned char* in, unsigned char* out, unsigned long count) = 0;
    virtual unsigned long Decrypt(const unsigned char* in, unsigned char* out, unsigned long count) = 0;
    // Encrypts the last bytes of the data with the padding the cipher needs
    // (AES: count below 16 gives one padded block) and returns the bytes
    // written.
    virtual unsigned long EndEncrypt(const unsigned char* in, unsigned char* out, unsigned long count) = 0;
    // Decrypts the last bytes of the data (AES: one block, fewer than 16
    // bytes give nothing) and returns the plain bytes without padding.
    virtual unsigned long EndDecrypt(const unsigned char* in, unsigned char* out, unsigned long count) = 0;
};

class CRC4CryptAlgorithm final : public CCryptAlgorithm {
public:
    CCryptAlgorithm* Create() const override { return new (std::nothrow) CRC4CryptAlgorithm; }
    bool Reset() override;
    const char* GetName() const override { return "V2"; }
    long long GetLength(long long count) const override { return count; }
    // The object key: the first min(keyLength + 5, 16) bytes of the digest.
    int SetEncryptKey(const TObjectKeySource& source) override;
    int SetDecryptKey(const TObjectKeySource& source) override;
    // Keys of 1 to 256 bytes; longer keys use their first 256 bytes, an
    // empty key counts as one zero byte.
    void SetEncryptKey(const unsigned char* key, int length) override;
    void SetDecryptKey(const unsigned char* key, int length) override;
    bool StartEncrypt(unsigned char*) override { return true; }
    void StartDecrypt(const unsigned char*) override {}
    unsigned long Encrypt(const unsigned char* in, unsigned char* out, unsigned long count) override;
    unsigned long Decrypt(const unsigned char* in, unsigned char* out, unsigned long count) override;
    // Nothing is left over after Encrypt.
    unsigned long EndEncrypt(const unsigned char*, unsigned char*, unsigned long) override { return 0; }
    unsigned long EndDecrypt(const unsigned char* in, unsigned char* out, unsigned long count) override;

private:
    void ScheduleKey();

    unsigned char m_state[256] = {};
    // The key repeated over 256 bytes: all the key schedule reads, and what
    // Reset runs it from again.
    unsigned char m_keyTable[256] = {};
    unsigned char m_i = 0;
    unsigned char m_j = 0;
};

// AES in CBC mode with PKCS #7 padding; the two key sizes differ only in how
// the object key is made.
class CAESCBCCryptAlgorithm : public CCryptAlgorithm {
public:
    long long GetLength(long long count) const override;
    int SetEncryptKey(const TObjectKeySource& source) override;
    int SetDecryptKey(const TObjectKeySource& source) override;
    // Keys of 16, 24 or 32 bytes.
    void SetEncryptKey(const unsigned char* key, int length) override;
    void SetDecryptKey(const unsigned char* key, int length) override;
    bool Reset() override;
    bool StartEncrypt(unsigned char* iv) override;
    void StartDecrypt(const unsigned char* iv) override;
    unsigned long Encrypt(const unsigned char* in, unsigned char* out, unsigned long count) override;
    unsigned long Decrypt(const unsigned char* in, unsigned char* out, unsigned long count) override;
    // The whole blocks of in, then the rest (below 16 bytes, possibly none)
    // padded to a block with bytes of the padding length.
    unsigned long EndEncrypt(const unsigned char* in, unsigned char* out, unsigned long count) override;
    // One block; its last byte p is the padding length: 16 - p bytes are
    // kept when p is at most 16, else all 16. The other padding bytes are
    // not checked, as other readers do not check them either.
    unsigned long EndDecrypt(const unsigned char* in, unsigned char* out, unsigned long count) override;

protected:
    static constexpr int kMaxKeySize = 32;
    // Writes the object's key (16 or 32 bytes) and returns its size, 0 when
    // it could not be derived.
    virtual int MakeObjectKey(const TObjectKeySource& source, unsigned char* key) const = 0;

private:
    unsigned char m_chain[kAESBlockSize] = {};
    unsigned int m_schedule[kAESScheduleWords] = {};
    int m_rounds = 0;
    unsigned char m_savedKey[kMaxKeySize] = {};
    int m_savedLength = 0;
};

// AES-128: the object key is the digest of the file key, the object's
// identity and the AES salt.
class CAESCryptAlgorithm final : public CAESCBCCryptAlgorithm {
public:
    CCryptAlgorithm* Create() const override { return new (std::nothrow) CAESCryptAlgorithm; }
    const char* GetName() const override { return "AESV2"; }

protected:
    int MakeObjectKey(const TObjectKeySource& source, unsigned char* key) const override;
};

// AES-256: every object of a file uses the 32-byte file key.
class CAESV3CryptAlgorithm final : public CAESCBCCryptAlgorithm {
public:
    CCryptAlgorithm* Create() const override { return new (std::nothrow) CAESV3CryptAlgorithm; }
    const char* GetName() const override { return "AESV3"; }

protected:
    int MakeObjectKey(const TObjectKeySource& source, unsigned char* key) const override;
};

}  // namespace PDF
