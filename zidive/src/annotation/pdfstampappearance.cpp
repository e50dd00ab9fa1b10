// The appearance of predefined stamps: the text in Helvetica-BoldOblique (an
// embedded stand-in in PDF/A) inside a rounded frame filled with a diagonal
// gradient of the colour set, shared through the document's appearance
// objects under a key of text, colour set, opacity and rotation. Each shared
// form is also entered under its object number, so that a stamp can tell its
// appearance is shared and never edits what other stamps show.
#include <cstdio>
#include <string>

#include "annotation/pdfapgenerator.h"
#include "annotation/pdftextmarkupform.h"
#include "content/pdfcontentgeneratorex.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bsehashopenssl.h"
#include "zidive/annotation/pdfstampannotation.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdfinstalledfont.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdffontcollection.h"
#include "zidive/object/pdflibrary.h"

namespace PDF {

namespace {

// The form's layout, in its own space.
constexpr double kFontSize = 30;
constexpr double kFormHeight = 50;
// Added to the text's width: the frame's insets and the text's margins.
constexpr double kExtraWidth = 22;
constexpr double kInset = 3;
constexpr double kCornerRadius = 7;
constexpr double kTextX = 9;
constexpr double kTextY = 13;
// The gradient and frame show the page through them a little.
constexpr double kFrameOpacity = 0.85;
// Helvetica-BoldOblique's place among the standard fonts.
constexpr int kStandardFontIndex = 6;
// The shared-object keys are at most this long.
constexpr std::size_t kMaxKeyLength = 63;

int Length(const unsigned short* text) {
    int length = 0;
    while (text != nullptr && text[length] != 0) ++length;
    return length;
}

CObjectPtr Name(const char* name) {
    return CObjectPtr(new CNameObject(name));
}

CObjectPtr Real(double value) {
    return CObjectPtr(new CRealObject(value));
}

CObjectPtr Numbers(std::initializer_list<double> values) {
    const CObjectPtr array(new CArrayObject());
    for (const double value : values) array->Add(Real(value));
    return array;
}

CObjectPtr Components(const CColor& color) {
    return Numbers({color.m_components[0], color.m_components[1], color.m_components[2]});
}

// What a colour-space entry names: the space's object, else its family.
CObjectPtr Definition(CColorSpace* space) {
    const CObjectPtr& object = *space;
    return object != nullptr ? object : Name(space->GetName());
}

// "STAMP_", the MD5 of "Text", the text's UTF-16LE units and the colour set
// as a 32-bit little-endian integer, then the opacity and the rotation.
std::string FormKey(const unsigned short* text, int length, int set, double opacity, int rotation) {
    ZAZ::CHashMD5 md5;
    md5.BeginHash();
    md5.ContinueHash("Text", 4);
    for (int i = 0; i < length; ++i) {
        const unsigned char unit[2] = {static_cast<unsigned char>(text[i] & 0xFF),
                                       static_cast<unsigned char>(text[i] >> 8)};
        md5.ContinueHash(unit, 2);
    }
    const auto bits = static_cast<unsigned>(set);
    const unsigned char word[4] = {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
                                   static_cast<unsigned char>(bits >> 16),
                                   static_cast<unsigned char>(bits >> 24)};
    md5.ContinueHash(word, 4);
    unsigned char digest[16] = {};
    md5.EndHash(digest);
    std::string hex;
    for (const unsigned char byte : digest) {
        static const char kDigits[] = "0123456789abcdef";
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    char key[kMaxKeyLength + 1];
    std::snprintf(key, sizeof key, "STAMP_%s_%f_%d", hex.c_str(), opacity, rotation);
    return key;
}

// The second key of a shared form, by its object number.
std::string MarkKey(const CObjectPtr& form) {
    return "STAMP_FORM_" + std::to_string(form->GetObjNumber());
}

bool IsSharedForm(CDocument& document, const CObjectPtr& appearance) {
    if (appearance == nullptr || appearance->GetObjNumber() == 0) return false;
    return document.GetAppearanceObjects()[MarkKey(appearance).c_str()] == appearance.Get();
}

// In PDF/A the installed stand-in, embedded; else, and when there is none,
// the standard font itself.
CFont* StampFont(CDocument& document) {
    auto* creator = dynamic_cast<CCreator*>(&document);
    if (creator != nullptr && creator->GetCompliance().IsPDFA()) {
        CLibrary* library = CLibrary::GetInstance();
        CInstalledFontCollection* installed =
            library != nullptr ? library->GetInstalledFontCollection() : nullptr;
        CInstalledFont* standIn =
            installed != nullptr ? installed->GetNearestStandardFont(kStandardFontIndex) : nullptr;
        if (standIn != nullptr) {
            if (CFont* font = creator->CreateEmbeddedFont(standIn, "Identity-H", true, true)) return font;
        }
    }
    return document.CreateStandardFont(CStampAnnotation::m_szFontName, "WinAnsiEncoding");
}

CObjectPtr NewObject(CDocument& document) {
    return document.GetFile()->CreateObject(0, 0, document.GetObjStmCategory(CDocument::eObjStmResource));
}

// The gradient from end (lower left) to start (upper right) over box, as
// the pattern P0 of resources and the generator's fill colour.
void AddPattern(CDocument& document, const CObjectPtr& resources, const CRect& box, const CColor& start,
                const CColor& end, CColorSpace* space, CContentGeneratorEx& generator) {
    const CObjectPtr pattern = NewObject(document), shading = NewObject(document),
                     stitching = NewObject(document), exponential = NewObject(document);
    if (pattern == nullptr || shading == nullptr || stitching == nullptr || exponential == nullptr) return;
    exponential->AddEntry("C0", Components(start));
    exponential->AddEntry("C1", Components(end));
    exponential->AddEntry("Domain", Numbers({0, 1}));
    exponential->AddEntry("FunctionType", CIntegerObject::Shared(2));
    exponential->AddEntry("N", CIntegerObject::Shared(1));
    const CObjectPtr functions(new CArrayObject());
    functions->Add(exponential);
    stitching->AddEntry("Bounds", CObjectPtr(new CArrayObject()));
    stitching->AddEntry("Domain", Numbers({0, 1}));
    stitching->AddEntry("Encode", Numbers({1, 0}));
    stitching->AddEntry("FunctionType", CIntegerObject::Shared(3));
    stitching->AddEntry("Functions", functions);
    const CObjectPtr extend(new CArrayObject());
    extend->Add(CObjectPtr(new CBooleanObject(true)));
    extend->Add(CObjectPtr(new CBooleanObject(true)));
    shading->AddEntry("Coords", Numbers({box.left, box.bottom, box.right, box.top}));
    shading->AddEntry("ColorSpace", Definition(space));
    shading->AddEntry("Function", stitching);
    shading->AddEntry("Extend", extend);
    shading->AddEntry("ShadingType", CIntegerObject::Shared(2));
    pattern->AddEntry("Type", Name("Pattern"));
    pattern->AddEntry("Matrix", static_cast<CObjectPtr>(CTransformMatrix::Identity));
    pattern->AddEntry("PatternType", CIntegerObject::Shared(2));
    pattern->AddEntry("Shading", shading);
    const CObjectPtr patterns(new CDictionaryObject());
    patterns->AddEntry("P0", pattern);
    resources->AddEntry("Pattern", patterns);
    generator.SetFillColorSpace(document.CreateColorSpace(DOC::IColorSpace::ePattern));
    generator.SetFillColor(CColor(), pattern);
}

CObjectPtr GraphicsState(CDocument& document, double opacity) {
    const CObjectPtr state = NewObject(document);
    if (state == nullptr) return state;
    state->AddEntry("AIS", CObjectPtr(new CBooleanObject(false)));
    state->AddEntry("BM", Name("Normal"));
    state->AddEntry("CA", Real(opacity));
    state->AddEntry("Type", Name("ExtGState"));
    state->AddEntry("ca", Real(opacity));
    return state;
}

// GS0 for the frame, GS1 for the text.
void AddExtGState(CDocument& document, const CObjectPtr& resources) {
    const CObjectPtr states(new CDictionaryObject());
    states->AddEntry("GS0", GraphicsState(document, kFrameOpacity));
    states->AddEntry("GS1", GraphicsState(document, 1));
    resources->AddEntry("ExtGState", states);
}

CObjectPtr TransparencyGroup(const CObjectPtr& group, CColorSpace* space) {
    if (group == nullptr) return group;
    group->AddEntry("CS", Definition(space));
    group->AddEntry("S", Name("Transparency"));
    group->AddEntry("Type", Name("Group"));
    return group;
}

// The rounded frame inside a form of width w, its corners at the insets.
void DrawFrame(CContentGeneratorEx& generator, double w) {
    const double left = kInset, right = w - kInset, bottom = kInset, top = kFormHeight - kInset;
    const double r = kCornerRadius;
    generator.Move(left + r, bottom);
    generator.Line(right - r, bottom);
    generator.Curve(right - r, bottom, right, bottom, right, bottom + r);
    generator.Line(right, top - r);
    generator.Curve(right, top - r, right, top, right - r, top);
    generator.Line(left + r, top);
    generator.Curve(left + r, top, left, top, left, top - r);
    generator.Line(left, bottom + r);
    generator.Curve(left, bottom + r, left, bottom, left + r, bottom);
    generator.StrokeAndFillPath();
}

// The stamp's content, resources and BBox, written into form: the framed
// gradient, then the text in font, in the colours of paints.
void DrawStamp(CDocument& document, const CObjectPtr& form, CFont* font, CColorSpace* rgb,
               const unsigned short* text, int length, const CColor* paints, bool transparency) {
    const CObjectPtr resources(new CDictionaryObject());
    form->AddEntry("Resources", resources);
    // The encoder completes its data when the last reference to it goes.
    const CByteStreamPtr encoder = form->GetEncodeFilter("FlateDecode", CObjectPtr());
    CContentGeneratorEx generator(&document, resources, encoder.Get());
    generator.m_iPrecision = 6;
    generator.SetFont(font);
    generator.SetFontSize(kFontSize);
    const CContentGeneratorEx::TTextWidths widths = generator.GetWidthsEx(text, length, true);
    double width = kExtraWidth;
    for (const double advance : widths.advances) width += advance;
    const CRect box(0, 0, width, kFormHeight);
    form->AddEntry("BBox", static_cast<CObjectPtr>(box));
    AddPattern(document, resources, box, paints[CStampAnnotation::eGradientStart],
               paints[CStampAnnotation::eGradientEnd], rgb, generator);
    if (transparency) {
        AddExtGState(document, resources);
        generator.SetGraphicsStateParameters("GS0");
    }
    generator.SetStrokeColorSpace(rgb);
    generator.SetStrokeColor(paints[CStampAnnotation::eFrame], CObjectPtr());
    DrawFrame(generator, width);
    if (transparency) generator.SetGraphicsStateParameters("GS1");
    generator.SetFillColorSpace(rgb);
    generator.SetFillColor(paints[CStampAnnotation::eText], CObjectPtr());
    generator.BeginText();
    generator.SetTextPosition(kTextX, kTextY);
    if (length > 0) generator.ShowTextEx(text, widths.advances.data(), length, true);
    generator.EndText();
    generator.EndStream();
}

// The Matrix that turns a form of the annotation's rectangle by rotation.
CTransformMatrix RotationMatrix(int rotation, const CRect& rect) {
    const double w = rect.right - rect.left, h = rect.top - rect.bottom;
    switch (rotation) {
        case 90:
            return CTransformMatrix(0, 1, -1, 0, h, 0);
        case 180:
            return CTransformMatrix(-1, 0, 0, -1, w, h);
        case 270:
            return CTransformMatrix(0, -1, 1, 0, 0, w);
        default:
            return CTransformMatrix::Identity;
    }
}

// A new form of this stamp's own that paints the shared form turned by a
// quarter turns more (turn is 90, 180 or 270); null when the file makes no
// object. Its box is the shared form's as that form's Matrix places it.
CObjectPtr TurnedWrapper(CFile& file, const CObjectPtr& shared, int turn) {
    const CObjectPtr wrapper = file.CreateObject(0, 0, kNoObjectStream);
    if (wrapper == nullptr) return wrapper;
    {
        // The encoder completes its data when the last reference to it goes.
        const CByteStreamPtr encoder = wrapper->GetEncodeFilter("FlateDecode", CObjectPtr());
        static const char kContent[] = "/FRM Do\n";
        if (encoder != nullptr)
            encoder->WriteAll(reinterpret_cast<const unsigned char*>(kContent), sizeof kContent - 1);
    }
    CRect box;
    box = Entry(shared, "BBox");
    CTransformMatrix placed;
    placed = Entry(shared, "Matrix");
    placed.ZAZ::CTransformMatrix::Transform(box);
    const CTransformMatrix turned = turn == 90    ? CTransformMatrix(0, 1, -1, 0, 0, 0)
                                    : turn == 180 ? CTransformMatrix(-1, 0, 0, -1, 0, 0)
                                    : turn == 270 ? CTransformMatrix(0, -1, 1, 0, 0, 0)
                                                  : CTransformMatrix::Identity;
    const CObjectPtr xobjects(new CDictionaryObject()), resources(new CDictionaryObject());
    xobjects->AddEntry("FRM", shared);
    resources->AddEntry("XObject", xobjects);
    wrapper->AddEntry("Type", Name("XObject"));
    wrapper->AddEntry("Subtype", Name("Form"));
    wrapper->AddEntry("FormType", CIntegerObject::Shared(1));
    wrapper->AddEntry("Resources", resources);
    wrapper->AddEntry("BBox", static_cast<CObjectPtr>(box));
    wrapper->AddEntry("Matrix", static_cast<CObjectPtr>(turned));
    return wrapper;
}

}  // namespace

bool CStampAnnotation::CreateAppearance(TAnnotAPKey key, const char* state, bool) {
    if (!HasPredefinedName()) return false;
    return CreateStampAppearanceCustom(key, GetPredefinedStampTextEn(),
                                       m_aPredefinedStampColors[m_ePredefinedName], state, 0);
}

bool CStampAnnotation::CreateStampAppearancePredefined(TAnnotAPKey key, TPredefinedName name,
                                                       const char* state) {
    if (name < 0 || name >= kPredefinedStamps) return false;
    return CreateStampAppearanceCustom(key, m_aPredefinedStampTextsEn[name], m_aPredefinedStampColors[name],
                                       state, 0);
}

bool CStampAnnotation::CreateStampAppearanceCustom(TAnnotAPKey, const unsigned short* text, TStampColor set,
                                                   const char* state, int) {
    if (GetDocument() == nullptr || GetDocument()->GetFile() == nullptr || set < 0 || set >= kStampColors)
        return false;
    const CObjectPtr existing = GetAppearance(eAnnotAPNormal, nullptr);
    const CObjectPtr appearance =
        existing != nullptr ? UpdatedAppearance(existing, text, set) : SharedForm(text, set);
    if (appearance == nullptr) return false;
    SetAppearance(eAnnotAPNormal, state, appearance);
    return true;
}

// A wrapper of this stamp's own follows the opacity in place: wrapping it
// again would multiply the opacities.
CObjectPtr CStampAnnotation::UpdatedAppearance(CObjectPtr appearance, const unsigned short* text,
                                               TStampColor set) {
    if (IsSharedForm(*GetDocument(), appearance)) return SharedForm(text, set);
    const CObjectPtr wrapperState = Entry(Entry(Entry(appearance, "Resources"), "ExtGState"), "R0");
    if (IsDictionary(wrapperState)) {
        wrapperState->AddEntry("CA", Real(GetOpacity()));
        wrapperState->AddEntry("ca", Real(GetOpacity()));
        return appearance;
    }
    if (GetOpacity() < 1) return MakeAS(GetDocument()->GetFile(), appearance, GetOpacity());
    return appearance;
}

CObjectPtr CStampAnnotation::SharedForm(const unsigned short* text, TStampColor set) {
    CDocument& document = *GetDocument();
    const int length = Length(text);
    const std::string key = FormKey(text, length, set, GetOpacity(), m_nRotate);
    ZAZ::CIObjectMap<char*>& shared = document.GetAppearanceObjects();
    if (auto* known = dynamic_cast<PDF::CObject*>(shared[key.c_str()])) return CObjectPtr(known);
    CFont* font = StampFont(document);
    CColorSpace* rgb = CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
    CFile* file = document.GetFile();
    CObjectPtr form = font != nullptr && rgb != nullptr ? file->CreateObject(0, 0, kNoObjectStream) : nullptr;
    if (form == nullptr) return form;
    form->AddEntry("FormType", CIntegerObject::Shared(1));
    form->AddEntry("Name", Name("FRM"));
    form->AddEntry("Subtype", Name("Form"));
    const bool transparency = AllowsTransparency(document);
    if (transparency) {
        // A creating document's page blends its stamps as a group too.
        const CObjectPtr page = GetPage() != nullptr ? CObjectPtr(GetPage()->GetObject()) : CObjectPtr();
        if (dynamic_cast<CCreator*>(&document) != nullptr && page != nullptr &&
            Entry(page, "Group") == nullptr)
            page->AddEntry("Group", TransparencyGroup(CObjectPtr(new CDictionaryObject()), rgb));
        const CObjectPtr group = TransparencyGroup(NewObject(document), rgb);
        if (group != nullptr) form->AddEntry("Group", group);
    }
    DrawStamp(document, form, font, rgb, text, length, g_aStampColors[set], transparency);
    if (GetOpacity() < 1) form = MakeAS(file, form, GetOpacity());
    form->DeleteEntry("Matrix");
    if (m_nRotate != 0)
        form->AddEntry("Matrix", static_cast<CObjectPtr>(RotationMatrix(m_nRotate, GetRect())));
    shared.AddEntry(key.c_str(), static_cast<ZAZ::CObject*>(form.Get()));
    shared.AddEntry(MarkKey(form).c_str(), static_cast<ZAZ::CObject*>(form.Get()));
    return form;
}

void CStampAnnotation::TurnAppearance(int turn) {
    const CObjectPtr appearance = GetAppearance(eAnnotAPNormal, nullptr);
    if (appearance == nullptr) return;
    if (GetDocument() != nullptr && IsSharedForm(*GetDocument(), appearance)) {
        // Other stamps show this form: this one takes the form of its new
        // rotation instead, and a custom stamp, which has no look to make
        // one of, a form of its own that shows the shared one turned.
        CFile* file = GetDocument()->GetFile();
        const CObjectPtr turned =
            HasPredefinedName()
                ? SharedForm(GetPredefinedStampTextEn(), m_aPredefinedStampColors[m_ePredefinedName])
            : file != nullptr ? TurnedWrapper(*file, appearance, turn)
                              : CObjectPtr();
        if (turned != nullptr) SetAppearance(eAnnotAPNormal, nullptr, turned);
        return;
    }
    CTransformMatrix matrix;
    matrix = Entry(appearance, "Matrix");
    matrix.Rotate(turn);
    if (matrix.IsIdentity())
        appearance->DeleteEntry("Matrix");
    else
        appearance->AddEntry("Matrix", static_cast<CObjectPtr>(matrix));
}

double CStampAnnotation::GetAspectRatio(CDocument* document, const unsigned short* text) {
    if (document == nullptr) return 0;
    CFont* font = document->CreateStandardFont(m_szFontName, "WinAnsiEncoding");
    if (font == nullptr) return 0;
    CContentGeneratorEx generator(document, CObjectPtr(new CDictionaryObject()), nullptr);
    generator.SetFont(font);
    generator.SetFontSize(kFontSize);
    return (generator.GetWidthEx(text, Length(text), true) + kExtraWidth) / kFormHeight;
}

}  // namespace PDF
