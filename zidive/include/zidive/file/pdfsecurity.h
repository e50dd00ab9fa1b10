// The security handler of an encrypted file: it checks a password and then
// decrypts (or, for a file being written, encrypts) the strings and streams of
// the file's objects, each with the key of the numbered object that holds it.
//
// The only kind of handler is the standard password handler of the PDF
// format, revisions 2 to 6: RC4 with 40- to 128-bit keys, AES-128 and
// AES-256. A handler serves one object at a time (SetObject), so it belongs to
// the thread that uses its file.
#pragma once

#include <memory>

#include "radeze/bsecommon.h"
#include "radeze/bsehashopenssl.h"
#include "zidive/file/pdfcrypt.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

class CFile;

class CSecurityHandler {
public:
    // The handler for the Encrypt dictionary of a file being read, or null
    // when the file has none (nothing reported) or none can serve it (the
    // reason has been reported to the file). The caller owns the result.
    static CSecurityHandler* CreateHandler(CFile* file);

    // Reads V, Length and the crypt filters of the file's Encrypt dictionary.
    explicit CSecurityHandler(CFile* file);
    // A handler for a new file: the key size in bits and the methods for
    // strings and for streams ("V2", "RC4", "AESV2", "AESV3"; null or empty
    // is RC4).
    CSecurityHandler(int keyBits, const char* stringMethod, const char* streamMethod);
    CSecurityHandler(const CSecurityHandler&) = delete;
    CSecurityHandler& operator=(const CSecurityHandler&) = delete;
    virtual ~CSecurityHandler();

    // A new Encrypt dictionary, as a new numbered object of file that is kept
    // out of object streams.
    virtual CObjectPtr CreateObject(CFile* file) = 0;
    // Whether password opens the file; ownerMatched (when given) receives
    // whether it was the owner password.
    virtual bool Authenticate(const CTextString& password, bool* ownerMatched) = 0;
    // Whether V, the key length and the algorithms fit together.
    virtual bool OnIsValid() const;
    // Whether a metadata stream is encrypted like every other stream.
    virtual bool IsMetadataEncrypted() const { return true; }

    // MD5 of length bytes into the 16 bytes of digest; false when the digest
    // could not be computed.
    bool md5(const unsigned char* data, unsigned long length, unsigned char* digest);

    // The object whose strings are encrypted or decrypted next; a null or
    // direct object gives 0 and 0.
    void SetObject(int number, int generation);
    void SetObject(const CObjectPtr& object);
    int GetObjNumber() const { return m_nObjNumber; }
    int GetGenNumber() const { return m_nGenNumber; }

    // Set once a password was accepted (or a new file's entries computed):
    // only then are strings and streams decrypted.
    bool IsAuthenticated() const { return m_bAuthenticated; }
    int GetV() const { return m_nV; }
    // In bytes.
    int GetKeyLength() const { return m_nKeyLength; }
    // Null when that kind of data is not encrypted.
    const CCryptAlgorithm* GetStringAlgorithm() const { return m_stringAlgorithm.get(); }
    const CCryptAlgorithm* GetStreamAlgorithm() const { return m_streamAlgorithm.get(); }

    // The encrypted size of count bytes of stream or string data.
    long long GetStreamLength(long long count) const;
    long long GetStringLength(long long count) const;

    // The string of the current object, encrypted; false (out empty) when no
    // initialisation vector could be drawn or the key not be derived.
    bool Encrypt(const CString& in, CString& out);
    // The string of the current object, decrypted. An AES string shorter
    // than a block leaves out as it was.
    void Decrypt(const CString& in, CString& out);

    // A stream that yields the decrypted data of the stream of object
    // (number, generation) read from source, or source itself when streams
    // are not encrypted or source is empty. Like source, the result is not
    // referenced yet. The current object is left as it was.
    IByteStream* CreateDecryptedStream(IByteStream* source, int number, int generation);
    // A stream that encrypts what is written to it into target for object;
    // null when no encrypting stream can be made: plain data must then not be
    // written. The current object is left as it was.
    CByteStreamPtr CreateEncryptFilter(IByteStream* target, const CObjectPtr& object);

    // The lowest PDF version that the handler's V needs; 0.0 for an unknown V.
    ZAZ::CMajorMinorVersion GetMinimalVersion() const;

protected:
    static constexpr int kFileKeySize = 32;

    TObjectKeySource KeySource() const { return {m_fileKey, m_nKeyLength, m_nObjNumber, m_nGenNumber}; }

    unsigned char m_fileKey[kFileKeySize] = {};
    std::unique_ptr<CCryptAlgorithm> m_stringAlgorithm;
    std::unique_ptr<CCryptAlgorithm> m_streamAlgorithm;
    int m_nV = 1;
    int m_nKeyLength = 5;
    int m_nObjNumber = 0;
    int m_nGenNumber = 0;
    bool m_bAuthenticated = false;
    ZAZ::CHashMD5 m_md5;

private:
    // The crypt filter named by key (StrF or StmF) of a V 4 or 5 dictionary
    // selects no encryption: the filter named Identity, which is also what a
    // dictionary without the entry means.
    static bool IsIdentity(const CObjectPtr& encrypt, const char* key);

    // Which kinds of data a V 4 or 5 dictionary leaves in clear.
    bool m_bStringsInClear = false;
    bool m_bStreamsInClear = false;
};

// The password handler of the PDF format (Filter Standard).
class CStandardSecurityHandler : public CSecurityHandler {
public:
    // The permission bits of the P entry, 0xF3C all together.
    enum : int {
        ePermPrint = 0x4,
        ePermModify = 0x8,
        ePermCopy = 0x10,
        ePermAnnotate = 0x20,
        ePermFillForms = 0x100,
        ePermAccessibility = 0x200,
        ePermAssemble = 0x400,
        ePermPrintHighQuality = 0x800,
        ePermAll = 0xF3C,
    };

    // The permission word of a string of letters, read from left to right:
    // "0" clears the word, p m c o f s a d add print, modify, copy,
    // annotate, fill forms, accessibility, assemble and high-quality print;
    // any other letter, a null and an empty string give -1 (everything).
    static int ConvertFlags(const char* flags);

    // Reads the Encrypt dictionary of an opened file.
    explicit CStandardSecurityHandler(CFile* file);
    // A handler for a new file, whose identifier is made when it has none:
    // the passwords (an empty owner password is the user password), the
    // permission word, the key size in bits and the methods for strings and
    // streams. When the parameters fit (OnIsValid), O, U and the rest are
    // computed; the keys and salts are drawn from the cryptographic
    // generator, and when it fails the handler is not valid.
    CStandardSecurityHandler(CFile* file, const CTextString& userPassword, const CTextString& ownerPassword,
                             int permissions, int keyBits, const char* stringMethod,
                             const char* streamMethod);

    CObjectPtr CreateObject(CFile* file) override;
    bool Authenticate(const CTextString& password, bool* ownerMatched) override;
    bool OnIsValid() const override;
    bool IsMetadataEncrypted() const override { return m_bEncryptMetadata; }

    int GetRevision() const { return m_nR; }
    int GetP() const { return m_nP; }
    // The eight permission bits; -1 when no dictionary was read.
    int GetPermissions() const { return m_nPermissions; }
    const CString& GetO() const { return m_O; }
    const CString& GetU() const { return m_U; }

    // The 32 bytes of password: its first bytes, then the padding string.
    static void Pad(const CString& password, unsigned char* padded);

    // The key algorithms of the format. Revisions 2 to 4: the file key of a
    // password (Alg2), O from both passwords (Alg3, with the owner key of
    // Alg3_1_4), U from the user password (Alg4 for revision 2, Alg5 for 3
    // and 4; both leave the file key set), the checks of a user (Alg6) and
    // owner (Alg7) password. Revisions 5 and 6: the check of a UTF-8
    // password (Alg2A, leaving the file key set on success), the hash of
    // revision 6 (Alg2B), U and UE (Alg8), O and OE (Alg9), Perms (Alg10).
    bool Alg2(const CString& password);
    bool Alg3(const CString& ownerPassword, const CString& userPassword, CString& o);
    bool Alg3_1_4(const CString& ownerPassword, unsigned char* ownerKey);
    bool Alg4(const CString& userPassword, CString& u);
    bool Alg5(const CString& userPassword, CString& u);
    bool Alg6(const CString& userPassword);
    bool Alg7(const CString& ownerPassword);
    bool Alg2A(const CString& password, bool& owner);
    // digest (32 bytes) becomes the hash of revision 6 of password, with the
    // 48 bytes of userKey for an owner password (null for a user password).
    bool Alg2B(unsigned char* digest, const CString& password, const unsigned char* userKey);
    bool Alg8(const CString& userPassword);
    bool Alg9(const CString& ownerPassword);
    bool Alg10();

private:
    // The 32-byte hash of password and salt (8 bytes), with the 48 bytes of
    // userKey for the owner (null for the user), as the revision wants it.
    bool HashPassword(const CString& password, const unsigned char* salt, const unsigned char* userKey,
                      unsigned char* hash);
    // Decrypts the 32 bytes of an OE or UE entry with keyHash into the file
    // key and checks Perms with it, reporting a warning when it fails.
    bool UnwrapFileKey(const CString& wrapped, const unsigned char* keyHash);
    // Whether Perms decrypts under the file key to a block with the marker.
    bool IsPermsValid() const;
    // O or U with OE or UE for a new revision 6 file: hash of password with
    // fresh salts (and userKey for the owner), and the file key wrapped under
    // the key hash.
    bool MakeKeyPair(const CString& password, const unsigned char* userKey, CString& hashEntry,
                     CString& wrappedKey);
    // The password as revision 5 and 6 take it: UTF-8, at most 127 bytes.
    static CString PasswordForAES256(const CTextString& password);
    // Authenticate's candidates for revisions 2 to 4, and 5 and 6.
    bool AuthenticateRC4(const CTextString& password, bool& owner);
    bool AuthenticateAES256(const CTextString& password, bool& owner);
    void ComputeNewEntries();

    // The file read, the context of reports; null for a new document.
    CFile* m_pFile = nullptr;
    CString m_ID;
    CString m_U, m_O, m_UE, m_OE, m_Perms;
    CString m_userPassword, m_ownerPassword;
    int m_nP = 0;
    int m_nR = 0;
    int m_nPermissions = -1;
    bool m_bEncryptMetadata = true;
};

}  // namespace PDF
