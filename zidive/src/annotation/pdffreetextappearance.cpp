// The appearance of free-text annotations: a form of the inner rectangle's
// size (turned with the annotation) holding the background, the border and
// the text, laid out from the rich text or from the plain contents. The
// content is written to memory first, so that a text that cannot be laid
// out leaves the previous appearance and no new object in the file.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "annotation/pdfapgenerator.h"
#include "annotation/pdfrichtextapgenerator.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/annotation/pdffreetextannotation.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

constexpr int kHelvetica = 4;
// Bytes copied at a time from the drawn content into the form's encoder.
constexpr unsigned long kCopyChunk = 16UL << 10;

// The counts for which there is a device colour space: grey, RGB and CMYK. Any other count, 0
// included, means no colour to paint with.
bool IsColor(const CColor& color) {
    return color.m_count == 1 || color.m_count == 3 || color.m_count == 4;
}

CColorSpace* DeviceSpace(CAnnotation& annotation, const CColor& color) {
    switch (color.m_count) {
        case 3:
            return annotation.CreateColorSpace(DOC::IColorSpace::eDeviceRGB);
        case 4:
            return annotation.CreateColorSpace(DOC::IColorSpace::eDeviceCMYK);
        // Grey also takes counts that are no colour, so callers check with IsColor first or put a
        // valid colour in place.
        default:
            return annotation.CreateColorSpace(DOC::IColorSpace::eDeviceGray);
    }
}

bool AllZero(const ZAZ::CRect& rect) {
    return rect.left == 0 && rect.bottom == 0 && rect.right == 0 && rect.top == 0;
}

// The rectangle less the differences, normalised.
CRect InnerRect(const CRect& rect, const ZAZ::CRect& diff) {
    if (AllZero(diff)) return rect;
    // A rectangle of 100, 100, 300, 200 with differences of 10, 5, 10, 5 gives 110, 105, 290, 195.
    return CRect(rect.left + diff.left, rect.bottom + diff.bottom, rect.right - diff.right,
                 rect.top - diff.top);
}

// The form's Matrix for a rotation over a rectangle of w by h; none for 0.
CObjectPtr RotationMatrix(int rotate, double w, double h) {
    switch (rotate) {
        case 0:
            return CObjectPtr();
        case 90:
            // The first two numbers are where the form's x axis goes: 0, 1 points it up, so the
            // text reads from bottom to top.
            return CTransformMatrix(0, 1, -1, 0, h, 0);
        case 180:
            return CTransformMatrix(-1, 0, 0, -1, w, h);
        case 270:
            return CTransformMatrix(0, -1, 1, 0, 0, w);
        // SetRotate and Load let through only multiples of 90 brought into 0 to 270, so the cases
        // above cover the angles they set.
        default:
            return CTransformMatrix();
    }
}

bool IsPdfA1(CDocument& document) {
    const CCompliance& compliance = document.GetCompliance();
    return compliance.IsPDFA() && compliance.GetPart() == 1;
}

// A new form with the bytes of content, Flate-encoded; null when the form
// or its encoder cannot be made.
CObjectPtr MakeForm(CDocument& document, const CRect& bbox, ZAZ::CMemoryStream& content,
                    const CObjectPtr& resources) {
    CObjectPtr form = document.CreateForm(bbox);
    if (form == nullptr) return form;
    {
        // The encoder completes its data when the last reference to it goes.
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(form->GetEncodeFilter("FlateDecode", CObjectPtr()).Get(), true));
        if (!output->IsValid()) return CObjectPtr();
        // The drawing left the stream at its end; the copy has to start from the beginning.
        content.Reset();
        std::unique_ptr<unsigned char[]> chunk(new unsigned char[kCopyChunk]);
        // A read of 0 bytes ends the loop. The last chunk is usually a partial one, so the count
        // read is written, not the chunk size.
        for (unsigned long got; (got = content.Read(chunk.get(), kCopyChunk)) > 0;)
            output->WriteAll(chunk.get(), got);
    }
    form->AddEntry("Resources", resources);
    return form;
}

}  // namespace

// Draws into memory and sets the new form at the very end, so the early returns of false leave the
// old appearance in place. False can also come with a new appearance: when the layout of plain
// text reports failure, or the rich text has a style warning, the form is set all the same.
bool CFreeTextAnnotation::CreateAppearance(TAnnotAPKey key, const char* state, bool force) {
    const CRect rect = GetRect();
    // An empty rectangle has nothing to show. The appearance is removed, and that counts as
    // success.
    if (AllZero(rect)) {
        SetAppearance(key, state, CObjectPtr());
        return true;
    }
    CDocument* document = GetDocument();
    if (document == nullptr) return false;
    const CRect inner = InnerRect(rect, m_rectDiff);
    double width = inner.right - inner.left;
    double height = inner.top - inner.bottom;
    // The content is drawn upright in the form's own coordinates and turned by its Matrix, so for
    // a quarter turn the sides change places: an inner rectangle of 200 by 50 is drawn as 50 by
    // 200.
    if (m_nRotate == 90 || m_nRotate == 270) std::swap(width, height);
    const CRect bbox(0, 0, width, height);
    const bool rich = !m_richText.IsEmpty();
    ZAZ::CRect painted = bbox;
    if (rich) {
        // The parser is given the current texts before each parse. A parse that fails ends the
        // method before any object is made.
        HandTextsToParser();
        if (!m_pParser->Parse(document->GetFile())) return false;
    } else {
        // Plain text is drawn with the font, size and colour members, which are current only once
        // the DA string has been parsed.
        ParseDA();
    }
    const CObjectPtr resources(new CDictionaryObject());
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> content(new ZAZ::CMemoryStream());
    bool result = true;
    {
        // The generator writes into content and goes at the end of this block, before MakeForm
        // reads the stream.
        std::unique_ptr<CAPGenerator> generator;
        if (rich)
            generator = std::make_unique<CRichTextAPGenerator>(document, resources, content.Get(),
                                                               m_pParser.get(), force);
        else
            generator = std::make_unique<CAPGenerator>(document, resources, content.Get(), force);
        generator->m_iPrecision = 6;
        const unsigned short* text = GetContents();
        if (!rich && text != nullptr) {
            // The marked content opened here is closed after the text is laid out, under the same
            // condition; the two calls have to stay paired.
            generator->BeginMarkedContent("Tx", CObjectPtr());
            const CStandardFont* font =
                m_pPendingFont != nullptr ? m_pPendingFont : &g_StandardFont[kHelvetica];
            generator->SetFont(font, text, -1);
            generator->SetFontSize(m_dFontSize);
        }
        CColor textColor = m_fontColor;
        // The colour has to be usable even when the default appearance gave none, since both the
        // text and the border are painted with it. The change is made to a copy, and m_fontColor
        // stays as it was.
        if (!IsColor(textColor)) {
            textColor.m_count = 1;
            textColor.m_components[0] = 1.0;
        }
        CColorSpace* textSpace = DeviceSpace(*this, textColor);
        const CColor& background = GetColor();
        // The annotation's own colour is the background here; without one the rectangle is not
        // filled.
        const bool fill = IsColor(background);
        if (fill) {
            generator->SetFillColorSpace(DeviceSpace(*this, background));
            generator->SetFillColor(background, CObjectPtr());
        }
        CBaseAnnotBorder* border = GetBorder();
        const double borderWidth = border != nullptr ? border->m_dWidth : 0;
        const bool stroke = borderWidth > 0;
        if (stroke) {
            generator->SetStrokeColorSpace(textSpace);
            generator->SetStrokeColor(textColor, CObjectPtr());
            generator->LineWidth(borderWidth);
            if (border->IsDashed()) generator->DashPattern(border->m_aDashes, border->m_nDashes, 0);
            // A line is painted half to each side of its path, so the path is moved inwards by
            // half the width to keep the border inside the form. A width of 2 in a form of 100 by
            // 50 gives 1, 1, 99, 49.
            const double half = borderWidth / 2;
            painted = ZAZ::CRect(half, half, width - half, height - half);
        }
        // PDF/A-1 does not allow transparency, so the opacity is left out there and the background
        // is painted solid.
        if (!IsPdfA1(*document)) generator->FillAlpha(GetOpacity());
        generator->Rectangle(painted.left, painted.bottom, painted.right - painted.left,
                             painted.top - painted.bottom);
        // The rectangle is already part of the current path, so one of these operators has to end
        // it, even when there is nothing to paint.
        if (fill && stroke)
            generator->StrokeAndFillPath();
        else if (fill)
            generator->FillPath();
        else if (stroke)
            generator->StrokePath();
        else
            generator->EndNoPaintPath();
        // The opacity is the background's only.
        generator->FillAlpha(1);
        if (rich) {
            // Rich text is laid out inside the painted rectangle. On failure the method returns
            // before a form is made.
            if (!static_cast<CRichTextAPGenerator&>(*generator)
                     .GenerateRichTextAP(CRect(painted.left, painted.bottom, painted.right, painted.top)))
                return false;
            result = !m_pParser->HasStyleWarning();
        } else if (text != nullptr) {
            generator->SetFillColorSpace(textSpace);
            generator->SetFillColor(textColor, CObjectPtr());
            // The text keeps clear of the border by 2 more at the sides and 1 more at top and
            // bottom. With a border of 1 in a form of 100 by 50 the layout is 3, 2, 97, 48.
            const CRect layout(borderWidth + 2, borderWidth + 1, width - borderWidth - 2,
                               height - borderWidth - 1);
            result = generator->LayoutText(layout, text, true, GetQuadding());
            generator->EndMarkedContent();
            generator->EndStream();
        } else {
            generator->EndStream();
        }
    }
    const CObjectPtr form = MakeForm(*document, bbox, *content, resources);
    if (form == nullptr) return false;
    // No rotation gives a null matrix, and the form then gets no Matrix entry.
    if (const CObjectPtr matrix = RotationMatrix(m_nRotate, rect.right - rect.left, rect.top - rect.bottom);
        matrix != nullptr)
        form->AddEntry("Matrix", matrix);
    SetAppearance(key, state, form);
    return result;
}

namespace {

std::u16string Units(const unsigned short* text) {
    return text != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
}

// The default style as the value of an attribute in quote.
std::u16string AttributeText(const std::u16string& style, char16_t quote) {
    std::u16string out;
    for (const char16_t c : style) {
        if (c == u'&')
            out += u"&amp;";
        else if (c == u'<')
            out += u"&lt;";
        else if (c == quote)
            out += quote == u'"' ? u"&quot;" : u"&apos;";
        else
            out += c;
    }
    return out;
}

// The body's style attribute gets the default style in front of its own
// declarations, in whichever quotes it has; a body without one gets one.
std::u16string MergeStyle(std::u16string text, const std::u16string& style) {
    const std::size_t body = text.find(u"<body");
    // The search for the attribute is limited to the body's start tag, up to its first closing
    // bracket. Text without a complete body tag is returned unchanged.
    const std::size_t end = body == std::u16string::npos ? body : text.find(u'>', body);
    if (end == std::u16string::npos) return text;
    std::size_t at = std::u16string::npos;
    char16_t quote = u'"';
    // "style=" has six characters, so found + 6 is where the quote must be, and it has to lie
    // inside the tag. An occurrence not followed by a quote is passed over and the search goes on.
    for (std::size_t found = text.find(u"style=", body); found != std::u16string::npos && found + 6 < end;
         found = text.find(u"style=", found + 1)) {
        const char16_t next = text[found + 6];
        if (next == u'"' || next == u'\'') {
            quote = next;
            at = found + 7;
            break;
        }
    }
    if (at == std::u16string::npos) {
        // In a body that closes itself the attribute goes in front of the slash, so the tag stays
        // well formed.
        const std::size_t close = end > body && text[end - 1] == u'/' ? end - 1 : end;
        text.insert(close, u" style=\"\"");
        // The inserted text has eight characters up to and including its first quote, so at points
        // between the two quotes.
        at = close + 8;
    }
    const std::u16string value = AttributeText(style, quote);
    text.insert(at, value);
    // The semicolon is needed only if declarations of the body's own follow. A default of
    // font-size:12pt before color:red gives font-size:12pt;color:red. The body's declarations come
    // later and so win over the same property in the default, as in CSS.
    if (text[at + value.size()] != quote) text.insert(at + value.size(), u";");
    return text;
}

}  // namespace

namespace {

// The contents are put between these two as a single paragraph. Everything inserted must have gone
// through ElementText, or a character such as an ampersand would break the XML.
constexpr const char16_t* kRichTextStart =
    u"<?xml version=\"1.0\"?><body xmlns=\"http://www.w3.org/1999/xhtml\" "
    u"xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\" xfa:APIVersion=\"Acrobat:23.1.0\" "
    u"xfa:spec=\"2.0.2\"><p>";
constexpr const char16_t* kRichTextEnd = u"</p></body>";
// Used when the annotation has neither a default style nor a default appearance to derive one
// from.
constexpr const char* kFallbackStyle = "font-family:Helvetica; font-size:12pt; color:#000000";

// The contents as the text of an XML element: line ends become character
// references that the rich text reads as line breaks.
std::u16string ElementText(const std::u16string& text) {
    std::u16string out;
    for (const char16_t c : text) {
        switch (c) {
            case u'\n':
            case u'\r':
                out += u"&#13;";
                break;
            case u'"':
                out += u"&quot;";
                break;
            case u'&':
                out += u"&amp;";
                break;
            case u'\'':
                out += u"&apos;";
                break;
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A colour component in 0 to 255, truncated.
unsigned Byte(double component) {
    // Clamping first keeps the result within two hexadecimal digits: 0.5 gives 127, and 1.2 gives
    // 255.
    return static_cast<unsigned>(std::clamp(component, 0.0, 1.0) * 255);
}

}  // namespace

void CFreeTextAnnotation::GenerateRichtextFromContents() {
    // Existing rich text is never overwritten, so a second call does nothing.
    if (!m_richText.IsEmpty()) return;
    const std::u16string rich = kRichTextStart + ElementText(Units(GetContents())) + kRichTextEnd;
    m_richText = reinterpret_cast<const unsigned short*>(rich.c_str());
    m_mergedRichText = CTextString();
    // A style that is already set is kept; otherwise one is derived from the default appearance,
    // so that the rich text looks like the plain text did.
    if (m_defaultStyle.IsEmpty()) {
        std::string style = kFallbackStyle;
        // ParseDA fails when there is no default appearance in either form, and the fallback style
        // then stands.
        if (ParseDA() && m_pPendingFont != nullptr) {
            double rgb[3] = {0, 0, 0};
            if (IsColor(m_fontColor)) {
                DOC::CColor color;
                color.m_count = m_fontColor.m_count;
                for (int i = 0; i < color.m_count; ++i) color.m_components[i] = m_fontColor.m_components[i];
                // Black is used when there is no colour space or the conversion fails, and the
                // three values are set again in case a failed conversion wrote some of them.
                if (CColorSpace* space = DeviceSpace(*this, m_fontColor);
                    space == nullptr || !space->ColorToRGB(color, rgb))
                    rgb[0] = rgb[1] = rgb[2] = 0;
            }
            const std::u16string family = m_pPendingFont->m_family;
            // The size as "%f" writes it, but with a point whatever the
            // host's locale.
            char size[64] = "";
            // to_chars writes no terminating 0. The array starts out filled with zeros and its
            // last byte is held back, so the text always ends. A size of 12 gives 12.000000.
            std::to_chars(size, size + sizeof size - 1, m_dFontSize, std::chars_format::fixed, 6);
            char text[256];
            // The family Helvetica at size 12 in red gives font-family:Helvetica;
            // font-size:12.000000pt; color:#FF0000.
            std::snprintf(text, sizeof text, "font-family:%s; font-size:%spt; color:#%02X%02X%02X",
                          std::string(family.begin(), family.end()).c_str(), size, Byte(rgb[0]), Byte(rgb[1]),
                          Byte(rgb[2]));
            style = text;
        }
        m_defaultStyle = style.c_str();
    }
    // Both texts may have changed, so the parser gets them again before anything is drawn.
    HandTextsToParser();
    MarkChanged(false);
}

const CTextString& CFreeTextAnnotation::GetRichText() {
    // With no default style there is nothing to merge, and the rich text is returned as it is.
    if (m_defaultStyle.IsEmpty() || m_richText.IsEmpty()) return m_richText;
    // The merged text is built on first use and kept until a method that changes either text
    // clears it. It stays apart from m_richText, so Store writes RC and DS separately and the
    // style is not merged in twice. The reference returned is to a member, and its text changes
    // with the next such call.
    if (m_mergedRichText.IsEmpty()) {
        const std::u16string merged = MergeStyle(Units(m_richText), Units(m_defaultStyle));
        m_mergedRichText = reinterpret_cast<const unsigned short*>(merged.c_str());
    }
    return m_mergedRichText;
}

}  // namespace PDF
