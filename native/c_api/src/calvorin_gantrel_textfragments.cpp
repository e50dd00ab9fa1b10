// The text of extracted content through the C interface: the fragments of a
// text element, copies of their glyphs, their text parameters and paints,
// and the fonts they are shown in.
#include "calvorin_gantrel_textfragments.h"

#include <algorithm>
#include <cstring>

#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_strokes.h"
#include "calvorin_gantrel_text.h"
#include "zidive/content/pdfelement.h"

namespace {

// Runs operation on the element of a usable extracted text, else (a
// generated text has none) code 2 and the failure value.
template <class R, class Operation>
R WithTextElement(TQlxPdfContent_Text* text, Operation&& operation) {
    ZAZ::CLastErrorSetter lastError;
    PDF::Edit::CTextElement* element = IsUsableHandle(text) ? text->m_pElement.Get() : nullptr;
    if (element == nullptr) return Refused<R>(lastError, QLX_ERROR_ILLEGAL_STATE);
    return operation(*element, lastError);
}

// Whether index names a fragment of element, else code 3 stored.
bool IsFragmentIndex(const PDF::Edit::CTextElement& element, int index, ZAZ::CLastErrorSetter& lastError) {
    if (index >= 0 && static_cast<std::size_t>(index) < element.GetFragments().size()) return true;
    lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorIndex);
    return false;
}

// Runs operation on the fragment of a usable handle, else code 2 and the
// failure value.
template <class R, class Operation>
R WithFragment(TQlxPdfContent_TextFragment* fragment, Operation&& operation, R failure = R()) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(fragment)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return failure;
    }
    return operation(*fragment->m_pFragment, lastError);
}

// A text parameter of a usable fragment, else code 2 and failure.
template <class Parameter>
double TextParameter(TQlxPdfContent_TextFragment* fragment, double failure, Parameter&& parameter) {
    return WithFragment<double>(
        fragment,
        [&](PDF::Edit::CTextFragment& f, ZAZ::CLastErrorSetter&) { return parameter(*f.GetParams()); },
        failure);
}

// Whether index names a glyph of a consistent fragment: code 3 outside the
// glyphs, tested first, then 16 for inconsistent glyphs.
bool IsGlyphIndex(const PDF::Edit::CTextFragment& fragment, int index, ZAZ::CLastErrorSetter& lastError) {
    if (index < 0 || static_cast<std::size_t>(index) >= fragment.GetGlyphs().size())
        return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    if (fragment.HasInconsistentGlyphs()) return Refused(lastError, QLX_ERROR_CORRUPT);
    return true;
}

// The W rule over a text of count units that may hold zero units: count + 1
// units written, or asked for with a null buffer; 0 with code 3 when the
// buffer is smaller.
std::size_t WriteUnits(const unsigned short* units, std::size_t count, unsigned short* buffer,
                       std::size_t size, ZAZ::CLastErrorSetter& lastError) {
    const std::size_t length = count + 1;
    if (buffer == nullptr) return length;
    if (size < length) return Refused<std::size_t>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    std::copy(units, units + count, buffer);
    buffer[count] = 0;
    return length;
}

// The number of bytes a fragment's strings show now.
std::size_t ShownLength(const DOC::CText& text) {
    std::size_t length = 0;
    for (int s = 0; s < text.GetCount(); ++s) length += static_cast<std::size_t>(text.GetLength(s));
    return length;
}

// Those bytes into buffer, which holds them.
void CopyShown(const DOC::CText& text, unsigned char* buffer) {
    for (int s = 0; s < text.GetCount(); ++s) {
        std::memcpy(buffer, text.GetString(s), static_cast<std::size_t>(text.GetLength(s)));
        buffer += text.GetLength(s);
    }
}

// A copy of the parameters P with their paint as a new handle H of the
// fragment's document; none when the paint has no colour space.
template <class H, class P>
H* PaintingHandle(TQlxPdf_Document* document, const P& params) {
    if (params.m_paint.m_pColorSpace == nullptr) return nullptr;
    auto* handle = new H(document, params.m_paint);
    handle->m_params = params;
    return HandedOut(handle);
}

}  // namespace

// ---- Handle classes ------------------------------------------------------------

TQlxPdfContent_Glyph::TQlxPdfContent_Glyph(TQlxPdf_Document* document,
                                           const PDF::Edit::CTextFragment& fragment, int index)
    : CApiObject(document),
      m_glyph(fragment.GetGlyphs()[static_cast<std::size_t>(index)]),
      m_eWritingMode(fragment.GetWritingMode()) {
    const ZAZ::CBasicString<unsigned short>& text = fragment.GetUnicodeString();
    const auto first = static_cast<unsigned long>(std::max(m_glyph.m_nUnicodeIndex, std::int32_t(0)));
    const unsigned long available = first < text.size() ? text.size() - first : 0;
    const auto count =
        static_cast<unsigned long>(std::min<std::uint64_t>(m_glyph.m_nUnicodeCount, available));
    m_text.Set(static_cast<const unsigned short*>(text) + std::min(first, text.size()), count);
}

std::uint32_t TQlxPdfContent_Glyph::GetHashCode() const {
    std::uint32_t crc = Crc32(0, &m_glyph.m_dPosition, sizeof m_glyph.m_dPosition);
    crc = Crc32(crc, &m_glyph.m_dWidth, sizeof m_glyph.m_dWidth);
    return Crc32(crc, static_cast<const unsigned short*>(m_text), m_text.size() * sizeof(unsigned short));
}

bool TQlxPdfContent_Glyph::IsEqualTo(TQlxPdfContent_Glyph* other) {
    return m_glyph.m_dPosition == other->m_glyph.m_dPosition && m_glyph.m_dWidth == other->m_glyph.m_dWidth &&
           m_text.size() == other->m_text.size() &&
           std::equal(static_cast<const unsigned short*>(m_text),
                      static_cast<const unsigned short*>(m_text) + m_text.size(),
                      static_cast<const unsigned short*>(other->m_text));
}

TQlxPdfContent_ExtractedFont::TQlxPdfContent_ExtractedFont(TQlxPdf_Document* document, DOC::IFont* font)
    : TComparedModelChild(document), m_pFont(font) {
    if (font == nullptr) return;
    ZAZ::CBasicString<unsigned short> name;
    font->GetName(name);
    m_baseName.Set(WithoutSubsetTag(name));
    if (auto* type3 = dynamic_cast<DOC::IType3Font*>(font)) m_dScale = type3->GetMatrix().a;
    // A font whose descriptor or widths cannot be read keeps what was read
    // up to the failure: the font is reported as it stands, not refused.
    try {
        font->GetMetrics(m_metrics);
        font->GetGlyphWidths(m_widths);
    } catch (const ZAZ::IError*) {
    } catch (ZAZ::IError&) {
    }
}

double TQlxPdfContent_ExtractedFont::GetCharacterWidth(int code) {
    return code >= 0 ? m_widths[static_cast<std::uint64_t>(code)] * m_dScale : 0;
}

bool TQlxPdfContent_ExtractedFont::GetLeading(double& leading) {
    if (m_metrics.m_dLeading == 0) return false;
    leading = m_metrics.m_dLeading * m_dScale;
    return true;
}

// ---- Fragments of a text -----------------------------------------------------------

QLX_EXPORT int QlxPdfContent_Text_GetCount(TQlxPdfContent_Text* text) {
    return Barrier([&]() -> int {
        return WithTextElement<int>(text, [](PDF::Edit::CTextElement& element, ZAZ::CLastErrorSetter&) {
            return static_cast<int>(element.GetFragments().size());
        });
    });
}

QLX_EXPORT TQlxPdfContent_TextFragment* QlxPdfContent_Text_Get(TQlxPdfContent_Text* text, int index) {
    return Barrier([&]() -> TQlxPdfContent_TextFragment* {
        using R = TQlxPdfContent_TextFragment*;
        return WithTextElement<R>(
            text, [&](PDF::Edit::CTextElement& element, ZAZ::CLastErrorSetter& lastError) -> R {
                if (!IsFragmentIndex(element, index, lastError)) return nullptr;
                return HandedOut(new TQlxPdfContent_TextFragment(
                    text->m_pDocument, element.GetFragments()[static_cast<std::size_t>(index)]));
            });
    });
}

QLX_EXPORT bool QlxPdfContent_Text_Clear(TQlxPdfContent_Text* text) {
    return Barrier([&]() -> bool {
        return WithTextElement<bool>(text, [](PDF::Edit::CTextElement& element, ZAZ::CLastErrorSetter&) {
            element.Clear();
            return true;
        });
    });
}

QLX_EXPORT bool QlxPdfContent_Text_Remove(TQlxPdfContent_Text* text, int index) {
    return Barrier([&]() -> bool {
        return WithTextElement<bool>(text,
                                     [&](PDF::Edit::CTextElement& element, ZAZ::CLastErrorSetter& lastError) {
                                         if (!IsFragmentIndex(element, index, lastError)) return false;
                                         element.Delete(index);
                                         return true;
                                     });
    });
}

// ---- Glyphs of a fragment ----------------------------------------------------------

QLX_EXPORT int32_t QlxPdfContent_TextFragment_GetCount(TQlxPdfContent_TextFragment* fragment) {
    return Barrier([&]() -> int32_t {
        return WithFragment<int32_t>(fragment,
                                     [](PDF::Edit::CTextFragment& f, ZAZ::CLastErrorSetter& lastError) {
                                         if (f.HasInconsistentGlyphs())
                                             return Refused<int32_t>(lastError, QLX_ERROR_CORRUPT);
                                         return static_cast<int32_t>(f.GetGlyphs().size());
                                     });
    });
}

QLX_EXPORT TQlxPdfContent_Glyph* QlxPdfContent_TextFragment_Get(TQlxPdfContent_TextFragment* fragment,
                                                                int32_t index) {
    return Barrier([&]() -> TQlxPdfContent_Glyph* {
        using R = TQlxPdfContent_Glyph*;
        return WithFragment<R>(
            fragment, [&](PDF::Edit::CTextFragment& f, ZAZ::CLastErrorSetter& lastError) -> R {
                if (!IsGlyphIndex(f, index, lastError)) return nullptr;
                return HandedOut(new TQlxPdfContent_Glyph(fragment->m_pDocument, f, index));
            });
    });
}

// The text model leaves a fragment as it was when it cannot find the glyph's
// code (its font gives no decoder); that is reported, not taken for a
// removal, so that a host never believes text gone that is still shown.
QLX_EXPORT bool QlxPdfContent_TextFragment_Remove(TQlxPdfContent_TextFragment* fragment, int32_t index) {
    return Barrier([&]() -> bool {
        return WithFragment<bool>(fragment,
                                  [&](PDF::Edit::CTextFragment& f, ZAZ::CLastErrorSetter& lastError) {
                                      if (!IsGlyphIndex(f, index, lastError)) return false;
                                      const std::size_t before = f.GetGlyphs().size();
                                      f.RemoveGlyphAt(index);
                                      if (f.GetGlyphs().size() == before)
                                          return Refused(lastError, QLX_ERROR_NOT_SUPPORTED);
                                      return true;
                                  });
    });
}

// ---- Geometry and text -------------------------------------------------------------

QLX_EXPORT bool QlxPdfContent_TextFragment_GetBoundingBox(TQlxPdfContent_TextFragment* fragment,
                                                          TQlxGeomReal_Rectangle* box) {
    return Barrier([&]() -> bool {
        return WithFragment<bool>(fragment,
                                  [&](PDF::Edit::CTextFragment& f, ZAZ::CLastErrorSetter& lastError) {
                                      if (box == nullptr)
                                          return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
                                      const ZAZ::CRect& own = f.GetBoundingBox();
                                      *box = TQlxGeomReal_Rectangle{own.left, own.bottom, own.right, own.top};
                                      return true;
                                  });
    });
}

QLX_EXPORT bool QlxPdfContent_TextFragment_GetTransform(TQlxPdfContent_TextFragment* fragment,
                                                        TQlxGeomReal_AffineTransform* transform) {
    return Barrier([&]() -> bool {
        return WithFragment<bool>(fragment,
                                  [&](PDF::Edit::CTextFragment& f, ZAZ::CLastErrorSetter& lastError) {
                                      if (transform == nullptr)
                                          return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
                                      ZAZ::CTransformMatrix m;
                                      f.GetConcatenatedCTM(m);
                                      *transform = TQlxGeomReal_AffineTransform{m.a, m.b, m.c, m.d, m.e, m.f};
                                      return true;
                                  });
    });
}

QLX_EXPORT size_t QlxPdfContent_TextFragment_GetTextW(TQlxPdfContent_TextFragment* fragment,
                                                      unsigned short* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        return WithFragment<size_t>(fragment,
                                    [&](PDF::Edit::CTextFragment& f, ZAZ::CLastErrorSetter& lastError) {
                                        const ZAZ::CBasicString<unsigned short>& text = f.GetUnicodeString();
                                        if (text.empty())
                                            return Refused<size_t>(lastError, QLX_ERROR_CORRUPT);
                                        return WriteUnits(text, text.size(), buffer, size, lastError);
                                    });
    });
}

QLX_EXPORT size_t QlxPdfContent_TextFragment_GetTextA(TQlxPdfContent_TextFragment* fragment, char* buffer,
                                                      size_t size) {
    return Barrier([&]() -> size_t {
        return WithFragment<size_t>(fragment,
                                    [&](PDF::Edit::CTextFragment& f, ZAZ::CLastErrorSetter& lastError) {
                                        const ZAZ::CBasicString<unsigned short>& text = f.GetUnicodeString();
                                        if (text.empty())
                                            return Refused<size_t>(lastError, QLX_ERROR_CORRUPT);
                                        return WriteTextA(text, buffer, size);
                                    });
    });
}

QLX_EXPORT size_t QlxPdfContent_TextFragment_GetRawString(TQlxPdfContent_TextFragment* fragment,
                                                          unsigned char* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        return WithFragment<size_t>(fragment,
                                    [&](PDF::Edit::CTextFragment& f, ZAZ::CLastErrorSetter& lastError) {
                                        const DOC::CText& text = f.GetParams()->m_text;
                                        const std::size_t length = ShownLength(text);
                                        if (length == 0) return Refused<size_t>(lastError, QLX_ERROR_CORRUPT);
                                        if (buffer == nullptr) return length;
                                        if (size < length)
                                            return Refused<size_t>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
                                        CopyShown(text, buffer);
                                        return length;
                                    });
    });
}

// ---- Paints and font ---------------------------------------------------------------

QLX_EXPORT TQlxPdfContent_Stroke* QlxPdfContent_TextFragment_GetStroke(
    TQlxPdfContent_TextFragment* fragment) {
    return Barrier([&]() -> TQlxPdfContent_Stroke* {
        return WithFragment<TQlxPdfContent_Stroke*>(
            fragment, [&](PDF::Edit::CTextFragment& f, ZAZ::CLastErrorSetter&) {
                return PaintingHandle<TQlxPdfContent_Stroke>(fragment->m_pDocument, f.GetParams()->m_stroke);
            });
    });
}

QLX_EXPORT TQlxPdfContent_Fill* QlxPdfContent_TextFragment_GetFill(TQlxPdfContent_TextFragment* fragment) {
    return Barrier([&]() -> TQlxPdfContent_Fill* {
        return WithFragment<TQlxPdfContent_Fill*>(
            fragment, [&](PDF::Edit::CTextFragment& f, ZAZ::CLastErrorSetter&) {
                return PaintingHandle<TQlxPdfContent_Fill>(fragment->m_pDocument, f.GetParams()->m_fill);
            });
    });
}

QLX_EXPORT TQlxPdfContent_Font* QlxPdfContent_TextFragment_GetFont(TQlxPdfContent_TextFragment* fragment) {
    return Barrier([&]() -> TQlxPdfContent_Font* {
        using R = TQlxPdfContent_Font*;
        return WithFragment<R>(fragment, [&](PDF::Edit::CTextFragment& f, ZAZ::CLastErrorSetter&) -> R {
            return HandedOut(new TQlxPdfContent_ExtractedFont(fragment->m_pDocument, f.GetParams()->m_pFont));
        });
    });
}

// ---- Text parameters ---------------------------------------------------------------

QLX_EXPORT double QlxPdfContent_TextFragment_GetFontSize(TQlxPdfContent_TextFragment* fragment) {
    return Barrier([&]() -> double {
        return TextParameter(fragment, 0, [](const DOC::CTextFragmentParams& p) { return p.m_dFontSize; });
    });
}

QLX_EXPORT double QlxPdfContent_TextFragment_GetCharacterSpacing(TQlxPdfContent_TextFragment* fragment) {
    return Barrier([&]() -> double {
        return TextParameter(fragment, -1,
                             [](const DOC::CTextFragmentParams& p) { return p.m_dCharSpacing; });
    });
}

QLX_EXPORT double QlxPdfContent_TextFragment_GetWordSpacing(TQlxPdfContent_TextFragment* fragment) {
    return Barrier([&]() -> double {
        return TextParameter(fragment, -1,
                             [](const DOC::CTextFragmentParams& p) { return p.m_dWordSpacing; });
    });
}

QLX_EXPORT double QlxPdfContent_TextFragment_GetHorizontalScaling(TQlxPdfContent_TextFragment* fragment) {
    return Barrier([&]() -> double {
        return TextParameter(fragment, 0,
                             [](const DOC::CTextFragmentParams& p) { return p.m_dHorizontalScaling; });
    });
}

QLX_EXPORT double QlxPdfContent_TextFragment_GetRise(TQlxPdfContent_TextFragment* fragment) {
    return Barrier([&]() -> double {
        return TextParameter(fragment, -1, [](const DOC::CTextFragmentParams& p) { return p.m_dTextRise; });
    });
}

QLX_EXPORT TQlxPdfContent_WritingMode
QlxPdfContent_TextFragment_GetWritingMode(TQlxPdfContent_TextFragment* fragment) {
    return Barrier([&]() -> TQlxPdfContent_WritingMode {
        return WithFragment<TQlxPdfContent_WritingMode>(
            fragment, [](PDF::Edit::CTextFragment& f, ZAZ::CLastErrorSetter&) {
                return static_cast<TQlxPdfContent_WritingMode>(f.GetWritingMode());
            });
    });
}

// ---- Glyphs ------------------------------------------------------------------------

QLX_EXPORT size_t QlxPdfContent_Glyph_GetTextW(TQlxPdfContent_Glyph* glyph, unsigned short* buffer,
                                               size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(glyph)) return Refused<size_t>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return WriteUnits(glyph->m_text, glyph->m_text.size(), buffer, size, lastError);
    });
}

QLX_EXPORT size_t QlxPdfContent_Glyph_GetTextA(TQlxPdfContent_Glyph* glyph, char* buffer, size_t size) {
    return Barrier([&]() -> size_t {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(glyph)) return Refused<size_t>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return WriteTextA(glyph->m_text, buffer, size);
    });
}

QLX_EXPORT bool QlxPdfContent_Glyph_GetPosition(TQlxPdfContent_Glyph* glyph, TQlxGeomReal_Point* position) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(glyph)) return Refused(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (position == nullptr) return Refused(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        const double along = glyph->m_glyph.m_dPosition;
        *position = glyph->m_eWritingMode == DOC::eVertical ? TQlxGeomReal_Point{0, along}
                                                            : TQlxGeomReal_Point{along, 0};
        return true;
    });
}

QLX_EXPORT double QlxPdfContent_Glyph_GetWidth(TQlxPdfContent_Glyph* glyph) {
    return Barrier([&]() -> double {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(glyph)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return -1;
        }
        return glyph->m_glyph.m_dWidth;
    });
}
