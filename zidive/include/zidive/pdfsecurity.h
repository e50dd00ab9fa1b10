// The security handler of an encrypted file: it checks a password and then
// decrypts the strings and streams of the file's objects.
//
// No kind of handler is available yet: CreateHandler answers null, so an
// encrypted file opens but cannot be authenticated.
#pragma once

namespace PDF {

class CFile;
class CTextString;

class CSecurityHandler {
public:
    // The handler for the Encrypt dictionary of file, or null when there is
    // none for it (the reason has been reported).
    static CSecurityHandler* CreateHandler(CFile* file);

    CSecurityHandler() = default;
    CSecurityHandler(const CSecurityHandler&) = delete;
    CSecurityHandler& operator=(const CSecurityHandler&) = delete;
    virtual ~CSecurityHandler() = default;

    // Whether password opens the file; ownerMatched (when given) receives
    // whether it was the owner password.
    virtual bool Authenticate(const CTextString& password, bool* ownerMatched) = 0;
};

}  // namespace PDF
