#include "zidive/document/pdfextensions.h"

#include <charconv>
#include <compare>
#include <cstring>
#include <optional>
#include <string>

#include "file/pdfgenerator.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

// Where the standards body publishes a standard; the address goes on with
// the catalogue number and ".html".
constexpr const char* kStandardPageAddress = "https://www.iso.org/standard/";

struct TKnownExtension {
    TPdfStandardExtensions number;
    ZAZ::CMajorMinorVersion version;
    int level;
    const char* revision;
};

constexpr TKnownExtension kKnownExtensions[] = {
    {eExtension45874, {2, 0}, 32001, "2021"},
    {eExtension45875, {2, 0}, 32002, ":2021"},
};

// Where a declaration stands among others: by base version, then by level
// (-1 without one).
struct TOrder {
    ZAZ::CMajorMinorVersion version;
    int level;

    friend auto operator<=>(const TOrder&, const TOrder&) = default;
};

// The declaration's BaseVersion when it is a name reading "major.minor".
std::optional<ZAZ::CMajorMinorVersion> BaseVersion(const CObjectPtr& declaration) {
    if (declaration == nullptr) return std::nullopt;
    const CObjectPtr name = declaration->GetEntry("BaseVersion");
    const char* text = name != nullptr ? name->GetName() : nullptr;
    if (text == nullptr) return std::nullopt;
    const char* end = text + std::strlen(text);
    ZAZ::CMajorMinorVersion version;
    const auto [dot, error] = std::from_chars(text, end, version.m_nMajor);
    if (error != std::errc() || dot == end || *dot != '.') return std::nullopt;
    if (std::from_chars(dot + 1, end, version.m_nMinor).ec != std::errc()) return std::nullopt;
    return version;
}

// Empty for a declaration whose BaseVersion cannot be read.
std::optional<TOrder> OrderOf(const CObjectPtr& declaration) {
    const auto version = BaseVersion(declaration);
    if (!version) return std::nullopt;
    const CObjectPtr level = declaration->GetEntry("ExtensionLevel");
    return TOrder{*version, level != nullptr ? level->GetIntegerValue() : -1};
}

// Whether existing must come after a declaration of order; one whose
// BaseVersion cannot be read never must.
bool Follows(const CObjectPtr& existing, const TOrder& order) {
    const auto existingOrder = OrderOf(existing);
    return existingOrder && *existingOrder > order;
}

CObjectPtr Declaration(int number, const ZAZ::CMajorMinorVersion& version, int level,
                       const CTextString& revision) {
    const std::string address = kStandardPageAddress + CGenerator::IntegerText(number) + ".html";
    CObjectPtr declaration = new CDictionaryObject();
    declaration->AddEntry("BaseVersion", new CNameObject(CGenerator::VersionText(version).c_str()));
    declaration->AddEntry("ExtensionLevel", new CIntegerObject(level));
    declaration->AddEntry("ExtensionRevision", new CStringObject(revision));
    declaration->AddEntry("Type", new CNameObject("DeveloperExtensions"));
    declaration->AddEntry("URL", new CStringObject(CTextString(address.c_str())));
    return declaration;
}

}  // namespace

CObjectPtr CStandardExtensions::GetExtensions() const {
    const CObjectPtr catalog = m_pDocument != nullptr ? m_pDocument->GetCatalog() : CObjectPtr();
    return catalog != nullptr ? catalog->GetEntry("Extensions") : CObjectPtr();
}

bool CStandardExtensions::IsEqual(const CObjectPtr& declaration, const ZAZ::CMajorMinorVersion& version,
                                  int level) {
    return OrderOf(declaration) == TOrder{version, level};
}

bool CStandardExtensions::ExistsIsoExtension(const ZAZ::CMajorMinorVersion& version, int level) const {
    const CObjectPtr extensions = GetExtensions();
    const CObjectPtr iso = extensions != nullptr ? extensions->GetEntry("ISO_") : CObjectPtr();
    if (iso == nullptr || !iso->IsArray()) return IsEqual(iso, version, level);
    for (int i = 0; i < iso->GetSize(); ++i) {
        if (IsEqual(iso->GetAt(i), version, level)) return true;
    }
    return false;
}

void CStandardExtensions::AddIsoExtension(TPdfStandardExtensions extension) {
    for (const TKnownExtension& known : kKnownExtensions) {
        if (known.number == extension)
            AddIsoExtension(known.number, known.version, known.level, CTextString(known.revision));
    }
}

void CStandardExtensions::AddIsoExtension(int number, const ZAZ::CMajorMinorVersion& version, int level,
                                          const CTextString& revision) {
    if (ExistsIsoExtension(version, level)) return;
    const CObjectPtr catalog = m_pDocument != nullptr ? m_pDocument->GetCatalog() : CObjectPtr();
    if (catalog == nullptr) return;
    const CObjectPtr extensions = MakeExtensions(catalog);
    if (extensions == nullptr) return;
    if (Insert(extensions, Declaration(number, version, level, revision))) return;
    // A change inside a direct value does not mark the numbered object that
    // holds it, which would be written unchanged.
    (extensions->IsReference() ? extensions : catalog)->SetDirty(true);
}

bool CStandardExtensions::Insert(const CObjectPtr& extensions, const CObjectPtr& declaration) {
    const TOrder order = *OrderOf(declaration);
    const CObjectPtr iso = extensions->GetEntry("ISO_");
    if (iso == nullptr) {
        extensions->AddEntry("ISO_", declaration);
        return false;
    }
    if (!iso->IsArray()) {
        CObjectPtr pair = new CArrayObject();
        const bool first = Follows(iso, order);
        pair->Add(first ? declaration : iso);
        pair->Add(first ? iso : declaration);
        extensions->AddEntry("ISO_", pair);
        return false;
    }
    int index = 0;
    while (index < iso->GetSize() && !Follows(iso->GetAt(index), order)) ++index;
    iso->Insert(index);
    iso->SetAt(index, declaration);
    if (!iso->IsReference()) return false;
    iso->Store(true);
    return true;
}

CObjectPtr CStandardExtensions::MakeExtensions(const CObjectPtr& catalog) const {
    CObjectPtr extensions = catalog->GetEntry("Extensions");
    if (extensions != nullptr) return extensions;
    CFile* file = m_pDocument->GetFile();
    if (file == nullptr) return {};
    extensions = file->CreateObject(0, 0, kNoObjectStream);
    if (extensions == nullptr) return {};
    extensions->SetValueObject(new CDictionaryObject());
    extensions->AddEntry("Type", new CNameObject("Extensions"));
    catalog->AddEntry("Extensions", extensions);
    return extensions;
}

bool CStandardExtensions::Store() {
    const CObjectPtr extensions = GetExtensions();
    return extensions == nullptr || !extensions->IsReference() || extensions->Store(true);
}

}  // namespace PDF
