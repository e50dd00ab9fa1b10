#include "zidive/pdfcopy/pdfatransparency.h"

#include <array>
#include <cstring>
#include <unordered_map>

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/document/pdfdocument.h"

namespace PDF {

namespace {

// The blend modes a reader knows; in a BM array it uses the first of them.
constexpr std::array<const char*, 17> kBlendModes = {
    "Normal",    "Compatible", "Multiply",   "Screen",    "Overlay",   "Darken",
    "Lighten",   "ColorDodge", "ColorBurn",  "HardLight", "SoftLight", "Difference",
    "Exclusion", "Hue",        "Saturation", "Color",     "Luminosity"};

bool IsKnownBlendMode(const char* name) {
    for (const char* mode : kBlendModes)
        if (std::strcmp(mode, name) == 0) return true;
    return false;
}

// The blend mode a reader applies: a name, or in an array the first known
// name (the first element when none is known).
const char* EffectiveBlendMode(const CObjectPtr& mode) {
    if (!IsArray(mode)) return NameOf(mode);
    for (int i = 0; i < mode->GetSize(); ++i) {
        const char* name = NameOf(mode->GetAt(i));
        if (name != nullptr && IsKnownBlendMode(name)) return name;
    }
    return NameOf(mode->GetAt(0));
}

// Present: there and not null, also behind a reference.
bool IsPresent(const CObjectPtr& value) {
    if (value == nullptr) return false;
    if (!value->IsReference()) return value->GetType() != eNull;
    const CObjectPtr referenced = value->GetValueObject();
    return referenced != nullptr && referenced->GetType() != eNull;
}

bool IsStream(const CObjectPtr& value) {
    return value != nullptr && value->IsStream();
}

// A ca or CA that is not a number reads as 0.
bool IsBelowOne(const CObjectPtr& alpha) {
    if (!IsPresent(alpha)) return false;
    const bool numeric = alpha->IsInteger() || alpha->IsReal();
    return !numeric || alpha->GetRealValue() < 1.0;
}

bool GraphicsStateIsTransparent(const CObjectPtr& state) {
    if (IsDictionary(Entry(state, "SMask"))) return true;
    if (IsBelowOne(Entry(state, "ca")) || IsBelowOne(Entry(state, "CA"))) return true;
    const char* mode = EffectiveBlendMode(Entry(state, "BM"));
    return mode != nullptr && std::strcmp(mode, "Normal") != 0 && std::strcmp(mode, "Compatible") != 0;
}

// Whether test holds for any value of the dictionary, in dictionary order.
template <class TTest>
bool AnyValue(const CObjectPtr& dictionary, TTest test) {
    if (!IsDictionary(dictionary)) return false;
    for (int p = dictionary->GetBegin(); p != dictionary->GetEnd(); p = dictionary->GetNext(p))
        if (test(dictionary->GetValue(p))) return true;
    return false;
}

// One walk, which stops at the first use of transparency; so an object
// examined before, or on the current path, adds nothing when met again.
class CWalk {
public:
    bool Page(const CObjectPtr& page);
    bool Form(const CObjectPtr& form);
    bool Resources(const CObjectPtr& resources);
    bool Font(const CObjectPtr& font);

private:
    // Runs examine on an object met for the first time in this walk.
    template <class TExamine>
    bool FirstVisit(const CObjectPtr& object, TExamine examine);
    bool Patterns(const CObjectPtr& patterns);
    bool XObject(const CObjectPtr& xobject);
    bool AppearanceStreams(const CObjectPtr& appearances);

    // Holds each object met, so that its address is not reused.
    std::unordered_map<const CObject*, CObjectPtr> m_met;
    int m_nDepth = 0;
};

template <class TExamine>
bool CWalk::FirstVisit(const CObjectPtr& object, TExamine examine) {
    if (!m_met.try_emplace(object.Get(), object).second) return false;
    if (m_nDepth == CPDFATransparencyTest::kMaxTransparencyDepth) {
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Resources nested deeper than {} levels count as transparent.",
                      CPDFATransparencyTest::kMaxTransparencyDepth);
        return true;
    }
    ++m_nDepth;
    const bool transparent = examine();
    --m_nDepth;
    return transparent;
}

bool CWalk::Page(const CObjectPtr& page) {
    if (Resources(CPage::GetAttribute(page, "Resources"))) return true;
    const CObjectPtr annotations = Entry(page, "Annots");
    for (int i = 0; IsArray(annotations) && i < annotations->GetSize(); ++i)
        if (AppearanceStreams(Entry(annotations->GetAt(i), "AP"))) return true;
    return false;
}

// Each stream of the appearance dictionary, and each state stream of a
// dictionary of states.
bool CWalk::AppearanceStreams(const CObjectPtr& appearances) {
    return AnyValue(appearances, [&](const CObjectPtr& appearance) {
        if (IsStream(appearance)) return Form(appearance);
        return AnyValue(appearance, [&](const CObjectPtr& state) { return Form(state); });
    });
}

bool CWalk::Form(const CObjectPtr& form) {
    if (!IsStream(form)) return false;
    return FirstVisit(form, [&] {
        if (Resources(Entry(form, "Resources"))) return true;
        return NameIs(Entry(Entry(form, "Group"), "S"), "Transparency");
    });
}

bool CWalk::Resources(const CObjectPtr& resources) {
    if (!IsDictionary(resources)) return false;
    return FirstVisit(resources, [&] {
        return AnyValue(Entry(resources, "ExtGState"), GraphicsStateIsTransparent) ||
               Patterns(Entry(resources, "Pattern")) ||
               AnyValue(Entry(resources, "XObject"),
                        [&](const CObjectPtr& xobject) { return XObject(xobject); }) ||
               AnyValue(Entry(resources, "Font"), [&](const CObjectPtr& font) { return Font(font); });
    });
}

// Tiling patterns are tested as forms; a shading pattern by the graphics
// state it may carry.
bool CWalk::Patterns(const CObjectPtr& patterns) {
    return AnyValue(patterns, [&](const CObjectPtr& pattern) {
        const CObjectPtr type = Entry(pattern, "PatternType");
        if (!IsInteger(type)) return false;
        if (type->GetIntegerValue() == 1) return Form(pattern);
        return GraphicsStateIsTransparent(Entry(pattern, "ExtGState"));
    });
}

bool CWalk::XObject(const CObjectPtr& xobject) {
    const CObjectPtr subtype = Entry(xobject, "Subtype");
    if (NameIs(subtype, "Form")) return Form(xobject);
    if (NameIs(subtype, "Image")) return CPDFATransparencyTest::OnImageXObject(xobject);
    const char* name = NameOf(subtype);
    CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "Invalid XObject /Subtype {}.", name != nullptr ? name : "");
    return false;
}

bool CWalk::Font(const CObjectPtr& font) {
    const CObjectPtr procedures = Entry(font, "CharProcs");
    if (!IsDictionary(procedures)) return false;
    return FirstVisit(font, [&] {
        return Resources(Entry(font, "Resources")) ||
               AnyValue(procedures, [&](const CObjectPtr& procedure) { return Form(procedure); });
    });
}

}  // namespace

bool CPDFATransparencyTest::OnPage(const CObjectPtr& page) {
    return CWalk().Page(page);
}

bool CPDFATransparencyTest::OnFormXObject(const CObjectPtr& form) {
    return CWalk().Form(form);
}

bool CPDFATransparencyTest::OnResources(const CObjectPtr& resources) {
    return CWalk().Resources(resources);
}

bool CPDFATransparencyTest::OnImageXObject(const CObjectPtr& image) {
    if (IsStream(Entry(image, "SMask"))) return true;
    const CObjectPtr inData = Entry(image, "SMaskInData");
    return IsPresent(inData) && inData->GetIntegerValue() > 0;
}

bool CPDFATransparencyTest::OnFont(const CObjectPtr& font) {
    return CWalk().Font(font);
}

}  // namespace PDF
