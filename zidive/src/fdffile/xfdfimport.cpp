// The XFDF import: each annotation element of ISO 19444-1 becomes a new
// annotation of its subtype in the target document, built through the
// annotation model from the element's attributes and child elements.
//
// What is kept as it is and why:
// - "inreplyto" names the replied-to annotation, which is not resolved: the
//   reply gets no /IRT, only its reply type.
// - "link", "sound", "caret", "redact" and "projection" elements, like any
//   other name, make nothing and are not logged; the flag words have none for
//   LockedContents.
// - A stamp is known by the ending of its name: only the standard stamps,
//   whose appearance the model draws, are imported.
// - The messages are the import's own texts, spelling included, since logs
//   are compared against them.
//
// The element's text is outside input. Numbers are read without regard to
// the process locale (XFDF writes them with a decimal point), and a number
// that is not finite, a negative width and a point that is no number are
// the wrong format; opacities are clamped to 0 to 1. The data of embedded
// files is decoded through a bound.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "radeze/bsecharset.h"
#include "radeze/bsecrtl.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsestringutils.h"
#include "zidive/annotation/pdffileattachmentannotation.h"
#include "zidive/annotation/pdffreetextannotation.h"
#include "zidive/annotation/pdflineannotation.h"
#include "zidive/annotation/pdfpolyannotation.h"
#include "zidive/annotation/pdfshapeannotation.h"
#include "zidive/annotation/pdfstampannotation.h"
#include "zidive/annotation/pdftextannotation.h"
#include "zidive/annotation/pdftextmarkupannotation.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfembeddedfile.h"
#include "zidive/fdffile/fdfcopier.h"
#include "zidive/fdffile/xfdffile.h"
#include "zidive/file/pdffilter.h"

namespace FDF {

namespace {

using PDF::CObjectPtr;
using TText = std::u16string;
using TView = std::u16string_view;

// The most bytes the decode filters of an attachment's data may yield. The
// data is held in memory while it is imported, and an XFDF file of a
// megabyte may hold a Flate stream that expands a thousandfold; attachments
// of comments are far smaller.
constexpr std::size_t kMaxDecodedDataBytes = 16u << 20;
// The most decode filters chained over an attachment's data: PDF streams
// chain two or three.
constexpr std::size_t kMaxDataFilters = 8;
// The longest number text read: more digits than a double holds twice over.
constexpr std::size_t kMaxNumberUnits = 64;

const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

TView View(const unsigned short* text) {
    return text != nullptr ? TView(reinterpret_cast<const char16_t*>(text)) : TView();
}

// UTF-8, for the log and for the 8-bit texts (names, types and ascii data).
std::string Utf8(TView text) {
    if (text.empty()) return {};
    const auto* units = reinterpret_cast<const unsigned short*>(text.data());
    const auto length = static_cast<unsigned long>(text.size());
    const unsigned long size = UTF16_to_UTF8(units, length, nullptr, 0);
    std::string out(size, '\0');
    if (size == 0 || UTF16_to_UTF8(units, length, out.data(), size) == 0) return {};
    return out;
}

TText FromUtf8(const std::string& text) {
    if (text.empty()) return {};
    const auto length = static_cast<unsigned long>(text.size());
    const unsigned long size = UTF8_to_UTF16(text.data(), length, nullptr, 0);
    std::vector<unsigned short> out(size);
    if (size == 0 || UTF8_to_UTF16(text.data(), length, out.data(), size) == 0) return {};
    return TText(reinterpret_cast<const char16_t*>(out.data()), size);
}

PDF::CTextString TextString(const TText& text) {
    return PDF::CTextString(Units(text.c_str()));
}

bool IsBlank(char16_t c) {
    return ZAZ::CStringTraits<unsigned short>::IsWhitespace(static_cast<unsigned short>(c));
}

TView Trim(TView text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The pieces of text between separators, trimmed; one piece for no
// separator.
std::vector<TView> Split(TView text, char16_t separator) {
    std::vector<TView> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find(separator, start);
        pieces.push_back(Trim(text.substr(start, end == TView::npos ? TView::npos : end - start)));
        if (end == TView::npos) return pieces;
        start = end + 1;
    }
}

// One finite number at the start of text (after white space, as "%lf"
// skips it), in the C locale's form whatever the process locale; the units
// read go from text. False for no number, an infinite or NaN one, or one
// out of the range of a double.
bool ReadNumber(TView& text, double& value) {
    std::size_t start = 0;
    while (start < text.size() && (IsBlank(text[start]) || text[start] == u'\v' || text[start] == u'\f'))
        ++start;
    char digits[kMaxNumberUnits + 1];
    std::size_t count = 0;
    for (; count < kMaxNumberUnits && start + count < text.size() && text[start + count] < 0x80; ++count)
        digits[count] = static_cast<char>(text[start + count]);
    digits[count] = 0;
    // from_chars takes no plus sign.
    const std::size_t sign = count > 1 && digits[0] == '+' && digits[1] != '-' ? 1 : 0;
    const auto [end, error] = std::from_chars(digits + sign, digits + count, value);
    if (error != std::errc() || end == digits + sign || !std::isfinite(value)) return false;
    text.remove_prefix(start + static_cast<std::size_t>(end - digits));
    return true;
}

// Up to count numbers separated by single commas, as "%lf,%lf,…" reads
// them; the numbers read.
int ReadNumbers(TView text, double* values, int count) {
    for (int index = 0; index < count; ++index) {
        if (index > 0) {
            if (text.empty() || text.front() != u',') return index;
            text.remove_prefix(1);
        }
        if (!ReadNumber(text, values[index])) return index;
    }
    return count;
}

void LogWrongFormat(const char* name) {
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Attribute '{}' has wrong format.", name);
}

void LogMissing(const char* name) {
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Required attribute '{}' is missing.", name);
}

struct TFlagWord {
    const char16_t* word;
    int bit;
};
constexpr TFlagWord kFlagWords[] = {
    {u"invisible", 1}, {u"hidden", 2},    {u"print", 4},    {u"nozoom", 8},         {u"norotate", 16},
    {u"noview", 32},   {u"readonly", 64}, {u"locked", 128}, {u"togglenoview", 256},
};

struct TLineEndingName {
    const char16_t* name;
    PDF::CAnnotation::TLineEnding ending;
};
// Slash, and every other name, is None.
constexpr TLineEndingName kLineEndings[] = {
    {u"OpenArrow", PDF::CAnnotation::eLineEndingOpenArrow},
    {u"ClosedArrow", PDF::CAnnotation::eLineEndingClosedArrow},
    {u"Square", PDF::CAnnotation::eLineEndingSquare},
    {u"Circle", PDF::CAnnotation::eLineEndingCircle},
    {u"Diamond", PDF::CAnnotation::eLineEndingDiamond},
    {u"Butt", PDF::CAnnotation::eLineEndingButt},
    {u"ROpenArrow", PDF::CAnnotation::eLineEndingROpenArrow},
    {u"RClosedArrow", PDF::CAnnotation::eLineEndingRClosedArrow},
};

PDF::CAnnotation::TLineEnding LineEnding(TView name) {
    for (const TLineEndingName& entry : kLineEndings)
        if (name == entry.name) return entry.ending;
    return PDF::CAnnotation::eLineEndingNone;
}

constexpr const char* kStandardStampNames[] = {
    "NotApproved",
    "Approved",
    "NotForPublicRelease",
    "ForPublicRelease",
    "Experimental",
    "AsIs",
    "ForComment",
    "Expired",
    "Confidential",
    "Final",
    "Sold",
    "Departmental",
    "TopSecret",
    "Draft",
    "Completed",
    "Void",
    "PreliminaryResults",
    "InformationOnly",
};

// The byte order SetRGB takes: red in the low byte.
unsigned ComplementaryColor(unsigned value) {
    return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF);
}

// The construction of one annotation from one element.
class CBuilder {
public:
    CBuilder(PDF::CDocument* document, XML::CElement* element)
        : m_pDocument(document), m_pElement(element), m_pNamespace(element->GetNamespace()) {}

    CObjectPtr Build();

private:
    using TSteps = bool (CBuilder::*)(PDF::CAnnotation&);

    // ---- attribute readers of the element at hand
    std::optional<TText> Attribute(const XML::CElement* element, const char16_t* name) const;
    std::optional<TText> Attribute(const char16_t* name) const { return Attribute(m_pElement, name); }
    bool GetDouble(const XML::CElement* element, const char16_t* name, double& value) const;
    bool GetInt(const char16_t* name, int& value) const;
    XML::CElement* Child(const XML::CElement* element, const char16_t* name) const {
        return element->GetFirstChildElement(m_pNamespace, Units(name));
    }

    // ---- construction
    template <class T, class TFill>
    CObjectPtr Make(TFill fill);
    CObjectPtr MakeStamp();

    // ---- converters, on the element at hand (the popup's for a popup)
    bool CopyColor(PDF::CAnnotation& annotation);
    bool CopyDate(PDF::CAnnotation& annotation, const XML::CElement* element);
    bool CopyFlags(PDF::CAnnotation& annotation, const XML::CElement* element);
    bool CopyName(PDF::CAnnotation& annotation, const XML::CElement* element);
    bool CopyRect(PDF::CAnnotation& annotation, const XML::CElement* element);
    // Color to subject, stopping when the rectangle is refused: its result.
    bool CopyMarkup(PDF::CMarkupAnnotation& annotation);
    bool CopyContents(PDF::CAnnotation& annotation);
    bool CopyPopup(PDF::CMarkupAnnotation& annotation);
    void CopyBorderStyle(PDF::CAnnotation& annotation);
    bool CopyColorAttribute(const char* name, PDF::CColor& color) const;
    bool CopyDistance(PDF::CShapeAnnotation& annotation);
    void CopyState(PDF::CTextAnnotation& annotation);
    void CopyIrt(PDF::CTextAnnotation& annotation);
    bool CopyCoords(PDF::CTextMarkupAnnotation& annotation);
    // "rotation", when present and an integer.
    std::optional<int> Rotation() const;
    void CopyFreeText(PDF::CFreeTextAnnotation& annotation);
    void CopyRichText(PDF::CFreeTextAnnotation& annotation);
    bool CopyIntent(PDF::CMarkupAnnotation& annotation, const char16_t* const* names,
                    const char* const* intents, std::size_t count);
    // The points of the text, x before y; each bad piece is logged.
    std::vector<double> Points(TView text, const char* what) const;
    void CopyVertices(PDF::CPolybaseAnnotation& annotation);
    void CopyInkList(PDF::CInkAnnotation& annotation);
    void CopyEndings(std::optional<TText> head, std::optional<TText> tail,
                     PDF::CAnnotation::TLineEnding& start, PDF::CAnnotation::TLineEnding& end) const;
    bool CopyLine(PDF::CLineAnnotation& annotation);
    void CopyLeader(PDF::CLineAnnotation& annotation);
    void CopyCaption(PDF::CLineAnnotation& annotation);
    bool CopyEmbeddedFile(PDF::CFileAttachmentAnnotation& annotation);
    bool CopyData(PDF::CEmbeddedFile& file);
    PDF::CByteStreamPtr Decode(PDF::CByteStreamPtr stream) const;

    PDF::CDocument* m_pDocument;
    XML::CElement* m_pElement;
    XML::CUri* m_pNamespace;
    // Kept until the annotation's last store, which writes it with its
    // parent.
    ZAZ::CObjectPtr<PDF::CPopupAnnotation> m_pPopup;
};

// ------------------------------------------------------------------ readers

std::optional<TText> CBuilder::Attribute(const XML::CElement* element, const char16_t* name) const {
    const ZAZ::CObjectPtr<XML::CAttr> attribute(element->GetAttribute(Units(name)));
    if (attribute == nullptr) return std::nullopt;
    return TText(View(attribute->GetTextContent()));
}

bool CBuilder::GetDouble(const XML::CElement* element, const char16_t* name, double& value) const {
    const ZAZ::CObjectPtr<XML::CAttr> attribute(element->GetAttribute(Units(name)));
    if (attribute == nullptr) return false;
    double read = 0;
    if (!attribute->GetDoubleContent(&read) || !std::isfinite(read)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Attribute '\"{}\"' has wrong format.", Utf8(name));
        return false;
    }
    value = read;
    return true;
}

bool CBuilder::GetInt(const char16_t* name, int& value) const {
    const ZAZ::CObjectPtr<XML::CAttr> attribute(m_pElement->GetAttribute(Units(name)));
    if (attribute == nullptr) return false;
    if (!attribute->GetIntContent(&value)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Attribute '\"{}\"' has wrong format.", Utf8(name));
        return false;
    }
    return true;
}

// --------------------------------------------------------------- converters

bool CBuilder::CopyColorAttribute(const char* name, PDF::CColor& color) const {
    const std::optional<TText> text = Attribute(FromUtf8(name).c_str());
    if (!text) return false;
    static const unsigned short kFormat[] = {'#', '%', 'x', 0};
    unsigned value = 0;
    if (zaz_swscanf(Units(text->c_str()), kFormat, &value) != 1) {
        LogWrongFormat(name);
        return false;
    }
    color.SetRGB(ComplementaryColor(value & 0xFFFFFF));
    return true;
}

bool CBuilder::CopyColor(PDF::CAnnotation& annotation) {
    PDF::CColor color;
    if (!CopyColorAttribute("color", color)) return false;
    annotation.SetColor(color);
    return true;
}

// A PDF date string, read leniently; text that is no date sets nothing.
std::optional<PDF::CDate> DateOf(const std::optional<TText>& text) {
    PDF::CDate date;
    if (!text) return std::nullopt;
    date.Set(Units(text->c_str()), ZAZ::CDate::ePDF);
    return date.IsValid() ? std::optional<PDF::CDate>(date) : std::nullopt;
}

bool CBuilder::CopyDate(PDF::CAnnotation& annotation, const XML::CElement* element) {
    if (const std::optional<PDF::CDate> date = DateOf(Attribute(element, u"date"))) annotation.SetDate(*date);
    return true;
}

bool CBuilder::CopyFlags(PDF::CAnnotation& annotation, const XML::CElement* element) {
    const std::optional<TText> text = Attribute(element, u"flags");
    if (!text) return true;
    int flags = 0;
    for (const TView word : Split(*text, u',')) {
        const auto known = std::find_if(std::begin(kFlagWords), std::end(kFlagWords),
                                        [&](const TFlagWord& entry) { return word == entry.word; });
        if (known == std::end(kFlagWords)) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Attribute 'flags' has non-existing value: \"{}\".",
                           Utf8(word));
            return false;
        }
        flags |= known->bit;
    }
    annotation.SetFlags(flags);
    return true;
}

bool CBuilder::CopyName(PDF::CAnnotation& annotation, const XML::CElement* element) {
    if (const std::optional<TText> name = Attribute(element, u"name")) annotation.SetName(TextString(*name));
    return true;
}

bool CBuilder::CopyRect(PDF::CAnnotation& annotation, const XML::CElement* element) {
    const std::optional<TText> text = Attribute(element, u"rect");
    if (!text) {
        LogMissing("rect");
        return false;
    }
    double values[4];
    if (ReadNumbers(*text, values, 4) != 4) {
        LogWrongFormat("rect");
        return false;
    }
    annotation.SetRect(PDF::CRect(values[0], values[1], values[2], values[3]));
    return true;
}

bool CBuilder::CopyMarkup(PDF::CMarkupAnnotation& annotation) {
    CopyColor(annotation);
    CopyDate(annotation, m_pElement);
    CopyFlags(annotation, m_pElement);
    CopyName(annotation, m_pElement);
    if (!CopyRect(annotation, m_pElement)) return false;
    if (const std::optional<TText> title = Attribute(u"title")) annotation.SetTextLabel(TextString(*title));
    if (const std::optional<PDF::CDate> date = DateOf(Attribute(u"creationdate")))
        annotation.SetCreationDate(*date);
    if (double opacity = 1; GetDouble(m_pElement, u"opacity", opacity))
        annotation.SetOpacity(std::clamp(opacity, 0.0, 1.0));
    if (const std::optional<TText> subject = Attribute(u"subject"))
        annotation.SetSubject(TextString(*subject));
    return true;
}

bool CBuilder::CopyContents(PDF::CAnnotation& annotation) {
    const XML::CElement* contents = Child(m_pElement, u"contents");
    if (contents == nullptr) return false;
    annotation.SetContents(PDF::CTextString(Units(TText(View(contents->GetTextContent())).c_str())));
    return true;
}

bool CBuilder::CopyPopup(PDF::CMarkupAnnotation& annotation) {
    const XML::CElement* element = Child(m_pElement, u"popup");
    if (element == nullptr) return false;
    const ZAZ::CObjectPtr<PDF::CPopupAnnotation> popup(new PDF::CPopupAnnotation());
    if (const std::optional<TText> open = Attribute(element, u"open"); open && *open == u"yes")
        popup->SetOpen(true);
    else if (open && *open != u"no")
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Attribute 'open' has not allowed value.");
    CopyDate(*popup, element);
    CopyFlags(*popup, element);
    CopyName(*popup, element);
    // A popup without a place is dropped; its parent is made all the same.
    if (!CopyRect(*popup, element)) return false;
    popup->SetParent(&annotation);
    m_pPopup = popup;
    annotation.Store(m_pDocument);
    return true;
}

void CBuilder::CopyBorderStyle(PDF::CAnnotation& annotation) {
    PDF::CBaseAnnotBorder* border = annotation.GetBorder();
    if (border == nullptr) return;
    double width = 1;
    // A negative width is no border the model can draw or write.
    if (GetDouble(m_pElement, u"width", width) && width < 0) {
        LogWrongFormat("width");
        width = 1;
    }
    border->SetWidth(width);
    if (const std::optional<TText> dashes = Attribute(u"dashes")) {
        std::vector<double> values;
        for (const TView piece : Split(*dashes, u','))
            values.push_back(zaz_wtof(Units(TText(piece).c_str())));
        if (std::all_of(values.begin(), values.end(), [](double value) { return std::isfinite(value); }))
            border->SetDashPattern(values.data(), static_cast<unsigned long>(values.size()));
        else
            LogWrongFormat("dashes");
    }
    // Circles and squares keep the Border array, which has no style.
    const std::optional<TText> style = Attribute(u"style");
    if (auto* styled = dynamic_cast<PDF::CAnnotBorderStyle*>(border); styled != nullptr && style) {
        static constexpr const char16_t* kStyles[] = {u"solid", u"dash", u"bevelled", u"inset", u"underline"};
        const auto found = std::find(std::begin(kStyles), std::end(kStyles), TView(*style));
        styled->SetBorderStyle(found != std::end(kStyles)
                                   ? static_cast<PDF::TPDFAnnotBorderStyle>(found - std::begin(kStyles))
                                   : PDF::ePDFAnnotBorderSolid);
    }
    annotation.Store(m_pDocument);
}

bool CBuilder::CopyDistance(PDF::CShapeAnnotation& annotation) {
    const std::optional<TText> text = Attribute(u"fringe");
    if (!text) return false;
    double values[4];
    if (ReadNumbers(*text, values, 4) != 4) {
        LogWrongFormat("fringe");
        return false;
    }
    ZAZ::CRect distance;
    distance.left = values[0];
    distance.bottom = values[1];
    distance.right = values[2];
    distance.top = values[3];
    annotation.SetRectangleDistance(distance);
    return true;
}

void CBuilder::CopyState(PDF::CTextAnnotation& annotation) {
    const std::optional<TText> model = Attribute(u"statemodel");
    if (model && *model != u"Marked" && *model != u"Review") {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Attribute 'statemodel' has non-existing value: {}.",
                       Utf8(*model));
        return;
    }
    if (model) annotation.SetStateModel(TextString(*model));
    const std::optional<TText> state = Attribute(u"state");
    if (!state) {
        // The state follows the model.
        if (model) annotation.SetState(TextString(*model == u"Marked" ? TText(u"Unmarked") : TText(u"None")));
        return;
    }
    if (!model) {
        CVRN_LOG_ERROR(
            ZAZ::Logging::sz_Zidive,
            "Attribute 'statemodel' has an empty value although required when 'state' is present.");
        return;
    }
    static constexpr const char16_t* kStates[] = {u"Marked",    u"Unmarked",  u"Accepted", u"Rejected",
                                                  u"Cancelled", u"Completed", u"None"};
    if (std::find(std::begin(kStates), std::end(kStates), TView(*state)) == std::end(kStates)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Attribute 'state' has a not allowed value: {}.",
                       Utf8(*state));
        return;
    }
    annotation.SetState(TextString(*state));
}

void CBuilder::CopyIrt(PDF::CTextAnnotation& annotation) {
    const std::optional<TText> target = Attribute(u"inreplyto");
    if (!target) return;
    annotation.SetIrtAnnot(nullptr);
    const std::optional<TText> type = Attribute(u"replyType");
    if (target->empty() || !type) return;
    if (*type == u"reply")
        annotation.SetReplyType(PDF::ePDFAnnotReplyR);
    else if (*type == u"group")
        annotation.SetReplyType(PDF::ePDFAnnotReplyGroup);
}

bool CBuilder::CopyCoords(PDF::CTextMarkupAnnotation& annotation) {
    const std::optional<TText> coords = Attribute(u"coords");
    if (!coords) return false;
    if (coords->empty()) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Attribute 'coords' is empty.");
        return false;
    }
    annotation.SetQuadPoints(Units(coords->c_str()));
    return true;
}

std::optional<int> CBuilder::Rotation() const {
    int rotate = 0;
    return GetInt(u"rotation", rotate) ? std::optional<int>(rotate) : std::nullopt;
}

void CBuilder::CopyFreeText(PDF::CFreeTextAnnotation& annotation) {
    CopyBorderStyle(annotation);
    if (const std::optional<int> rotate = Rotation()) annotation.SetRotate(*rotate);
    const std::optional<TText> justification = Attribute(u"justification");
    if (justification)
        annotation.SetQuadding(*justification == u"centered" ? PDF::CAnnotation::eQuaddingCentered
                               : *justification == u"right"  ? PDF::CAnnotation::eQuaddingRight
                                                             : PDF::CAnnotation::eQuaddingLeft);
    static constexpr const char16_t* kNames[] = {u"FreeTextCallout", u"FreeTextTypeWriter"};
    static constexpr const char* kIntents[] = {"FreeTextCallout", "FreeTextTypeWriter"};
    CopyIntent(annotation, kNames, kIntents, std::size(kNames));
    CopyContents(annotation);
    CopyRichText(annotation);
}

void CBuilder::CopyRichText(PDF::CFreeTextAnnotation& annotation) {
    const XML::CElement* richText = Child(m_pElement, u"contents-richtext");
    const XML::CElement* body = richText != nullptr ? richText->GetFirstChildElement() : nullptr;
    if (body == nullptr) return;
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream(new ZAZ::CMemoryStream(0ul, 8192ul));
    body->Serialize(stream.Get());
    std::string bytes(static_cast<std::size_t>(stream->GetLength()), '\0');
    stream->Reset();
    bytes.resize(stream->ReadAll(reinterpret_cast<unsigned char*>(bytes.data()),
                                 static_cast<unsigned long>(bytes.size())));
    annotation.SetRichText(TextString(FromUtf8(bytes)));
}

bool CBuilder::CopyIntent(PDF::CMarkupAnnotation& annotation, const char16_t* const* names,
                          const char* const* intents, std::size_t count) {
    const std::optional<TText> intent = Attribute(u"intent");
    if (!intent) return false;
    for (std::size_t index = 0; index < count; ++index) {
        if (*intent == names[index]) {
            annotation.SetIntent(intents[index]);
            return true;
        }
    }
    LogWrongFormat("intent");
    return false;
}

std::vector<double> CBuilder::Points(TView text, const char* what) const {
    std::vector<double> points;
    for (const TView piece : Split(text, u';')) {
        double point[2];
        if (ReadNumbers(piece, point, 2) == 2) {
            points.push_back(point[0]);
            points.push_back(point[1]);
        } else {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "At least one '{}' element has a wrong format.", what);
        }
    }
    return points;
}

void CBuilder::CopyVertices(PDF::CPolybaseAnnotation& annotation) {
    const XML::CElement* vertices = Child(m_pElement, u"vertices");
    if (vertices == nullptr) return;
    const std::vector<double> points = Points(View(vertices->GetTextContent()), "vertices");
    for (std::size_t index = 0; index + 1 < points.size(); index += 2)
        annotation.AddVertex(points[index], points[index + 1]);
}

void CBuilder::CopyInkList(PDF::CInkAnnotation& annotation) {
    const XML::CElement* inkList = Child(m_pElement, u"inklist");
    // The first gesture, then every element after it, whatever its name.
    for (const XML::CElement* gesture = inkList != nullptr ? Child(inkList, u"gesture") : nullptr;
         gesture != nullptr; gesture = gesture->GetNextSiblingElement()) {
        const std::vector<double> points = Points(View(gesture->GetTextContent()), "gesture");
        // A stroke without points draws nothing and is left out.
        if (points.empty()) continue;
        PDF::CInkAnnotation::TStroke stroke;
        for (const double value : points) stroke.push_back(value);
        annotation.AddVerticesToInkList(std::move(stroke));
    }
}

void CBuilder::CopyEndings(std::optional<TText> head, std::optional<TText> tail,
                           PDF::CAnnotation::TLineEnding& start, PDF::CAnnotation::TLineEnding& end) const {
    if (head) start = LineEnding(*head);
    if (tail) end = LineEnding(*tail);
}

bool CBuilder::CopyLine(PDF::CLineAnnotation& annotation) {
    double points[2][2];
    const char* const names[] = {"start", "end"};
    for (int index = 0; index < 2; ++index) {
        const std::optional<TText> text = Attribute(FromUtf8(names[index]).c_str());
        if (!text) {
            LogMissing(names[index]);
            return false;
        }
        if (ReadNumbers(*text, points[index], 2) != 2) {
            LogWrongFormat(names[index]);
            return false;
        }
    }
    annotation.SetLine(points[0][0], points[0][1], points[1][0], points[1][1]);
    return true;
}

void CBuilder::CopyLeader(PDF::CLineAnnotation& annotation) {
    double length = 0, extension = 0, offset = 0;
    GetDouble(m_pElement, u"leaderLength", length);
    GetDouble(m_pElement, u"leaderExtended", extension);
    GetDouble(m_pElement, u"leader-offset", offset);
    annotation.SetLL(length);
    annotation.SetLLE(extension);
    annotation.SetLLO(offset);
}

void CBuilder::CopyCaption(PDF::CLineAnnotation& annotation) {
    const std::optional<TText> caption = Attribute(u"caption");
    if (!caption) return;
    annotation.SetCaption(*caption == u"yes");
    if (*caption != u"yes") return;
    if (const std::optional<TText> style = Attribute(u"caption-style"))
        annotation.SetCaptionStyle(PDF::CName(*style == u"Top" ? "Top" : "Inline"));
    double horizontal = 0, vertical = 0;
    GetDouble(m_pElement, u"caption-offset-h", horizontal);
    GetDouble(m_pElement, u"caption-offset-v", vertical);
    annotation.SetCaptionOffset(ZAZ::CPoint(horizontal, vertical));
}

bool CBuilder::CopyEmbeddedFile(PDF::CFileAttachmentAnnotation& annotation) {
    const ZAZ::CObjectPtr<PDF::CEmbeddedFile> file(new PDF::CEmbeddedFile());
    if (const std::optional<PDF::CDate> date = DateOf(Attribute(u"modification"))) file->SetModDate(*date);
    if (const std::optional<PDF::CDate> date = DateOf(Attribute(u"creation"))) file->SetCreationDate(*date);
    if (const std::optional<TText> name = Attribute(u"file")) file->SetFileName(Units(name->c_str()));
    if (const std::optional<TText> type = Attribute(u"mimetype")) file->SetMimeType(Utf8(*type).c_str());
    if (!CopyData(*file)) return false;
    // After the data, which forgets the checksum of the data before.
    if (const std::optional<TText> checksum = Attribute(u"checksum"))
        file->SetCheckSum(PDF::CString(Utf8(*checksum).c_str()));
    return annotation.SetAttachedFile(file.Get());
}

bool CBuilder::CopyData(PDF::CEmbeddedFile& file) {
    const XML::CElement* data = Child(m_pElement, u"data");
    if (data == nullptr) return false;
    const ZAZ::CObjectPtr<XML::CAttr> length(data->GetAttribute(Units(u"length")));
    if (int value = 0; length == nullptr || !length->GetIntContent(&value)) {
        if (length != nullptr)
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Attribute '\"length\"' has wrong format.");
        LogWrongFormat("length");
    }
    const std::optional<TText> encoding = Attribute(data, u"encoding");
    if (!encoding) {
        LogWrongFormat("encoding");
        return false;
    }
    const TText text(View(data->GetTextContent()));
    std::string bytes;
    if (*encoding == u"hex") {
        // At most half the digits.
        bytes.resize(text.size() / 2 + 1);
        const unsigned long count = ZAZ::CStringTraits<unsigned short>::FromHex(
            reinterpret_cast<unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()),
            Units(text.c_str()), static_cast<unsigned long>(text.size()));
        bytes.resize(std::min<std::size_t>(count, bytes.size()));
        if (bytes.empty()) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                           "The hex encoded string contains an odd number of characters.");
            return false;
        }
    } else if (*encoding == u"ascii") {
        // UTF-8 whatever the process locale.
        bytes = Utf8(text);
        if (bytes.empty()) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "The ascii encoded string is empty.");
            return false;
        }
    } else {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Attribute 'encoding' has unsupported value {}",
                       Utf8(*encoding));
        return false;
    }
    PDF::CByteStreamPtr stream(
        new ZAZ::CBufferStream(bytes.data(), static_cast<unsigned long>(bytes.size())));
    if (const std::optional<TText> filters = Attribute(data, u"filter")) {
        std::vector<TView> names = Split(*filters, u',');
        if (names.size() > kMaxDataFilters) {
            LogWrongFormat("filter");
            return false;
        }
        for (const TView name : names) {
            stream = PDF::CFilter::CreateDecodeFilter(stream.Get(), Utf8(name).c_str(), CObjectPtr(),
                                                      CObjectPtr());
            if (stream == nullptr || !stream->IsValid()) {
                CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Attribute 'filter' has unsupported value {}",
                               Utf8(name));
                return false;
            }
        }
        stream = Decode(stream);
        if (stream == nullptr) return false;
    }
    std::optional<TText> mode = Attribute(data, u"mode");
    if (!mode) mode = Attribute(data, u"MODE");
    if (mode && *mode != u"filtered" && *mode != u"raw")
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Attribute 'mode' has wrong value {}", Utf8(*mode));
    file.SetStream(stream.Get());
    return true;
}

// The decoded bytes in memory, read once: null, logged, past the bound.
PDF::CByteStreamPtr CBuilder::Decode(PDF::CByteStreamPtr stream) const {
    std::vector<unsigned char> bytes;
    unsigned char block[8192];
    for (unsigned long read; (read = stream->ReadAll(block, sizeof block)) > 0;) {
        if (read > kMaxDecodedDataBytes - bytes.size()) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "The decoded data exceeds {} bytes.",
                           kMaxDecodedDataBytes);
            return nullptr;
        }
        bytes.insert(bytes.end(), block, block + read);
    }
    return new ZAZ::CBufferStream(bytes.data(), static_cast<unsigned long>(bytes.size()));
}

// ------------------------------------------------------------- construction

template <class T, class TFill>
CObjectPtr CBuilder::Make(TFill fill) {
    const ZAZ::CObjectPtr<T> annotation(new T());
    // Bound to the document first: the converters need it.
    if (annotation->Store(m_pDocument) == nullptr || !fill(*annotation)) return CObjectPtr();
    return CObjectPtr(annotation->Store(m_pDocument));
}

bool IsStandardStampName(const char* name) {
    const std::string_view text(name != nullptr ? name : "");
    return std::any_of(
        std::begin(kStandardStampNames), std::end(kStandardStampNames), [&](std::string_view ending) {
            return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
        });
}

CObjectPtr CBuilder::MakeStamp() {
    const ZAZ::CObjectPtr<PDF::CStampAnnotation> stamp(new PDF::CStampAnnotation());
    if (const std::optional<TText> icon = Attribute(u"icon")) stamp->SetStampName(Utf8(*icon).c_str());
    if (!IsStandardStampName(stamp->GetStampName())) {
        CVRN_LOG_ERROR(
            ZAZ::Logging::sz_Zidive,
            "Dependances are not supportd yet. Only the standard and Adobe stamp annotation are supported "
            "so far.");
        return CObjectPtr();
    }
    if (stamp->Store(m_pDocument) == nullptr) return CObjectPtr();
    CopyContents(*stamp);
    CopyPopup(*stamp);
    if (!CopyMarkup(*stamp)) return CObjectPtr();
    if (const std::optional<int> rotate = Rotation()) stamp->SetRotate(*rotate);
    stamp->CreateAppearance(PDF::eAnnotAPNormal, nullptr, true);
    return CObjectPtr(stamp->Store(m_pDocument));
}

CObjectPtr CBuilder::Build() {
    // A copy: the element's text buffer serves every later read.
    const TText name(View(m_pElement->GetLocalName()));
    const auto withPopup = [this](PDF::CMarkupAnnotation& annotation) {
        CopyContents(annotation);
        CopyPopup(annotation);
        return CopyMarkup(annotation);
    };
    const auto textMarkup = [&](PDF::CTextMarkupAnnotation& annotation) {
        return withPopup(annotation) && CopyCoords(annotation);
    };
    const auto shape = [&](PDF::CShapeAnnotation& annotation) {
        if (!withPopup(annotation)) return false;
        CopyBorderStyle(annotation);
        if (PDF::CColor color; CopyColorAttribute("interior-color", color))
            annotation.SetInteriorColor(color);
        CopyDistance(annotation);
        return true;
    };
    const auto poly = [&](PDF::CPolybaseAnnotation& annotation) {
        CopyVertices(annotation);
        if (!withPopup(annotation)) return false;
        CopyBorderStyle(annotation);
        if (PDF::CColor color; CopyColorAttribute("interior-color", color))
            annotation.SetInteriorColor(color);
        static constexpr const char16_t* kNames[] = {u"PolygonCloud", u"polygon-dimension",
                                                     u"polyline-dimension"};
        static constexpr const char* kIntents[] = {"PolygonCloud", "PolygonDimension", "PolyLineDimension"};
        CopyIntent(annotation, kNames, kIntents, std::size(kNames));
        return true;
    };
    if (name == u"text")
        return Make<PDF::CTextAnnotation>([&](PDF::CTextAnnotation& annotation) {
            if (!CopyMarkup(annotation)) return false;
            if (const std::optional<TText> icon = Attribute(u"icon"))
                annotation.SetIconName(Utf8(*icon).c_str());
            CopyState(annotation);
            CopyIrt(annotation);
            CopyContents(annotation);
            CopyPopup(annotation);
            return true;
        });
    if (name == u"highlight") return Make<PDF::CHighlightAnnotation>(textMarkup);
    if (name == u"underline") return Make<PDF::CUnderlineAnnotation>(textMarkup);
    if (name == u"strikeout") return Make<PDF::CStrikeOutAnnotation>(textMarkup);
    if (name == u"squiggly") return Make<PDF::CSquigglyAnnotation>(textMarkup);
    if (name == u"line")
        return Make<PDF::CLineAnnotation>([&](PDF::CLineAnnotation& annotation) {
            if (!CopyMarkup(annotation) || !CopyLine(annotation)) return false;
            CopyLeader(annotation);
            if (PDF::CColor color; CopyColorAttribute("interior-color", color))
                annotation.SetInteriorColor(color);
            static constexpr const char16_t* kNames[] = {u"LineArrow", u"LineDimension"};
            static constexpr const char* kIntents[] = {"LineArrow", "LineDimension"};
            CopyIntent(annotation, kNames, kIntents, std::size(kNames));
            PDF::CAnnotation::TLineEnding start = annotation.GetStartPointEnding();
            PDF::CAnnotation::TLineEnding end = annotation.GetEndPointEnding();
            CopyEndings(Attribute(u"head"), Attribute(u"tail"), start, end);
            annotation.SetStartPointEnding(start);
            annotation.SetEndPointEnding(end);
            CopyCaption(annotation);
            CopyBorderStyle(annotation);
            CopyContents(annotation);
            CopyPopup(annotation);
            return true;
        });
    if (name == u"circle") return Make<PDF::CCircleAnnotation>(shape);
    if (name == u"square") return Make<PDF::CSquareAnnotation>(shape);
    if (name == u"polygon") return Make<PDF::CPolygonAnnotation>(poly);
    if (name == u"polyline")
        return Make<PDF::CPolyLineAnnotation>([&](PDF::CPolyLineAnnotation& annotation) {
            if (!poly(annotation)) return false;
            PDF::CAnnotation::TLineEnding start = annotation.GetStartPointEnding();
            PDF::CAnnotation::TLineEnding end = annotation.GetEndPointEnding();
            CopyEndings(Attribute(u"head"), Attribute(u"tail"), start, end);
            annotation.SetStartPointEnding(start);
            annotation.SetEndPointEnding(end);
            return true;
        });
    if (name == u"stamp") return MakeStamp();
    if (name == u"ink")
        return Make<PDF::CInkAnnotation>([&](PDF::CInkAnnotation& annotation) {
            CopyInkList(annotation);
            if (!withPopup(annotation)) return false;
            CopyBorderStyle(annotation);
            return true;
        });
    if (name == u"freetext")
        return Make<PDF::CFreeTextAnnotation>([&](PDF::CFreeTextAnnotation& annotation) {
            if (!CopyMarkup(annotation)) return false;
            CopyFreeText(annotation);
            return true;
        });
    if (name == u"fileattachment")
        return Make<PDF::CFileAttachmentAnnotation>([&](PDF::CFileAttachmentAnnotation& annotation) {
            CopyContents(annotation);
            if (!CopyMarkup(annotation)) return false;
            if (const std::optional<TText> icon = Attribute(u"icon"))
                annotation.SetIconName(Utf8(*icon).c_str());
            return CopyEmbeddedFile(annotation);
        });
    return CObjectPtr();
}

}  // namespace

PDF::CObjectPtr CCopier::Visit(CXfdfAnnotation& annotation) {
    if (m_pDocument == nullptr || annotation.GetElement() == nullptr || !annotation.GetElement()->IsValid())
        return PDF::CObjectPtr();
    return CBuilder(m_pDocument, annotation.GetElement()).Build();
}

}  // namespace FDF
