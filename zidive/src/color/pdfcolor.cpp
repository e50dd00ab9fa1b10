#include "zidive/color/pdfcolor.h"

#include <algorithm>
#include <cstring>

namespace PDF {
namespace {

// No indexed space has more entries: hival is at most 255.
constexpr int kMaxIndexedEntries = 256;
// The colorants a DeviceN space may name, as PDF limits them.
constexpr int kMaxColorants = 32;

struct TFamily {
    const char* name;
    const char* abbreviation;  // of inline images; null when there is none
    CColorSpace::TType type;
    int components;  // 0: taken from the definition
};

constexpr TFamily kFamilies[] = {
    {"DeviceGray", "G", CColorSpace::eDeviceGray, 1},    {"DeviceRGB", "RGB", CColorSpace::eDeviceRGB, 3},
    {"DeviceCMYK", "CMYK", CColorSpace::eDeviceCMYK, 4}, {"CalGray", nullptr, CColorSpace::eCalGray, 1},
    {"CalRGB", nullptr, CColorSpace::eCalRGB, 3},        {"Lab", nullptr, CColorSpace::eLab, 3},
    {"ICCBased", nullptr, CColorSpace::eICCBased, 0},    {"Indexed", "I", CColorSpace::eIndexed, 1},
    {"Pattern", nullptr, CColorSpace::ePattern, 0},      {"Separation", nullptr, CColorSpace::eSeparation, 1},
    {"DeviceN", nullptr, CColorSpace::eDeviceN, 0},
};

const TFamily* FindFamily(const char* name) {
    if (name == nullptr) return nullptr;
    for (const TFamily& family : kFamilies)
        if (std::strcmp(name, family.name) == 0 ||
            (family.abbreviation != nullptr && std::strcmp(name, family.abbreviation) == 0))
            return &family;
    return nullptr;
}

const char* NameOf(const CObjectPtr& value) {
    return value ? value->GetName() : nullptr;
}

// The components of a family whose count the definition gives; 0 when it
// gives no valid count.
int ComponentsOf(const TFamily& family, const CObjectPtr& definition) {
    const CObjectPtr parameter = definition.GetProxy()[1];
    if (family.type == CColorSpace::eICCBased) {
        const CObjectPtr n = parameter.GetProxy()["N"];
        const int count = n ? n->GetIntegerValue() : 0;
        return count == 1 || count == 3 || count == 4 ? count : 0;
    }
    if (family.type == CColorSpace::eDeviceN) {
        const int count = parameter ? parameter->GetSize() : 0;
        return count <= kMaxColorants ? count : 0;
    }
    return family.components;
}

// The bytes of a lookup table, a string or a stream, up to size.
std::vector<unsigned char> LookupBytes(const CObjectPtr& lookup, int size) {
    std::vector<unsigned char> bytes(size);
    if (!lookup) return {};
    if (lookup->IsString()) {
        const CString& text = lookup->GetStringValue();
        std::copy_n(text.GetData(), std::min(size, text.GetLength()), bytes.begin());
        return bytes;
    }
    const CByteStreamPtr data = lookup->GetDecodedStream();
    if (!data || !data->IsValid()) return {};
    data->ReadAll(bytes.data(), static_cast<unsigned long>(size));
    return bytes;
}

}  // namespace

ZAZ::CObjectPtr<CColorSpace> CColorSpace::Create(CDocument* document, const CObjectPtr& value) {
    if (!value) return nullptr;
    const bool isArray = value->IsArray();
    const TFamily* family = FindFamily(NameOf(isArray ? value.GetProxy()[0] : value));
    if (family == nullptr || family->type == ePattern) return nullptr;
    if (family->type == eIndexed) return isArray ? CreateIndexed(document, value) : nullptr;
    const int components = ComponentsOf(*family, value);
    if (components == 0) return nullptr;
    return new CColorSpace(family->type, components, value);
}

int CColorSpace::CountComponents(const CObjectPtr& value) {
    const ZAZ::CObjectPtr<CColorSpace> space = Create(nullptr, value);
    return space ? space->GetComponentsPerPixel() : 0;
}

// An indexed space over a base that is neither indexed nor a pattern space,
// so that a definition naming itself as its base ends here.
ZAZ::CObjectPtr<CColorSpace> CColorSpace::CreateIndexed(CDocument* document, const CObjectPtr& definition) {
    const CObjectPtr baseValue = definition.GetProxy()[1];
    const TFamily* baseFamily =
        FindFamily(NameOf(baseValue && baseValue->IsArray() ? baseValue.GetProxy()[0] : baseValue));
    if (baseFamily == nullptr || baseFamily->type == eIndexed) return nullptr;
    ZAZ::CObjectPtr<CColorSpace> base = Create(document, baseValue);
    const CObjectPtr hival = definition.GetProxy()[2];
    const int entries = hival ? hival->GetIntegerValue() + 1 : 0;
    if (!base || entries < 1 || entries > kMaxIndexedEntries) return nullptr;
    std::vector<unsigned char> lookup = LookupBytes(definition.GetProxy()[3], entries * base->m_components);
    if (lookup.empty()) return nullptr;
    ZAZ::CObjectPtr<CColorSpace> indexed(new CColorSpace(eIndexed, 1, definition));
    indexed->m_base = std::move(base);
    indexed->m_lookup = std::move(lookup);
    return indexed;
}

const char* CColorSpace::GetName() const {
    for (const TFamily& family : kFamilies)
        if (family.type == m_type) return family.name;
    return nullptr;
}

CObjectPtr CColorSpace::GetDictionary() const {
    return m_definition.GetProxy()[1];
}

}  // namespace PDF
