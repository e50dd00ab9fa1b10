// The text generator of the C interface: text laid out into a generated text
// object in created fonts, with its size, spacing, scaling, leading, rise,
// fill, stroke and positions, and measured in the state it would be shown in.
#include <cmath>

#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_fonts.h"
#include "calvorin_gantrel_paints.h"
#include "calvorin_gantrel_strokes.h"
#include "calvorin_gantrel_text.h"
#include "radeze/bsegraphics.h"
#include "zidive/gtl/gtlpaint.h"

namespace {

constexpr CWideLiteral kTextAndFontApart(
    "The text object and the font object belong to different documents.");
constexpr CWideLiteral kFontElsewhere("The font object belongs to a different document.");
constexpr CWideLiteral kExtractedFont("The font object has been obtained from a text fragment.");
constexpr CWideLiteral kFillElsewhere("The fill object belongs to a different document.");
constexpr CWideLiteral kStrokeElsewhere("The stroke object belongs to a different document.");

bool Refuse(ZAZ::CLastErrorSetter& lastError, const unsigned short* text = nullptr) {
    lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, text);
    return false;
}

// A created font of document, else the refusal stored; different names the
// refusal of a font of another document.
bool IsCreatedFontOf(ZAZ::CLastErrorSetter& lastError, TQlxPdfContent_Font* font, TQlxPdf_Document* document,
                     const unsigned short* different) {
    if (!IsUsableHandle(font)) return Refuse(lastError);
    if (font->m_pDocument != document) return Refuse(lastError, different);
    if (!font->IsCreatedFont()) return Refuse(lastError, kExtractedFont.units);
    return true;
}

// Runs the change on a usable generator (code 2 otherwise) when check stores
// no refusal; every check runs before the text changes.
template <class Check, class Change>
bool Generate(TQlxPdfContent_TextGenerator* generator, Check&& check, Change&& change) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(generator)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    if (!check(lastError)) return false;
    change(*generator->m_pGenerator);
    return true;
}

// A value of the text state; one that is not finite would reach the content
// as a number no reader takes.
template <class Change>
bool SetValue(TQlxPdfContent_TextGenerator* generator, double value, Change&& change) {
    const auto check = [&](ZAZ::CLastErrorSetter& lastError) {
        return std::isfinite(value) || Refuse(lastError);
    };
    return Generate(generator, check, [&](PDF::GTL::CTextGenerator& g) { change(g, value); });
}

bool IsUsablePoint(const TQlxGeomReal_Point* point) {
    return point != nullptr && std::isfinite(point->x) && std::isfinite(point->y);
}

// Whether params, when given, is usable and of document.
template <class H>
bool IsGivenParamsOf(ZAZ::CLastErrorSetter& lastError, H* params, TQlxPdf_Document* document,
                     const unsigned short* elsewhere) {
    if (params == nullptr) return true;
    if (!IsUsableHandle(params)) return Refuse(lastError);
    return params->m_pDocument == document || Refuse(lastError, elsewhere);
}

}  // namespace

QLX_EXPORT TQlxPdfContent_TextGenerator* QlxPdfContent_TextGenerator_New(TQlxPdfContent_Text* text,
                                                                         TQlxPdfContent_Font* font,
                                                                         double fontSize,
                                                                         const TQlxGeomReal_Point* location) {
    return Barrier([&]() -> TQlxPdfContent_TextGenerator* {
        ZAZ::CLastErrorSetter lastError;
        // An extracted text takes no generator.
        if (!IsUsableHandle(text) || text->m_pText == nullptr) {
            Refuse(lastError);
            return nullptr;
        }
        TQlxPdf_Document* document = text->m_pDocument;
        if (!IsCreatedFontOf(lastError, font, document, kTextAndFontApart.units)) return nullptr;
        // Neither may be infinite or NaN, which the text state would write.
        if (!std::isfinite(fontSize) || (location != nullptr && !IsUsablePoint(location))) {
            Refuse(lastError);
            return nullptr;
        }
        const ZAZ::CPoint start =
            location != nullptr ? ZAZ::CPoint(location->x, location->y) : ZAZ::CPoint(0, 0);
        auto* generator = new TQlxPdfContent_TextGenerator(
            document,
            new PDF::GTL::CTextGenerator(
                text->m_pText, static_cast<TQlxPdfContent_CreatedFont*>(font)->m_pFont, fontSize, &start));
        generator->OnAddRef();
        return generator;
    });
}

// ---- Showing and measuring -----------------------------------------------------

QLX_EXPORT bool QlxPdfContent_TextGenerator_ShowW(TQlxPdfContent_TextGenerator* generator,
                                                  const unsigned short* text) {
    return Barrier([&]() -> bool {
        const auto check = [&](ZAZ::CLastErrorSetter& lastError) {
            return text != nullptr || Refuse(lastError);
        };
        return Generate(generator, check, [&](PDF::GTL::CTextGenerator& g) { g.Show(text); });
    });
}

QLX_EXPORT bool QlxPdfContent_TextGenerator_ShowA(TQlxPdfContent_TextGenerator* generator, const char* text) {
    return Barrier(
        [&]() -> bool { return QlxPdfContent_TextGenerator_ShowW(generator, CWideArgument(text)); });
}

QLX_EXPORT bool QlxPdfContent_TextGenerator_ShowLineW(TQlxPdfContent_TextGenerator* generator,
                                                      const unsigned short* text) {
    return Barrier([&]() -> bool {
        const auto check = [&](ZAZ::CLastErrorSetter& lastError) {
            return text != nullptr || Refuse(lastError);
        };
        return Generate(generator, check, [&](PDF::GTL::CTextGenerator& g) { g.ShowLine(text); });
    });
}

QLX_EXPORT bool QlxPdfContent_TextGenerator_ShowLineA(TQlxPdfContent_TextGenerator* generator,
                                                      const char* text) {
    return Barrier(
        [&]() -> bool { return QlxPdfContent_TextGenerator_ShowLineW(generator, CWideArgument(text)); });
}

QLX_EXPORT double QlxPdfContent_TextGenerator_GetWidthW(TQlxPdfContent_TextGenerator* generator,
                                                        const unsigned short* text) {
    return Barrier([&]() -> double {
        double width = -1;
        const auto check = [&](ZAZ::CLastErrorSetter& lastError) {
            return text != nullptr || Refuse(lastError);
        };
        Generate(generator, check, [&](PDF::GTL::CTextGenerator& g) { width = g.GetWidthEx(text); });
        return width;
    });
}

QLX_EXPORT double QlxPdfContent_TextGenerator_GetWidthA(TQlxPdfContent_TextGenerator* generator,
                                                        const char* text) {
    return Barrier(
        [&]() -> double { return QlxPdfContent_TextGenerator_GetWidthW(generator, CWideArgument(text)); });
}

// ---- Text state ----------------------------------------------------------------

QLX_EXPORT bool QlxPdfContent_TextGenerator_MoveTo(TQlxPdfContent_TextGenerator* generator,
                                                   const TQlxGeomReal_Point* point) {
    return Barrier([&]() -> bool {
        const auto check = [&](ZAZ::CLastErrorSetter& lastError) {
            return IsUsablePoint(point) || Refuse(lastError);
        };
        return Generate(generator, check,
                        [&](PDF::GTL::CTextGenerator& g) { g.MoveTo(ZAZ::CPoint(point->x, point->y)); });
    });
}

QLX_EXPORT bool QlxPdfContent_TextGenerator_SetFont(TQlxPdfContent_TextGenerator* generator,
                                                    TQlxPdfContent_Font* font) {
    return Barrier([&]() -> bool {
        const auto check = [&](ZAZ::CLastErrorSetter& lastError) {
            return IsCreatedFontOf(lastError, font, generator->m_pDocument, kFontElsewhere.units);
        };
        return Generate(generator, check, [&](PDF::GTL::CTextGenerator& g) {
            g.SetFont(static_cast<TQlxPdfContent_CreatedFont*>(font)->m_pFont);
        });
    });
}

QLX_EXPORT bool QlxPdfContent_TextGenerator_SetFontSize(TQlxPdfContent_TextGenerator* generator,
                                                        double size) {
    return Barrier([&]() -> bool {
        const auto check = [&](ZAZ::CLastErrorSetter& lastError) {
            return (std::isfinite(size) && size >= 0) || Refuse(lastError);
        };
        return Generate(generator, check, [&](PDF::GTL::CTextGenerator& g) { g.SetFontSize(size); });
    });
}

QLX_EXPORT bool QlxPdfContent_TextGenerator_SetCharacterSpacing(TQlxPdfContent_TextGenerator* generator,
                                                                double spacing) {
    return Barrier([&]() -> bool {
        return SetValue(generator, spacing,
                        [](PDF::GTL::CTextGenerator& g, double v) { g.SetCharSpacing(v); });
    });
}

QLX_EXPORT bool QlxPdfContent_TextGenerator_SetWordSpacing(TQlxPdfContent_TextGenerator* generator,
                                                           double spacing) {
    return Barrier([&]() -> bool {
        return SetValue(generator, spacing,
                        [](PDF::GTL::CTextGenerator& g, double v) { g.SetWordSpacing(v); });
    });
}

QLX_EXPORT bool QlxPdfContent_TextGenerator_SetHorizontalScaling(TQlxPdfContent_TextGenerator* generator,
                                                                 double scaling) {
    return Barrier([&]() -> bool {
        return SetValue(generator, scaling,
                        [](PDF::GTL::CTextGenerator& g, double v) { g.SetHorizontalScaling(v); });
    });
}

QLX_EXPORT bool QlxPdfContent_TextGenerator_SetLeading(TQlxPdfContent_TextGenerator* generator,
                                                       double leading) {
    return Barrier([&]() -> bool {
        return SetValue(generator, leading, [](PDF::GTL::CTextGenerator& g, double v) { g.SetLeading(v); });
    });
}

QLX_EXPORT bool QlxPdfContent_TextGenerator_SetRise(TQlxPdfContent_TextGenerator* generator, double rise) {
    return Barrier([&]() -> bool {
        return SetValue(generator, rise, [](PDF::GTL::CTextGenerator& g, double v) { g.SetRise(v); });
    });
}

QLX_EXPORT bool QlxPdfContent_TextGenerator_SetFill(TQlxPdfContent_TextGenerator* generator,
                                                    TQlxPdfContent_Paint* paint) {
    return Barrier([&]() -> bool {
        const auto check = [&](ZAZ::CLastErrorSetter& lastError) {
            return IsGivenParamsOf(lastError, paint, generator->m_pDocument, kFillElsewhere.units);
        };
        return Generate(generator, check, [&](PDF::GTL::CTextGenerator& g) {
            if (paint == nullptr) return g.SetFill(nullptr);
            const PDF::GTL::CPaint fill(paint->m_paint);
            g.SetFill(&fill);
        });
    });
}

QLX_EXPORT bool QlxPdfContent_TextGenerator_SetStroke(TQlxPdfContent_TextGenerator* generator,
                                                      TQlxPdfContent_Stroke* stroke) {
    return Barrier([&]() -> bool {
        const auto check = [&](ZAZ::CLastErrorSetter& lastError) {
            return IsGivenParamsOf(lastError, stroke, generator->m_pDocument, kStrokeElsewhere.units);
        };
        return Generate(generator, check, [&](PDF::GTL::CTextGenerator& g) {
            if (stroke == nullptr) return g.SetStroke(nullptr);
            const PDF::GTL::CStrokeParams params(stroke->m_params);
            g.SetStroke(&params);
        });
    });
}
