// A text run: the glyphs of a stretch of shown text in one font and one text
// state, with each glyph's width and advance and the matrices that place the
// run, so that it can answer where its glyphs are on the page.
//
// Widths and advances are in the run's text space with the font size (and,
// for horizontal runs, the horizontal scaling) applied: a distance d along
// the writing direction lies at the point d of the text matrix. Every
// geometric answer is in user space, the space of the CTM the run was shown
// with. The font is borrowed from the document; a run belongs to one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "radeze/bsegraphics.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDF {

class CEncoding;
class CFont;
class CGraphicsState;

// One code of a string shown in a CID-keyed font, as the painting operators
// read it: one byte, or two when the encoding has no one-byte CID for the
// first (a last lone byte is followed by 0), or the three or four bytes a
// CMap's code-space ranges give it.
struct TShownCode {
    unsigned code;
    unsigned short cid;
    int length;
    // A one-byte code, the only kind word spacing applies to.
    bool single;
};
TShownCode ReadShownCode(const CEncoding& encoding, const unsigned char* text, int size);

struct TGlyphMetrics {
    double width;
    double advance;
};

class CText {
public:
    // The most glyphs one run holds. Real lines have a few hundred; the bound
    // keeps the 32-bit length and capacity far from overflow and a hostile
    // string from growing one run without end (the run builder starts a new
    // run when one is full).
    static constexpr int kMaxGlyphs = 1 << 20;

    explicit CText(CFont* font);
    // The CTM, text matrix, font, size, scaling, rise, spacings, leading and
    // writing direction of gs.
    explicit CText(const CGraphicsState& gs);
    virtual ~CText();
    CText(const CText&) = delete;
    CText& operator=(const CText&) = delete;

    // Frees text, metrics and positions; capacity and length 0.
    void Clear();
    // Sets the length to n, growing the capacity to the next multiple of 64
    // above n, or to twice its size when that is more (new glyphs zeroed),
    // when n reaches it; drops the positions.
    // False, with nothing changed, for n below 0 or above kMaxGlyphs.
    bool Alloc(int n);
    // Replaces the glyphs by text (terminated) when the run's font has an
    // encoding, taking its writing direction; metrics stay zero until
    // GetWidth computes them. Null clears the run.
    void SetText(const unsigned short* text);
    // Appends the glyphs of the shown bytes in gs's font and moves gs's text
    // matrix past them; false when the font has no encoding.
    bool Add(CGraphicsState& gs, const unsigned char* bytes, int length);

    // The origin of every glyph and the end of the run (length + 1 points),
    // owned by the run until the next Alloc, Clear or SetText.
    const CVector* GetPosition();
    // The vector from the start to the end of the run; metrics are computed
    // first for a run filled by SetText. Always true.
    bool GetWidth(double& dx, double& dy);
    // The length of that vector, negative for a run running backwards.
    double GetWidth() const;
    // A space of the run's font in user space; 0 without a font.
    double GetSpaceAdvance() const;
    // The angle of the baseline in radians.
    double GetRotation();
    // The base font name without subset prefix; null without font or name.
    const unsigned short* GetFontName() const;
    // The font size measured in user space.
    double GetFontSize() const;
    // The quadrilateral of glyphs start to start + count - 1 (clamped; a
    // negative start begins at 0, a negative count runs to the end), and its
    // bounding rectangle.
    void GetBoundingBox(ZAZ::CQuadPoints& quad, int start, int count) const;
    void GetBoundingBox(CRect& rect, int start, int count) const;
    // The text rendering matrix.
    void GetMatrix(CTransformMatrix& matrix) const;
    void ToLower();

    // Text space (x, y + rise) through the text matrix and the CTM.
    CPoint Map(double x, double y) const;

    CTransformMatrix m_ctm;
    CTransformMatrix m_textMatrix;
    double m_dEndX = 0.0;
    double m_dEndY = 0.0;
    double m_dFontSize = 1.0;
    double m_dHorizontalScaling = 1.0;
    double m_dRise = 0.0;
    std::unique_ptr<TGlyphMetrics[]> m_pGlyphs;
    CFont* m_pFont = nullptr;
    std::unique_ptr<CVector[]> m_pPositions;
    std::unique_ptr<unsigned short[]> m_pText;
    std::int32_t m_nAlloc = 0;
    std::int32_t m_nLength = 0;
    bool m_bVertical = false;
    double m_dCharSpacing = 0.0;
    double m_dWordSpacing = 0.0;
    double m_dLeading = 0.0;
    // The one-byte codes of runs in simple fonts, as the run builder keeps
    // them.
    std::string m_codes;
    std::int32_t m_iMCID = 0;
    bool m_bHasMCID = false;

private:
    // Text-space distance from the start to the end of the glyphs before
    // end, the last one counted by its width.
    double Extent(int start, int end) const;
    // The box across the writing direction (left, bottom, right, top).
    CRect CrossBox() const;
    void ComputeMetrics();
};

}  // namespace PDF
