// The document's PDF/A output intents: written from ICC profiles, and read
// from the catalog of an opened document.
#include "cvrndoc/doclcms.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bsefilestream.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfstring.h"

namespace PDF {
namespace {

// The highest encoded ICC version each PDF/A conformance accepts: version 2
// (ICC.1:2001-04) for PDF/A-1, version 4 (ICC.1:2004-10) for PDF/A-2 and
// PDF/A-3.
constexpr unsigned int kMaxPart1ProfileVersion = 0x02FFFFFF;
constexpr unsigned int kMaxLaterPartProfileVersion = 0x04FFFFFF;

// The encoded versions compare as plain numbers because the major version is in the top byte.
// 0x04200000 is above 0x02FFFFFF and is refused for part 1, but passes for the later parts.
// Without PDF/A any version is accepted.
bool VersionAllowed(const CCompliance& compliance, unsigned int version) {
    if (!compliance.IsPDFA()) return true;
    const unsigned int limit =
        compliance.GetPart() == 1 ? kMaxPart1ProfileVersion : kMaxLaterPartProfileVersion;
    return version <= limit;
}

// False for the colour spaces no output intent stands for.
bool IntentKind(DOC::CCMS::TColorSpace colorSpace, CDocument::TOutputIntentColorSpace& kind) {
    // On false, kind keeps the value the caller gave it.
    switch (colorSpace) {
        case DOC::CCMS::eGray:
            kind = CDocument::eOutputIntentGray;
            return true;
        case DOC::CCMS::eRGB:
            kind = CDocument::eOutputIntentRGB;
            return true;
        case DOC::CCMS::eCMYK:
            kind = CDocument::eOutputIntentCMYK;
            return true;
        default:
            return false;
    }
}

CObjectPtr NewName(const char* name) {
    return CObjectPtr(new CNameObject(name));
}

}  // namespace

bool CDocument::DoSetOutputIntent(const CObjectPtr& intent, unsigned int profileVersion,
                                  DOC::CCMS::TColorSpace colorSpace) {
    TOutputIntentColorSpace kind = eOutputIntentNone;
    const CObjectPtr catalog = GetCatalog();
    // All conditions are tested before a member or the catalog changes, so a refusal leaves the
    // document as it was.
    if (catalog == nullptr || !VersionAllowed(GetCompliance(), profileVersion) ||
        !IntentKind(colorSpace, kind))
        return false;
    m_eOutputIntentColorSpace = kind;
    // The kind is known from here on, without reading the catalog again through
    // DetermineOutputIntent.
    m_bOutputIntentDetermined = true;
    CObjectPtr intents = catalog->GetEntry("OutputIntents");
    if (intents == nullptr) {
        intents = new CArrayObject();
        catalog->AddEntry("OutputIntents", intents);
    }
    // Intents already in the array stay; the new one goes behind them.
    intents->Add(intent);
    return true;
}

// Builds the profile stream and the intent dictionary that refers to it, then enters the intent in
// the catalog. The result is the profile stream, not the intent, and null on failure.
CObjectPtr CDocument::SetOutputIntent(IByteStream* profile) {
    DOC::ClcmsProfile icc(profile);
    if (!icc.IsValid() || m_pFile == nullptr) return CObjectPtr();
    const DOC::CCMS::TColorSpace colorSpace = icc.GetColorSpace();
    // Narrower than IntentKind: a grey profile is refused here, although a grey intent in an
    // opened document is recognised.
    if (colorSpace != DOC::CCMS::eRGB && colorSpace != DOC::CCMS::eCMYK) return CObjectPtr();
    // A refused profile writes nothing.
    if (!VersionAllowed(GetCompliance(), icc.GetProfileICCversion())) return CObjectPtr();
    const char* description = icc.TakeProductDesc();
    // One string object serves three entries of the intent; a profile without a description gives
    // an empty string.
    const CObjectPtr condition(new CStringObject(CTextString(description != nullptr ? description : "")));

    const CObjectPtr stream = m_pFile->CreateObject(0, 0, kNoObjectStream);
    if (stream == nullptr) return CObjectPtr();
    // The encoder holds the caller's stream and reads it when the object is
    // written.
    stream->Encode(profile, "FlateDecode", CObjectPtr());
    // N is the number of colour components, 3 for RGB and 4 for CMYK; the check above leaves no
    // other case.
    stream->AddEntry("N", CIntegerObject::Shared(colorSpace == DOC::CCMS::eRGB ? 3 : 4));

    const CObjectPtr intent = m_pFile->CreateObject(0, 0, m_aObjStmCategory[eObjStmResource]);
    if (intent == nullptr) return CObjectPtr();
    intent->AddEntry("Type", NewName("OutputIntent"));
    intent->AddEntry("S", NewName("GTS_PDFA1"));
    intent->AddEntry("OutputCondition", condition);
    intent->AddEntry("OutputConditionIdentifier", condition);
    intent->AddEntry("Info", condition);
    intent->AddEntry("DestOutputProfile", stream);
    intent->Store(true);
    // The catalog is looked up only in this step, so a missing one still gives null after the
    // objects have been created.
    return DoSetOutputIntent(intent, icc.GetProfileICCversion(), colorSpace) ? stream : CObjectPtr();
}

CObjectPtr CDocument::SetOutputIntent(const char* path) {
    if (path == nullptr || *path == '\0') return CObjectPtr();
    const ZAZ::CObjectPtr<ZAZ::CFileStream> file(
        new ZAZ::CFileStream(path, ZAZ::CFileStream::eRead, m_pFile));
    // The local reference may end on return, since the encoder holds the stream.
    return SetOutputIntent(file.Get());
}

void CDocument::DetermineOutputIntent() {
    // Set even if nothing is found, so that "no intent" is also a settled result.
    m_bOutputIntentDetermined = true;
    m_eOutputIntentColorSpace = eOutputIntentNone;
    const CObjectPtr intents = Entry(GetCatalog(), "OutputIntents");
    const int count = IsArray(intents) ? intents->GetSize() : 0;
    for (int i = 0; i < count; ++i) {
        const CObjectPtr intent = intents->GetAt(i);
        // Intents of other kinds are skipped.
        if (!NameIs(Entry(intent, "S"), "GTS_PDFA1")) continue;
        const CObjectPtr profile = Entry(intent, "DestOutputProfile");
        const CByteStreamPtr data = profile != nullptr ? profile->GetDecodedStream() : nullptr;
        if (data != nullptr) {
            const DOC::ClcmsProfile icc(data.Get());
            TOutputIntentColorSpace kind = eOutputIntentNone;
            if (icc.IsValid() && IntentKind(icc.GetColorSpace(), kind)) m_eOutputIntentColorSpace = kind;
        }
        // The first PDF/A intent decides, even if its profile is missing or invalid; the kind then
        // stays eOutputIntentNone and later intents are not looked at.
        return;
    }
}

}  // namespace PDF
