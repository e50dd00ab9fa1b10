#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unordered_set>

#include "object/pdfvalueaccess.h"
#include "radeze/bsecharset.h"
#include "radeze/bselog.h"
#include "radeze/bsestreams.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

// ---------------------------------------------------------------- resources

namespace {

// Resource names this long and longer are replaced by a digest.
constexpr std::size_t kMaxResourceNameLength = 128;

std::string FormatName(const char* format, int number) {
    const int length = std::snprintf(nullptr, 0, format, number);
    if (length <= 0) return {};
    std::string name(static_cast<std::size_t>(length), '\0');
    std::snprintf(name.data(), name.size() + 1, format, number);
    return name;
}

// The shortest text that reads back as value.
std::string NumberText(double value) {
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ec == std::errc() ? result.ptr : text);
}

// An alpha as written: -1 (left out) as it is, others within 0..1.
double AlphaValue(double alpha) {
    if (alpha == -1.0) return alpha;
    return alpha > 0.0 ? std::min(alpha, 1.0) : 0.0;
}

}  // namespace

CResources& CResources::operator=(const CObjectPtr& resources) {
    m_mapGraphicsStates.clear();
    m_mapColorSpaces.clear();
    m_mapFonts.clear();
    CObjectPtr::operator=(resources);
    return *this;
}

CObjectPtr CResources::GetResource(const char* category, const char* name) const {
    if (category == nullptr || !HasDictionary()) return CObjectPtr();
    return GetProxy()[category].GetProxy()[name != nullptr ? name : ""];
}

CObjectPtr CResources::GetXObject(CDocument*, const char* name) const {
    CObjectPtr xobject = GetResource("XObject", name);
    if (xobject == nullptr) CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "XObject resource not found {}", name);
    return xobject;
}

const char* CResources::GetDefaultCS(const char* name) {
    if (name == nullptr) return nullptr;
    if (std::strcmp(name, "DeviceGray") == 0) return "DefaultGray";
    if (std::strcmp(name, "DeviceRGB") == 0) return "DefaultRGB";
    if (std::strcmp(name, "DeviceCMYK") == 0) return "DefaultCMYK";
    return nullptr;
}

bool CResources::GetResourceName2(std::string& out, const char* name) {
    const std::size_t length = name != nullptr ? std::strlen(name) : 0;
    // The strict conversion counts nothing for text that is no UTF-8.
    if (length < kMaxResourceNameLength && (length == 0 || UTF8_to_UTF16(name, length, nullptr, 0) != 0))
        return false;
    out.clear();
    unsigned char digest[20];
    ZAZ::CHashSHA1 sha1;
    if (sha1.GetHashSize() != sizeof digest || !sha1.Hash(name, length, digest)) return true;
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 4; ++i) {
        out += kDigits[digest[i] >> 4];
        out += kDigits[digest[i] & 15];
    }
    return true;
}

CObjectPtr CResources::CreateCategory(const char* category) {
    CObjectPtr entries = Get()->GetEntry(category);
    if (entries == nullptr) {
        entries = new CDictionaryObject();
        Get()->AddEntry(category, entries);
    }
    return entries;
}

const char* CResources::AddResource(CDocument* document, const char* category, const char* format,
                                    const CObjectPtr& object) {
    if (category == nullptr || format == nullptr || object == nullptr || !HasDictionary()) return nullptr;
    CObjectPtr entries = Get()->GetEntry(category);
    if (entries != nullptr) {
        const int end = entries->GetEnd();
        for (int position = entries->GetBegin(); position != end; position = entries->GetNext(position))
            if (entries->GetValue(position).Get() == object.Get()) return entries->GetKey(position);
        // A category held inline changes the resources themselves.
        if (entries->GetType() != eIndirect) Get()->SetDirty(true);
    } else {
        entries = CreateCategory(category);
    }
    if (!entries->IsDictionary()) return nullptr;
    // Each taken name is an entry, so a free one is found within size + 1
    // tries unless the format makes equal names of different numbers.
    const int size = entries->GetSize();
    int number = document != nullptr ? document->TakeResourceNumber() : size;
    for (int tries = 0; tries <= size; ++tries) {
        const std::string name = FormatName(format, number);
        if (!name.empty() && entries->GetIndex(name.c_str()) < 0)
            return entries->GetKey(entries->AddEntry(name.c_str(), object));
        number = document != nullptr ? document->TakeResourceNumber() : number + 1;
    }
    return nullptr;
}

void CResources::AddResource(const char* category, const char* name, const CObjectPtr& object) {
    if (category == nullptr || name == nullptr || !HasDictionary()) return;
    const CObjectPtr entries = CreateCategory(category);
    if (entries->GetIndex(name) < 0) entries->AddEntry(name, object);
}

const char* CResources::FindState(const std::string& settings) const {
    const auto known = m_mapGraphicsStates.find(settings);
    return known != m_mapGraphicsStates.end() ? known->second.c_str() : nullptr;
}

const char* CResources::RememberState(const std::string& settings, const char* name) {
    if (name != nullptr) m_mapGraphicsStates.emplace(settings, name);
    return name;
}

const char* CResources::AddOverprintGraphicsState(CDocument* document, bool fillOverprint,
                                                  bool strokeOverprint, int overprintMode) {
    const std::string settings = std::string("op=") + (fillOverprint ? "1" : "0") +
                                 ";OP=" + (strokeOverprint ? "1" : "0") +
                                 ";OPM=" + std::to_string(overprintMode);
    if (const char* known = FindState(settings)) return known;
    CObjectPtr state = new CDictionaryObject();
    // A missing "op" takes the value of "OP".
    if (fillOverprint != strokeOverprint) state->AddEntry("op", new CBooleanObject(fillOverprint));
    state->AddEntry("OP", new CBooleanObject(strokeOverprint));
    if (overprintMode != -1) state->AddEntry("OPM", CIntegerObject::Shared(overprintMode));
    return RememberState(settings, AddGraphicsState(document, state));
}

const char* CResources::AddTransparencyGraphicsState(CDocument* document, double fillAlpha,
                                                     double strokeAlpha, const char* blendMode,
                                                     bool alphaIsShape, const CObjectPtr& softMask) {
    if (!std::isfinite(fillAlpha) || !std::isfinite(strokeAlpha)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Alpha is not a finite number.");
        return nullptr;
    }
    fillAlpha = AlphaValue(fillAlpha);
    strokeAlpha = AlphaValue(strokeAlpha);
    // A direct soft mask has no number that would tell two of them apart.
    const bool reusable = softMask == nullptr || softMask->GetType() == eIndirect;
    // The blend mode last, so that no name can imitate the other fields.
    const int softMaskNumber = softMask != nullptr ? softMask->GetObjNumber() : 0;
    std::string settings = "ca=" + NumberText(fillAlpha) + ";CA=" + NumberText(strokeAlpha) +
                           ";AIS=" + (alphaIsShape ? "1" : "0") + ";SMask=" + std::to_string(softMaskNumber);
    if (blendMode != nullptr) settings.append(";BM=").append(blendMode);
    if (const char* known = reusable ? FindState(settings) : nullptr) return known;
    CObjectPtr state = new CDictionaryObject();
    if (fillAlpha != -1.0) state->AddEntry("ca", new CRealObject(fillAlpha));
    if (strokeAlpha != -1.0) state->AddEntry("CA", new CRealObject(strokeAlpha));
    if (blendMode != nullptr) state->AddEntry("BM", new CNameObject(blendMode));
    state->AddEntry("AIS", new CBooleanObject(alphaIsShape));
    state->AddEntry("SMask", softMask != nullptr ? softMask : CNameObject::Shared("None"));
    const char* name = AddGraphicsState(document, state);
    return reusable ? RememberState(settings, name) : name;
}

// ------------------------------------------------------------ object hasher

CObjectHasher::CObjectHasher() : m_bHashing(m_md5.BeginHash()) {}

void CObjectHasher::Add(const void* data, std::size_t length) {
    if (m_bHashing && length != 0) m_bHashing = m_md5.ContinueHash(data, length);
}

void CObjectHasher::AddTag(const char* tag) {
    Add(tag, std::strlen(tag));
}

void CObjectHasher::AddNumber(unsigned long long value, int bytes) {
    unsigned char littleEndian[8];
    for (int i = 0; i < bytes; ++i) littleEndian[i] = static_cast<unsigned char>(value >> (8 * i));
    Add(littleEndian, bytes);
}

void CObjectHasher::AddText(const void* data, std::size_t length) {
    AddNumber(length, 4);
    Add(data, length);
}

const char* CObjectHasher::GetHash() {
    if (!m_bEnded) {
        m_bEnded = true;
        unsigned char digest[16] = {};
        m_bHashing = m_bHashing && m_md5.GetHashSize() == sizeof digest && m_md5.EndHash(digest);
        static constexpr char kDigits[] = "0123456789ABCDEF";
        for (const unsigned char byte : digest) {
            m_hash += kDigits[byte >> 4];
            m_hash += kDigits[byte & 15];
        }
    }
    return m_bHashing ? m_hash.c_str() : nullptr;
}

CObjectPtr CObjectHasher::OnNullObject(const CObjectPtr& value) {
    AddTag("null");
    return value;
}

CObjectPtr CObjectHasher::OnBooleanObject(const CObjectPtr& value) {
    AddTag("bool");
    AddTag(value->GetBooleanValue() ? "t" : "f");
    return value;
}

CObjectPtr CObjectHasher::OnIntegerObject(const CObjectPtr& value) {
    AddTag("int");
    AddNumber(static_cast<unsigned long long>(value->Tell()), 8);
    return value;
}

CObjectPtr CObjectHasher::OnRealObject(const CObjectPtr& value) {
    AddTag("real");
    AddNumber(std::bit_cast<unsigned long long>(value->GetRealValue()), 8);
    return value;
}

CObjectPtr CObjectHasher::OnStringObject(const CObjectPtr& value) {
    const CString& bytes = value->GetStringValue();
    AddTag("str");
    AddText(bytes.GetData(), static_cast<std::size_t>(bytes.GetLength()));
    return value;
}

CObjectPtr CObjectHasher::OnNameObject(const CObjectPtr& value) {
    const char* name = value->GetName();
    AddTag("name");
    AddText(name, name != nullptr ? std::strlen(name) : 0);
    return value;
}

CObjectPtr CObjectHasher::OnDictionaryObject(const CObjectPtr& value) {
    const int end = value->GetEnd();
    unsigned count = 0;
    for (int position = value->GetBegin(); position != end; position = value->GetNext(position)) ++count;
    AddTag("dict");
    AddNumber(count, 4);
    for (int position = value->GetBegin(); position != end; position = value->GetNext(position)) {
        const char* key = value->GetKey(position);
        AddText(key, std::strlen(key));
        OnDictionaryElement(key, value->GetValue(position));
    }
    AddTag("end");
    return value;
}

CObjectPtr CObjectHasher::OnArrayObject(const CObjectPtr& value) {
    const int size = value->GetSize();
    AddTag("arr");
    AddNumber(static_cast<unsigned>(size), 4);
    for (int index = 0; index < size; ++index) OnArrayElement(index, value->GetAt(index));
    AddTag("end");
    return value;
}

CObjectPtr CObjectHasher::OnStreamObject(const CObjectPtr& value) {
    AddTag("stm");
    return value;
}

CObjectPtr CObjectHasher::OnIndirectObject(const CObjectPtr& value) {
    AddTag("ind");
    AddNumber(static_cast<unsigned>(value->GetObjNumber()), 4);
    return value;
}

}  // namespace PDF
