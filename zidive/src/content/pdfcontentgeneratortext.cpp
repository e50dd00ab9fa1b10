// The text side of the state-tracking generator: text positions written with
// the shortest operator relative to what the stream holds, Unicode text
// turned into codes of the current font (characters it cannot show replaced,
// the codes and glyphs used marked for subsetting), "Tj" or "TJ" with
// adjustments to prescribed advances, and the text matrix kept in step with
// what was written.
#include <charconv>
#include <cmath>
#include <cstring>

#include "content/pdfcontentgeneratorex.h"
#include "content/pdfcontentreader.h"
#include "radeze/bsecrtl.h"
#include "zidive/font/pdfcompoundfont.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/object/pdfencoding.h"

namespace PDF {

namespace {

// Text matrices and moves that differ by less than this count as equal.
constexpr double kPositionTolerance = 1e-4;
// Positions are written with at most this many significant digits (and as
// many fraction digits).
constexpr int kPositionDigits = 6;
// Room for a position number: RealText writes at most 39 integer digits and
// ".0".
constexpr int kNumberText = 64;
// Move operands beyond these magnitudes are written as a whole text matrix
// (the PDF/A-1 number limit, and the 32-bit integer range).
constexpr double kPdfA1MoveLimit = 32767;
constexpr double kMoveLimit = 2147483647.0;
// What a character the font cannot show becomes, in this order.
constexpr unsigned short kReplacements[] = {0x2022, 0x0020, 0x003F};
// Symbolic fonts map their codes to private-use values this far up.
constexpr int kSymbolOffset = 0xF000;
constexpr int kSpaceCode = 32;
// A glyph number beyond every glyph count: no glyph.
constexpr int kNoGlyph = 0xFFFF;

bool Near(double a, double b) {
    return std::fabs(a - b) < kPositionTolerance;
}

bool SameLinearPart(const CTransformMatrix& m, const CTransformMatrix& n) {
    return Near(m.a, n.a) && Near(m.b, n.b) && Near(m.c, n.c) && Near(m.d, n.d);
}

bool SameMatrix(const CTransformMatrix& m, const CTransformMatrix& n) {
    return SameLinearPart(m, n) && Near(m.e, n.e) && Near(m.f, n.f);
}

// Text up to its terminating zero when count is below 0.
int LengthOf(const unsigned short* text, int count) {
    if (text == nullptr || count >= 0) return count;
    int length = 0;
    while (text[length] != 0) ++length;
    return length;
}

}  // namespace

// What one call needs of the current font, taken once.
struct CContentGeneratorEx::TFontView {
    TFontView(CFont* shown, bool unicodeText, bool dropNotdef)
        : font(shown), unicode(unicodeText), drop(dropNotdef) {
        encoding = font->GetEncoding();
        toUnicode = font->GetToUnicode();
        cid = font->IsCID();
        symbolic = font->IsSymbolic();
        if (font->GetFontDescriptor() != nullptr) {
            if (CFontProgram* program = font->GetFontProgram(); program != nullptr) {
                glyphSet = program->GetGIDSet();
                if (glyphSet != nullptr) glyphCount = program->OnGetGlyphCount();
                if (!cid) codeToGlyph = font->GetToGIDMap();
            }
        }
        if (!cid && static_cast<const CObjectPtr&>(*font)->IsLocked()) {
            codeSet = font->GetCIDSet();
            codeSetSize = font->GetCIDCount();
        }
        if (codeToGlyph != nullptr) codeToGlyphCount = font->GetCIDCount();
    }

    int GlyphOf(int code) const {
        return codeToGlyph != nullptr && code >= 0 && code < codeToGlyphCount ? codeToGlyph[code] : kNoGlyph;
    }

    // Whether a simple font's code shows a glyph that may be written.
    bool TakesSimple(int code) const {
        if (code == 0) return !drop;
        if (code < 1 || code > 255) return false;
        if (codeToGlyph == nullptr) return true;
        const int glyph = GlyphOf(code);
        return !(glyph == 0 && drop) && glyph < glyphCount;
    }

    bool TakesCID(int code) const {
        if (code < 0) return false;
        if (glyphSet != nullptr && code >= glyphCount) return false;
        return !(code == 0 && drop);
    }

    bool Takes(int code) const { return cid ? TakesCID(code) : TakesSimple(code); }

    // The first of bullet, space and question mark the font shows; 0.
    int Replacement() const {
        for (unsigned short value : kReplacements) {
            const int code = toUnicode != nullptr ? toUnicode->EncodeEx(value) : -1;
            if (code >= 0 && Takes(code)) return code;
        }
        return 0;
    }

    int Encode(int value) const {
        if (!unicode) return value;
        return toUnicode != nullptr ? toUnicode->Encode(static_cast<unsigned short>(value)) : -1;
    }

    // The code of one character, marked used; complete becomes false when
    // it needed a replacement.
    int CodeOf(unsigned short value, bool& complete) const {
        return cid ? CIDOf(value, complete) : SimpleCodeOf(value, complete);
    }

    int SimpleCodeOf(unsigned short value, bool& complete) const {
        int code = Encode(value);
        if (!TakesSimple(code)) {
            if (code != 0) complete = false;
            code = Replacement();
        }
        const int glyph = GlyphOf(code);
        if (glyphSet != nullptr && code != 0 && glyph < glyphCount) glyphSet[glyph] = 1;
        if (codeSet != nullptr) {
            if (code < codeSetSize) {
                codeSet[code] = 1;
            } else {
                codeSet[0] = 1;
                code = 0;
            }
        }
        return code;
    }

    int CIDOf(unsigned short value, bool& complete) const {
        int code = Encode(value);
        // A symbolic font's one-byte codes stand at 0xF000 to 0xF0FF; other
        // characters have no second place to look.
        if (code < 0 && unicode && symbolic && value <= 0xFF) code = Encode(value + kSymbolOffset);
        if (code >= 0 && unicode && glyphSet != nullptr && code < glyphCount && !(code == 0 && drop))
            font->NoteShownCharacter(code, value);
        if (code < 0) {
            complete = false;
            code = Replacement();
        } else if (glyphSet != nullptr && code >= glyphCount) {
            complete = false;
            code = drop ? Replacement() : 0;
        } else if (code == 0 && drop) {
            code = Replacement();
        }
        if (glyphSet != nullptr) glyphSet[code < glyphCount ? code : 0] = 1;
        return code;
    }

    // The code bytes of a CID, most significant first; 0 when it has none.
    int BytesOf(int code, unsigned char* bytes) const {
        if (!cid) {
            bytes[0] = static_cast<unsigned char>(code);
            return 1;
        }
        if (encoding == nullptr) return 0;
        if (encoding->IsIdentity()) {
            const int length = encoding->GetCodeLength() == 1 ? 1 : 2;
            if (length == 2) bytes[0] = static_cast<unsigned char>(code >> 8);
            bytes[length - 1] = static_cast<unsigned char>(code);
            return length;
        }
        unsigned char low[4];
        const int length = encoding->GetCharCode(static_cast<unsigned short>(code), low);
        for (int i = 0; i < length; ++i) bytes[i] = low[length - 1 - i];
        return length;
    }

    CFont* font;
    bool unicode;
    bool drop;
    CEncoding* encoding = nullptr;
    IToUnicode* toUnicode = nullptr;
    bool cid = false;
    bool symbolic = false;
    unsigned char* glyphSet = nullptr;
    int glyphCount = kNoGlyph;
    const unsigned short* codeToGlyph = nullptr;
    int codeToGlyphCount = 0;
    unsigned char* codeSet = nullptr;
    int codeSetSize = 0;
};

// ------------------------------------------------------------ text position

void CContentGeneratorEx::TextMatrix(const CTransformMatrix& matrix) {
    if (!IsInTextObject()) BeginText();
    m_pending.m_textLineMatrix = matrix;
    m_pending.m_textMatrix = matrix;
}

void CContentGeneratorEx::MoveToNextLine(double tx, double ty) {
    if (!IsInTextObject()) BeginText();
    CTransformMatrix& line = m_pending.m_textLineMatrix;
    const double e = tx * line.a + ty * line.c + line.e;
    const double f = tx * line.b + ty * line.d + line.f;
    line.e = e;
    line.f = f;
    m_pending.m_textMatrix = line;
}

void CContentGeneratorEx::SetTextPosition(double x, double y) {
    if (!IsInTextObject()) BeginText();
    m_pending.m_textLineMatrix.e = x;
    m_pending.m_textLineMatrix.f = y;
    m_pending.m_textMatrix = m_pending.m_textLineMatrix;
}

void CContentGeneratorEx::AdvanceTextPosition(double dx, double dy) {
    if (!IsInTextObject()) BeginText();
    m_pending.m_textLineMatrix.e += dx;
    m_pending.m_textLineMatrix.f += dy;
    m_pending.m_textMatrix = m_pending.m_textLineMatrix;
}

void CContentGeneratorEx::WriteMove(double& tx, double& ty, const char* op) {
    const int digits = m_iPrecision == -1 || m_iPrecision > kPositionDigits ? kPositionDigits : m_iPrecision;
    char text[kNumberText];
    const auto write = [&](double& value) {
        const char* written = RealText(value, text, kNumberText, digits, digits);
        WriteText(written);
        // Read back as written whatever the host's locale: strtod would
        // stop at the point under a decimal comma.
        std::from_chars(written, written + std::strlen(written), value);
    };
    write(tx);
    WriteText(" ");
    write(ty);
    WriteText(op);
}

void CContentGeneratorEx::WriteTextPosition() {
    CGraphicsState& p = m_pending;
    CGraphicsState& w = m_written;
    if (m_bTextMatrixDirty) {
        // The text continues where it was, in the new CTM. "Tm" sets the
        // line matrix as well, so the line continues from there too.
        m_bTextMatrixDirty = false;
        DoTextMatrix(p.m_textMatrix);
        p.m_textLineMatrix = p.m_textMatrix;
        w.m_textMatrix = w.m_textLineMatrix = p.m_textMatrix;
        return;
    }
    const CTransformMatrix& line = p.m_textLineMatrix;
    const double limit = m_bPdfA1 ? kPdfA1MoveLimit : kMoveLimit;
    const auto tooLarge = [limit](double value) { return !(std::fabs(value) <= limit); };
    // The line as written: a move reaches the asked position only as closely
    // as its numbers are written, and later moves start from there.
    CTransformMatrix written = line;
    if (SameMatrix(line, w.m_textLineMatrix)) {
        if (SameMatrix(p.m_textMatrix, w.m_textMatrix)) return;
        written = w.m_textLineMatrix;
        double none = 0;
        WriteMove(none, none, " Td\n");
    } else if (SameLinearPart(line, w.m_textLineMatrix)) {
        const double dx = line.e - w.m_textLineMatrix.e;
        const double dy = line.f - w.m_textLineMatrix.f;
        double tx = dx;
        double ty = dy;
        CTransformMatrix inverse(line.a, line.b, line.c, line.d, 0, 0);
        const bool unit = Near(line.a, 1) && Near(line.b, 0) && Near(line.c, 0) && Near(line.d, 1);
        if (!unit && !inverse.Invert()) {
            // A singular line matrix has no move that reaches the position.
            DoTextMatrix(p.m_textMatrix);
        } else {
            if (!unit) {
                tx = dx * inverse.a + dy * inverse.c;
                ty = dx * inverse.b + dy * inverse.d;
            }
            if (tooLarge(tx) || tooLarge(ty)) {
                DoTextMatrix(p.m_textMatrix);
            } else {
                if (std::fabs(tx) < kPositionTolerance && ty < -kPositionTolerance) {
                    tx = 0;
                    if (std::fabs(w.m_dLeading + ty) < kPositionTolerance) {
                        WriteText("T*\n");
                        ty = -w.m_dLeading;
                    } else {
                        WriteMove(tx, ty, " TD\n");
                        p.m_dLeading = w.m_dLeading = -ty;
                    }
                } else {
                    WriteMove(tx, ty, " Td\n");
                }
                const CTransformMatrix& from = w.m_textLineMatrix;
                written.e = from.e + tx * line.a + ty * line.c;
                written.f = from.f + tx * line.b + ty * line.d;
            }
        }
    } else {
        DoTextMatrix(p.m_textMatrix);
    }
    w.m_textMatrix = w.m_textLineMatrix = written;
}

// ------------------------------------------------------------ advancing

double CContentGeneratorEx::AdvanceOf(const CGraphicsState& state, int code, bool space) {
    CFont* font = state.m_pFont;
    const bool vertical = state.m_bCIDFont && state.m_bVertical;
    const double glyph = vertical ? font->GetW1(code) : font->GetW0(code);
    const double scale = state.m_bCIDFont ? 0.001 : state.m_dFontScale;
    const double advance =
        glyph * scale * state.m_dFontSize + state.m_dCharSpacing + (space ? state.m_dWordSpacing : 0);
    return vertical ? advance : advance * state.m_dHorizontalScaling;
}

void CContentGeneratorEx::MoveTextMatrix(double advance) {
    CTransformMatrix& m = m_pending.m_textMatrix;
    if (m_pending.m_bCIDFont && m_pending.m_bVertical) {
        m.e += advance * m.c;
        m.f += advance * m.d;
    } else {
        m.e += advance * m.a;
        m.f += advance * m.b;
    }
    m_written.m_textMatrix = m;
}

double CContentGeneratorEx::AdvanceOfCodes(const CString& codes) {
    CFont* font = m_pending.m_pFont;
    const bool locked = static_cast<const CObjectPtr&>(*font)->IsLocked();
    unsigned char* used = locked ? font->GetCIDSet() : nullptr;
    const int usedSize = locked ? font->GetCIDCount() : 0;
    // A code beyond the used set marks entry 0 and is measured as code 0.
    const auto mark = [&](int& code) {
        if (used == nullptr) return true;
        if (code < usedSize) {
            used[code] = 1;
            return true;
        }
        used[0] = 1;
        code = 0;
        return false;
    };
    const CEncoding* encoding = m_pending.m_bCIDFont ? font->GetEncoding() : nullptr;
    double advance = 0;
    const int length = codes.GetLength();
    for (int i = 0; i < length; ++i) {
        int code = codes[i];
        bool space = code == kSpaceCode;
        if (encoding != nullptr) {
            code = encoding->GetCID1(codes[i]);
            if (code == 0xFFFF) {
                space = false;
                code = i + 1 < length
                           ? encoding->GetCID2(static_cast<unsigned short>(codes[i] << 8 | codes[i + 1]))
                           : 0xFFFF;
                ++i;
                if (code == 0xFFFF) code = 0;
            }
            mark(code);
        } else if (!mark(code)) {
            space = false;
        }
        advance += AdvanceOf(m_pending, code, space);
    }
    return advance;
}

void CContentGeneratorEx::ShowText(const CString& codes) {
    UpdateGS(true, false);
    CContentGenerator::ShowText(codes);
    if (m_pending.m_pFont != nullptr) MoveTextMatrix(AdvanceOfCodes(codes));
}

bool CContentGeneratorEx::ShowTextWithAdjustment(const CContentOperand* elements, int count) {
    UpdateGS(true, false);
    const bool written = CContentGenerator::ShowTextWithAdjustment(elements, count);
    if (m_pending.m_pFont == nullptr) return written;
    const double horizontalScale =
        m_pending.m_bCIDFont && m_pending.m_bVertical ? 1.0 : m_pending.m_dHorizontalScaling;
    double advance = 0;
    for (int i = 0; i < count; ++i) {
        if (elements[i].m_kind == CScanner::eTokenString)
            advance += AdvanceOfCodes(elements[i].m_string);
        else
            advance -= elements[i].m_dValue * 0.001 * m_pending.m_dFontSize * horizontalScale;
    }
    MoveTextMatrix(advance);
    return written;
}

// ---------------------------------------------------------- Unicode text

double CContentGeneratorEx::WriteAdjusted(const double* widths) {
    const std::vector<TShownCode>& shown = m_shown;
    const bool vertical = m_pending.m_bCIDFont && m_pending.m_bVertical;
    const double extent = m_pending.m_dFontSize * (vertical ? 1.0 : m_pending.m_dHorizontalScaling);
    // Text space per thousandth of the font size, as TJ numbers count.
    const double unit = extent * 0.001;
    const bool drop = DropsNotdef();
    std::vector<unsigned char> run;
    double reached = 0;
    double target = 0;
    bool leftOut = false;
    CString text;
    const auto writeRun = [&]() {
        text.Copy(run.data(), run.size());
        CContentGenerator::Text(text);
        run.clear();
    };
    WriteText("[");
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const TShownCode& code = shown[i];
        const double wanted = widths != nullptr ? widths[i] : code.advance;
        target += wanted;
        if (code.code == 0 && drop) {
            leftOut = true;
        } else {
            run.insert(run.end(), code.bytes, code.bytes + code.length);
            reached += code.advance;
        }
        // Each code's adjustment follows it, also a dropped one's: the next
        // glyph stands where the caller wants it.
        const double adjustment = unit != 0 ? std::round((reached - target) / unit) : 0;
        if (adjustment == 0 && !leftOut) continue;
        if (!run.empty())
            writeRun();
        else
            WriteText(" ");
        CContentGenerator::Adjustment(adjustment);
        leftOut = false;
        // Where the number really puts the text, its rounding included.
        reached -= adjustment * unit;
    }
    if (!run.empty()) writeRun();
    WriteText("] TJ\n");
    return reached;
}

bool CContentGeneratorEx::ShowText(const unsigned short* text, const double* widths, int count,
                                   bool unicode) {
    if (text == nullptr) return false;
    count = LengthOf(text, count);
    UpdateGS(true, false);
    if (count == 0) return true;
    CFont* font = m_pending.m_pFont;
    if (font == nullptr) return false;
    const TFontView view(font, unicode, DropsNotdef());
    bool complete = true;
    bool adjusted = widths != nullptr;
    m_shown.resize(static_cast<std::size_t>(count));
    double sum = 0;
    for (int i = 0; i < count; ++i) {
        TShownCode& code = m_shown[i];
        code.code = view.CodeOf(text[i], complete);
        code.length = view.BytesOf(code.code, code.bytes);
        if (code.length == 0) complete = false;
        adjusted = adjusted || code.code == 0;
        const bool space = code.length == 1 && code.bytes[0] == kSpaceCode;
        code.advance = code.length == 0 ? 0 : AdvanceOf(m_pending, code.code, space);
        sum += code.advance;
    }
    if (adjusted) {
        sum = WriteAdjusted(widths);
    } else {
        CString codes;
        for (const TShownCode& code : m_shown) codes.Add(code.bytes, static_cast<std::size_t>(code.length));
        CContentGenerator::ShowText(codes);
    }
    MoveTextMatrix(sum);
    return complete;
}

CContentGeneratorEx::TTextWidths CContentGeneratorEx::GetWidths(const unsigned short* text, int count,
                                                                bool unicode) {
    TTextWidths widths;
    if (text == nullptr) {
        widths.complete = false;
        return widths;
    }
    count = LengthOf(text, count);
    CFont* font = m_pending.m_pFont;
    if (count == 0) return widths;
    if (font == nullptr) {
        widths.complete = false;
        return widths;
    }
    const TFontView view(font, unicode, DropsNotdef());
    const bool drop = view.drop;
    // No glyph map and no used set: the code alone decides.
    const auto replacement = [&]() {
        for (unsigned short value : kReplacements) {
            const int code = view.toUnicode != nullptr ? view.toUnicode->EncodeEx(value) : -1;
            if (code >= 0 && !(drop && code == 0)) return code;
        }
        return 0;
    };
    widths.advances.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        int code = view.Encode(text[i]);
        if (code < 0 && unicode && view.cid && view.symbolic)
            code = view.Encode((text[i] + kSymbolOffset) & 0xFFFF);
        if (code < 0 || (!view.cid && code > 255)) {
            widths.complete = false;
            code = replacement();
        } else if (code == 0 && drop) {
            code = replacement();
        }
        unsigned char bytes[4];
        // Word spacing applies where painting applies it: to the one-byte code 32.
        const bool space = view.BytesOf(code, bytes) == 1 && bytes[0] == kSpaceCode;
        widths.advances.push_back(AdvanceOf(m_pending, code, space));
    }
    return widths;
}

namespace {

// Calls run(start, length) for each run of Unicode text that one font of
// the compound font of font shows, after making that font current; a code
// page whose font cannot be made stays with the font before.
template <typename TRun>
void ForEachCodePageRun(CContentGeneratorEx& generator, CFont& font, const unsigned short* text, int count,
                        TRun run) {
    CCompoundFont& compound = *font.GetCompoundFont();
    int current = font.GetCodePage();
    int start = 0;
    for (int i = 0; i < count; ++i) {
        const int page = compound.GetCodePage(text[i], current);
        if (page == current) continue;
        CFont* next = compound.GetFont(page);
        if (next == nullptr) continue;
        if (i > start) run(start, i - start);
        generator.SetFont(next);
        current = page;
        start = i;
    }
    run(start, count - start);
}

// Codes are the current font's own: only Unicode text changes fonts.
bool SwitchesFonts(const CFont* font, bool unicode) {
    return unicode && font != nullptr && font->GetCompoundFont() != nullptr;
}

}  // namespace

bool CContentGeneratorEx::ShowTextEx(const unsigned short* text, const double* widths, int count,
                                     bool unicode) {
    if (text == nullptr) return false;
    count = LengthOf(text, count);
    if (count == 0) return true;
    CFont* font = m_pending.m_pFont;
    if (!SwitchesFonts(font, unicode)) return ShowText(text, widths, count, unicode);
    bool complete = true;
    ForEachCodePageRun(*this, *font, text, count, [&](int start, int length) {
        const bool shown = ShowText(text + start, widths != nullptr ? widths + start : nullptr, length, true);
        complete = complete && shown;
    });
    return complete;
}

CContentGeneratorEx::TTextWidths CContentGeneratorEx::GetWidthsEx(const unsigned short* text, int count,
                                                                  bool unicode) {
    count = LengthOf(text, count);
    CFont* font = m_pending.m_pFont;
    if (text == nullptr || count == 0 || !SwitchesFonts(font, unicode))
        return GetWidths(text, count, unicode);
    TTextWidths widths;
    ForEachCodePageRun(*this, *font, text, count, [&](int start, int length) {
        TTextWidths run = GetWidths(text + start, length, true);
        widths.advances.insert(widths.advances.end(), run.advances.begin(), run.advances.end());
        widths.complete = widths.complete && run.complete;
    });
    return widths;
}

double CContentGeneratorEx::GetWidthEx(const unsigned short* text, int count, bool unicode) {
    double sum = 0;
    for (double advance : GetWidthsEx(text, count, unicode).advances) sum += advance;
    return sum;
}

}  // namespace PDF
