/*
 * Turns shown character codes into code units with widths and advances, and works out positions,
 * extents, rotation and boxes from them. A CText built from a graphics state keeps that state's
 * matrices, font, size and spacing; Add then appends glyphs and moves the state's text matrix,
 * while the copy stays at the start of the run. Distances are summed along the run in text space,
 * and Map carries them through the text matrix and the CTM. SetText stores code units alone, and
 * their metrics are filled in later by GetWidth(dx, dy). m_pText and m_pGlyphs run in parallel,
 * and m_pPositions is a cache over them.
 */
#include "content/pdftext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "object/pdfvalueaccess.h"
#include "zidive/content/pdfgraphicsstate.h"
#include "zidive/font/pdfcmapencoding.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontdescriptor.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/object/pdfencoding.h"

namespace PDF {

namespace {

// Font bounding boxes beyond this are damaged and not used.
constexpr double kMaxFontBBoxCoordinate = 32000;

// The font's ascent and descent in glyph space (thousandths of text space):
// the descriptor's where it gives an ascent above its descent, else the font
// program's; false when neither does.
bool AscentDescent(CFont& font, double& ascent, double& descent) {
    if (const CFontDescriptor* descriptor = font.GetFontDescriptor()) {
        ascent = descriptor->GetAscent();
        descent = descriptor->GetDescent();
        // A descriptor without usable values, such as 0 and 0, fails here and the font program is
        // asked instead.
        if (ascent > 0 && ascent > descent && ascent < kMaxFontBBoxCoordinate &&
            descent > -kMaxFontBBoxCoordinate)
            return true;
    }
    if (CFontProgram* program = font.GetFontProgram()) {
        ascent = program->OnGetAscent();
        descent = program->OnGetDescent();
        return ascent > 0 && ascent > descent && ascent < kMaxFontBBoxCoordinate &&
               descent > -kMaxFontBBoxCoordinate;
    }
    return false;
}

CRect Type3Box(CFont& font, double size) {
    CRect box;
    // The box of the glyph procedures is preferred; the FontBBox entry is the fallback when the
    // font cannot give one.
    if (!font.GetCharProcsBBox(box)) box = Entry(font, "FontBBox");
    CTransformMatrix matrix;
    font.GetFontMatrix(matrix);
    // Type 3 glyph space has its own scale, so the font matrix replaces the fixed 0.001 used for
    // other fonts. With d = 0.01, a top of 75 and size 12, the top becomes 9.
    return CRect(box.left * matrix.a * size, box.bottom * matrix.d * size, box.right * matrix.a * size,
                 box.top * matrix.d * size);
}

}  // namespace

// Reads one code from the start of text; size must be at least 1. Codes longer than two bytes come
// from a CMap; otherwise one byte is tried before two. A CID of 0xFFFF means no mapping, and for
// multi-byte codes it becomes CID 0.
TShownCode ReadShownCode(const CEncoding& encoding, const unsigned char* text, int size) {
    const auto* cmap = dynamic_cast<const CCMapEncoding*>(&encoding);
    const int length = cmap != nullptr ? cmap->GetCodeSize(text, size) : 1;
    if (length > 2) {
        unsigned code = 0;
        // The first byte is the most significant: 01 02 03 gives 0x010203.
        for (int i = 0; i < length; ++i) code = code << 8 | text[i];
        const unsigned short cid = cmap->GetCID(text, length);
        return {code, cid == 0xFFFF ? static_cast<unsigned short>(0) : cid, length, false};
    }
    const unsigned short single = encoding.GetCID1(text[0]);
    if (single != 0xFFFF) return {text[0], single, 1, true};
    // A lone last byte is taken as the high half of a code with a zero low half: 0x81 becomes
    // 0x8100. The length returned is then 1, so the caller does not step past the end.
    const unsigned short code = static_cast<unsigned short>(text[0] << 8 | (size > 1 ? text[1] : 0));
    const unsigned short cid = encoding.GetCID2(code);
    return {code, cid == 0xFFFF ? static_cast<unsigned short>(0) : cid, size > 1 ? 2 : 1, false};
}

CText::CText(CFont* font) : m_pFont(font) {}

// Takes a snapshot that has to be made before Add moves gs.m_textMatrix; Map relies on the matrix
// as it was at the first glyph.
CText::CText(const CGraphicsState& gs)
    : m_ctm(gs.m_ctm),
      m_textMatrix(gs.m_textMatrix),
      m_dFontSize(gs.m_dFontSize),
      m_dHorizontalScaling(gs.m_dHorizontalScaling),
      m_dRise(gs.m_dRise),
      m_pFont(gs.m_pFont),
      m_bVertical(gs.m_bVertical),
      m_dCharSpacing(gs.m_dCharSpacing),
      m_dWordSpacing(gs.m_dWordSpacing),
      m_dLeading(gs.m_dLeading) {}

CText::~CText() = default;

void CText::Clear() {
    m_pText.reset();
    m_pGlyphs.reset();
    m_pPositions.reset();
    m_nAlloc = m_nLength = 0;
}

// Sets the length to n and keeps the glyphs already there. A refused n leaves everything as it
// was.
bool CText::Alloc(int n) {
    if (n < 0 || n > kMaxGlyphs) return false;
    // Positions are sized for the old length, so they go even when the buffers are large enough.
    m_pPositions.reset();
    // Growing already at n == m_nAlloc keeps one slot free behind the text for the terminator that
    // SetText and ToLower write. It also gives an empty text a buffer.
    if (n >= m_nAlloc) {
        // Doubling keeps long runs linear to build; both rules give a
        // multiple of 64 above n.
        const int capacity = std::min(std::max((n + 64) / 64 * 64, 2 * m_nAlloc), kMaxGlyphs + 64);
        auto text = std::make_unique<unsigned short[]>(capacity);
        auto glyphs = std::make_unique<TGlyphMetrics[]>(capacity);
        if (m_nAlloc > 0) {
            std::copy_n(m_pText.get(), m_nAlloc, text.get());
            std::copy_n(m_pGlyphs.get(), m_nAlloc, glyphs.get());
        }
        m_pText = std::move(text);
        m_pGlyphs = std::move(glyphs);
        m_nAlloc = capacity;
    }
    m_nLength = n;
    return true;
}

void CText::SetText(const unsigned short* text) {
    if (text == nullptr) {
        Clear();
        return;
    }
    CEncoding* encoding = m_pFont != nullptr ? m_pFont->GetEncoding() : nullptr;
    if (encoding == nullptr) return;
    // The scan stops at kMaxGlyphs, so longer text is cut and the Alloc below cannot refuse the
    // length.
    int length = 0;
    while (length < kMaxGlyphs && text[length] != 0) ++length;
    m_bVertical = encoding->IsVertical();
    // Dropping the buffers makes Alloc create zeroed metrics, and the zero width of the first
    // glyph is what tells GetWidth(dx, dy) to compute them. text must not point into this object's
    // own buffer, which is freed here.
    Clear();
    Alloc(length);
    std::copy_n(text, length, m_pText.get());
    m_pText[length] = 0;
}

// Appends the glyphs of one string and advances gs.m_textMatrix past them. Font, size and spacing
// are read from gs, not from the members. Without a font or encoding it returns false and changes
// nothing.
bool CText::Add(CGraphicsState& gs, const unsigned char* bytes, int length) {
    CFont* font = gs.m_pFont;
    CEncoding* encoding = font != nullptr ? font->GetEncoding() : nullptr;
    if (encoding == nullptr) return false;
    IToUnicode* map = font->GetToUnicode();
    const double* widths = font->GetWidths();
    const double size = gs.m_dFontSize, th = gs.m_dHorizontalScaling;
    for (int i = 0; i < length;) {
        // In a simple font each byte is a whole code; only CID fonts go through ReadShownCode.
        TShownCode shown{bytes[i], bytes[i], 1, true};
        if (gs.m_bCIDFont) shown = ReadShownCode(*encoding, bytes + i, length - i);
        i += shown.length;
        unsigned short units[2];
        const unsigned short selector = gs.m_bCIDFont ? shown.cid : static_cast<unsigned short>(shown.code);
        // Only a code that maps to exactly one unit is stored as Unicode. A ligature mapped to two
        // letters keeps its code instead, so that there is one unit of text per glyph.
        const bool one = map != nullptr && map->GetUnicodes(selector, units, 2) == 1;
        // Word spacing applies to the single-byte code 32 alone, as PDF defines it; a two-byte
        // 0x0020 gets none.
        const double word = shown.single && shown.code == 32 ? gs.m_dWordSpacing : 0.0;
        TGlyphMetrics glyph{};
        if (gs.m_bVertical) {
            glyph.width = font->GetW1(selector) * 0.001 * size;
            // Vertical advances are not scaled horizontally. They are normally negative, so the
            // run goes down the page.
            glyph.advance = glyph.width + gs.m_dCharSpacing + word;
        } else {
            const double w0 = gs.m_bCIDFont
                                  ? font->GetW0(selector) * 0.001
                                  : (widths != nullptr ? widths[shown.code] : 0.0) * gs.m_dFontScale;
            glyph.width = w0 * size * th;
            // Spacing is scaled horizontally too. With w0 = 0.5, size 12, character spacing 1 and
            // scaling 0.5, the width is 3 and the advance 3.5.
            glyph.advance = (w0 * size + gs.m_dCharSpacing + word) * th;
        }
        // At the glyph limit the loop stops before the matrix moves, so the matrix still agrees
        // with the glyphs stored.
        if (!Alloc(m_nLength + 1)) break;
        m_pText[m_nLength - 1] = one ? units[0] : static_cast<unsigned short>(shown.code);
        m_pGlyphs[m_nLength - 1] = glyph;
        CTransformMatrix& matrix = gs.m_textMatrix;
        // Moves the origin along the text matrix's own axis, x for horizontal and y for vertical
        // writing, so scaled or rotated text advances in its own direction.
        matrix.e += glyph.advance * (gs.m_bVertical ? matrix.c : matrix.a);
        matrix.f += glyph.advance * (gs.m_bVertical ? matrix.d : matrix.b);
    }
    return true;
}

CPoint CText::Map(double x, double y) const {
    // Rise is added before the matrices, as it is measured in text space. x must already include
    // font size and horizontal scaling, as the glyph metrics do.
    CPoint point(x, y + m_dRise);
    m_textMatrix.Transform(point);
    m_ctm.Transform(point);
    return point;
}

double CText::Extent(int start, int end) const {
    double extent = 0;
    for (int i = start; i + 1 < end; ++i) extent += m_pGlyphs[i].advance;
    // The last glyph counts with its width, not its advance, so trailing spacing is left out: two
    // glyphs of width 3 and advance 3.5 extend 6.5.
    if (end > start) extent += m_pGlyphs[end - 1].width;
    return extent;
}

const CVector* CText::GetPosition() {
    if (m_pPositions != nullptr) return m_pPositions.get();
    // One point more than there are glyphs: the last is the end of the run. Widths of 3 and
    // advances of 3.5 give 0, 3.5 and 6.5 before mapping. The array lasts until the text or its
    // metrics change.
    m_pPositions = std::make_unique<CVector[]>(static_cast<std::size_t>(m_nLength) + 1);
    double s = 0;
    for (int i = 0; i <= m_nLength; ++i) {
        const CPoint point = m_bVertical ? Map(0, s) : Map(s, 0);
        m_pPositions[i] = CVector(point.x, point.y);
        if (i < m_nLength) s += i + 1 == m_nLength ? m_pGlyphs[i].width : m_pGlyphs[i].advance;
    }
    return m_pPositions.get();
}

void CText::ComputeMetrics() {
    IToUnicode* map = m_pFont->GetToUnicode();
    for (int i = 0; i < m_nLength; ++i) {
        // Goes back from Unicode to a character code to find the width. A unit that cannot be
        // encoded, or a font without a map, uses code 0.
        const int code = map != nullptr ? std::max(map->Encode(m_pText[i]), 0) : 0;
        const double word = code == 32 ? m_dWordSpacing : 0.0;
        if (m_bVertical) {
            const double w = m_pFont->GetW1(code) * 0.001 * m_dFontSize;
            m_pGlyphs[i] = {w, w + m_dCharSpacing + word};
        } else {
            const double w = m_pFont->GetW0(code) * 0.001 * m_dFontSize;
            m_pGlyphs[i] = {w * m_dHorizontalScaling, (w + m_dCharSpacing + word) * m_dHorizontalScaling};
        }
    }
}

bool CText::GetWidth(double& dx, double& dy) {
    if (m_pFont != nullptr && m_nLength > 0 && m_pGlyphs[0].width == 0.0) {
        ComputeMetrics();
        // Positions computed earlier would still rest on the zero widths.
        m_pPositions.reset();
    }
    const double extent = Extent(0, m_nLength);
    const CPoint start = Map(0, 0);
    const CPoint end = m_bVertical ? Map(0, extent) : Map(extent, 0);
    dx = end.x - start.x;
    dy = end.y - start.y;
    return true;
}

// Measures with the metrics as they stand; after SetText, GetWidth(dx, dy) has to run first. The
// sign follows the writing direction: dx = -3 and dy = 4 give -5 for horizontal text and 5 for
// vertical.
double CText::GetWidth() const {
    if (m_nLength == 0) return 0.0;
    const double extent = Extent(0, m_nLength);
    const CPoint start = Map(0, 0);
    const CPoint end = m_bVertical ? Map(0, extent) : Map(extent, 0);
    const double dx = end.x - start.x, dy = end.y - start.y;
    const double length = std::hypot(dx, dy);
    return (m_bVertical ? dy : dx) < 0 ? -length : length;
}

double CText::GetSpaceAdvance() const {
    if (m_pFont == nullptr) return 0.0;
    const double w = m_pFont->GetSpaceWidth();
    const CPoint start = Map(0, 0);
    const CPoint end = Map(w * m_dFontSize / 1000, 0);
    return std::hypot(end.x - start.x, end.y - start.y);
}

double CText::GetRotation() {
    if (m_nLength == 0) return 0.0;
    const CVector* positions = GetPosition();
    const double dx = positions[m_nLength].x - positions[0].x;
    const double dy = positions[m_nLength].y - positions[0].y;
    // Level text is handled apart because atan2 would give -pi for a dy of negative zero; this way
    // text running left gives pi and an empty extent gives 0.
    if (dy != 0.0) return std::atan2(dy, dx);
    return dx >= 0 ? 0.0 : std::numbers::pi;
}

const unsigned short* CText::GetFontName() const {
    if (m_pFont == nullptr) return nullptr;
    const ZAZ::CBasicString<unsigned short>& name = m_pFont->GetBaseFont();
    const unsigned short* text = name;
    if (text == nullptr || text[0] == 0) return nullptr;
    // Skips a subset tag, so "ABCDEF+Name" gives "Name". The size test keeps a name with nothing
    // after the plus sign whole.
    return name.size() > 7 && text[6] == '+' ? text + 7 : text;
}

double CText::GetFontSize() const {
    const CPoint start = Map(0, 0);
    // Maps the em height rather than returning m_dFontSize, so size 12 under a matrix that doubles
    // gives 24. The rise cancels out in the difference.
    const CPoint end = Map(0, m_dFontSize);
    const double dx = end.x - start.x, dy = end.y - start.y;
    if (dx == 0.0) return std::fabs(dy);
    if (dy == 0.0) return std::fabs(dx);
    return std::hypot(dx, dy);
}

// Gives the extent across the writing direction: GetBoundingBox uses left and right for vertical
// text, bottom and top for horizontal.
CRect CText::CrossBox() const {
    const double size = m_dFontSize;
    if (m_bVertical) return CRect(-0.4 * size, 0, 0.4 * size, -size);
    if (m_pFont != nullptr && m_pFont->GetType() == CFont::kType3) return Type3Box(*m_pFont, size);
    // Ascent and descent follow the glyphs of the font where it gives them,
    // so that boxes of lines set close together do not overlap.
    double ascent = 0, descent = 0;
    if (m_pFont != nullptr && AscentDescent(*m_pFont, ascent, descent))
        return CRect(0, descent * 0.001 * size, 0, ascent * 0.001 * size);
    return CRect(0, -0.25 * size, 0, size);
}

void CText::GetBoundingBox(ZAZ::CQuadPoints& quad, int start, int count) const {
    int end = 0;
    if (start < 0) {
        start = 0;
        end = count < 0 ? m_nLength : std::min(count, m_nLength);
    } else {
        start = std::min(start, m_nLength);
        // Comparing count with what remains avoids overflow in start + count. With 10 glyphs,
        // start 8 and count 5, end is 10.
        end = count < 0 ? m_nLength : start + std::min(count, m_nLength - start);
    }
    double x0 = 0;
    // Full advances are summed up to start, so the box begins at the glyph's origin, after any
    // spacing of the one before.
    for (int i = 0; i < start; ++i) x0 += m_pGlyphs[i].advance;
    const double x1 = x0 + Extent(start, end);
    const CRect box = CrossBox();
    if (m_bVertical) {
        quad.Set(Map(box.left, x0), Map(box.left, x1), Map(box.right, x1), Map(box.right, x0));
    } else {
        quad.Set(Map(x0, box.bottom), Map(x1, box.bottom), Map(x1, box.top), Map(x0, box.top));
    }
}

void CText::GetBoundingBox(CRect& rect, int start, int count) const {
    ZAZ::CQuadPoints quad;
    GetBoundingBox(quad, start, count);
    rect = quad.hull;
}

void CText::GetMatrix(CTransformMatrix& matrix) const {
    // Matches the order in Map: size, scaling and rise first, then the text matrix, then the CTM.
    // Size 12 with scaling 0.5 gives a = 6 and d = 12.
    matrix = CTransformMatrix(m_dFontSize * m_dHorizontalScaling, 0, 0, m_dFontSize, 0, m_dRise);
    matrix.RightMultiply(m_textMatrix);
    matrix.RightMultiply(m_ctm);
}

void CText::ToLower() {
    if (m_nLength == 0) return;
    // Add writes no terminator, and LowerText receives only the pointer, so the end is marked here
    // in the slot that Alloc keeps free.
    m_pText[m_nLength] = 0;
    ZAZ::detail::LowerText(m_pText.get());
}

}  // namespace PDF
