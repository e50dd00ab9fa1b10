/*
 * Gathers the settings for painting one path: a fill, a stroke, and the clip, flatness and intent
 * that belong to neither. The constructor sends the colour side of fill and stroke through one
 * helper, then adds the fill rule to the one and the line shape to the other.
 */
#include "cvrndoc/docgraphics.h"

namespace DOC {

namespace {

void SetPaint(CPaint& paint, IColorSpace* colorSpace, const CColor& color, IPattern* pattern, double alpha,
              TAlphaSource alphaSource, TOverprint overprint, TBlendMode blendMode) {
    // Both pointers are stored without a check, so a null colour space or pattern stays null in
    // the paint.
    paint.m_pColorSpace = colorSpace;
    paint.m_color = color;
    paint.m_pPattern = pattern;
    paint.m_transparency.m_dAlpha = alpha;
    paint.m_transparency.m_eAlphaSource = alphaSource;
    paint.m_transparency.m_eBlendMode = blendMode;
    paint.m_eOverprint = overprint;
}

}  // namespace

CPathParams::CPathParams(IColorSpace* fillColorSpace, const CColor& fillColor, IPattern* fillPattern,
                         double fillAlpha, TAlphaSource fillAlphaSource, TOverprint fillOverprint,
                         TPDFFillRule fillRule, IColorSpace* strokeColorSpace, const CColor& strokeColor,
                         IPattern* strokePattern, double strokeAlpha, TAlphaSource strokeAlphaSource,
                         TOverprint strokeOverprint, const CStrokeShape& strokeShape, bool clip,
                         TPDFFillRule clipRule, double flatness, TRenderingIntent intent,
                         TBlendMode blendMode)
    : m_bClip(clip), m_eClipRule(clipRule), m_dFlatness(flatness), m_eIntent(intent) {
    // One blend mode serves both paints: the same value goes to the stroke below, while alpha,
    // alpha source and overprint are separate.
    SetPaint(m_fill.m_paint, fillColorSpace, fillColor, fillPattern, fillAlpha, fillAlphaSource,
             fillOverprint, blendMode);
    m_fill.m_eFillRule = fillRule;
    SetPaint(m_stroke.m_paint, strokeColorSpace, strokeColor, strokePattern, strokeAlpha, strokeAlphaSource,
             strokeOverprint, blendMode);
    m_stroke.m_shape = strokeShape;
}

}  // namespace DOC
