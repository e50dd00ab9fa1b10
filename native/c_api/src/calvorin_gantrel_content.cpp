// Content generation of the C interface: a generator on the content of a
// page or group paints paths, texts, images and masks, clips, saves, restores
// and transforms, and adds its stream when it closes.
#include "calvorin_gantrel_content.h"

#include <cmath>

#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_fonts.h"
#include "calvorin_gantrel_images.h"
#include "calvorin_gantrel_paints.h"
#include "calvorin_gantrel_paths.h"
#include "calvorin_gantrel_strokes.h"
#include "calvorin_gantrel_text.h"
#include "radeze/bselog.h"
#include "zidive/gtl/gtlpaint.h"

namespace {

constexpr CWideLiteral kAppended(
    "The page or group associated with the content argument has already been appended.");
constexpr CWideLiteral kFillInvalid("The fill object is not valid.");
constexpr CWideLiteral kFillElsewhere("The fill object belongs to a different document.");
constexpr CWideLiteral kStrokeInvalid("The stroke object is not valid.");
constexpr CWideLiteral kStrokeElsewhere("The stroke object belongs to a different document.");
constexpr CWideLiteral kTextElsewhere("The text object belongs to a different document.");
constexpr CWideLiteral kCharactersReplaced(
    "The text was written; characters that its fonts cannot show were replaced.");
constexpr CWideLiteral kImageElsewhere("The image object belongs to a different document.");
constexpr CWideLiteral kMaskElsewhere("The image mask object belongs to a different document.");
constexpr CWideLiteral kPaintElsewhere("The paint object belongs to a different document.");
constexpr CWideLiteral kNoMask("The image mask object is not a mask");

// A transformation that can be inverted and has only finite entries (a
// non-finite one would reach the content as numbers no reader takes).
constexpr double kSingularDeterminant = 1e-15;

bool IsUsableTransform(const TQlxGeomReal_AffineTransform* t) {
    if (t == nullptr) return false;
    for (const double entry : {t->a, t->b, t->c, t->d, t->e, t->f})
        if (!std::isfinite(entry)) return false;
    return std::fabs(t->a * t->d - t->b * t->c) > kSingularDeterminant;
}

// Runs the operation on a usable generator (code 2 otherwise) when check
// stores no refusal; a refusal of the document adapter gives code 3 with its
// text.
template <class Check, class Operation>
bool Generate(TQlxPdfContent_ContentGenerator* generator, Check&& check, Operation&& operation) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(generator)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    if (!check(lastError)) return false;
    try {
        return operation(*generator->m_pGenerator, lastError);
    } catch (const ZAZ::CError* error) {
        lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, const_cast<ZAZ::CError*>(error));
        return false;
    }
}

const auto kNoCheck = [](ZAZ::CLastErrorSetter&) { return true; };

// Stores a refusal of code (with text) and answers false.
bool Refuse(ZAZ::CLastErrorSetter& lastError, TQlx_ErrorCode code, const unsigned short* text = nullptr) {
    lastError = new CAPIError(code, text);
    return false;
}

// Whether params, when given, is usable and of document; the refusal texts
// name its kind.
template <class H>
bool IsGivenParamsOf(ZAZ::CLastErrorSetter& lastError, H* params, TQlxPdf_Document* document,
                     const unsigned short* invalid, const unsigned short* elsewhere) {
    if (params == nullptr) return true;
    if (!IsUsableHandle(params)) return Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, invalid);
    if (params->m_pDocument != document) return Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, elsewhere);
    return true;
}

// The answer of a painting operation of the helper layer: a refusal gives
// code 3 with its text.
bool Answer(ZAZ::CLastErrorSetter& lastError, const cvrn::Result<cvrn::Ok>& result) {
    if (result.ok()) return true;
    lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, result.error().message.c_str());
    return false;
}

}  // namespace

// ---- Handle classes ------------------------------------------------------------

PDF::GTL::CParentTreeTracker& TQlxPdf_Document::GetParentTreeTracker() {
    if (m_pParentTreeTracker == nullptr) m_pParentTreeTracker = cvrn::ContentGenerator::makeTracker();
    return *m_pParentTreeTracker;
}

std::uint32_t TQlxPdfContent_Content::GetHashCode() const {
    const PDF::GTL::CContent* content = m_pContent;
    return Crc32(0, &content, sizeof content);
}

bool TQlxPdfContent_Content::IsEqualTo(TQlxPdfContent_Content* other) {
    return m_pContent != nullptr && m_pContent->Equals(other->m_pContent.Get());
}

TQlxPdfContent_ContentGenerator::~TQlxPdfContent_ContentGenerator() {
    if (m_bOpen)
        CVRN_LOG_ERROR(ZAZ::Logging::sz_CApi, "Disposing of content generator that has not been closed.");
}

bool TQlxPdfContent_ContentGenerator::DoClose() {
    if (!m_bOpen) return false;
    m_bOpen = false;
    m_pDocument = nullptr;
    try {
        for (; m_nSaved > 0; --m_nSaved) m_pGenerator->restore();
        return m_pGenerator->end();
    } catch (const ZAZ::CError*) {
        return false;
    }
}

// ---- Creation ------------------------------------------------------------------

QLX_EXPORT TQlxPdfContent_ContentGenerator* QlxPdfContent_ContentGenerator_New(
    TQlxPdfContent_Content* content, bool prepend) {
    return Barrier([&]() -> TQlxPdfContent_ContentGenerator* {
        ZAZ::CLastErrorSetter lastError;
        const bool usable = IsUsableHandle(content);
        TQlxPdf_Document* document = usable ? content->m_pDocument : nullptr;
        if (usable &&
            (document == nullptr || !IsUsableHandle(document) || document->GetOutputDocument() == nullptr)) {
            Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorDocReadOnly);
            return nullptr;
        }
        if (!usable) {
            Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
            return nullptr;
        }
        if (!content->m_pContent->CanAddContentStream(prepend)) {
            Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kAppended.units);
            return nullptr;
        }
        auto* generator = new TQlxPdfContent_ContentGenerator(
            document, cvrn::ContentGenerator::open(*content->m_pContent, prepend, content->m_pTagger,
                                                   document->GetParentTreeTracker()));
        generator->OnAddRef();
        return generator;
    });
}

// ---- Graphics state ------------------------------------------------------------

QLX_EXPORT bool QlxPdfContent_ContentGenerator_Save(TQlxPdfContent_ContentGenerator* generator) {
    return Barrier([&]() -> bool {
        return Generate(generator, kNoCheck, [&](cvrn::ContentGenerator& g, ZAZ::CLastErrorSetter&) {
            ++generator->m_nSaved;
            return g.save();
        });
    });
}

QLX_EXPORT bool QlxPdfContent_ContentGenerator_Restore(TQlxPdfContent_ContentGenerator* generator) {
    return Barrier([&]() -> bool {
        // A restore of a state the host did not save would undo the page's own
        // save, and what follows the stream would run under this content's state.
        const auto check = [&](ZAZ::CLastErrorSetter& lastError) {
            return generator->m_nSaved > 0 || Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        };
        return Generate(generator, check, [&](cvrn::ContentGenerator& g, ZAZ::CLastErrorSetter&) {
            --generator->m_nSaved;
            return g.restore();
        });
    });
}

QLX_EXPORT bool QlxPdfContent_ContentGenerator_Transform(TQlxPdfContent_ContentGenerator* generator,
                                                         const TQlxGeomReal_AffineTransform* transform) {
    return Barrier([&]() -> bool {
        const auto check = [&](ZAZ::CLastErrorSetter& lastError) {
            return IsUsableTransform(transform) || Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        };
        return Generate(generator, check, [&](cvrn::ContentGenerator& g, ZAZ::CLastErrorSetter&) {
            g.transform({transform->a, transform->b, transform->c, transform->d, transform->e, transform->f});
            return true;
        });
    });
}

// ---- Painting and clipping -----------------------------------------------------

QLX_EXPORT bool QlxPdfContent_ContentGenerator_PaintPath(TQlxPdfContent_ContentGenerator* generator,
                                                         TQlxPdfContent_Path* path, TQlxPdfContent_Fill* fill,
                                                         TQlxPdfContent_Stroke* stroke) {
    return Barrier([&]() -> bool {
        const auto check = [&](ZAZ::CLastErrorSetter& lastError) {
            TQlxPdf_Document* document = generator->m_pDocument;
            if (!IsUsableHandle(path)) return Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
            return IsGivenParamsOf(lastError, fill, document, kFillInvalid.units, kFillElsewhere.units) &&
                   IsGivenParamsOf(lastError, stroke, document, kStrokeInvalid.units, kStrokeElsewhere.units);
        };
        return Generate(generator, check, [&](cvrn::ContentGenerator& g, ZAZ::CLastErrorSetter& lastError) {
            DOC::CFillParams fillParams;
            if (fill != nullptr) {
                fillParams = fill->m_params;
                // Only 1 names the even-odd rule.
                fillParams.m_eFillRule =
                    fill->m_params.m_eFillRule == ePDFEvenOdd ? ePDFEvenOdd : ePDFNonZeroWinding;
            }
            PDF::GTL::CStrokeParams strokeParams(stroke != nullptr ? stroke->m_params : DOC::CStrokeParams());
            return Answer(lastError, g.paintPath(path->m_path, fill != nullptr ? &fillParams : nullptr,
                                                 stroke != nullptr ? &strokeParams : nullptr));
        });
    });
}

QLX_EXPORT bool QlxPdfContent_ContentGenerator_ClipWithPath(TQlxPdfContent_ContentGenerator* generator,
                                                            TQlxPdfContent_Path* path,
                                                            TQlxPdfContent_InsideRule rule) {
    return Barrier([&]() -> bool {
        const auto check = [&](ZAZ::CLastErrorSetter& lastError) {
            return IsUsableHandle(path) || Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        };
        return Generate(generator, check, [&](cvrn::ContentGenerator& g, ZAZ::CLastErrorSetter&) {
            return g.clipWithPath(path->m_path, rule == 1);
        });
    });
}

namespace {

// Paints or clips with a generated text of the generator's document. The
// text is written even where a font cannot show a character (it shows a
// replacement): the answer is true, and the last error, code 10, reports the
// replacement, so that a host does not write the text a second time.
bool PaintOrClipWithText(TQlxPdfContent_ContentGenerator* generator, TQlxPdfContent_Text* text, bool clip) {
    const auto check = [&](ZAZ::CLastErrorSetter& lastError) {
        if (!IsUsableHandle(text) || text->m_pText == nullptr)
            return Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        return text->m_pDocument == generator->m_pDocument ||
               Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kTextElsewhere.units);
    };
    return Generate(generator, check, [&](cvrn::ContentGenerator& g, ZAZ::CLastErrorSetter& lastError) {
        PDF::GTL::CText& painted = *text->m_pText;
        if (!(clip ? g.clipWithText(painted) : g.paintText(painted)))
            lastError = new CAPIError(QLX_ERROR_GENERIC, kCharactersReplaced.units);
        return true;
    });
}

}  // namespace

QLX_EXPORT bool QlxPdfContent_ContentGenerator_PaintText(TQlxPdfContent_ContentGenerator* generator,
                                                         TQlxPdfContent_Text* text) {
    return Barrier([&]() -> bool { return PaintOrClipWithText(generator, text, false); });
}

QLX_EXPORT bool QlxPdfContent_ContentGenerator_ClipWithText(TQlxPdfContent_ContentGenerator* generator,
                                                            TQlxPdfContent_Text* text) {
    return Barrier([&]() -> bool { return PaintOrClipWithText(generator, text, true); });
}

namespace {

// The target rectangle as the helper layer takes it.
cvrn::ContentGenerator::Rectangle ToTarget(const TQlxGeomReal_Rectangle& r) {
    return {.left = r.left, .right = r.right, .top = r.top, .bottom = r.bottom};
}

}  // namespace

QLX_EXPORT bool QlxPdfContent_ContentGenerator_PaintImage(TQlxPdfContent_ContentGenerator* generator,
                                                          TQlxPdfContent_Image* image,
                                                          const TQlxGeomReal_Rectangle* target) {
    return Barrier([&]() -> bool {
        const auto check = [&](ZAZ::CLastErrorSetter& lastError) {
            if (!IsUsableHandle(image) || target == nullptr)
                return Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
            return image->m_pDocument == generator->m_pDocument ||
                   Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kImageElsewhere.units);
        };
        return Generate(generator, check, [&](cvrn::ContentGenerator& g, ZAZ::CLastErrorSetter&) {
            return g.paintImage(image->m_image, ToTarget(*target));
        });
    });
}

QLX_EXPORT bool QlxPdfContent_ContentGenerator_PaintImageMask(TQlxPdfContent_ContentGenerator* generator,
                                                              TQlxPdfContent_ImageMask* mask,
                                                              const TQlxGeomReal_Rectangle* target,
                                                              TQlxPdfContent_Paint* paint) {
    return Barrier([&]() -> bool {
        const auto check = [&](ZAZ::CLastErrorSetter& lastError) {
            if (target == nullptr || !IsUsableHandle(mask) || !IsUsableHandle(paint))
                return Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
            if (mask->m_pDocument != generator->m_pDocument)
                return Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kMaskElsewhere.units);
            if (paint->m_pDocument != generator->m_pDocument)
                return Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kPaintElsewhere.units);
            return mask->m_image.IsImageMask() ||
                   Refuse(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kNoMask.units);
        };
        return Generate(generator, check, [&](cvrn::ContentGenerator& g, ZAZ::CLastErrorSetter& lastError) {
            PDF::GTL::CPaint painted(paint->m_paint);
            return Answer(lastError, g.paintImageMask(mask->m_image, painted, ToTarget(*target)));
        });
    });
}
