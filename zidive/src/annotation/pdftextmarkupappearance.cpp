// The normal appearances of text-markup annotations, drawn per quadrilateral
// in the coordinates of the rectangle: highlight bands blended with Multiply,
// underlines below the base line, strike-outs through the text and squiggly
// underlines as a band filled with a zig-zag tiling pattern in the
// annotation's colour.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "annotation/pdftextmarkupform.h"
#include "zidive/annotation/pdftextmarkupannotation.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

// Below this in size the run of the base line across x counts as none: the
// base line is vertical.
constexpr double kVertical = 1e-6;
// The line width per unit of text height.
constexpr double kLineWidthPerHeight = 1.0 / 12;
// The underline lies this many line widths beyond the base line.
constexpr double kUnderlineOffset = 1.75;
// One cell of the squiggle: a zig-zag from (0, 1) up to (5, 11) and down to
// (10, 1), in a cell 10 wide whose rows repeat every 13.
constexpr const char* kSquiggle = "q 1 i 1 J 1 j 1 w [] 0 d 0 1 m 5 11 l 10 1 l S Q\n";
constexpr double kSquiggleCellHeight = 12;
// The squiggle's unit per line width, and its horizontal stretch.
constexpr double kSquiggleUnit = 3.0 / 13;
constexpr double kSquiggleStretch = 1.75;

struct TPoint {
    double x, y;
};

TPoint operator+(TPoint a, TPoint b) {
    return {a.x + b.x, a.y + b.y};
}

TPoint operator*(double s, TPoint p) {
    return {s * p.x, s * p.y};
}

double Distance(TPoint a, TPoint b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// One quadrilateral in the form's coordinates: P1 to P2 the top edge, P3 to
// P4 the base line.
struct TQuad {
    TPoint p1, p2, p3, p4;

    double Height() const { return Distance(p1, p3); }
    double Length() const { return Distance(p3, p4); }
    double dx() const { return p4.x - p3.x; }
    double dy() const { return p4.y - p3.y; }
};

// The complete groups of eight numbers, moved by the rectangle's lower-left
// corner.
std::vector<TQuad> QuadsOf(const std::vector<double>& numbers, const CRect& rect) {
    std::vector<TQuad> quads;
    quads.reserve(numbers.size() / 8);
    for (std::size_t at = 0; at + 8 <= numbers.size(); at += 8) {
        const double* n = numbers.data() + at;
        auto point = [&rect, n](int i) { return TPoint{n[2 * i] - rect.left, n[2 * i + 1] - rect.bottom}; };
        quads.push_back({point(0), point(1), point(2), point(3)});
    }
    return quads;
}

CObjectPtr Name(const char* name) {
    return CObjectPtr(new CNameObject(name));
}

CObjectPtr Integer(int value) {
    return CObjectPtr(new CIntegerObject(value));
}

bool IsPdfA1(const CCompliance* compliance) {
    return compliance != nullptr && compliance->IsPDFA() && compliance->GetPart() == 1;
}

}  // namespace

bool AllowsTransparency(CDocument& document) {
    return !IsPdfA1(&document.GetCompliance()) &&
           !(document.GetFile() != nullptr && IsPdfA1(document.GetFile()->GetValidateCompliance()));
}

namespace {

// PDF/A-1 allows no blend mode but Normal: there the band is painted over
// the text, as viewers without transparency draw highlights anyway.
void DrawHighlight(CContentGeneratorEx& generator, CDocument& document, CColorSpace* space,
                   const CColor& color, const std::vector<TQuad>& quads, double width, double height) {
    generator.SetFillColorSpace(space);
    generator.SetFillColor(color, CObjectPtr());
    if (AllowsTransparency(document)) {
        generator.SetGraphicsStateParameter("BM", Name("Multiply"));
        generator.SetGraphicsStateParameter("AIS", CObjectPtr(new CBooleanObject(false)));
    }
    if (quads.empty()) {
        generator.Move(0, 0);
        generator.Line(width, 0);
        generator.Line(width, height);
        generator.Line(0, height);
        generator.CloseSubpath();
    }
    for (const TQuad& q : quads) {
        generator.Move(q.p1.x, q.p1.y);
        generator.Line(q.p2.x, q.p2.y);
        generator.Line(q.p4.x, q.p4.y);
        generator.Line(q.p3.x, q.p3.y);
        generator.CloseSubpath();
    }
    generator.FillPath();
}

void StrokeSegment(CContentGeneratorEx& generator, TPoint from, TPoint to) {
    generator.Move(from.x, from.y);
    generator.Line(to.x, to.y);
    generator.StrokePath();
}

// The direction of the base line from P3 to P4, in all four quadrants: text
// turned more than a quarter runs towards negative x.
double BaseLineAngle(const TQuad& q) {
    return std::atan2(q.dy(), q.dx());
}

// The line beyond the base line, on the side away from the text.
void DrawUnderline(CContentGeneratorEx& generator, const TQuad& q) {
    TPoint normal;
    if (std::fabs(q.dx()) > kVertical) {
        const double angle = BaseLineAngle(q) + std::numbers::pi / 2;
        normal = {std::cos(angle), std::sin(angle)};
    } else {
        normal = q.dy() < 0 ? TPoint{1, 0} : TPoint{-1, 1.2246467991473532e-16};
    }
    const TPoint offset = kUnderlineOffset * q.Height() * kLineWidthPerHeight * normal;
    StrokeSegment(generator, q.p3 + offset, q.p4 + offset);
}

// The line 4/9 of the way from the base line to the top edge.
void DrawStrikeOut(CContentGeneratorEx& generator, const TQuad& q) {
    StrokeSegment(generator, (1.0 / 9) * (4 * q.p1 + 5 * q.p3), (1.0 / 9) * (4 * q.p2 + 5 * q.p4));
}

// The pattern space and cell matrix of one squiggly band: the squiggle's
// unit scaled, turned along the base line and moved to its start.
CTransformMatrix SquiggleMatrix(const TQuad& q, double unit) {
    double cosine, sine;
    if (std::fabs(q.dx()) > kVertical) {
        const double angle = BaseLineAngle(q);
        cosine = std::cos(angle), sine = std::sin(angle);
    } else {
        cosine = 6.123233995736766e-17, sine = q.dy() < 0 ? -1 : 1;
    }
    CTransformMatrix matrix(cosine, sine, -sine, cosine, q.p3.x, q.p3.y);
    matrix.Concatenate(CTransformMatrix(kSquiggleStretch * unit, 0, 0, unit, 0, 0));
    return matrix;
}

// A new uncoloured tiling pattern of one squiggle cell in matrix; empty when
// the file makes no object.
CObjectPtr SquigglePattern(CDocument& document, const CTransformMatrix& matrix) {
    CFile* file = document.GetFile();
    const CObjectPtr pattern = file != nullptr ? file->CreateObject(0, 0, kNoObjectStream) : CObjectPtr();
    if (pattern == nullptr) return pattern;
    pattern->AddEntry("BBox", static_cast<CObjectPtr>(CRect(0, 0, 10, kSquiggleCellHeight)));
    pattern->AddEntry("PaintType", Integer(2));
    pattern->AddEntry("PatternType", Integer(1));
    pattern->AddEntry("TilingType", Integer(3));
    pattern->AddEntry("Resources", CObjectPtr(new CDictionaryObject()));
    pattern->AddEntry("Type", Name("Pattern"));
    pattern->AddEntry("XStep", Integer(10));
    pattern->AddEntry("YStep", Integer(13));
    pattern->AddEntry("Matrix", static_cast<CObjectPtr>(matrix));
    const CByteStreamPtr encoder = pattern->GetEncodeFilter("FlateDecode", CObjectPtr());
    if (encoder != nullptr)
        encoder->Write(reinterpret_cast<const unsigned char*>(kSquiggle),
                       static_cast<unsigned long>(std::strlen(kSquiggle)));
    return pattern;
}

void DrawSquiggly(CContentGeneratorEx& generator, CDocument& document, CColorSpace* space,
                  const CColor& color, const TQuad& q) {
    const double unit = q.Height() * kLineWidthPerHeight * kSquiggleUnit;
    const CTransformMatrix matrix = SquiggleMatrix(q, unit);
    const CObjectPtr pattern = SquigglePattern(document, matrix);
    const CObjectPtr definition(new CArrayObject());
    definition->Add(Name("Pattern"));
    definition->Add(static_cast<const CObjectPtr&>(*space));
    CColorSpace* patternSpace = CColorSpace::Create(&document, definition);
    if (pattern == nullptr || patternSpace == nullptr) return;
    generator.SetFillColorSpace(patternSpace);
    generator.SetFillColor(color, pattern);
    generator.Save();
    generator.CTM(matrix);
    generator.Rectangle(0, 0, q.Length() / unit / kSquiggleStretch, kSquiggleCellHeight);
    generator.FillPath();
    generator.Restore();
}

// What the marks are drawn with.
struct TPaint {
    CAnnotation::TPDFAnnotation type;
    CColorSpace* space;
    CColor color;
};

void DrawMarks(CContentGeneratorEx& generator, CDocument& document, const TPaint& paint,
               const std::vector<TQuad>& quads, double width, double height) {
    if (paint.type == CAnnotation::eHighlight)
        return DrawHighlight(generator, document, paint.space, paint.color, quads, width, height);
    for (const TQuad& q : quads) {
        generator.LineWidth(q.Height() * kLineWidthPerHeight);
        if (paint.type == CAnnotation::eSquiggly) {
            DrawSquiggly(generator, document, paint.space, paint.color, q);
            continue;
        }
        generator.SetStrokeColorSpace(paint.space);
        generator.SetStrokeColor(paint.color, CObjectPtr());
        if (paint.type == CAnnotation::eUnderline)
            DrawUnderline(generator, q);
        else
            DrawStrikeOut(generator, q);
    }
}

}  // namespace

CObjectPtr DrawMarkupForm(CDocument& document, double width, double height,
                          const std::function<void(CContentGeneratorEx&)>& draw) {
    const CObjectPtr form = document.CreateForm(CRect(0, 0, width, height));
    if (form == nullptr) return form;
    const CObjectPtr resources(new CDictionaryObject());
    {
        // The encoder completes its data when the last reference to it goes.
        const CByteStreamPtr encoder = form->GetEncodeFilter("FlateDecode", CObjectPtr());
        CContentGeneratorEx generator(&document, resources, encoder.Get());
        generator.m_iPrecision = 6;
        draw(generator);
        generator.EndStream();
    }
    form->AddEntry("Resources", resources);
    return form;
}

void FillHighlightBox(CContentGeneratorEx& generator, CDocument& document, CColorSpace* space,
                      const CColor& color, double width, double height) {
    DrawHighlight(generator, document, space, color, std::vector<TQuad>(), width, height);
}

namespace {

// The rectangle grown to hold every corner of the complete quadrilaterals.
CRect HoldingRect(const CRect& rect, const std::vector<double>& numbers) {
    CRect grown = rect;
    for (std::size_t at = 0; at + 8 <= numbers.size(); at += 8) {
        for (std::size_t corner = at; corner < at + 8; corner += 2) {
            const double x = numbers[corner], y = numbers[corner + 1];
            if (!std::isfinite(x) || !std::isfinite(y)) continue;
            grown.left = std::min(grown.left, x), grown.right = std::max(grown.right, x);
            grown.bottom = std::min(grown.bottom, y), grown.top = std::max(grown.top, y);
        }
    }
    return grown;
}

}  // namespace

// Readers mark the quadrilaterals wherever they lie: a rectangle that leaves
// some out grows to hold them, or the appearance would cut them off.
bool CTextMarkupAnnotation::CreateAppearance(TAnnotAPKey key, const char* state, bool) {
    const TPDFAnnotation type = GetType();
    if (type < eHighlight || type > eStrikeOut) return false;
    CDocument* document = GetDocument();
    if (document == nullptr) return false;
    if (const CRect held = GetRect(), grown = HoldingRect(held, GetHeldQuadPoints());
        grown.left != held.left || grown.bottom != held.bottom || grown.right != held.right ||
        grown.top != held.top)
        SetRect(grown);
    const CRect rect = GetRect();
    const double width = rect.right - rect.left, height = rect.top - rect.bottom;
    const CObjectPtr form = DrawMarkupForm(*document, width, height, [&](CContentGeneratorEx& generator) {
        if (GetOpacity() != 1 && AllowsTransparency(*document)) {
            generator.StrokeAlpha(GetOpacity());
            generator.FillAlpha(GetOpacity());
        }
        if (CColorSpace* space = GetColorSpace())
            DrawMarks(generator, *document, {type, space, GetColor()}, QuadsOf(GetHeldQuadPoints(), rect),
                      width, height);
    });
    if (form == nullptr) return false;
    SetAppearance(key, state, form);
    return true;
}

}  // namespace PDF
