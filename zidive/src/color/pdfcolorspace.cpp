/*
 * Turns PDF colour space definitions into colour space objects and lets equal definitions within a
 * document share one object. Create first searches the document's maps, by numbered object and
 * then by a text key that CKeyBuilder derives from the content. On a miss it marks the definition
 * as under construction and goes through Build and BuildFamily to Share, which records the result.
 * Constructors may come back to Create for their parts, and the per-thread stack of marks is what
 * ends such recursion. Without a document nothing is cached, and the caller has to keep the object
 * alive.
 */
#include "zidive/color/pdfcolorspace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "radeze/bseerror.h"
#include "radeze/bsehashopenssl.h"
#include "zidive/color/pdfciecolorspace.h"
#include "zidive/color/pdfdevicecolorspace.h"
#include "zidive/color/pdfindexedcolorspace.h"
#include "zidive/color/pdfnchannelcolorspace.h"
#include "zidive/color/pdfseparationcolorspace.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfcontent.h"

namespace PDF {
namespace {

constexpr TPDFErrorCode kInvalidColorSpace = 0x83410617;

// ---------------------------------------------------------------- nesting

// The definitions whose colour spaces this thread is building, innermost
// last. Building is synchronous, so the stack is the chain of definitions
// that led to the current one, whatever document they belong to.
thread_local std::vector<const CObject*> t_building;

// Marks a definition as under construction for the length of a scope. A
// numbered definition is also locked, so that its value (and with it the
// direct parts the marks of nested definitions point at) stays loaded.
class CConstructionMark {
public:
    // The lock is taken before the pointer is pushed, and it is released after the destructor body
    // has popped it, so a pointer is on the stack only while its object is locked.
    explicit CConstructionMark(const CObjectPtr& definition) : m_lock(definition, false) {
        t_building.push_back(definition.Get());
    }
    // A copy would pop the stack a second time and remove the mark of an enclosing definition.
    CConstructionMark(const CConstructionMark&) = delete;
    CConstructionMark& operator=(const CConstructionMark&) = delete;
    ~CConstructionMark() { t_building.pop_back(); }

    // False when definition is being built already (it reaches itself) or
    // the chain is as deep as definitions may nest.
    static bool MayBuild(const CObject* definition) {
        // Objects are compared by identity, not by content. The size limit therefore also ends
        // chains of distinct definitions that never repeat a pointer. Ask before constructing the
        // mark, since afterwards the definition would find itself.
        return t_building.size() < static_cast<std::size_t>(kMaxColorSpaceNesting) &&
               std::find(t_building.begin(), t_building.end(), definition) == t_building.end();
    }

private:
    CObjectLockGuard m_lock;
};

// ---------------------------------------------------------------- keys

bool IsNumbered(const CObjectPtr& value) {
    return value != nullptr && value->GetType() == eIndirect;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats into a buffer as large as a key may be. vsnprintf returns the length the whole text
// would have had, which reveals a cut. The asterisks then returned fill kKeySize characters, so
// the length test in Key rejects them, even with a prefix added.
std::string Format(const char* format, ...) {
    char text[CColorSpace::kKeySize];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // A text that was cut can never fit into a key.
    return length >= 0 && static_cast<std::size_t>(length) < sizeof text
               ? std::string(text, length)
               : std::string(CColorSpace::kKeySize, '*');
}

// "%5.3lf" of each number, one after the other.
std::string Numbers(const double* values, int count) {
    // Nothing separates the numbers: 1, 1, 1 becomes 1.0001.0001.000. Values that round to the
    // same three decimals give the same text.
    std::string text;
    for (int i = 0; i < count; ++i) text += Format("%5.3lf", values[i]);
    return text;
}

// The elements of entry key of dictionary, or the defaults where absent.
void ReadNumbers(const CObjectPtr& dictionary, const char* key, double* values, int count) {
    const CObjectPtr array = dictionary.GetProxy()[key];
    for (int i = 0; i < count; ++i) {
        const CObjectPtr element = array.GetProxy()[i];
        // Defaults are replaced one by one: if only the first of three Gamma elements is present
        // and is 2.2, the result is 2.2, 1, 1.
        if (element != nullptr) values[i] = element->GetRealValue();
    }
}

std::string HexDigest(ZAZ::CHashMD5& md5) {
    unsigned char digest[16];
    // An empty result tells the callers that there is no key, so a failed hash costs sharing but
    // does not stop the colour space from being built.
    if (!md5.EndHash(digest)) return "";
    std::string text;
    for (const unsigned char byte : digest) text += Format("%02x", byte);
    return text;
}

// Builds the text under which equal direct definitions find each other. Families that contain
// another colour space call Key again for it, and an empty key from such a part makes the whole
// key empty. A definition without a key is still usable; it is just not shared through the key
// map.
class CKeyBuilder {
public:
    // The key of definition; empty when it has none.
    std::string Key(const CObjectPtr& definition) {
        // The depth limit ends the recursion for direct arrays that contain themselves, since the
        // construction stack is not consulted while keys are computed.
        if (definition == nullptr || m_nDepth >= kMaxColorSpaceNesting) return "";
        ++m_nDepth;
        std::string key = FamilyKey(definition);
        --m_nDepth;
        // The comparison is strict because the key has to fit into kKeySize characters together
        // with its terminating zero.
        return key.size() < CColorSpace::kKeySize ? key : "";
    }

private:
    std::string FamilyKey(const CObjectPtr& definition) {
        if (definition->IsName()) return std::string("/") + definition->GetName();
        // A numbered part is identified by its number and not followed, so object 12 gives R_12.
        // Two numbered parts with equal content thus have different keys.
        if (IsNumbered(definition)) return Format("R_%d", definition->GetObjNumber());
        if (!definition->IsArray()) return "";
        // An array around a single element means the same as that element, so [/DeviceRGB] gets
        // the key /DeviceRGB.
        if (definition->GetSize() == 1) return Key(definition->GetAt(0));
        const CObjectPtr family = definition->GetAt(0);
        if (family == nullptr || !family->IsName()) return "";
        if (family->NameIs("ICCBased")) return ICCKey(definition);
        if (family->NameIs("Indexed") || family->NameIs("I")) return IndexedKey(definition);
        if (family->NameIs("Separation")) return SeparationKey(definition);
        if (family->NameIs("CalGray")) return CalGrayKey(definition);
        if (family->NameIs("CalRGB")) return CalRGBKey(definition);
        if (family->NameIs("Pattern")) return PatternKey(definition);
        if (family->NameIs("DeviceN")) return DeviceNKey(definition);
        // Lab and CalCMYK end up here too, so each direct definition of these goes on to
        // BuildFamily.
        return "";
    }

    static std::string ICCKey(const CObjectPtr& definition) {
        const CObjectPtr stream = definition->GetAt(1);
        // The profile stream alone decides: stream 7 gives icc_7. BuildFamily relies on this to
        // join separate definitions that name one stream.
        return IsNumbered(stream) ? Format("icc_%d", stream->GetObjNumber()) : "";
    }

    std::string IndexedKey(const CObjectPtr& definition) {
        const std::string base = Key(definition->GetAt(1));
        const CObjectPtr hival = definition->GetAt(2);
        const int entries = hival != nullptr ? hival->GetIntegerValue() : 0;
        const CObjectPtr lookup = definition->GetAt(3);
        if (base.empty() || lookup == nullptr) return "";
        // The table is identified by its number if it has one: base /DeviceRGB, highest index 255
        // and table object 12 give I_/DeviceRGB_255_12. The base key comes first because the same
        // bytes mean other colours in another base.
        if (IsNumbered(lookup)) return Format("I_%s_%d_%d", base.c_str(), entries, lookup->GetObjNumber());
        if (!lookup->IsString()) return "";
        // A direct string has no number, so an MD5 digest of its bytes stands for it. This also
        // keeps the key short, where 256 RGB entries would need 768 bytes.
        const CString& bytes = lookup->GetStringValue();
        ZAZ::CHashMD5 md5;
        md5.BeginHash();
        md5.ContinueHash(bytes.GetData(), static_cast<std::size_t>(bytes.GetLength()));
        const std::string digest = HexDigest(md5);
        return digest.empty() ? "" : Format("I_%s_%d_%s", base.c_str(), entries, digest.c_str());
    }

    std::string SeparationKey(const CObjectPtr& definition) {
        const CObjectPtr colorant = definition->GetAt(1);
        const char* name = colorant != nullptr && colorant->IsName() ? colorant->GetName() : "";
        const std::string alternate = Key(definition->GetAt(2));
        const CObjectPtr tint = definition->GetAt(3);
        // A direct tint function has no number that could identify it, so no key is made and two
        // spaces that differ only in their function are never mixed up. A complete key looks like
        // S_Gold_/DeviceCMYK_9.
        if (alternate.empty() || !IsNumbered(tint)) return "";
        return Format("S_%s_%s_%d", name, alternate.c_str(), tint->GetObjNumber());
    }

    static std::string CalGrayKey(const CObjectPtr& definition) {
        const CObjectPtr dictionary = definition->GetAt(1);
        // The white point takes the first three places and the black point the last three;
        // elements that are absent count as 0.
        double points[6] = {};
        ReadNumbers(dictionary, "WhitePoint", points, 3);
        ReadNumbers(dictionary, "BlackPoint", points + 3, 3);
        const CObjectPtr gamma = dictionary.GetProxy()["Gamma"];
        const double gammaValue = gamma != nullptr ? gamma->GetRealValue() : 1.0;
        return "CG_" + Numbers(points, 3) + "_" + Numbers(points + 3, 3) + "_" + Numbers(&gammaValue, 1);
    }

    static std::string CalRGBKey(const CObjectPtr& definition) {
        const CObjectPtr dictionary = definition->GetAt(1);
        double points[6] = {};
        // Gamma 1 and the identity matrix stand in for absent entries, so a definition that spells
        // out these values gets the same key as one that omits them.
        double gamma[3] = {1, 1, 1};
        double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        ReadNumbers(dictionary, "WhitePoint", points, 3);
        ReadNumbers(dictionary, "BlackPoint", points + 3, 3);
        ReadNumbers(dictionary, "Gamma", gamma, 3);
        ReadNumbers(dictionary, "Matrix", matrix, 9);
        return "CR_" + Numbers(points, 3) + "_" + Numbers(points + 3, 3) + "_" + Numbers(gamma, 3) + "_" +
               Numbers(matrix, 9);
    }

    std::string PatternKey(const CObjectPtr& definition) {
        // Only arrays with an underlying space get this far: [/Pattern /DeviceRGB] gives
        // P_/DeviceRGB, while [/Pattern] was already keyed by its single element as /Pattern.
        const std::string under = Key(definition->GetAt(1));
        return under.empty() ? "" : "P_" + under;
    }

    std::string DeviceNKey(const CObjectPtr& definition) {
        const CObjectPtr attributes = definition->GetAt(4);
        const CObjectPtr subtype = attributes.GetProxy()["Subtype"];
        // The prefix must follow the same Subtype test as BuildFamily. Otherwise a key could lead
        // from one DeviceN definition to an object of the other class.
        const bool nchannel = subtype != nullptr && subtype->NameIs("NChannel");
        const std::string alternate = Key(definition->GetAt(2));
        const CObjectPtr tint = definition->GetAt(3);
        if (alternate.empty() || !IsNumbered(tint)) return "";
        // The list of colorants can have any length, so it enters the key as a digest of 32 hex
        // digits.
        const std::string digest = ColorantDigest(definition->GetAt(1), attributes.GetProxy()["Colorants"]);
        if (digest.empty()) return "";
        return Format("%s_%s_%d_%s", nchannel ? "NC" : "DN", alternate.c_str(), tint->GetObjNumber(),
                      digest.c_str());
    }

    // Each name with its terminating zero, then the key of its entry in
    // colorants with its zero, or a zero alone without entry.
    std::string ColorantDigest(const CObjectPtr& names, const CObjectPtr& colorants) {
        // The terminating zeros mark where each name ends; without them the names AB, C and A, BC
        // would feed the same bytes to the hash. An entry without a key makes the whole digest
        // empty, as its difference from other entries could not be expressed.
        ZAZ::CHashMD5 md5;
        md5.BeginHash();
        const int count = names != nullptr ? names->GetSize() : 0;
        for (int i = 0; i < count; ++i) {
            const CObjectPtr name = names->GetAt(i);
            if (name == nullptr || !name->IsName()) return "";
            md5.ContinueHash(name->GetName(), std::strlen(name->GetName()) + 1);
            const CObjectPtr entry = colorants.GetProxy()[name->GetName()];
            if (entry != nullptr) {
                const std::string key = Key(entry);
                if (key.empty()) return "";
                md5.ContinueHash(key.c_str(), key.size());
            }
            md5.ContinueHash("", 1);
        }
        return HexDigest(md5);
    }

    int m_nDepth = 0;
};

// ---------------------------------------------------------------- families

bool NameIsOneOf(const CObjectPtr& name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name->NameIs(n); });
}

}  // namespace

// ---------------------------------------------------------------- model

CColorSpace::CColorSpace(CDocument* document, const CObjectPtr& definition)
    : DOC::CColorSpace(EngineOf(document)), CPtrSemanticObject(definition), m_pDocument(document) {}

// The document forgets its colour spaces when it lets go of them: nothing
// here reaches back into a document, which a colour space kept by a caller
// may outlive.
CColorSpace::~CColorSpace() = default;

// Runs while the base class is being constructed, before m_pDocument is set, and so works from the
// parameter.
DOC::CCMS* CColorSpace::EngineOf(CDocument* document) {
    return document != nullptr ? document->GetCMS(false) : nullptr;
}

// Without a document there is no file to report to, and the error is dropped. In this code a
// report does not end the work: the callers still return the colour space they obtained.
void CColorSpace::ReportInvalid(CDocument* document) {
    if (document != nullptr)
        ZAZ::IErrorContext::ReportError(document->GetFile(), new ZAZ::CError(kInvalidColorSpace));
}

void CColorSpace::Finalize() {
    // The test concerns the definition this object holds, not its own address. Spaces made from a
    // bare name can have no definition and then have nothing to store.
    if (*this != nullptr) (*this)->Store(true);
}

CObjectPtr CColorSpace::Element(int index) const {
    return GetProxy()[index];
}

// Yields null where the element is the definition itself, which catches direct self-reference.
// Longer cycles are left to the construction stack in Create.
CObjectPtr CColorSpace::OtherElement(int index) const {
    CObjectPtr element = Element(index);
    return element.Get() != Get() ? element : CObjectPtr();
}

CColorSpace* CColorSpace::CreatePart(const CObjectPtr& definition) {
    CColorSpace* part = Create(m_pDocument, definition);
    // With a document, the part is left to the document to hold. Without one nothing else would
    // own it, so this object keeps it in its own list. A null part is not added.
    if (m_pDocument == nullptr && part != nullptr) m_aDetachedParts.Add(part);
    return part;
}

// ---------------------------------------------------------------- factory

CColorSpace* CColorSpace::Create(CDocument* document, const char* name) {
    // The short forms G, RGB and CMYK are those of inline images. Families that need parameters
    // are absent, since a name alone cannot describe them.
    static constexpr struct {
        const char* name;
        TType kind;
    } kNames[] = {{"DeviceGray", eDeviceGray}, {"G", eDeviceGray},          {"DeviceRGB", eDeviceRGB},
                  {"RGB", eDeviceRGB},         {"DeviceCMYK", eDeviceCMYK}, {"CMYK", eDeviceCMYK},
                  {"Pattern", ePattern}};
    if (name == nullptr) return nullptr;
    for (const auto& entry : kNames) {
        if (std::strcmp(name, entry.name) != 0) continue;
        // The document supplies its own object for the kind. The switch below serves calls without
        // a document and makes a new object each time, which the caller must hold.
        if (document != nullptr) return document->CreateColorSpace(entry.kind);
        switch (entry.kind) {
            case eDeviceGray:
                return new CDeviceGrayColorSpace(nullptr);
            case eDeviceRGB:
                return new CDeviceRGBColorSpace(nullptr);
            case eDeviceCMYK:
                return new CDeviceCMYKColorSpace(nullptr);
            default:
                // Pattern is the one kind in the table without a case of its own; made from a
                // name, it has no underlying space.
                return new CPatternColorSpace(nullptr, CObjectPtr());
        }
    }
    return nullptr;
}

CColorSpace* CColorSpace::Create(CDocument* document, const CObjectPtr& definition) {
    if (definition == nullptr) return nullptr;
    if (document != nullptr && IsNumbered(definition)) {
        // Numbered definitions are looked up by object, which spares computing a key.
        const auto found = document->m_mapColorSpacesByObject.find(definition.Get());
        if (found != document->m_mapColorSpacesByObject.end()) return found->second;
    }
    if (definition->IsName()) return Create(document, definition->GetName());
    char key[kKeySize] = "";
    // The key stays empty for numbered definitions; BuildFamily fills it in later for ICCBased
    // ones. It is handed on so that Share can record the result under it.
    if (!IsNumbered(definition) && GetHash(definition, key, sizeof key) && document != nullptr) {
        const auto found = document->m_mapColorSpacesByKey.find(key);
        if (found != document->m_mapColorSpacesByKey.end()) return found->second;
    }
    // A definition enters the maps only after its constructor has returned. If array 5 names
    // itself as its base, the inner call misses both maps, finds 5 on the stack and returns null
    // instead of recursing.
    if (!CConstructionMark::MayBuild(definition.Get())) return nullptr;
    const CConstructionMark mark(definition);
    return Build(document, definition, key);
}

CColorSpace* CColorSpace::Build(CDocument* document, const CObjectPtr& definition, char* key) {
    if (definition->IsStream()) {
        // A bare profile stream is accepted as if it were [/ICCBased stream], though reported as
        // invalid. Going through Create again lets the wrapper find a space already stored under
        // the stream's key.
        const CObjectPtr wrapper(new CArrayObject);
        wrapper->Add(CNameObject::Shared("ICCBased"));
        wrapper->Add(definition);
        CColorSpace* colorSpace = Create(document, wrapper);
        if (colorSpace != nullptr) ReportInvalid(document);
        return colorSpace;
    }
    if (!definition->IsArray()) return nullptr;
    return BuildFamily(document, definition, key);
}

CColorSpace* CColorSpace::BuildFamily(CDocument* document, const CObjectPtr& definition, char* key) {
    const CObjectPtr family = definition->GetAt(0);
    if (family == nullptr || !family->IsName()) return nullptr;
    CColorSpace* colorSpace = nullptr;
    if (family->NameIs("CalGray")) {
        colorSpace = new CCalGrayColorSpace(document, definition);
    } else if (family->NameIs("CalRGB")) {
        colorSpace = new CCalRGBColorSpace(document, definition);
    } else if (family->NameIs("CalCMYK")) {
        // Nothing of the dictionary is read: no engine converts CalCMYK.
        colorSpace = Create(document, "DeviceCMYK");
    } else if (family->NameIs("Lab")) {
        colorSpace = new CLabColorSpace(document, definition);
    } else if (family->NameIs("ICCBased")) {
        // Every definition naming the same profile stream shares one space.
        if (IsNumbered(definition) && GetHash(definition->GetValueObject(), key, kKeySize) &&
            document != nullptr) {
            const auto found = document->m_mapColorSpacesByKey.find(key);
            if (found != document->m_mapColorSpacesByKey.end()) colorSpace = found->second;
        }
        if (colorSpace == nullptr) colorSpace = new CICCBasedColorSpace(document, definition);
    } else if (NameIsOneOf(family, {"Indexed", "I"})) {
        colorSpace = new CIndexedColorSpace(document, definition);
    } else if (family->NameIs("Pattern")) {
        colorSpace = new CPatternColorSpace(document, definition);
    } else if (family->NameIs("Separation")) {
        colorSpace = new CSeparationColorSpace(document, definition);
    } else if (family->NameIs("DeviceN")) {
        // Element 4, the attributes dictionary, is optional; without it the plain DeviceN class is
        // used.
        const CObjectPtr subtype = definition.GetProxy()[4].GetProxy()["Subtype"];
        if (subtype != nullptr && subtype->NameIs("NChannel"))
            colorSpace = new CNChannelColorSpace(document, definition);
        else
            colorSpace = new CDeviceNColorSpace(document, definition);
    } else {
        // Accepts a name wrapped in an array, such as [/DeviceRGB]. Surplus elements are reported
        // but ignored. Share is skipped because Create has already obtained the space by name.
        colorSpace = Create(document, family->GetName());
        if (colorSpace != nullptr && definition->GetSize() > 1) ReportInvalid(document);
        return colorSpace;
    }
    return Share(document, definition, key, colorSpace);
}

// Hands colour space out for definition: held by the document's list, found
// again through the numbered definition or the key.
CColorSpace* CColorSpace::Share(CDocument* document, const CObjectPtr& definition, const char* key,
                                CColorSpace* colorSpace) {
    // Without a document nothing is recorded, and ownership passes to the caller.
    if (document == nullptr || colorSpace == nullptr) return colorSpace;
    document->m_aCreatedColorSpaces.Add(colorSpace);
    // Both entries may be made for one space: a numbered ICCBased definition is found again by its
    // object, and others naming the same profile by the key.
    if (IsNumbered(definition)) document->m_mapColorSpacesByObject[definition.Get()] = colorSpace;
    if (key[0] != '\0') document->m_mapColorSpacesByKey[key] = colorSpace;
    return colorSpace;
}

bool CColorSpace::GetHash(const CObjectPtr& definition, char* buffer, unsigned long size) {
    const std::string key = CKeyBuilder().Key(definition);
    // On failure the buffer is left untouched. A key exactly as long as the buffer is refused,
    // since its terminating zero would not fit.
    if (key.empty() || buffer == nullptr || key.size() >= size) return false;
    std::memcpy(buffer, key.c_str(), key.size() + 1);
    return true;
}

CObjectPtr CColorSpace::CreateProcessColorant(const CName& name, int index, const CObjectPtr& process) {
    if (m_pDocument == nullptr) return CObjectPtr();
    CColorSpace* processSpace = Create(m_pDocument, process);
    const int count = processSpace != nullptr ? processSpace->GetComponentsPerPixel() : 0;
    const CObjectPtr c0(new CArrayObject);
    const CObjectPtr c1(new CArrayObject);
    for (int i = 0; i < count; ++i) {
        c0->Add(new CRealObject(count == 4 ? 0.0 : 1.0));
        c1->Add(new CRealObject(i == index ? 1.0 : 0.0));
    }
    const CObjectPtr domain(new CArrayObject);
    domain->Add(new CRealObject(0.0));
    domain->Add(new CRealObject(1.0));
    // Direct and held in memory only: reading a file must not add objects
    // that its next save would write.
    const CObjectPtr function(new CDictionaryObject);
    function->AddEntry("FunctionType", new CIntegerObject(2));
    function->AddEntry("Domain", domain);
    function->AddEntry("C0", c0);
    function->AddEntry("C1", c1);
    function->AddEntry("N", new CIntegerObject(1));
    const CObjectPtr separation(new CArrayObject);
    separation->Add(CNameObject::Shared("Separation"));
    separation->Add(new CNameObject(name));
    separation->Add(process);
    // As a direct object the function gives this definition no key in SeparationKey.
    separation->Add(function);
    return separation;
}

}  // namespace PDF
