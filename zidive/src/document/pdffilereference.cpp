/*
 * Reads and writes PDF file specifications, which are either a plain string or a dictionary
 * holding the same name under several keys. Reading runs through ChooseName, which picks the
 * value; GetSystemIndependentFileName turns it into UTF-16 and GetFileName adds the treatment of
 * URLs. SetFileName builds a new dictionary and puts it in m_object, while ResolveAgainstBase
 * edits the entries of the present one. Names are stored with '/' between their parts, whatever
 * separator the platform uses.
 */
#include "zidive/document/pdffilereference.h"

#include "object/pdfvalueaccess.h"
#include "radeze/bsefilefinder.h"
#include "radeze/bselog.h"
#include "radeze/bseuri.h"
#include "radeze/bseurl.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

using CUTF16 = ZAZ::CBasicString<unsigned short>;
using CUTF16Path = ZAZ::CSingleRootPath<unsigned short, static_cast<unsigned short>('/')>;

// The name entries in the order readers look for a name.
constexpr const char* kNameKeys[] = {"UF", "F", "DOS", "Mac", "Unix"};

CObjectPtr NewString(const CString& bytes) {
    return CObjectPtr(new CStringObject(bytes));
}

CObjectPtr NewName(const char* name) {
    return CObjectPtr(new CNameObject(name));
}

}  // namespace

CFileSpec::CFileSpec(const unsigned short* name, const char* platform) {
    SetFileName(name, platform);
}

bool CFileSpec::IsUrl() const {
    return IsDictionary(m_object) && NameIs(m_object->GetEntry("FS"), "URL");
}

// A specification that is not a dictionary is itself the name, so key has no effect on it. A key
// that is given but absent falls back to the order of kNameKeys: asking for "Mac" where only "F"
// and "Unix" exist yields the F entry. Null means that no name entry was found.
CObjectPtr CFileSpec::ChooseName(const char* key) const {
    if (!IsDictionary(m_object)) return m_object;
    if (key != nullptr) {
        if (CObjectPtr name = m_object->GetEntry(key); name != nullptr) return name;
    }
    for (const char* nameKey : kNameKeys) {
        if (CObjectPtr name = m_object->GetEntry(nameKey); name != nullptr) return name;
    }
    return {};
}

bool CFileSpec::IsRelative(const char* key) const {
    const CString& bytes = StringOf(ChooseName(key));
    if (IsUrl()) return bytes.ToStringView().find(':') == std::string_view::npos;
    return bytes[0] != '/';
}

bool CFileSpec::GetSystemIndependentFileName(CUTF16& name, const char* key) const {
    const CObjectPtr value = ChooseName(key);
    if (value == nullptr || !value->IsString()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "CFileSpec::GetFileName() could not retrieve a valid string from object");
        return false;
    }
    const CTextString text(CString(value->GetStringValue()));
    name = static_cast<const unsigned short*>(text);
    return true;
}

bool CFileSpec::GetFileName(CUTF16& name, const char* key) const {
    CUTF16 independent;
    if (!GetSystemIndependentFileName(independent, key)) return false;
    // Without an FS entry the name is handed out as stored. Any file system other than URL is
    // refused, and name then keeps its old value.
    const char* fileSystem = NameOf(Entry(m_object, "FS"));
    if (fileSystem == nullptr) {
        name = independent;
        return true;
    }
    if (std::string_view(fileSystem) != "URL") {
        CVRN_LOG_ERROR(
            ZAZ::Logging::sz_Zidive,
            "CFileSpec::GetFileName() found \"FS\" entry that is !=\"URL\". This results in unknown "
            "behaviour.");
        return false;
    }
    // CUri works on char text, so the name is narrowed for it and its result widened again.
    const ZAZ::CStringAdapter<unsigned short, char> multibyte(independent);
    const ZAZ::CUri uri(multibyte);
    name = ZAZ::CStringAdapter<char, unsigned short>(uri.GetText().c_str());
    return true;
}

// Unlike ChooseName, a given key is looked up strictly, with no fallback to the other names. The
// result is a bare pointer that carries no reference of its own.
CObject* CFileSpec::GetEmbeddedFile(const char* key) const {
    const CObjectPtr files = Entry(m_object, "EF");
    if (!IsDictionary(files)) return nullptr;
    if (key != nullptr) return files->GetEntry(key).Get();
    for (const char* nameKey : kNameKeys) {
        if (CObjectPtr file = files->GetEntry(nameKey); file != nullptr) return file.Get();
    }
    return nullptr;
}

const char* CFileSpec::GetAFRelationship() const {
    return NameOf(Entry(m_object, "AFRelationship"));
}

bool CFileSpec::GetDescription(CUTF16& description) const {
    const CObjectPtr value = Entry(m_object, "Desc");
    // Clearing first makes a missing or non-string Desc come out as an empty description, which
    // still counts as success.
    description.Clear();
    if (value != nullptr && value->IsString()) {
        const CTextString text(CString(value->GetStringValue()));
        description = static_cast<const unsigned short*>(text);
    }
    return true;
}

#ifndef __APPLE__
bool CFileSpec::SetFileName(const unsigned short* name, const char* platform) {
    return SetFileName(name, platform, kUnixFileSpecPlatform);
}
#endif

bool CFileSpec::SetFileName(const unsigned short* name, const char* platform,
                            const TFileSpecPlatform& native) {
    // Without a platform the name itself decides between URL and independent form. An unknown
    // platform is refused here, before m_object is touched.
    enum { eUrl, eIndependent, ePlatform } form;
    const std::string_view requested = platform != nullptr ? platform : "";
    if (platform == nullptr)
        form = name != nullptr && ZAZ::CURL::IsURL(name) ? eUrl : eIndependent;
    else if (requested == "URL")
        form = eUrl;
    else if (requested == native.name)
        form = ePlatform;
    else {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "{}", native.refusal);
        return false;
    }
    CUTF16 stored;
    if (name != nullptr) stored = name;
    // URLs keep their characters. With a native separator of '\', the name "a\b.pdf" is stored as
    // "a/b.pdf"; a separator of 0 means there is nothing to convert.
    if (form != eUrl && native.separator != 0) {
        for (unsigned long i = 0; i < stored.size(); ++i)
            if (stored[i] == static_cast<unsigned short>(native.separator)) stored[i] = '/';
    }
    const CTextString text(static_cast<const unsigned short*>(stored));
    CObjectPtr dictionary(new CDictionaryObject());
    dictionary->AddEntry("Type", NewName("Filespec"));
    if (form == eUrl) dictionary->AddEntry("FS", NewName("URL"));
    if (form == ePlatform) dictionary->AddEntry(native.name, NewString(text));
    dictionary->AddEntry("UF", NewString(text));
    dictionary->AddEntry("F", NewString(text.GetPDFDocEncodedString()));
    // The new dictionary replaces the old object whole, so entries such as EF or Desc are not
    // carried over.
    m_object = dictionary;
    return true;
}

bool CFileSpec::ResolveAgainstBase(const CFileSpec& base, const char* key) {
    if (key == nullptr) return false;
    // An absolute name needs no base and counts as success, unchanged.
    if (!IsRelative(key)) return true;
    CUTF16 baseName;
    CUTF16 ownName;
    if (!base.GetSystemIndependentFileName(baseName, key) || !GetSystemIndependentFileName(ownName, key)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "CFileSpec::ResolveAgainstBase() could not retrieve filename");
        return false;
    }
    CUTF16Path path(ownName);
    if (!path.ResolveAgainst(CUTF16Path(baseName))) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "CFileSpec::GetFileName() could not combine relative url with base");
        return false;
    }
    const CTextString text(static_cast<const unsigned short*>(path));
    const bool textString = key != nullptr && std::string_view(key) == "UF";
    // Only UF may hold a full text string; the other keys get the PDFDocEncoded form.
    m_object->AddEntry(key, NewString(textString ? CString(text) : text.GetPDFDocEncodedString()));
    return true;
}

bool CFileSpec::ResolveAgainstBase(const CFileSpec& base) {
    if (!IsDictionary(m_object)) return true;
    for (const char* key : kNameKeys) {
        // Only existing entries are resolved. For an absent key ChooseName would fall back to
        // another entry, and the result would be stored under a key the dictionary never had.
        if (m_object->GetEntry(key) != nullptr) ResolveAgainstBase(base, key);
    }
    // FS is set after the loop because IsRelative depends on it: set earlier, a name would be
    // tested for a colon instead of a leading '/'.
    if (base.IsUrl()) m_object->AddEntry("FS", NewName("URL"));
    return true;
}

}  // namespace PDF
