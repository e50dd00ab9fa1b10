// Stroke and fill parameters of the C interface. The geometry of a stroke is
// checked as it is set: what the content would carry must be a number a
// reader takes and a width or dash pattern that draws.
#include "calvorin_gantrel_strokes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_paints.h"
#include "calvorin_gantrel_text.h"

namespace {

constexpr CWideLiteral kPaintElsewhere("The paint object belongs to a different document.");

template <class H>
H* Handed(H* handle) {
    handle->OnAddRef();
    return handle;
}

// A line width: finite and not negative (0 is the thinnest line).
bool IsWidth(double width) {
    return std::isfinite(width) && width >= 0;
}

// Dash lengths: finite, not negative and not all zero.
bool IsDashPattern(const double* values, int count) {
    if (count < 0 || (count > 0 && values == nullptr)) return false;
    bool anyLength = false;
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]) || values[i] < 0) return false;
        anyLength = anyLength || values[i] > 0;
    }
    return count == 0 || anyLength;
}

template <class H>
H* MakeFrom(TQlxPdfContent_Paint* paint) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(paint)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return nullptr;
    }
    return Handed(new H(paint->m_pDocument, paint->m_paint));
}

// Reads a field of a usable handle; failure (code 2) otherwise.
template <class H, class R, class Read>
R Get(H* handle, R failure, Read&& read) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(handle)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return failure;
    }
    return read(handle->m_params);
}

// Whether the handle may be changed: usable (code 2) and of a writable
// document (code 1 with text).
template <class H>
bool IsChangeable(H* handle, ZAZ::CLastErrorSetter& lastError) {
    if (!IsUsableHandle(handle)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    if (handle->m_pDocument->GetOutputDocument() == nullptr) {
        lastError = new CAPIError(QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
        return false;
    }
    return true;
}

// Changes a changeable handle when the value is acceptable (code 3).
template <class H, class Change>
bool Set(H* handle, bool acceptable, Change&& change) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsChangeable(handle, lastError)) return false;
    if (!acceptable) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return false;
    }
    change(handle->m_params);
    return true;
}

template <class H>
TQlxPdfContent_Paint* GetPaint(H* handle) {
    return Get(handle, static_cast<TQlxPdfContent_Paint*>(nullptr), [&](const auto& params) {
        return Handed(new TQlxPdfContent_Paint(handle->m_pDocument, params.m_paint));
    });
}

template <class H>
bool SetPaint(H* handle, TQlxPdfContent_Paint* paint) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsChangeable(handle, lastError)) return false;
    if (!IsUsableHandle(paint)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return false;
    }
    if (paint->m_pDocument != handle->m_pDocument) {
        lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, kPaintElsewhere.units);
        return false;
    }
    handle->m_params.m_paint = paint->m_paint;
    return true;
}

}  // namespace

// ---- Strokes -------------------------------------------------------------------

QLX_EXPORT TQlxPdfContent_Stroke* QlxPdfContent_Stroke_New(TQlxPdfContent_Paint* paint, double width) {
    return Barrier([&]() -> TQlxPdfContent_Stroke* {
        if (IsUsableHandle(paint) && !IsWidth(width))
            return FailWith<TQlxPdfContent_Stroke*>(QLX_ERROR_ILLEGAL_ARGUMENT);
        TQlxPdfContent_Stroke* stroke = MakeFrom<TQlxPdfContent_Stroke>(paint);
        if (stroke != nullptr) stroke->m_params.m_shape.m_dLineWidth = width;
        return stroke;
    });
}

QLX_EXPORT TQlxPdfContent_Paint* QlxPdfContent_Stroke_GetPaint(TQlxPdfContent_Stroke* stroke) {
    return Barrier([&]() -> TQlxPdfContent_Paint* { return GetPaint(stroke); });
}

QLX_EXPORT bool QlxPdfContent_Stroke_SetPaint(TQlxPdfContent_Stroke* stroke, TQlxPdfContent_Paint* paint) {
    return Barrier([&]() -> bool { return SetPaint(stroke, paint); });
}

QLX_EXPORT double QlxPdfContent_Stroke_GetLineWidth(TQlxPdfContent_Stroke* stroke) {
    return Barrier([&]() -> double {
        return Get(stroke, -1.0, [](const DOC::CStrokeParams& p) { return p.m_shape.m_dLineWidth; });
    });
}

QLX_EXPORT bool QlxPdfContent_Stroke_SetLineWidth(TQlxPdfContent_Stroke* stroke, double width) {
    return Barrier([&]() -> bool {
        return Set(stroke, IsWidth(width), [=](DOC::CStrokeParams& p) { p.m_shape.m_dLineWidth = width; });
    });
}

QLX_EXPORT TQlxPdfContent_LineCapStyle QlxPdfContent_Stroke_GetLineCapStyle(TQlxPdfContent_Stroke* stroke) {
    return Barrier([&]() -> TQlxPdfContent_LineCapStyle {
        return Get(stroke, 0, [](const DOC::CStrokeParams& p) { return p.m_shape.m_nLineCap; });
    });
}

QLX_EXPORT bool QlxPdfContent_Stroke_SetLineCapStyle(TQlxPdfContent_Stroke* stroke,
                                                     TQlxPdfContent_LineCapStyle cap) {
    return Barrier([&]() -> bool {
        return Set(stroke, true, [=](DOC::CStrokeParams& p) { p.m_shape.m_nLineCap = cap; });
    });
}

QLX_EXPORT TQlxPdfContent_LineJoinStyle QlxPdfContent_Stroke_GetLineJoinStyle(TQlxPdfContent_Stroke* stroke) {
    return Barrier([&]() -> TQlxPdfContent_LineJoinStyle {
        return Get(stroke, 0, [](const DOC::CStrokeParams& p) { return p.m_shape.m_nLineJoin; });
    });
}

QLX_EXPORT bool QlxPdfContent_Stroke_SetLineJoinStyle(TQlxPdfContent_Stroke* stroke,
                                                      TQlxPdfContent_LineJoinStyle join) {
    return Barrier([&]() -> bool {
        return Set(stroke, true, [=](DOC::CStrokeParams& p) { p.m_shape.m_nLineJoin = join; });
    });
}

QLX_EXPORT int QlxPdfContent_Stroke_GetDashArray(TQlxPdfContent_Stroke* stroke, double* buffer, size_t size) {
    return Barrier([&]() -> int {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(stroke)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return -1;
        }
        const std::vector<double>& dashes = stroke->m_params.m_shape.m_dashArray;
        if (buffer == nullptr) return static_cast<int>(dashes.size());
        if (size < dashes.size()) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return -1;
        }
        std::copy(dashes.begin(), dashes.end(), buffer);
        return static_cast<int>(dashes.size());
    });
}

QLX_EXPORT bool QlxPdfContent_Stroke_SetDashArray(TQlxPdfContent_Stroke* stroke, const double* values,
                                                  int count) {
    return Barrier([&]() -> bool {
        return Set(stroke, IsDashPattern(values, count), [=](DOC::CStrokeParams& p) {
            p.m_shape.m_dashArray.assign(values, values + std::max(count, 0));
        });
    });
}

QLX_EXPORT double QlxPdfContent_Stroke_GetDashPhase(TQlxPdfContent_Stroke* stroke) {
    return Barrier([&]() -> double {
        return Get(stroke, -1.0, [](const DOC::CStrokeParams& p) { return p.m_shape.m_dDashPhase; });
    });
}

QLX_EXPORT bool QlxPdfContent_Stroke_SetDashPhase(TQlxPdfContent_Stroke* stroke, double phase) {
    return Barrier([&]() -> bool {
        return Set(stroke, std::isfinite(phase),
                   [=](DOC::CStrokeParams& p) { p.m_shape.m_dDashPhase = phase; });
    });
}

QLX_EXPORT double QlxPdfContent_Stroke_GetMiterLimit(TQlxPdfContent_Stroke* stroke) {
    return Barrier([&]() -> double {
        return Get(stroke, -1.0, [](const DOC::CStrokeParams& p) { return p.m_shape.m_dMiterLimit; });
    });
}

QLX_EXPORT bool QlxPdfContent_Stroke_SetMiterLimit(TQlxPdfContent_Stroke* stroke, double limit) {
    return Barrier([&]() -> bool {
        return Set(stroke, std::isfinite(limit),
                   [=](DOC::CStrokeParams& p) { p.m_shape.m_dMiterLimit = limit; });
    });
}

// ---- Fills ---------------------------------------------------------------------

QLX_EXPORT TQlxPdfContent_Fill* QlxPdfContent_Fill_New(TQlxPdfContent_Paint* paint) {
    return Barrier([&]() -> TQlxPdfContent_Fill* { return MakeFrom<TQlxPdfContent_Fill>(paint); });
}

QLX_EXPORT TQlxPdfContent_Paint* QlxPdfContent_Fill_GetPaint(TQlxPdfContent_Fill* fill) {
    return Barrier([&]() -> TQlxPdfContent_Paint* { return GetPaint(fill); });
}

QLX_EXPORT bool QlxPdfContent_Fill_SetPaint(TQlxPdfContent_Fill* fill, TQlxPdfContent_Paint* paint) {
    return Barrier([&]() -> bool { return SetPaint(fill, paint); });
}

QLX_EXPORT TQlxPdfContent_InsideRule QlxPdfContent_Fill_GetInsideRule(TQlxPdfContent_Fill* fill) {
    return Barrier([&]() -> TQlxPdfContent_InsideRule {
        return Get(fill, 0, [](const DOC::CFillParams& p) {
            return static_cast<TQlxPdfContent_InsideRule>(p.m_eFillRule);
        });
    });
}

QLX_EXPORT bool QlxPdfContent_Fill_SetInsideRule(TQlxPdfContent_Fill* fill, TQlxPdfContent_InsideRule rule) {
    return Barrier([&]() -> bool {
        return Set(fill, true, [=](DOC::CFillParams& p) { p.m_eFillRule = static_cast<TPDFFillRule>(rule); });
    });
}
