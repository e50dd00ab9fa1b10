// The model of free-text annotations: the two forms of the default
// appearance, alignment, rectangle differences, rotation and the rich text
// kept in step with the plain contents. The appearance is drawn by
// pdffreetextappearance.cpp.
#include "zidive/annotation/pdffreetextannotation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

#include "annotation/pdfapgenerator.h"
#include "file/pdfgenerator.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bselog.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

// Index into g_StandardFont of the font used when a default appearance names none that is known.
constexpr int kHelvetica = 4;
// Below this a rotation or skew angle counts as none.
constexpr double kAngleEpsilon = 1e-6;

int NormalizeAngle(int angle) {
    // The remainder of a negative number is negative in C++, hence the added turn: -90 gives -90,
    // then 270, and 450 gives 90.
    return ((angle % 360) + 360) % 360;
}

bool IsQuarterTurn(int angle) {
    return angle % 90 == 0;
}

bool SameRect(const ZAZ::CRect& one, const ZAZ::CRect& other) {
    return one.left == other.left && one.bottom == other.bottom && one.right == other.right &&
           one.top == other.top;
}

// The digits are copied into the returned string before the local buffer goes.
std::string Number(double value) {
    char buffer[64];
    return CGenerator::ftoa(value, buffer, sizeof buffer);
}

// The non-stroking colour operator with a trailing blank; nothing for a
// count other than 1, 3 or 4.
std::string ColorOperator(const CColor& color) {
    const char* op = color.m_count == 1   ? "g "
                     : color.m_count == 3 ? "rg "
                     : color.m_count == 4 ? "k "
                                          : nullptr;
    if (op == nullptr) return {};
    std::string text;
    for (int i = 0; i < color.m_count; ++i) text += Number(color.m_components[i]) + " ";
    return text + op;
}

// The second way to name a font: by the short tag that CreateDA writes. The comparison is exact,
// case included, and a name with a character above 0x7F cannot match.
const CStandardFont* FontByTag(const unsigned short* name) {
    std::string ascii;
    for (const unsigned short* c = name; *c != 0; ++c) {
        if (*c > 0x7F) return nullptr;
        ascii += static_cast<char>(*c);
    }
    for (const CStandardFont& font : g_StandardFont)
        if (ascii == font.m_tag) return &font;
    return nullptr;
}

std::u16string_view View(const unsigned short* text) {
    // The text must not be null and must end in 0. The view borrows the caller's memory and is
    // good only as long as that is.
    std::size_t length = 0;
    while (text[length] != 0) ++length;
    return {reinterpret_cast<const char16_t*>(text), length};
}

bool AtLeastPdf15(const CFile* file) {
    const ZAZ::CMajorMinorVersion& version = file->GetVersion();
    return version >= ZAZ::CMajorMinorVersion(1, 5);
}

}  // namespace

// A new annotation starts in the parsed form, with a pending font and a one-component colour, so
// its first Store has a default appearance to write even if no setter was called.
CFreeTextAnnotation::CFreeTextAnnotation()
    : CMarkupAnnotation("FreeText"),
      m_pPendingFont(&g_StandardFont[kHelvetica]),
      m_pParser(std::make_unique<CRichTextParser>()) {
    m_fontColor.m_count = 1;
    ReplaceBorder(new CAnnotBorderStyle(this));
}

CFreeTextAnnotation::~CFreeTextAnnotation() = default;

// ------------------------------------------------------------ default appearance

const CStandardFont* CFreeTextAnnotation::GetFont() {
    // The getters parse first, since after Load the values are still inside the DA string and the
    // members do not show them yet.
    ParseDA();
    return m_pPendingFont;
}

double CFreeTextAnnotation::GetFontSize() {
    ParseDA();
    return m_dFontSize;
}

const CColor& CFreeTextAnnotation::GetFontColor() {
    ParseDA();
    return m_fontColor;
}

bool CFreeTextAnnotation::SetFont(const unsigned short* name) {
    ParseDA();
    // The full name is tried before the tag. A name that matches neither leaves the current font
    // alone and returns false.
    const CStandardFont* font = FindStandardFontExactly(View(name));
    if (font == nullptr) font = FontByTag(name);
    if (font == nullptr) {
        // After ParseDA the font is null only if there was no DA string either, as after loading a
        // dictionary without one. Then an unknown name still gives the annotation a font, the
        // fallback.
        if (m_pPendingFont != nullptr) return false;
        font = &g_StandardFont[kHelvetica];
    }
    SetFont(font);
    return true;
}

void CFreeTextAnnotation::SetFont(const CStandardFont* font) {
    // The size and colour of a DA read stay as they are.
    ParseDA();
    if (font == m_pPendingFont) return;
    m_pPendingFont = font;
    m_da.Clear();
    MarkChanged(true);
}

void CFreeTextAnnotation::SetFontSize(double size) {
    // Parsing comes before the change: a later parse of a DA string still held would overwrite the
    // new size with the old one.
    ParseDA();
    if (size == m_dFontSize) return;
    m_dFontSize = size;
    m_da.Clear();
    MarkChanged(true);
}

void CFreeTextAnnotation::SetFontColor(const CColor& color) {
    ParseDA();
    if (color == m_fontColor) return;
    m_fontColor = color;
    m_da.Clear();
    MarkChanged(true);
}

CColorSpace* CFreeTextAnnotation::GetFontColorSpace() {
    // GetFontColor parses the DA first, so the count is current. A count such as 0, for no colour,
    // has no space and gives null.
    switch (GetFontColor().m_count) {
        case 1:
            return CreateColorSpace(DOC::IColorSpace::eDeviceGray);
        case 3:
            return CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
        case 4:
            return CreateColorSpace(DOC::IColorSpace::eDeviceCMYK);
        default:
            return nullptr;
    }
}

// The default appearance lives in one of two forms: the string m_da, or the font, size and colour
// members with m_pPendingFont set. This moves it from the string to the members and empties the
// string, and CreateDA moves it back. Calling it again is harmless, as an empty string means there
// is nothing to parse. The result is false only when neither form is present.
bool CFreeTextAnnotation::ParseDA() {
    if (m_da.IsEmpty()) return m_pPendingFont != nullptr;
    CDAParser parser(GetDocument(), m_da);
    parser.Parse();
    const CStandardFont* font = parser.GetStandardFont();
    if (font == nullptr) font = &g_StandardFont[kHelvetica];
    // Load and CreateDA set the pending font to null, so the first parse after either of them
    // finds a difference and marks the annotation changed. The next Store then writes the string
    // again from the members.
    if (font != m_pPendingFont) {
        m_pPendingFont = font;
        MarkChanged(true);
    }
    m_dFontSize = parser.m_gs.m_dFontSize;
    m_fontColor = parser.m_gs.m_fillColor;
    m_da.Clear();
    return true;
}

bool CFreeTextAnnotation::CreateDA() {
    // Without a pending font the string, if there is one, is already the current form and is kept
    // as it was read.
    if (m_pPendingFont == nullptr) return !m_da.IsEmpty();
    const std::string da =
        ColorOperator(m_fontColor) + "/" + m_pPendingFont->m_tag + " " + Number(m_dFontSize) + " Tf";
    m_da = CString(da.c_str());
    // Null marks the string as the current form again; the next getter or setter parses it.
    m_pPendingFont = nullptr;
    return true;
}

// ------------------------------------------------------------ geometry

void CFreeTextAnnotation::SetRectDiff(const CRect& diff) {
    if (SameRect(diff, m_rectDiff)) return;
    m_rectDiff = static_cast<const ZAZ::CRect&>(diff);
    MarkChanged(true);
}

void CFreeTextAnnotation::SetQuadding(TQuadding quadding) {
    // Values outside the range go to the nearest end, so the cast in Store writes a number from 0
    // to 2.
    m_eQuadding = std::clamp(quadding, eQuaddingLeft, eQuaddingRight);
    // Without this flag Store writes no Q, so left set on purpose differs from an alignment never
    // set.
    m_bHasQuadding = true;
    MarkChanged(true);
}

void CFreeTextAnnotation::SetRotate(int angle) {
    const int rotate = NormalizeAngle(angle);
    if (rotate == m_nRotate) return;
    if (!IsQuarterTurn(rotate)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Rotation of {:d} degrees is not a multiple of 90.", angle);
        return;
    }
    // Only the difference is applied to the existing appearance, whose matrix already holds the
    // earlier turns. From 90 to an angle of -90, which is 270, the turn is 180.
    const int turn = NormalizeAngle(rotate - m_nRotate);
    m_nRotate = rotate;
    TurnAppearanceMatrix(turn);
    MarkChanged(false);
}

void CFreeTextAnnotation::TurnAppearanceMatrix(int degrees) {
    // Without a normal appearance there is nothing to turn; CreateAppearance takes the rotation
    // from m_nRotate when it draws one.
    const CObjectPtr appearance = GetAppearance(eAnnotAPNormal, nullptr);
    if (appearance == nullptr) return;
    CTransformMatrix matrix;
    matrix = Entry(appearance, "Matrix");
    matrix.Rotate(degrees);
    // An identity matrix is what a form has by default, so the entry is dropped when the turns add
    // up to a full circle.
    if (matrix.IsIdentity())
        appearance->DeleteEntry("Matrix");
    else
        appearance->AddEntry("Matrix", matrix);
}

bool CFreeTextAnnotation::Resize(const CRect& rect) {
    if (SameRect(rect, GetRect())) return true;
    SetRect(rect);
    MarkChanged(true);
    // Without a page the new rectangle is kept and no appearance is drawn. With one, the result is
    // that of the drawing, and a false does not undo the rectangle.
    if (GetPage() == nullptr) return true;
    return CreateAppearance(eAnnotAPNormal, nullptr, true);
}

bool CFreeTextAnnotation::Transform(const ZAZ::CTransformMatrix& matrix) {
    if (matrix.IsIdentity()) return true;
    if (!matrix.IsValid()) return false;
    double rotation = 0;
    double xSkew = 0;
    double ySkew = 0;
    matrix.GetRotationAndSkew(rotation, xSkew, ySkew);
    // All checks come before the first change, so a refused matrix leaves both rotation and
    // rectangle as they were.
    if (std::fabs(xSkew) > kAngleEpsilon || std::fabs(ySkew) > kAngleEpsilon) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Skewing annotations is not implemented.");
        return false;
    }
    if (std::fabs(rotation) > kAngleEpsilon) {
        // The angle is in radians and is counted in quarter turns: half of pi gives 1 and adds 90
        // degrees. A value such as 0.5, for 45 degrees, is too far from a whole number and is
        // refused.
        const double quarters = 2 * rotation / std::numbers::pi;
        const double nearest = std::round(quarters);
        if (std::fabs(quarters - nearest) > kAngleEpsilon) {
            CVRN_LOG_ERROR(
                ZAZ::Logging::sz_Zidive,
                "Rotating annotations by values which are not divisible by 90 is not implemented.");
            return false;
        }
        // The text turns with the matrix, so that one made upright in the
        // coordinates of a turned page reads upright where it is shown.
        SetRotate(m_nRotate + static_cast<int>(nearest) * 90);
    }
    const CTrackingOff untracked(*this);
    CRect rect = GetRect();
    matrix.Transform(rect);
    // A turn or a mirroring can exchange opposite edges, so the rectangle is built anew with its
    // edges in order before it is compared and set.
    const CRect normalised(rect.left, rect.bottom, rect.right, rect.top);
    if (!SameRect(normalised, GetRect())) {
        SetRectAsIs(normalised);
        MarkChanged(true);
    }
    return true;
}

// ------------------------------------------------------------ texts

void CFreeTextAnnotation::HandTextsToParser() {
    // The parser works on the texts handed over here, so this call has to follow each change of
    // m_richText or m_defaultStyle.
    m_pParser->SetRC(m_richText);
    m_pParser->SetDS(m_defaultStyle);
}

// Plain contents replace the rich text altogether. CreateAppearance and Store prefer rich text
// when there is some, so if it stayed, the old wording would still be drawn and saved. The
// appearances go too, as they show the old text.
void CFreeTextAnnotation::SetContents(const CString& contents) {
    if (const CObjectPtr dictionary = GetObject(); dictionary != nullptr) {
        dictionary->DeleteEntry("RC");
        dictionary->DeleteEntry("DS");
    }
    m_richText = CTextString();
    m_defaultStyle = CTextString();
    m_mergedRichText = CTextString();
    HandTextsToParser();
    for (const TAnnotAPKey key : {eAnnotAPNormal, eAnnotAPRollover, eAnnotAPDown})
        SetAppearance(key, nullptr, CObjectPtr());
    CAnnotation::SetContents(contents);
}

void CFreeTextAnnotation::SetRichText(const CString& richText) {
    m_richText = richText;
    m_mergedRichText = CTextString();
    HandTextsToParser();
    std::u16string plain;
    // The plain contents are the texts of the runs joined without separators: runs of "Hello " and
    // "world" give "Hello world". If parsing fails the contents become empty, while the rich text
    // is kept.
    if (m_pParser->Parse(GetDocument() != nullptr ? GetDocument()->GetFile() : nullptr))
        for (int i = 0; i < m_pParser->GetRuns().size(); ++i) {
            const CRichTextElement* run = m_pParser->GetRuns()[i];
            plain.append(reinterpret_cast<const char16_t*>(static_cast<const unsigned short*>(run->m_text)),
                         run->m_text.size());
        }
    MarkChanged(false);
    CTextString contents;
    if (!plain.empty()) contents = reinterpret_cast<const unsigned short*>(plain.c_str());
    // The base method is called on purpose. This class's own SetContents would delete the rich
    // text that was just set.
    CAnnotation::SetContents(contents);
}

void CFreeTextAnnotation::SetDefaultStyle(const CString& style) {
    if (m_defaultStyle == style) return;
    m_defaultStyle = style;
    // The merged text was built with the old style, so it is dropped and GetRichText builds it
    // again.
    m_mergedRichText = CTextString();
    HandTextsToParser();
    MarkChanged(true);
}

// ------------------------------------------------------------ load and store

bool CFreeTextAnnotation::Load(PDF::CObject* dictionary, CPage_new* page) {
    if (!CMarkupAnnotation::Load(dictionary, page)) return false;
    const CTrackingOff untracked(*this);
    const CObjectPtr own(dictionary);
    if (const CObjectPtr q = Entry(own, "Q"); q != nullptr) {
        // A number out of range is brought to the nearest alignment: 7 is read as 2.
        m_eQuadding = static_cast<TQuadding>(std::clamp(IntegerOf(q), 0, 2));
        m_bHasQuadding = true;
    }
    m_da = StringOf(Entry(own, "DA"));
    // The DA read is the authority: nothing is pending that a store could
    // write over it.
    m_pPendingFont = nullptr;
    m_rectDiff = Entry(own, "RD");
    m_richText = GetRtString();
    m_defaultStyle = StringOf(Entry(own, "DS"));
    m_mergedRichText = CTextString();
    if (const CObjectPtr rotate = Entry(own, "Rotate"); IsInteger(rotate)) {
        const int angle = NormalizeAngle(IntegerOf(rotate));
        // Other angles are ignored, which leaves m_nRotate a multiple of 90 as the drawing
        // expects; -90 is taken as 270 and 45 is passed over.
        if (IsQuarterTurn(angle)) m_nRotate = angle;
    }
    HandTextsToParser();
    SetModified(false);
    return true;
}

void CFreeTextAnnotation::StoreRichText(const CObjectPtr& dictionary) {
    CFile* file = GetDocument() != nullptr ? GetDocument()->GetFile() : nullptr;
    CObjectPtr value;
    // Long rich text goes into a compressed stream, provided there is a file of version 1.5 or
    // later to hold the new object. Shorter text stays a string in the dictionary.
    if (file != nullptr && AtLeastPdf15(file) && m_richText.GetLength() >= kRichTextStreamBytes) {
        value = file->CreateObject(0, 0, kNoObjectStream);
        if (value != nullptr) {
            // The encoder completes its data when the last reference to it goes.
            const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(new ZAZ::CBufferedOutputStream(
                value->GetEncodeFilter("FlateDecode", CObjectPtr()).Get(), true));
            if (output->IsValid())
                output->WriteAll(m_richText.GetData(), static_cast<unsigned long>(m_richText.GetLength()));
            else
                value = nullptr;
        }
    }
    // Reached for short text, for an older file or none, and when the stream could not be made, so
    // RC gets a value in each case.
    if (value == nullptr) value = new CStringObject(m_richText);
    dictionary->AddEntry("RC", value);
    if (!m_defaultStyle.IsEmpty()) dictionary->AddEntry("DS", CObjectPtr(new CStringObject(m_defaultStyle)));
}

PDF::CObject* CFreeTextAnnotation::Store(CDocument* document) {
    if (GetObject() != nullptr && !IsModified()) return GetObject();
    PDF::CObject* stored = CMarkupAnnotation::Store(document);
    if (stored == nullptr) return nullptr;
    const CObjectPtr dictionary(stored);
    // These keys are written below only when they have a value, so old ones must go first. Q and
    // DA are not in the list: with rich text this method leaves them as the dictionary has them.
    for (const char* key : {"RD", "RC", "DS", "Rotate"}) dictionary->DeleteEntry(key);
    // Has to come before m_da is read below, because after a getter or setter the string is empty
    // and the values are in the members.
    CreateDA();
    if (!m_richText.IsEmpty()) {
        StoreRichText(dictionary);
    } else {
        if (m_bHasQuadding)
            dictionary->AddEntry("Q", CObjectPtr(new CIntegerObject(static_cast<int>(m_eQuadding))));
        if (!m_da.IsEmpty()) dictionary->AddEntry("DA", CObjectPtr(new CStringObject(m_da)));
    }
    // The insets hold for rich text as well: without them its text would run
    // into the border.
    if (!SameRect(m_rectDiff, ZAZ::CRect())) dictionary->AddEntry("RD", m_rectDiff);
    if (m_nRotate != 0) dictionary->AddEntry("Rotate", CObjectPtr(new CIntegerObject(m_nRotate)));
    SetModified(false);
    return stored;
}

}  // namespace PDF
