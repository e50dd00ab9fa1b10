// Resources and colour of a merge: default resources of forms folded into
// one another, device colours of an input kept in meaning when the output
// was made for another output intent, and the output document's output
// intent, Separation colorants and the gray an input's DeviceGray becomes.
#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "cvrndoc/doclcms.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bsefilestream.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/color/pdfciecolorspace.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontdescriptor.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdflibrary.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"

namespace PDF {

namespace {

bool Is(const char* text, std::string_view name) {
    return text != nullptr && name == text;
}

// The family of a colour space: its name, or the name in element 0 of an
// array.
const char* Family(const CObjectPtr& space) {
    if (space == nullptr) return nullptr;
    if (space->IsName()) return space->GetName();
    return IsArray(space) ? NameOf(space->GetAt(0)) : nullptr;
}

// The element of a colour space that the family builds on: the base of an
// Indexed or Pattern space, the alternate of a Separation or DeviceN space;
// -1 for the families built on none.
int BaseIndex(const char* family) {
    if (Is(family, "Indexed") || Is(family, "Pattern")) return 1;
    return Is(family, "Separation") || Is(family, "DeviceN") ? 2 : -1;
}

// Whether the space a colour space rests on (the base of an Indexed, the
// alternate of a Separation or DeviceN, else the space itself) is
// calibrated.
bool RestsOnCalibrated(const CObjectPtr& space) {
    const char* family = Family(space);
    const bool based = Is(family, "Indexed") || BaseIndex(family) == 2;
    const char* base = based ? Family(space->GetAt(Is(family, "Indexed") ? 1 : 2)) : family;
    return Is(base, "ICCBased") || Is(base, "CalGray") || Is(base, "CalRGB") || Is(base, "Lab");
}

bool HasEmbeddedProgram(CDocument* document, const CObjectPtr& dictionary) {
    CFont* font = IsDictionary(dictionary) ? CFont::Create(document, dictionary) : nullptr;
    CFontDescriptor* descriptor = font != nullptr ? font->GetFontDescriptor() : nullptr;
    return descriptor != nullptr && descriptor->GetFontFile(font) != nullptr;
}

CObjectPtr NewName(const char* name) {
    return CObjectPtr(new CNameObject(name));
}

// The device families an input profile stands for, by its component count
// and by DOC::IColorSpace family, with the default colour-space key of each.
struct CDeviceFamily {
    int components;
    const char* name;
    const char* defaultKey;
};
constexpr CDeviceFamily kDeviceFamilies[] = {
    {1, "DeviceGray", "DefaultGray"},
    {3, "DeviceRGB", "DefaultRGB"},
    {4, "DeviceCMYK", "DefaultCMYK"},
};

// Sets key of the colour-space dictionary to space unless it holds a colour
// space other than a device name already.
void SetDefaultColorSpace(const CObjectPtr& spaces, const char* key, const CObjectPtr& space) {
    const CObjectPtr existing = spaces->GetEntry(key);
    if (space != nullptr && (existing == nullptr || existing->IsName())) spaces->AddEntry(key, space);
}

// Restores the copier's context and store flag on leaving a scope.
template <class TState>
struct CScopedState {
    TState& state;
    const TState saved;
    CScopedState(TState& value, TState replacement)
        : state(value), saved(std::exchange(value, replacement)) {}
    CScopedState(const CScopedState&) = delete;
    CScopedState& operator=(const CScopedState&) = delete;
    ~CScopedState() { state = saved; }
};

}  // namespace

// A copier made without documents has plain ones of its own, which it never
// binds.
bool CSplMrgCopier::BindDocuments() {
    return m_bBound || Init(dynamic_cast<CSplMrgInputDocument*>(GetInputDocument()),
                            dynamic_cast<CSplMrgOutputDocument*>(GetOutputDocument()));
}

// ------------------------------------------------------ merging resources

std::vector<CSplMrgCopier::CResourceRename> CSplMrgCopier::MergeResources(const CObjectPtr& input,
                                                                          const CObjectPtr& output) {
    std::vector<CResourceRename> renames;
    if (!IsDictionary(input) || !IsDictionary(output) || !BindDocuments()) return renames;
    const CScopedState<const CContext*> context(m_pContext, m_pContext);
    bool changed = false;
    for (int position = input->GetBegin(); position != input->GetEnd(); position = input->GetNext(position)) {
        const std::string key = input->GetKey(position);
        const CContext* category = GetNextContext(g_aResources, key.c_str());
        CObjectPtr source = input->GetValue(position);
        // Categories are copied as direct dictionaries, as in every resources.
        if (source != nullptr && source->GetType() == eIndirect) source = source->GetValueObject();
        const CObjectPtr target = output->GetEntry(key.c_str());
        if (target == nullptr) {
            if (const CObjectPtr copy = Traverse(source, category, m_bStore); copy != nullptr) {
                output->AddEntry(key.c_str(), copy);
                changed = true;
            }
        } else if (IsDictionary(target)) {
            changed |= MergeCategory(key.c_str(), category, source, target, renames);
        } else if (category == g_aProcSet && IsArray(source) && IsArray(target)) {
            std::set<std::string> names;
            for (int index = 0; index < target->GetSize(); ++index)
                if (const char* name = NameOf(target->GetAt(index))) names.insert(name);
            for (int index = 0; index < source->GetSize(); ++index)
                if (const char* name = NameOf(source->GetAt(index));
                    name != nullptr && names.insert(name).second) {
                    target->Add(NewName(name));
                    changed = true;
                }
        }
    }
    if (changed) output->SetDirty(true);
    return renames;
}

// One category: equal entries stay, the rules of InputResourceWins pick a
// side, and an input resource that loses to a different one joins under a
// name neither dictionary holds, so that nothing the input names is drawn
// with another document's resource.
bool CSplMrgCopier::MergeCategory(const char* key, const CContext* category, const CObjectPtr& input,
                                  const CObjectPtr& output, std::vector<CResourceRename>& renames) {
    bool changed = false;
    // The next number to try per name: each free name is searched once.
    std::unordered_map<std::string, long long> next;
    for (int position = input->GetBegin(); position != input->GetEnd(); position = input->GetNext(position)) {
        const std::string name = input->GetKey(position);
        const CObjectPtr value = input->GetValue(position);
        const CContext* context = GetNextContext(category, name.c_str());
        const CObjectPtr existing = output->GetEntry(name.c_str());
        std::string target = name;
        bool undecided = false;
        if (existing != nullptr) {
            // A colour space the copy rebuilt as a numbered object equals the
            // direct input value it was made from.
            const bool rebuilt = value != nullptr && !value->IsReference() && existing->IsReference();
            if (m_comparer.AreEqual(value, rebuilt ? existing->GetValueObject() : existing)) continue;
            if (!InputResourceWins(context, value, existing, undecided)) {
                if (!undecided) continue;
                long long& number = next[name];
                do target = name + std::to_string(++number);
                while (output->GetEntry(target.c_str()) != nullptr ||
                       input->GetEntry(target.c_str()) != nullptr);
                renames.push_back({key, name, target});
            }
        }
        if (const CObjectPtr copy = Traverse(value, context, m_bStore); copy != nullptr) {
            output->AddEntry(target.c_str(), copy);
            changed = true;
        }
    }
    return changed;
}

// Of two different resources of one name, the input's wins when it is an
// embedded font over one without program, or a colour space resting on a
// calibrated space over one resting on a device space; the output's wins in
// the reverse cases. Any other pair is undecided: the two are kept apart.
bool CSplMrgCopier::InputResourceWins(const CContext* context, const CObjectPtr& input,
                                      const CObjectPtr& output, bool& undecided) {
    bool in = false, out = false;
    if (context == g_aFont) {
        in = HasEmbeddedProgram(GetInputDocument(), input);
        out = HasEmbeddedProgram(GetOutputDocument(), output);
    } else if (context == g_aColorSpace) {
        in = RestsOnCalibrated(input);
        out = RestsOnCalibrated(output);
    } else {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unable to choose resource.");
    }
    undecided = in == out;
    return in && !out;
}

// ------------------------------------------------- preparing the adjustment

bool CSplMrgCopier::OnPrepareColorSpaceAdjustments() {
    m_bAdjustDeviceColorSpaces = false;
    m_bDropOverprintMode = false;
    m_pOutputIntentColorSpace = nullptr;
    if (!BindDocuments()) return true;
    const CObjectPtr& inputIntent = m_pSplMrgInput->GetOutputIntent();
    const CObjectPtr& outputIntent = m_pSplMrgOutput->GetOutputIntent();
    if (inputIntent == nullptr || (outputIntent == nullptr && !m_pSplMrgOutput->GetCompliance().IsPDFA()))
        return true;
    const CObjectPtr profile = Entry(inputIntent, "DestOutputProfile");
    if (!NeedsColorSpaceAdjustment(profile, Entry(outputIntent, "DestOutputProfile"))) return true;
    const int components = IntegerOf(Entry(profile, "N"));
    const auto family =
        std::find_if(std::begin(kDeviceFamilies), std::end(kDeviceFamilies),
                     [components](const CDeviceFamily& f) { return f.components == components; });
    if (family == std::end(kDeviceFamilies)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Error: invalid output intent.");
        return false;
    }
    // The profile is shared by digest: inputs of one intent give one copy.
    const CObjectPtr copy = Traverse(profile, g_aICCProfile, true);
    const CObjectPtr space = m_pOutput->CreateObject(0, 0, kNoObjectStream);
    if (copy == nullptr || space == nullptr) return true;
    const CObjectPtr array(new CArrayObject());
    array->Add(NewName("ICCBased"));
    array->Add(copy);
    space->SetValueObject(array);
    space->Store(true);
    m_pOutputIntentColorSpace = space;
    m_nDeviceFamily = static_cast<int>(family - std::begin(kDeviceFamilies));
    m_bAdjustDeviceColorSpaces = true;
    // Overprint of CMYK content means what the input profile's separations
    // make of it, which another profile does not.
    m_bDropOverprintMode = components == 4;
    return true;
}

// Not needed when the input profile was copied to the output's own profile,
// or is byte for byte the output's, which it then stands for.
bool CSplMrgCopier::NeedsColorSpaceAdjustment(const CObjectPtr& inputProfile,
                                              const CObjectPtr& outputProfile) {
    const int number = inputProfile != nullptr ? inputProfile->GetObjNumber() : 0;
    if (const CObjectPtr copied = number > 0 ? m_pOutput->GetOutputObject(m_pInput, number) : CObjectPtr();
        copied != nullptr)
        return outputProfile == nullptr || copied->GetObjNumber() != outputProfile->GetObjNumber();
    if (inputProfile == nullptr || outputProfile == nullptr ||
        !SameBytes(inputProfile->GetDecodedStream(), outputProfile->GetDecodedStream()))
        return true;
    if (number > 0 && outputProfile->GetObjNumber() > 0)
        m_pOutput->SetAssociation(m_pInput, number, outputProfile->GetObjNumber());
    return false;
}

// ---------------------------------------------------- adjusting a colour space

CObjectPtr CSplMrgCopier::CopyColorSpace(const CObjectPtr& value) {
    if (!GetInputDocument()->IsOpen() || !GetOutputDocument()->IsOpen() || !BindDocuments())
        return CObjectPtr();
    const CScopedState<const CContext*> context(m_pContext, g_aColorSpace);
    const CScopedState<bool> store(m_bStore, true);
    return OnColorSpace(value);
}

CObjectPtr CSplMrgCopier::OnColorSpace(const CObjectPtr& value) {
    if (value == nullptr) return value;
    const CScopedState<const CContext*> context(m_pContext, m_pContext);
    if (value->IsName() && m_bAdjustDeviceColorSpaces) return AdjustDeviceName(value);
    if (IsArray(value)) return CopyColorSpaceArray(value);
    return Traverse(value, nullptr, m_bStore);
}

CObjectPtr CSplMrgCopier::AdjustDeviceName(const CObjectPtr& name) {
    const char* text = name->GetName();
    if (Is(text, kDeviceFamilies[m_nDeviceFamily].name)) return m_pOutputIntentColorSpace;
    if (Is(text, "DeviceGray"))
        if (const CObjectPtr gray = m_pSplMrgOutput->GetSuitableGray(); gray != nullptr) return gray;
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Unable to adjust color space \"{}\".",
                   text != nullptr ? text : "");
    return Traverse(name, nullptr, m_bStore);
}

// A colour-space array rebuilt over its adjusted base. A numbered one is
// associated with its output object before its elements are copied, so that
// a base leading back to it (a hostile cycle) gets that object instead of a
// copy without end; bases nested deeper than kMaxColorSpaceBases are copied
// as they are.
CObjectPtr CSplMrgCopier::CopyColorSpaceArray(const CObjectPtr& value) {
    const int number = value->IsReference() ? value->GetObjNumber() : 0;
    if (CObjectPtr copied = number > 0 ? m_pOutput->GetOutputObject(m_pInput, number) : CObjectPtr();
        copied != nullptr)
        return copied;
    const char* family = NameOf(value->GetAt(0));
    const bool known = BaseIndex(family) > 0 || Is(family, "ICCBased");
    if (!known || m_nColorSpaceDepth >= kMaxColorSpaceBases) return Traverse(value, nullptr, m_bStore);
    const bool separation = Is(family, "Separation");
    // PDF/A output keeps one definition per colorant name: the first input's
    // alternate space wins (ISO 19005-2, 6.2.4.4).
    if (separation && m_pSplMrgOutput->GetCompliance().IsPDFA())
        if (CObjectPtr shared = m_pSplMrgOutput->GetColorant(NameOf(value->GetAt(1))); shared != nullptr)
            return shared;
    const CObjectPtr array(new CArrayObject());
    CObjectPtr result = array;
    if (number > 0 || BaseIndex(family) == 1) {
        result = m_pOutput->CreateObject(0, 0, kNoObjectStream);
        if (result == nullptr) return result;
        result->SetValueObject(array);
        if (number > 0) m_pOutput->SetAssociation(m_pInput, number, result->GetObjNumber());
    }
    {
        // Locked while its elements are copied: a base written at once with
        // what it refers to must not write this one unfinished.
        struct CLock {
            CObjectPtr object;
            explicit CLock(const CObjectPtr& held) : object(held) { object->Lock(); }
            CLock(const CLock&) = delete;
            CLock& operator=(const CLock&) = delete;
            ~CLock() { object->Unlock(); }
        } lock(result);
        const CScopedState<int> depth(m_nColorSpaceDepth, m_nColorSpaceDepth + 1);
        const int size = Is(family, "ICCBased") ? std::min(value->GetSize(), 2) : value->GetSize();
        // A null copy leaves a null element.
        array->SetSize(size);
        for (int index = 0; index < size; ++index)
            array->SetAt(index, CopyColorSpaceElement(family, index, value->GetAt(index)));
    }
    if (separation) m_pSplMrgOutput->AddColorant(result);
    if (result != array && m_bStore) result->Store(true);
    return result;
}

CObjectPtr CSplMrgCopier::CopyColorSpaceElement(const char* family, int index, const CObjectPtr& element) {
    if (index == BaseIndex(family)) return OnColorSpace(element);
    if (Is(family, "ICCBased") && index == 1) return Traverse(element, g_aICCProfile, true);
    return Traverse(element, Is(family, "DeviceN") && index == 4 ? g_aDeviceNAttrs : nullptr, m_bStore);
}

// Under an adjustment every copied resources dictionary gets the input
// profile's space as the default colour space of its family, and the
// calibrated gray as DefaultGray, unless it has defaults of its own.
void CSplMrgCopier::AddDefaultColorSpaces(const CContext* context, const CObjectPtr& result) {
    if (!m_bAdjustDeviceColorSpaces) return;
    if (context == g_aResources) {
        if (result->GetEntry("ColorSpace") != nullptr) return;
        if (const CObjectPtr spaces = Traverse(CObjectPtr(new CDictionaryObject()), g_aColorSpaces, m_bStore);
            spaces != nullptr)
            result->AddEntry("ColorSpace", spaces);
    } else if (context == g_aColorSpaces) {
        SetDefaultColorSpace(result, kDeviceFamilies[m_nDeviceFamily].defaultKey, m_pOutputIntentColorSpace);
        SetDefaultColorSpace(result, "DefaultGray", m_pSplMrgOutput->GetSuitableGray());
    }
}

// ------------------------------------------------ the output document's part

bool CSplMrgOutputDocument::SetOutputIntent(const CObjectPtr& intent, unsigned int profileVersion,
                                            DOC::CCMS::TColorSpace family) {
    if (!DoSetOutputIntent(intent, profileVersion, family)) return false;
    m_pOutputIntent = intent;
    return true;
}

bool CSplMrgOutputDocument::SetOutputIntent(IByteStream* profile) {
    if (m_pOutputIntent != nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "OutputIntent set already.");
        return false;
    }
    if (PDF::CDocument::SetOutputIntent(profile) == nullptr) return false;
    m_pOutputIntent = Entry(GetCatalog(), "OutputIntents").GetProxy()[0];
    return m_pOutputIntent != nullptr;
}

bool CSplMrgOutputDocument::SetOutputIntent(const char* path) {
    // A file stream without a path reads standard input.
    if (path == nullptr || *path == '\0') return false;
    const ZAZ::CObjectPtr<ZAZ::CFileStream> file(
        new ZAZ::CFileStream(path, ZAZ::CFileStream::eRead, nullptr));
    return SetOutputIntent(file.Get());
}

void CSplMrgOutputDocument::AddColorant(const CObjectPtr& separation) {
    if (m_pColorants == nullptr || separation == nullptr) return;
    const char* name = NameOf(separation->GetAt(1));
    m_pColorants->AddEntry(name != nullptr ? name : "", separation);
}

CObjectPtr CSplMrgOutputDocument::GetColorant(const char* name) const {
    return name != nullptr ? Entry(m_pColorants, name) : CObjectPtr();
}

// DeviceGray stands for the gray of whatever intent a document has: an
// input's gray keeps its meaning in the space device gray content of the
// output takes, or, where that is DeviceGray itself, in an ICC-based space
// of the library's gray profile; made once per output.
CObjectPtr CSplMrgOutputDocument::GetSuitableGray() {
    if (m_pSuitableGray != nullptr || !IsOpen()) return m_pSuitableGray;
    CColorSpace* space = CreateAptDeviceColorSpace(DOC::IColorSpace::eDeviceGray);
    if (space == nullptr || space->GetType() == DOC::IColorSpace::eDeviceGray) {
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> profile(new ZAZ::CMemoryStream());
        CColorSpace* device = CreateColorSpace(DOC::IColorSpace::eDeviceGray);
        space = device != nullptr && CLibrary::GetInstance()->WriteGrayProfile(profile.Get())
                    ? CreateICCColorSpace(profile.Get(), device)
                    : nullptr;
    }
    if (space == nullptr) return m_pSuitableGray;
    m_pSuitableGray = *space;
    // Complete as made: written at once, as the copies that name it are.
    m_pSuitableGray->Store(true);
    return m_pSuitableGray;
}

}  // namespace PDF
