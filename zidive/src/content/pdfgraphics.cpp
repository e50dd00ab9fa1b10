/*
 * Builds content streams: drawing calls append operators to a memory stream and register the
 * fonts, images and other resources they use in a dictionary. Strokes and paints write their
 * operators into it and compare themselves with the state kept for the current save level, which
 * Save and Restore move in step with q and Q. Names written through WriteResource are recorded
 * with their offsets, so that AddToPage can rename clashing ones in the bytes. A graphics made for
 * a page or form hands its content over in its destructor; one made for a document alone needs
 * AddToPage or SetToForm.
 */
#include "zidive/content/pdfgraphics.h"

#include <cstdarg>
#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "content/pdfcontentgenerator.h"
#include "content/pdftext.h"
#include "file/pdfgenerator.h"
#include "radeze/bsestreams.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/file/pdffilter.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfencoding.h"

namespace PDF {

namespace {

constexpr unsigned long kContentBlockSize = 8192;

// Characters written as themselves in a name: the regular characters
// between "!" and "~".
bool IsRegular(unsigned char c) {
    // The lower bound also keeps zero away from strchr, which would find it as the terminator of
    // the set.
    return c > 0x20 && c < 0x7F && std::strchr("()<>[]{}/%#", c) == nullptr;
}

// The same object: one pointer, or one numbered object of one file (a
// numbered object read again may come with another pointer).
bool SameObject(const CObjectPtr& a, const CObjectPtr& b) {
    if (a.Get() == b.Get()) return true;
    // Objects without a positive number are the same only by pointer, because nothing else
    // identifies them.
    return a != nullptr && b != nullptr && a->GetObjNumber() > 0 && a->GetObjNumber() == b->GetObjNumber() &&
           a->GetGenNumber() == b->GetGenNumber() && a->GetFile() == b->GetFile();
}

// A dictionary, direct or numbered; empty for anything else.
CObjectPtr DictionaryOf(const CObjectPtr& value) {
    return value != nullptr && value->IsDictionary() ? value : CObjectPtr();
}

// The dictionary and its category dictionaries copied, the values shared,
// so that changing the copy's categories leaves the original alone.
CObjectPtr CopyResources(const CObjectPtr& resources) {
    const CObjectPtr copy(new CDictionaryObject());
    const CObjectPtr source = DictionaryOf(resources);
    if (source == nullptr) return copy;
    for (int position = source->GetBegin(); position != source->GetEnd();
         position = source->GetNext(position)) {
        CObjectPtr value = source->GetValue(position);
        // Only this one level is copied: a Font category gets a new dictionary, but its entries
        // point to the same font objects. A value that is no dictionary, such as an array, is
        // passed on as it is.
        if (const CObjectPtr direct = DictionaryOf(value); direct != nullptr) {
            const CObjectPtr category(new CDictionaryObject());
            for (int entry = direct->GetBegin(); entry != direct->GetEnd(); entry = direct->GetNext(entry))
                category->AddEntry(direct->GetKey(entry), direct->GetValue(entry));
            value = category;
        }
        copy->AddEntry(source->GetKey(position), value);
    }
    return copy;
}

// The page's resources as a dictionary of its own: inherited resources, and
// resources another page may name too, are shared and must not change.
CObjectPtr OwnResources(CPage& page) {
    const CObjectPtr copy = CopyResources(page.GetResources());
    page.SetResources(copy);
    return copy;
}

// Inline-image names by their abbreviations.
const char* AbbreviatedColorSpace(const char* name) {
    if (std::strcmp(name, "DeviceGray") == 0) return "G";
    if (std::strcmp(name, "DeviceRGB") == 0) return "RGB";
    if (std::strcmp(name, "DeviceCMYK") == 0) return "CMYK";
    return name;
}

// Whether value can stand in content as written: no references, no
// streams, and nesting as shallow as an inline image's values.
bool IsDirect(const CObjectPtr& value, int depth = 0) {
    if (value == nullptr) return true;
    // The value itself has depth 0, and one at kMaxInlineValueDepth still passes. The limit also
    // ends the recursion for a container that holds itself.
    if (depth > CContentGenerator::kMaxInlineValueDepth || value->IsReference() || value->IsStream())
        return false;
    if (value->IsArray()) {
        for (int index = 0; index < value->GetSize(); ++index)
            if (!IsDirect(value->GetAt(index), depth + 1)) return false;
    } else if (value->IsDictionary()) {
        for (int position = value->GetBegin(); position != value->GetEnd();
             position = value->GetNext(position))
            if (!IsDirect(value->GetValue(position), depth + 1)) return false;
    }
    return true;
}

// The Filter of an inline image with abbreviated names; empty when it is
// neither a name nor an array of names.
CObjectPtr InlineFilter(const CObjectPtr& filter) {
    if (filter->IsName()) return CObjectPtr(new CNameObject(CFilter::Abbreviate(filter->GetName())));
    if (!filter->IsArray()) return CObjectPtr();
    const CObjectPtr names(new CArrayObject());
    for (int index = 0; index < filter->GetSize(); ++index) {
        const CObjectPtr name = filter->GetAt(index);
        // One unusable element refuses the whole array, since leaving it out would describe
        // another decoding chain.
        if (name == nullptr || !name->IsName() || name->IsReference()) return CObjectPtr();
        names->Add(CObjectPtr(new CNameObject(CFilter::Abbreviate(name->GetName()))));
    }
    return names;
}

// An entry of an image dictionary, by its abbreviation first.
CObjectPtr ImageEntry(const CObjectPtr& image, const char* shortKey, const char* key) {
    CObjectPtr value = image->GetEntry(shortKey);
    if (value == nullptr) value = image->GetEntry(key);
    return value;
}

// A short entry of zero counts as missing: with W 0 and Width 64 the result is 64. When neither
// entry exists it is 0.
int ImageNumber(const CObjectPtr& image, const char* shortKey, const char* key) {
    const CObjectPtr value = image->GetEntry(shortKey);
    if (value != nullptr && value->GetIntegerValue() != 0) return value->GetIntegerValue();
    const CObjectPtr full = image->GetEntry(key);
    return full != nullptr ? full->GetIntegerValue() : 0;
}

bool IsTrue(const CObjectPtr& value) {
    return value != nullptr && value->GetBooleanValue();
}

bool IsTrue(const CObjectPtr& image, const char* shortKey, const char* key) {
    return IsTrue(ImageEntry(image, shortKey, key));
}

// What text encoding takes of a font, as the painting operators and
// subsetting need it.
class CTextEncoder {
public:
    // The arrays fetched here are used in place, not copied, so Encode's marks land in the data of
    // the font and its program, and the font has to outlive the encoder.
    explicit CTextEncoder(CFont* font) : m_pFont(font), m_pMap(font->GetToUnicode()), m_bCID(font->IsCID()) {
        if (font->GetFontDescriptor() != nullptr) {
            if (CFontProgram* program = font->GetFontProgram(); program != nullptr) {
                m_pGlyphSet = program->GetGIDSet();
                if (m_pGlyphSet != nullptr) m_nGlyphCount = program->OnGetGlyphCount();
            }
        }
        m_pToGlyph = font->GetToGIDMap();
        if (m_pToGlyph != nullptr) m_nToGlyphCount = font->GetCIDCount();
        // A simple font waiting for the end of the document is completed
        // with the codes shown.
        if (!m_bCID && static_cast<const CObjectPtr&>(*font)->IsLocked()) {
            m_pCodeSet = font->GetCIDSet();
            m_nCodeSetSize = font->GetCIDCount();
        }
    }

    // The code of unit, marked used; -1 when the font has none.
    int Encode(unsigned short unit) const {
        int code = m_pMap != nullptr ? m_pMap->Encode(unit) : -1;
        // A code must fit the bytes written for it, two for a CID font and one for a simple one:
        // 300 is accepted for the first and becomes -1 for the second.
        if (code > (m_bCID ? 0xFFFF : 0xFF)) code = -1;
        if (code < 0) return -1;
        const int glyph = m_pToGlyph != nullptr && code < m_nToGlyphCount ? m_pToGlyph[code] : code;
        if (m_pCodeSet != nullptr && code < m_nCodeSetSize) m_pCodeSet[code] = 1;
        if (m_pGlyphSet != nullptr && glyph < m_nGlyphCount) {
            m_pGlyphSet[glyph] = 1;
            if (m_bCID) m_pFont->NoteShownCharacter(glyph, unit);
        }
        return code;
    }

    // The string bytes of text; false when some unit has no code and
    // refuseMissing is set (else it shows code 0).
    bool Bytes(const unsigned short* text, bool refuseMissing, std::string& bytes) const {
        // The text ends at the first zero unit, a null text gives no bytes, and the result is
        // appended to what bytes already holds.
        for (; text != nullptr && *text != 0; ++text) {
            int code = Encode(*text);
            if (code < 0) {
                if (refuseMissing) return false;
                code = 0;
            }
            // A CID code takes two bytes, high byte first: 0x0141 gives 01 41.
            if (m_bCID) bytes += static_cast<char>(code >> 8);
            bytes += static_cast<char>(code & 0xFF);
        }
        return true;
    }

private:
    CFont* m_pFont;
    IToUnicode* m_pMap;
    bool m_bCID;
    unsigned char* m_pGlyphSet = nullptr;
    int m_nGlyphCount = 0;
    const unsigned short* m_pToGlyph = nullptr;
    int m_nToGlyphCount = 0;
    unsigned char* m_pCodeSet = nullptr;
    int m_nCodeSetSize = 0;
};

ZAZ::CObjectPtr<ZAZ::CMemoryStream> TextStream(const char* text) {
    return ZAZ::CObjectPtr<ZAZ::CMemoryStream>(
        new ZAZ::CMemoryStream(text, static_cast<unsigned long>(std::strlen(text))));
}

// Content added behind a page's own would run in the state that content
// leaves: its matrix, clip and colours. The old content is balanced first
// and, when it changes the state outside any save (or cannot be balanced),
// enclosed in a save and a restore, as a page copy encloses it.
void AddContentBehind(CDocument* document, CPage& page, IByteStream* content) {
    bool changesState = true;
    const bool balanced =
        page.GetContents() != nullptr && document != nullptr && document->SanitizeContent(page, changesState);
    if (page.GetContents() == nullptr || (balanced && !changesState)) {
        page.AddContent(content);
        return;
    }
    const auto save = TextStream("q\n"), restore = TextStream("Q\n");
    // The restore and the new content form one stream, so the Q comes right before the new
    // operators and the page reads q, old content, Q, new content.
    const ZAZ::CObjectPtr<ZAZ::CCompoundStream> enclosed(new ZAZ::CCompoundStream());
    if (!page.AddHeader(save.Get()) || !enclosed->OnAddStream(restore.Get()) ||
        !enclosed->OnAddStream(content))
        return;
    page.AddContent(enclosed.Get());
}

}  // namespace

// ---------------------------------------------------------- construction

CGraphics::CGraphics(CDocument* document)
    : m_pDocument(document), m_resources(CObjectPtr(new CDictionaryObject())) {
    CreateStream();
}

// The resources are the copy just set on the page, so names are registered there while drawing.
// The page pointer is kept and used again in the destructor, and the page has to live that long.
CGraphics::CGraphics(CPage* page, CDocument* document)
    : m_pPage(page), m_pDocument(document), m_resources(OwnResources(*page)) {
    CreateStream();
}

CGraphics::CGraphics(CForm* form, CDocument* document)
    : m_pForm(form), m_pDocument(document), m_resources(form->GetResources()) {
    // The form's dictionary is used directly, without a copy. When there is none, a new one is set
    // on the form at once, so that later entries are added to a dictionary the form has.
    if (DictionaryOf(m_resources) == nullptr) {
        m_resources = CObjectPtr(new CDictionaryObject());
        form->SetResources(m_resources);
    }
    CreateStream();
}

void CGraphics::CreateStream() {
    m_aSaveStack.resize(1);
    m_pMemory = new ZAZ::CMemoryStream(0UL, kContentBlockSize);
    m_pOutput = new ZAZ::CBufferedOutputStream(m_pMemory.Get(), false);
    m_pDefaultStroke = std::make_unique<CStroke>();
    m_pDefaultPaint = std::make_unique<CPaint>(
        m_pDocument != nullptr ? m_pDocument->CreateColorSpace(DOC::IColorSpace::eDeviceGray) : nullptr,
        CColor(), nullptr);
    // The gray operator takes one operand; with a count of 0 WriteColor would write the operator
    // alone.
    m_pDefaultPaint->m_color.m_count = 1;
}

// Destroying a bound graphics is what delivers its drawing; until then the page or form lacks it
// unless SetToForm or AddToPage was called.
CGraphics::~CGraphics() {
    const CByteStreamPtr content = Content();
    // Content flushes the buffer first; after this release further writes are ignored, and
    // WriteInto still reads the finished bytes from m_pMemory.
    m_pOutput = nullptr;
    if (m_pPage != nullptr)
        AddContentBehind(m_pDocument, *m_pPage, content.Get());
    else if (m_pForm != nullptr)
        WriteInto(m_pForm);
}

template <class T>
T* CGraphics::Own(T* object) {
    // The factories keep what they create here and return a plain pointer, which the caller must
    // not delete. The saved states also hold plain pointers to strokes and paints and read them in
    // later comparisons, so these must not go away while the graphics draws.
    m_aOwned.emplace_back(object);
    return object;
}

// ---------------------------------------------------------------- writing

void CGraphics::Write(const char* format, ...) {
    if (m_pOutput == nullptr) return;
    char text[kMaxFormatted];
    va_list arguments;
    va_start(arguments, format);
    const int length = CGenerator::vsprintf(text, format, arguments);
    va_end(arguments);
    m_pOutput->Write(reinterpret_cast<const unsigned char*>(text), static_cast<unsigned long>(length));
}

void CGraphics::WriteBytes(const void* bytes, std::size_t length) {
    if (m_pOutput != nullptr && length > 0)
        m_pOutput->Write(static_cast<const unsigned char*>(bytes), static_cast<unsigned long>(length));
}

// A null name is written as a lone slash. Bytes that are not regular become # and two hexadecimal
// digits: "A B" gives /A#20B.
void CGraphics::WriteName(const char* name) {
    std::string text = "/";
    static const char kHex[] = "0123456789ABCDEF";
    for (const char* p = name != nullptr ? name : ""; *p != 0; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (IsRegular(c)) {
            text += static_cast<char>(c);
        } else {
            text += '#';
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
    WriteBytes(text.data(), text.size());
}

// The name is written without escapes, because RenameClashes takes the length of the recorded name
// as the number of bytes to replace.
void CGraphics::WriteResource(const char* category, const char* name) {
    if (m_pOutput == nullptr || name == nullptr) return;
    WriteBytes("/", 1);
    // The slash is already out, so the offset is that of the name's first character: with the
    // slash at 10 it is 11.
    m_aNameUses.push_back({m_pOutput->Tell(), category, name});
    WriteBytes(name, std::strlen(name));
}

void CGraphics::WriteGraphicsState(const char* name) {
    WriteResource("ExtGState", name);
    Write(" gs\n");
}

// ---------------------------------------------------------------- state

bool CGraphics::Save() {
    Write("q\n");
    // A copy by value, since the resize may move the states and leave a reference to the old one
    // dangling.
    const CGraphicsStateEx current = GetState();
    // From level 0 the stack grows to two states and the new one goes to index 1. It starts as a
    // copy because q keeps all settings in force.
    m_aSaveStack.resize(m_nLevel + 2);
    m_aSaveStack[++m_nLevel] = current;
    return true;
}

bool CGraphics::Restore() {
    // At level 0 there is no q to match, so nothing is written.
    if (m_nLevel == 0) return false;
    Write("Q\n");
    // The state below still describes what was in force before the matching Save, which is what Q
    // brings back for a reader.
    --m_nLevel;
    return true;
}

bool CGraphics::Transform(const CTransformMatrix& m) {
    // cm multiplies onto the current matrix, so calls accumulate until a Restore.
    Write("%f %f %f %f %f %f cm\n", m.a, m.b, m.c, m.d, m.e, m.f);
    return true;
}

bool CGraphics::SetRenderingIntent(const char* intent) {
    WriteName(intent);
    Write(" ri\n");
    return true;
}

// The second entry is left out when key2 is null. The state is registered first, because gs can
// name it only as a resource.
bool CGraphics::AddExtGState(const char* key, const CObjectPtr& value, const char* key2,
                             const CObjectPtr& value2) {
    const CObjectPtr state(new CDictionaryObject());
    state->AddEntry("Type", CObjectPtr(new CNameObject("ExtGState")));
    state->AddEntry(key, value);
    if (key2 != nullptr) state->AddEntry(key2, value2);
    WriteGraphicsState(m_resources.AddGraphicsState(m_pDocument, state));
    return true;
}

bool CGraphics::SetSMask(const CObjectPtr& mask) {
    return AddExtGState("SMask", mask);
}

bool CGraphics::SetTransferFunction(const CObjectPtr& function) {
    return AddExtGState("TR", function);
}

bool CGraphics::SetTransferFunction2(const CObjectPtr& function) {
    return AddExtGState("TR2", function);
}

bool CGraphics::SetConversionFunctions(const CObjectPtr& undercolorRemoval,
                                       const CObjectPtr& blackGeneration) {
    return AddExtGState("BG2", blackGeneration, "UCR2", undercolorRemoval);
}

bool CGraphics::SetOverprint(bool stroking, bool nonStroking, bool mode) {
    const CObjectPtr state(new CDictionaryObject());
    state->AddEntry("Type", CObjectPtr(new CNameObject("ExtGState")));
    // OP governs strokes and op everything else; both are given because a state with OP alone
    // would apply it to both.
    state->AddEntry("OP", CObjectPtr(new CBooleanObject(stroking)));
    state->AddEntry("op", CObjectPtr(new CBooleanObject(nonStroking)));
    state->AddEntry("OPM", CObjectPtr(new CIntegerObject(mode ? 1 : 0)));
    WriteGraphicsState(m_resources.AddGraphicsState(m_pDocument, state));
    return true;
}

// -------------------------------------------------------------- painting

bool CGraphics::PaintPath(CPath* path, bool closeInPaint, bool clip, const char* paintOperator) {
    // The order is fixed by PDF: path, then W or W*, then the painting operator. The clip takes
    // effect only after that operator, so the painting itself is not yet clipped by it.
    path->Generate(this, closeInPaint);
    if (clip) Write(path->m_iFillRule == 1 ? "W*\n" : "W\n");
    Write(paintOperator);
    return true;
}

// Stroke and paint come before the path, since no state operator may stand between building a path
// and painting it. A null path is refused before anything is written; a null stroke or paint means
// the default.
bool CGraphics::StrokePath(CPath* path, CStroke* stroke, CPaint* paint, bool clip) {
    if (path == nullptr) return false;
    (stroke != nullptr ? stroke : GetDefaultStroke())->Generate(this, false);
    (paint != nullptr ? paint : GetDefaultPaint())->Generate(this, true);
    path->Generate(this, !clip);
    if (clip) Write(path->m_iFillRule == 1 ? "W*\n" : "W\n");
    // s closes the last subpath before stroking it, and S leaves it as it is.
    Write(path->m_bClosedAtEnd ? "s\n" : "S\n");
    return true;
}

bool CGraphics::FillPath(CPath* path, CPaint* paint, bool clip) {
    if (path == nullptr) return false;
    (paint != nullptr ? paint : GetDefaultPaint())->Generate(this, false);
    return PaintPath(path, false, clip, path->m_iFillRule == 1 ? "f*\n" : "f\n");
}

bool CGraphics::StrokeAndFillPath(CPath* path, CStroke* stroke, CPaint* strokePaint, CPaint* fillPaint,
                                  bool clip) {
    if (path == nullptr) return false;
    (stroke != nullptr ? stroke : GetDefaultStroke())->Generate(this, false);
    (strokePaint != nullptr ? strokePaint : GetDefaultPaint())->Generate(this, true);
    (fillPaint != nullptr ? fillPaint : GetDefaultPaint())->Generate(this, false);
    path->Generate(this, !clip);
    if (clip) Write(path->m_iFillRule == 1 ? "W*\n" : "W\n");
    const bool evenOdd = path->m_iFillRule == 1;
    Write(path->m_bClosedAtEnd ? (evenOdd ? "b*\n" : "b\n") : (evenOdd ? "B*\n" : "B\n"));
    return true;
}

bool CGraphics::ClipPath(CPath* path) {
    if (path == nullptr) return false;
    // n ends the path without painting, so only the clip remains, until the Restore of the current
    // level.
    return PaintPath(path, false, true, "n\n");
}

bool CGraphics::PaintImage(const CObjectPtr& image, CPaint* paint) {
    if (image == nullptr) return false;
    // A mask has no colours of its own and is painted in the fill colour; for other images the
    // paint is not used.
    if (IsTrue(image->GetEntry("ImageMask")))
        (paint != nullptr ? paint : GetDefaultPaint())->Generate(this, false);
    WriteResource("XObject", m_resources.AddXObject(m_pDocument, image));
    Write(" Do\n");
    return true;
}

bool CGraphics::PaintInlineImage(const CObjectPtr& image, CPaint* paint) {
    if (image == nullptr) return false;
    // Everything is checked before anything is written: a refused image
    // leaves no trace in the content.
    const CObjectPtr filterEntry = ImageEntry(image, "F", "Filter");
    const CObjectPtr filter = filterEntry != nullptr ? InlineFilter(filterEntry) : CObjectPtr();
    const CObjectPtr parms = ImageEntry(image, "DP", "DecodeParms");
    const CObjectPtr decode = ImageEntry(image, "D", "Decode");
    // A missing filter is fine, but one that is present and cannot be abbreviated refuses the
    // image; the parameters and the decode array must be direct.
    if ((filterEntry != nullptr && filter == nullptr) || !IsDirect(parms) || !IsDirect(decode)) return false;
    IByteStream* data = image->GetStream();
    if (!CContentGenerator::TakesInlineImage(CObjectPtr(), data)) return false;

    const bool mask = IsTrue(image, "IM", "ImageMask");
    // The paint goes out before BI, as no other operator may stand inside an inline image.
    if (mask) (paint != nullptr ? paint : GetDefaultPaint())->Generate(this, false);
    const CObjectPtr space = ImageEntry(image, "CS", "ColorSpace");
    Write("BI\n/W %d\n/H %d\n/BPC %d\n", ImageNumber(image, "W", "Width"), ImageNumber(image, "H", "Height"),
          ImageNumber(image, "BPC", "BitsPerComponent"));
    // A direct name is written in place, DeviceRGB as RGB. Another space, such as an array or a
    // reference, is registered as a resource and written by its name.
    if (space != nullptr && space->IsName() && !space->IsReference()) {
        Write("/CS ");
        WriteName(AbbreviatedColorSpace(space->GetName()));
        Write("\n");
    } else if (space != nullptr) {
        Write("/CS ");
        WriteResource("ColorSpace", m_resources.AddColorSpace(m_pDocument, space));
        Write("\n");
    }
    if (mask) Write("/IM true\n");
    if (IsTrue(image, "I", "Interpolate")) Write("/I true\n");
    if (const CObjectPtr intent = image->GetEntry("Intent"); intent != nullptr && intent->IsName()) {
        Write("/Intent ");
        WriteName(intent->GetName());
        Write("\n");
    }
    CGenerator values(m_pOutput.Get(), false);
    const std::pair<const char*, CObjectPtr> entries[] = {{"F", filter}, {"DP", parms}, {"D", decode}};
    for (const auto& [key, value] : entries) {
        if (value == nullptr) continue;
        Write("/%s ", key);
        if (m_pOutput != nullptr) values.GenerateValue<true>(value);
        Write("\n");
    }
    // One white-space character has to follow ID, and the data starts right after it.
    Write("ID\n");
    if (m_pOutput != nullptr && data != nullptr && data->Reset()) {
        // The data may hold zeros and percent signs, which a formatted Write would not pass
        // through, so it is copied in blocks with WriteBytes.
        unsigned char buffer[4096];
        for (unsigned long got; (got = data->Read(buffer, sizeof buffer)) > 0;) WriteBytes(buffer, got);
    }
    Write("\nEI\n");
    return true;
}

// The form's content starts with the graphics state in force at Do, so what it does not set itself
// comes from the stroke and paints written here.
bool CGraphics::PaintForm(CForm* form, CStroke* stroke, CPaint* strokePaint, CPaint* fillPaint) {
    if (form == nullptr) return false;
    (stroke != nullptr ? stroke : GetDefaultStroke())->Generate(this, false);
    (strokePaint != nullptr ? strokePaint : GetDefaultPaint())->Generate(this, true);
    (fillPaint != nullptr ? fillPaint : GetDefaultPaint())->Generate(this, false);
    WriteResource("XObject", m_resources.AddXObject(m_pDocument, *form));
    Write(" Do\n");
    return true;
}

bool CGraphics::FillWithShading(const CObjectPtr& shading) {
    if (shading == nullptr) return false;
    // sh paints the whole current clip, so the area is chosen beforehand with ClipPath.
    WriteResource("Shading", m_resources.AddShading(m_pDocument, shading));
    Write(" sh\n");
    return true;
}

// ------------------------------------------------------------------ text

void CGraphics::WriteText(const std::string& bytes) {
    // The caller has written BT; this function closes the text object in both cases, with or
    // without a string.
    if (bytes.empty()) {
        Write("ET\n");
        return;
    }
    const int length = static_cast<int>(bytes.size());
    // Room for the hexadecimal form, which stoa takes when escapes make the
    // literal one longer.
    std::vector<char> shown(2 * bytes.size() + 3);
    const int written = CGenerator::stoa(reinterpret_cast<const unsigned char*>(bytes.data()), length,
                                         shown.data(), static_cast<int>(shown.size()));
    WriteBytes(shown.data(), static_cast<std::size_t>(written));
    Write(" Tj\nET\n");
}

// Font size 1 at the origin with no spacing: size and position come from the current matrix alone.
// The array of doubles is not used.
bool CGraphics::ShowText(const unsigned short* text, const double*, CFont* font, CPaint* paint) {
    if (font == nullptr) return false;
    // Checked before anything is written, so that a refused text leaves the
    // content as it was.
    std::string bytes;
    if (!CTextEncoder(font).Bytes(text, true, bytes)) return false;
    (paint != nullptr ? paint : GetDefaultPaint())->Generate(this, false);
    const char* name = m_resources.AddFont(m_pDocument, *font);
    Write("BT\n");
    WriteResource("Font", name);
    Write(" 1 Tf\n0 Tc\n0 Tw\n0 TL\n");
    // Simple text shows its string even when it is empty.
    if (bytes.empty()) Write("() Tj\n");
    WriteText(bytes);
    return true;
}

bool CGraphics::ShowText(double x, double y, const unsigned short* text, const double*, CFont* font,
                         double size, CPaint* fillPaint, CStroke* stroke, CPaint* strokePaint) {
    if (font == nullptr) return false;
    // Mode 0 fills, 1 strokes and 2 does both, chosen by which paints are given; with neither, the
    // default paint fills.
    int mode = 0;
    if (fillPaint != nullptr && strokePaint != nullptr) {
        fillPaint->Generate(this, false);
        strokePaint->Generate(this, true);
        mode = 2;
    } else if (strokePaint != nullptr) {
        strokePaint->Generate(this, true);
        mode = 1;
    } else {
        (fillPaint != nullptr ? fillPaint : GetDefaultPaint())->Generate(this, false);
    }
    if (mode != 0) (stroke != nullptr ? stroke : GetDefaultStroke())->Generate(this, false);
    Write("BT\n");
    const char* name = m_resources.AddFont(m_pDocument, *font);
    Write("%d Tr\n%f %f Td\n", mode, x, y);
    WriteResource("Font", name);
    Write(" %f Tf\n0 Tc\n0 Tw\n0 TL\n", size);
    std::string bytes;
    CTextEncoder(font).Bytes(text, false, bytes);
    WriteText(bytes);
    return true;
}

bool CGraphics::ShowText(CText* run, CFont* font, CStroke* stroke, CPaint* strokePaint, CPaint* fillPaint,
                         unsigned int renderingMode) {
    if (run == nullptr || font == nullptr) return false;
    (fillPaint != nullptr ? fillPaint : GetDefaultPaint())->Generate(this, false);
    (strokePaint != nullptr ? strokePaint : GetDefaultPaint())->Generate(this, true);
    (stroke != nullptr ? stroke : GetDefaultStroke())->Generate(this, false);
    Write("BT\n");
    const char* name = m_resources.AddFont(m_pDocument, *font);
    // Tz takes a percentage while the run holds a factor, so 0.8 is written as 80. The position
    // comes from e and f of the run's matrix.
    Write("%d Tr\n%f Tc\n%f Tw\n%f TL\n%f Ts\n%f Tz\n%f %f Td\n", static_cast<int>(renderingMode),
          run->m_dCharSpacing, run->m_dWordSpacing, run->m_dLeading, run->m_dRise,
          100 * run->m_dHorizontalScaling, run->m_ctm.e, run->m_ctm.f);
    WriteResource("Font", name);
    Write(" %f Tf\n", run->m_dFontSize);
    // The run gives a length, but Bytes stops at a zero unit, so the text is copied and a zero
    // appended; a null text becomes an empty one.
    std::vector<unsigned short> text(run->m_pText != nullptr ? run->m_pText.get() : nullptr,
                                     run->m_pText != nullptr ? run->m_pText.get() + run->m_nLength : nullptr);
    text.push_back(0);
    std::string bytes;
    CTextEncoder(font).Bytes(text.data(), false, bytes);
    WriteText(bytes);
    return true;
}

// ------------------------------------------------------------- factories

CForm* CGraphics::CreateForm(const CObjectPtr& object) {
    return Own(new CForm(object));
}

CStroke* CGraphics::CreateStroke(double width, TPDFLineCap cap, TPDFLineJoin join, double miterLimit,
                                 int dashCount, const double* dashArray, double dashPhase) {
    return Own(new CStroke(width, cap, join, miterLimit, dashCount, dashArray, dashPhase));
}

CTransparency* CGraphics::CreateTransparency(double alpha, bool alphaIsShape, TPDFBlendMode mode) {
    return Own(new CTransparency(alpha, alphaIsShape, mode));
}

CPaint* CGraphics::CreatePaint(CColorSpace* space, const CColor& color, CTransparency* transparency) {
    return Own(new CPaint(space, color, transparency));
}

CPaint* CGraphics::CreatePaint(const CColor& color, double xStep, double yStep, CForm* form) {
    return Own(new CTilingPatternPaint(m_pDocument, color, xStep, yStep, form));
}

CPaint* CGraphics::CreateDevicePaint(DOC::IColorSpace::TType kind, std::initializer_list<double> components,
                                     CTransparency* transparency) {
    CColor color;
    // Counting relies on a new CColor having no components. The count is also what
    // CPaint::Generate goes by when the paint has no space, as happens without a document here.
    for (double component : components) color.m_components[color.m_count++] = component;
    CColorSpace* space = m_pDocument != nullptr ? m_pDocument->CreateColorSpace(kind) : nullptr;
    return Own(new CPaint(space, color, transparency));
}

CPaint* CGraphics::CreatePaint(double gray, CTransparency* transparency) {
    return CreateDevicePaint(DOC::IColorSpace::eDeviceGray, {gray}, transparency);
}

CPaint* CGraphics::CreatePaint(double r, double g, double b, CTransparency* transparency) {
    return CreateDevicePaint(DOC::IColorSpace::eDeviceRGB, {r, g, b}, transparency);
}

CPaint* CGraphics::CreatePaint(double c, double m, double y, double k, CTransparency* transparency) {
    return CreateDevicePaint(DOC::IColorSpace::eDeviceCMYK, {c, m, y, k}, transparency);
}

CPath* CGraphics::CreatePath(int capacity) {
    return Own(new CPath(capacity));
}

// ------------------------------------------------------------- attaching

CByteStreamPtr CGraphics::Content() {
    // The buffer is flushed so that m_pMemory holds every operator written so far. A duplicate is
    // set to its start and handed out, since m_pMemory itself is still being written.
    if (m_pOutput != nullptr) m_pOutput->Flush();
    CByteStreamPtr reader(m_pMemory->Duplicate());
    if (reader != nullptr) reader->Reset();
    return reader;
}

void CGraphics::WriteInto(CForm* form) {
    const CByteStreamPtr content = Content();
    if (*form == nullptr || content == nullptr) return;
    (*form)->Encode(content.Get(), "FlateDecode", CObjectPtr());
}

void CGraphics::SetToForm(CForm* form) {
    // The content is taken as it stands now. The three entries mark the object as a form, and the
    // resources are set so that the names in the content can be found.
    if (form == nullptr || *form == nullptr) return;
    (*form)->AddEntry("Type", CObjectPtr(new CNameObject("XObject")));
    (*form)->AddEntry("Subtype", CObjectPtr(new CNameObject("Form")));
    (*form)->AddEntry("FormType", CObjectPtr(new CIntegerObject(1)));
    WriteInto(form);
    if (m_resources != nullptr && m_resources->IsDictionary()) form->SetResources(m_resources);
}

void CGraphics::RenameClashes(const CObjectPtr& pageResources) {
    // Keyed by category and name together, as one name may stand for a font and an image at the
    // same time.
    std::map<std::pair<std::string, std::string>, std::string> renamed;
    for (int position = m_resources->GetBegin(); position != m_resources->GetEnd();
         position = m_resources->GetNext(position)) {
        const char* category = m_resources->GetKey(position);
        const CObjectPtr ours = DictionaryOf(m_resources->GetValue(position));
        const CObjectPtr theirs = DictionaryOf(pageResources->GetEntry(category));
        if (ours == nullptr || theirs == nullptr || theirs.Get() == ours.Get()) continue;
        // The names are gathered first because the loop below deletes and adds entries of the same
        // dictionary.
        std::vector<std::string> names;
        for (int entry = ours->GetBegin(); entry != ours->GetEnd(); entry = ours->GetNext(entry))
            names.emplace_back(ours->GetKey(entry));
        for (const std::string& name : names) {
            const CObjectPtr existing = theirs->GetEntry(name.c_str());
            const CObjectPtr value = ours->GetEntry(name.c_str());
            // An equal name for the same object is no clash, and AddToPage can merge the two
            // entries.
            if (existing == nullptr || SameObject(existing, value)) continue;
            // A name free in both dictionaries, from the same sequence.
            std::string fresh;
            // If F1 clashes, F1_1 is tried first, then F1_2 and so on. Looking into our dictionary
            // too keeps a new name from replacing another of our own.
            for (int n = 1; fresh.empty() || ours->GetEntry(fresh.c_str()) != nullptr ||
                            theirs->GetEntry(fresh.c_str()) != nullptr;
                 ++n)
                fresh = name + "_" + std::to_string(n);
            ours->DeleteEntry(name.c_str());
            ours->AddEntry(fresh.c_str(), value);
            renamed[{category, name}] = fresh;
        }
    }
    if (renamed.empty()) return;
    // The content is rewritten with the names moved at the places they were
    // written; the resources wrapper forgets the names it handed out.
    const CByteStreamPtr content = Content();
    std::string bytes;
    unsigned char buffer[8192];
    for (unsigned long got; content != nullptr && (got = content->Read(buffer, sizeof buffer)) > 0;)
        bytes.append(reinterpret_cast<const char*>(buffer), got);
    std::string rewritten;
    long long copied = 0;
    // The uses are in ascending order, since WriteResource records them as the stream grows. With
    // "/F1 1 Tf", offset 1 and F1 renamed to F1_1, the slash is copied, then F1_1 is written, and
    // copied becomes 3; the tail then gives "/F1_1 1 Tf".
    for (TNameUse& use : m_aNameUses) {
        rewritten.append(bytes, static_cast<std::size_t>(copied),
                         static_cast<std::size_t>(use.offset - copied));
        copied = use.offset + static_cast<long long>(use.name.size());
        if (auto found = renamed.find({use.category, use.name}); found != renamed.end())
            use.name = found->second;
        // From here the offset refers to the rewritten bytes, so a later call for another page can
        // rename again.
        use.offset = static_cast<long long>(rewritten.size());
        rewritten += use.name;
    }
    rewritten.append(bytes, static_cast<std::size_t>(copied), std::string::npos);
    // The new stream holds exactly the rewritten bytes, so its positions agree with the updated
    // offsets and drawing can continue behind them.
    m_pMemory = new ZAZ::CMemoryStream(0UL, kContentBlockSize);
    m_pOutput = new ZAZ::CBufferedOutputStream(m_pMemory.Get(), false);
    WriteBytes(rewritten.data(), rewritten.size());
    // Assigning the same dictionary again is what clears the remembered names; a stale one could
    // send later content to the page's object of the old name.
    const CObjectPtr dictionary = m_resources;
    m_resources = dictionary;
}

void CGraphics::AddToPage(CPage& page) {
    if (page == nullptr) return;
    // Two wrappers of the same page object count as the same page. Its resources are then the ones
    // this graphics has used since its construction, so no copy and no renaming is needed.
    const bool samePage =
        m_pPage != nullptr && static_cast<CObject*>(*m_pPage) == static_cast<CObject*>(page);
    const CObjectPtr pageResources = samePage ? page.GetResources() : OwnResources(page);
    if (!samePage) RenameClashes(pageResources);
    // Comes after RenameClashes, which may replace the bytes.
    AddContentBehind(m_pDocument, page, Content().Get());
    for (int position = m_resources->GetBegin(); position != m_resources->GetEnd();
         position = m_resources->GetNext(position)) {
        const char* key = m_resources->GetKey(position);
        const CObjectPtr ours = DictionaryOf(m_resources->GetValue(position));
        CObjectPtr theirs = DictionaryOf(pageResources->GetEntry(key));
        if (ours == nullptr || theirs.Get() == ours.Get()) continue;
        if (theirs == nullptr) {
            theirs = new CDictionaryObject();
            pageResources->AddEntry(key, theirs);
        }
        // After the renaming an equal name stands for the same object, so no entry of the page is
        // replaced by a different one.
        for (int entry = ours->GetBegin(); entry != ours->GetEnd(); entry = ours->GetNext(entry))
            theirs->AddEntry(ours->GetKey(entry), ours->GetValue(entry));
    }
}

}  // namespace PDF

namespace PDF {

// The caller owns the result, and deleting it is what adds the drawing to the page.
CGraphics* CPage::AddGraphics(CDocument* document) {
    return new CGraphics(this, document);
}

}  // namespace PDF
