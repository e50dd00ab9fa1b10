/*
 * Measures how far the glyph procedures of a Type 3 font reach, by running each through a content
 * parser that collects boxes instead of pixels. Paths go to AddPath as they are, while images,
 * forms and text runs go there as rectangles; it applies the current transformation matrix and
 * widens one running box. CType3Font merges the boxes of its procedures and keeps the result, so
 * later calls parse nothing.
 */
#include "content/pdfcharprocbbox.h"

#include <algorithm>
#include <string_view>

#include "object/pdfvalueaccess.h"
#include "zidive/font/pdffontdescriptor.h"
#include "zidive/font/pdfsimplefont.h"

namespace PDF {

namespace {

// The box of the transformed corners.
void TransformBox(const ZAZ::CTransformMatrix& matrix, ZAZ::CRect& box) {
    matrix.Transform(box);
    // A mirroring matrix can swap edges, and AddPath takes its minima from left and bottom alone.
    box.Normalize();
}

}  // namespace

CContentParser* CCharProcBBoxComputer::OnCreate(CDocument* document, IByteStream* stream, const CRect&, int) {
    return new CCharProcBBoxComputer(document, stream);
}

void CCharProcBBoxComputer::AddPath(const ZAZ::CPath& path, bool stroked) {
    if (path.GetCount() == 0) return;
    ZAZ::CRect box;
    path.GetBBox(box);
    if (stroked) {
        // The line width is in user space, so the box grows before the CTM is applied. A line from
        // (0, 0) to (10, 0) of width 2 becomes (-1, -1, 11, 1); ungrown it would have no height
        // and be dropped below.
        const double half = m_gs.m_dLineWidth / 2;
        box = ZAZ::CRect(box.left - half, box.bottom - half, box.right + half, box.top + half);
    }
    TransformBox(m_gs.m_ctm, box);
    if (box.left == box.right || box.bottom == box.top) return;
    m_dLeft = std::min(m_dLeft, box.left);
    m_dBottom = std::min(m_dBottom, box.bottom);
    m_dRight = std::max(m_dRight, box.right);
    m_dTop = std::max(m_dTop, box.top);
}

void CCharProcBBoxComputer::AddRectangle(const ZAZ::CRect& rect, bool stroked) {
    ZAZ::CPath path;
    path.Rectangle(rect);
    AddPath(path, stroked);
}

void CCharProcBBoxComputer::OnInlineImage(const CObjectPtr&) {
    // An image fills the unit square of user space, whatever its size in pixels.
    AddRectangle(ZAZ::CRect(0, 0, 1, 1), false);
}

void CCharProcBBoxComputer::OnInvokeFormXObject(const char* name) {
    if (m_pContext == nullptr) return;
    const CObjectPtr form = m_pContext->m_resources.GetXObject(m_pDocument, name);
    if (form == nullptr || !form->IsDictionary()) return;
    // Only the form's box counts, so a form that paints itself cannot
    // recurse.
    OnSave();
    CTransformMatrix matrix;
    const CObjectPtr entry = form->GetEntry("Matrix");
    if (entry != nullptr && entry->IsArray()) matrix = entry;
    // Lies between save and restore so that the form's matrix affects this one box and not what
    // the procedure paints next.
    OnCTM(matrix);
    CRect box;
    box = form->GetEntry("BBox");
    AddRectangle(box, false);
    OnRestore();
}

namespace {

// The vertical extent of a run's glyphs per unit of font size, in text space.
struct TExtent {
    double low;
    double high;
};

// Used for fonts that state no ascent or descent.
constexpr TExtent kUsualExtent = {-0.25, 0.75};

// Tries the font's own FontBBox for Type 3, then the descriptor, then the usual values; a source
// without height is passed over. A FontBBox from -200 to 800 under a 0.001 matrix gives -0.2 and
// 0.8, the same unit as the descriptor's thousandths.
TExtent GlyphExtent(CFont& font) {
    if (font.GetType() == CFont::kType3) {
        CRect box;
        box = Entry(font, "FontBBox");
        CTransformMatrix matrix;
        font.GetFontMatrix(matrix);
        TransformBox(matrix, box);
        if (box.bottom != box.top) return {box.bottom, box.top};
    }
    const CFontDescriptor* descriptor = font.GetFontDescriptor();
    if (descriptor != nullptr && descriptor->GetAscent() != descriptor->GetDescent())
        return {descriptor->GetDescent() * 0.001, descriptor->GetAscent() * 0.001};
    return kUsualExtent;
}

}  // namespace

void CCharProcBBoxComputer::OnText(const CString& text) {
    CFont* font = m_gs.m_pFont;
    // Copied before the base call, which moves the text matrix on; the run starts at the old
    // position.
    const CTransformMatrix before = m_gs.m_textMatrix;
    CContentParser::OnText(text);
    if (font == nullptr) return;
    // The base moved the text position by the run's advance along the text
    // matrix's first row (second in vertical writing).
    const double x = m_gs.m_bVertical ? before.c : before.a, y = m_gs.m_bVertical ? before.d : before.b;
    const double length = x * x + y * y;
    const double dx = m_gs.m_textMatrix.e - before.e, dy = m_gs.m_textMatrix.f - before.f;
    // Projects the movement onto the row and divides by its squared length, giving the advance in
    // text space. With a = 2 and a movement of 10 this is 20 / 4 = 5, which the matrix turns back
    // into 10 below. A zero row would divide by zero.
    const double advance = length > 0 ? (dx * x + dy * y) / length : 0.0;
    const double size = m_gs.m_dFontSize;
    ZAZ::CRect run;
    if (m_gs.m_bVertical) {
        // Vertical glyphs are taken as one font size wide, centred on the line. The advance may be
        // negative here as in horizontal text, hence the minimum and maximum.
        run = ZAZ::CRect(-size / 2, std::min(0.0, advance), size / 2, std::max(0.0, advance));
    } else {
        const TExtent extent = GlyphExtent(*font);
        run = ZAZ::CRect(std::min(0.0, advance), extent.low * size + m_gs.m_dRise, std::max(0.0, advance),
                         extent.high * size + m_gs.m_dRise);
    }
    const int mode = m_gs.m_iRenderingMode;
    // These text rendering modes stroke the outlines, so the box grows by half the line width; the
    // other modes count as filled.
    const bool stroked = mode == 1 || mode == 2 || mode == 5 || mode == 6;
    // Takes the run from text space to user space; AddPath then adds the CTM.
    TransformBox(before, run);
    AddRectangle(run, stroked);
}

bool CType3Font::GetCharProcsBBox(CRect& rect) {
    if (!m_bBoxMeasured) {
        m_box = Entry(*this, "FontBBox");
        // Set before measuring, with the stated FontBBox in place, so that a call made while the
        // procedures are parsed gets that box instead of starting over.
        m_bBoxMeasured = true;
        m_box = MeasureCharProcs();
    }
    rect = m_box;
    // False for a box without area, though rect is set all the same.
    return m_box.left != m_box.right && m_box.bottom != m_box.top;
}

CRect CType3Font::MeasureCharProcs() {
    // The origin always lies inside.
    CRect box(0, 0, 0, 0);
    const CObjectPtr charProcs = Entry(*this, "CharProcs");
    if (charProcs == nullptr || !charProcs->IsDictionary()) return box;
    CParserContext context(m_pDocument, Entry(*this, "Resources"));
    for (int at = charProcs->GetBegin(); at != charProcs->GetEnd(); at = charProcs->GetNext(at)) {
        const char* name = charProcs->GetKey(at);
        const auto stored = m_charProcs.find(std::string_view(name));
        IByteStream* stream =
            stored != m_charProcs.end() ? stored->second.Get() : StoreCharProc(name, charProcs->GetValue(at));
        if (stream == nullptr || !stream->IsValid()) continue;
        CCharProcBBoxComputer computer(m_pDocument, stream);
        computer.ParseContent(&context, false);
        const ZAZ::CRect measured = computer.GetBox();
        box.left = std::min(box.left, measured.left);
        box.bottom = std::min(box.bottom, measured.bottom);
        box.right = std::max(box.right, measured.right);
        box.top = std::max(box.top, measured.top);
    }
    return box;
}

}  // namespace PDF
