// File specifications: the dictionaries (or plain strings) that name a file
// by its system-independent name, a platform name or a URL, and that may
// carry the file's data as an embedded file stream.
//
// The wrapper has no document or error context: reading never changes the
// object, and the problems it meets are logged on the "zidive" logger, not
// reported.
#pragma once

#include "radeze/bsestring.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

// How a platform names its own files in file specifications: the platform
// name callers pass and the key the name is stored under, the character its
// names hold where the system-independent form has '/' (0 for none), and
// the text logged when another platform is asked for.
struct TFileSpecPlatform {
    const char* name;
    char separator;
    const char* refusal;
};

inline constexpr TFileSpecPlatform kUnixFileSpecPlatform{
    "UNIX", 0, "CFileSpec::SetFileName() was used with szPlatform != Unix in Unix Environment"};
inline constexpr TFileSpecPlatform kMacFileSpecPlatform{
    "Mac", ':', "CFileSpec::SetFileName() was used with szPlatform != Mac in Mac OS Environment"};

class CFileSpec {
public:
    explicit CFileSpec(const CObjectPtr& object) : m_object(object) {}
    // A new file specification for name; see SetFileName (its result is dropped).
    CFileSpec(const unsigned short* name, const char* platform);
    CFileSpec& operator=(const CObjectPtr& object) {
        m_object = object;
        return *this;
    }

    const CObjectPtr& GetObject() const { return m_object; }

    // A dictionary whose FS is the name URL.
    bool IsUrl() const;
    // Whether the chosen name (see GetSystemIndependentFileName) is
    // relative, judged on its stored bytes: a URL is relative unless it has
    // a ':' anywhere, any other name unless it begins with '/'. A missing
    // name counts as empty, hence relative.
    bool IsRelative(const char* key) const;
    // The name as UTF-16 text: the entry under key when given and present,
    // else the first of UF, F, DOS, Mac and Unix; a file specification in string
    // form is itself the name. False, logged, with name unchanged when that
    // is no string.
    bool GetSystemIndependentFileName(ZAZ::CBasicString<unsigned short>& name, const char* key) const;
    // The name in the form used to open the file: the URL text for FS URL,
    // else the system-independent name. False for an FS naming any other
    // file system.
    bool GetFileName(ZAZ::CBasicString<unsigned short>& name, const char* key) const;
    // The embedded file stream under key in EF, or without key under the
    // first of UF, F, DOS, Mac and Unix there; null when there is none. No
    // reference is added: it stays owned by EF.
    CObject* GetEmbeddedFile(const char* key) const;
    // The AFRelationship name, null when missing or no name.
    const char* GetAFRelationship() const;
    // Desc as UTF-16 text, empty when missing; true.
    bool GetDescription(ZAZ::CBasicString<unsigned short>& description) const;

    // Replaces the object by a new direct file specification for name: platform
    // "URL" (or none with a name beginning with http:// or https://) makes a
    // URL one with Type, FS, UF and F; none makes Type, UF and F; the
    // build's own platform ("UNIX" on Linux, "Mac" on macOS) makes Type, an
    // entry under the platform's name, UF and F, so that readers looking for
    // UF or F find the name too. False, logged, with the object kept for any
    // other platform.
    bool SetFileName(const unsigned short* name, const char* platform);
    // SetFileName under the rules of native, whichever platform the build is
    // for: a name that is not a URL has each of native's separators turned
    // into '/' first.
    bool SetFileName(const unsigned short* name, const char* platform, const TFileSpecPlatform& native);
    // Completes the relative name under key (required) with the base's
    // folder, then removes "." and ".." segments. True for an absolute name,
    // which stays; false, logged, when either name cannot be read.
    bool ResolveAgainstBase(const CFileSpec& base, const char* key);
    // Resolves every name entry present, then marks the file specification a URL
    // when the base is one; true.
    bool ResolveAgainstBase(const CFileSpec& base);

private:
    // The name object the readers use; empty when there is none.
    CObjectPtr ChooseName(const char* key) const;

    CObjectPtr m_object;
};

}  // namespace PDF
