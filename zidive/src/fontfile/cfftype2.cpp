/*
 * Interprets Type 2 charstrings and prints CFF dictionaries as text. CType2Parser::Parse resets
 * the glyph's state, picks the dictionary that holds its widths and subroutines, and runs the base
 * parser, which hands operators to OnOperation. The helpers there split operands into single
 * stems, moves, lines and curves, call the virtual On handlers and only then advance m_dX and
 * m_dY, so a handler sees the point where its segment starts. Errors are thrown as int codes and
 * end in Parse. DumpDictionary prints the dictionary, then lists the glyphs through CType2Dumper.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "radeze/bselog.h"
#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/cfftables.h"

namespace CFF {

using ZAZ::Logging::sz_Zidive;

namespace {

// The operators a charstring holds with the escape byte 12.
constexpr int kDotSection = 0;
constexpr int kHFlex = 34;
constexpr int kFlex = 35;
constexpr int kHFlex1 = 36;
constexpr int kFlex1 = 37;

// The arithmetic and storage operators of the escape set, which this
// interpreter does not run; every other escaped operator is unknown.
bool IsArithmetic(int escOp) {
    // Bit n stands for the operator 12 n, so add, which is 12 10, tests bit 10. The range check
    // comes first because shifting a 64-bit value by 64 or more is undefined.
    constexpr unsigned long long kArithmetic = 0b0111'1101'1111'0100'1101'1110'0011'1000ULL;
    return escOp < 64 && (kArithmetic >> escOp & 1) != 0;
}

// The lines of a dictionary dump: section titles underlined, values after
// their key padded to 20 columns.
class CDump {
public:
    CDump(FILE* file, const CCFF* font) : m_pFile(file), m_pFont(font) {}

    void Title(const char* title) const {
        std::fprintf(m_pFile, "\n%s\n%s\n", title, std::string(std::strlen(title), '=').c_str());
    }
    void Key(const char* key) const { std::fprintf(m_pFile, "%-20s", (std::string(key) + ":").c_str()); }
    void String(const char* key, unsigned short sid) const {
        Key(key);
        std::fprintf(m_pFile, "%s\n", Text(sid));
    }
    void Integer(const char* key, int value) const {
        Key(key);
        std::fprintf(m_pFile, "%8d\n", value);
    }
    void Real(const char* key, double value) const {
        Key(key);
        std::fprintf(m_pFile, "%8.3lf\n", value);
    }
    // A key with several reals on its line.
    void Reals(const char* key, const double* values, int n, const char* format) const {
        Key(key);
        for (int i = 0; i < n; ++i) {
            if (i > 0) std::fputc(' ', m_pFile);
            // The format must take exactly one double, as it is applied to one value at a time.
            std::fprintf(m_pFile, format, values[i]);
        }
        std::fputc('\n', m_pFile);
    }
    // An array: its key on a line, then a line per value.
    void Array(const char* key, const double* values, int n) const {
        std::fprintf(m_pFile, "%s:\n", key);
        for (int i = 0; i < n; ++i) std::fprintf(m_pFile, " - %8.3lf\n", values[i]);
    }
    // The string of a string ID, empty when it names none.
    const char* Text(unsigned short sid) const {
        const char* text = m_pFont != nullptr ? m_pFont->GetString(sid) : nullptr;
        return text != nullptr ? text : "";
    }

    FILE* const m_pFile;
    const CCFF* const m_pFont;
};

// The font's first name with every byte that could steer a path or a shell
// blanked: control bytes, bytes from 0x80 up, quotes, separators, wildcards.
std::string SafeFontName(const CCFF* font) {
    std::string name;
    if (font != nullptr && font->m_nameIndex.m_nCount > 0 && font->m_nameIndex.Entry(0).m_pData != nullptr)
        name = reinterpret_cast<const char*>(font->m_nameIndex.Entry(0).m_pData);
    for (char& c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Each byte is replaced by one space, so the name keeps its length: A/B becomes A B.
        if (byte < 0x20 || byte >= 0x7F || std::strchr("\"#'()*,/:;\\^", c) != nullptr) c = ' ';
    }
    return name;
}

void DumpTopDict(const CDump& dump, const CDictionary& d) {
    dump.Title("Top Dictionary:");
    dump.String("Version", d.m_nVersion);
    dump.String("Notice", d.m_nNotice);
    dump.String("Copyright", d.m_nCopyright);
    dump.String("FullName", d.m_nFullName);
    dump.String("FamilyName", d.m_nFamilyName);
    dump.String("Weight", d.m_nWeight);
    dump.Integer("IsFixedPitch", d.m_bIsFixedPitch);
    dump.Real("ItalicAngle", d.m_dItalicAngle);
    dump.Real("UnderlinePosition", d.m_dUnderlinePosition);
    dump.Real("UnderlineThickness", d.m_dUnderlineThickness);
    dump.Integer("PaintType", d.m_nPaintType);
    dump.Integer("CharstringType", d.m_nCharstringType);
    if (d.m_bFontMatrix) dump.Reals("FontMatrix", d.m_aFontMatrix, 6, "%8.5lf");
    dump.Integer("UniqueID", d.m_nUniqueID);
    // A box whose four values are all zero within 1e-7 is left out.
    if (std::any_of(std::begin(d.m_aFontBBox), std::end(d.m_aFontBBox),
                    [](double value) { return std::fabs(value) > 1e-7; }))
        dump.Reals("FontBBox", d.m_aFontBBox, 4, "%8.3lf");
    dump.Real("StrokeWidth", d.m_dStrokeWidth);
    dump.Integer("SyntheticBase", d.m_nSyntheticBase);
    dump.String("PostScript", d.m_nPostScript);
    // A base font name of 0 means there is none, and the Multiple Master section is skipped.
    if (d.m_nBaseFontName == 0) return;
    dump.Title("Multiple Master Extensions:");
    dump.String("BaseFontName", d.m_nBaseFontName);
    std::fputs("BaseFontBlend:\n", dump.m_pFile);
    for (int i = 0; i < d.m_nBaseFontBlend; ++i) std::fprintf(dump.m_pFile, "- %8d\n", d.m_aBaseFontBlend[i]);
}

// The CID font's own entries and the Font DICT of each glyph.
void DumpCIDFont(const CDump& dump, const CDictionary& d) {
    dump.Title("CID Font Extensions:");
    dump.String("Registry", d.m_nRegistry);
    dump.String("Ordering", d.m_nOrdering);
    dump.Integer("Supplement", d.m_nSupplement);
    dump.Integer("CIDFontVersion", d.m_nCIDFontVersion);
    dump.Integer("CIDFontRevision", d.m_nCIDFontRevision);
    dump.Integer("CIDFontType", d.m_nCIDFontType);
    dump.Integer("CIDCount", d.m_nCIDCount);
    dump.Integer("UIDBase", d.m_nUIDBase);
    dump.Title("FD Select:");
    // Without an FDSelect table the title stands with no lines below it.
    for (int g = 0; g < d.m_charStrings.m_nCount && d.m_pFDSelect != nullptr; ++g)
        std::fprintf(dump.m_pFile, " - %3d: %8d\n", g, d.m_pFDSelect[g]);
}

void DumpPrivateDict(const CDump& dump, const CDictionary& d) {
    dump.Title("Private Dictionary:");
    dump.Array("BlueValues", d.m_aBlueValues, d.m_nBlueValues);
    dump.Array("OtherBlues", d.m_aOtherBlues, d.m_nOtherBlues);
    dump.Array("FamilyBlues", d.m_aFamilyBlues, d.m_nFamilyBlues);
    dump.Array("FamilyOtherBlues", d.m_aFamilyOtherBlues, d.m_nFamilyOtherBlues);
    dump.Real("BlueScale", d.m_dBlueScale);
    dump.Integer("BlueShift", d.m_nBlueShift);
    dump.Integer("BlueFuzz", d.m_nBlueFuzz);
    dump.Real("StdHW", d.m_dStdHW);
    dump.Real("StdVW", d.m_dStdVW);
    dump.Array("StemSnapH", d.m_aStemSnapH, d.m_nStemSnapH);
    dump.Array("StemSnapV", d.m_aStemSnapV, d.m_nStemSnapV);
    dump.Integer("ForceBold", d.m_bForceBold);
    dump.Integer("LanguageGroup", d.m_nLanguageGroup);
    dump.Integer("LenIV", d.m_nLenIV);
    dump.Real("ExpansionFactor", d.m_dExpansionFactor);
    dump.Integer("InitialRandomSeed", d.m_nInitialRandomSeed);
    dump.Real("DefaultWidthX", d.m_dDefaultWidthX);
    dump.Real("NominalWidthX", d.m_dNominalWidthX);
}

// The glyph names (CIDs of a CID-keyed font) and the codes that are encoded.
void DumpCharset(const CDump& dump, const CDictionary& d) {
    const int glyphs = d.m_charStrings.m_nCount;
    dump.Title("CharSet:");
    std::fprintf(dump.m_pFile, "Count: %8d\n", glyphs);
    for (int g = 0; g < glyphs && d.m_pCharset != nullptr; ++g) {
        // The charset holds CIDs in a CID-keyed font, which have no names to look up, and string
        // IDs otherwise.
        if (d.IsCIDKeyed())
            std::fprintf(dump.m_pFile, " - %3d: %8d\n", g, d.m_pCharset[g]);
        else
            std::fprintf(dump.m_pFile, " - %3d: %s\n", g,
                         d.m_pCharset[g] == 0 ? ".notdef" : dump.Text(d.m_pCharset[g]));
    }
    // A CID-keyed font is not reached through an encoding, so the listing ends here.
    if (d.IsCIDKeyed()) return;
    dump.Title("Encoding:");
    for (int code = 0; code < 256; ++code)
        if (d.m_aEncoding[code] != 0)
            std::fprintf(dump.m_pFile, " - %02X: %s\n", code, dump.Text(d.m_aEncoding[code]));
}

}  // namespace

// Joins two tables through the string ID: the standard encoding gives the ID of a code, the
// charset gives the glyph with that ID. Code 65 has ID 34, so its entry is the glyph whose charset
// value is 34, or -1 when the font has none.
CStandardCodeGlyphs::CStandardCodeGlyphs(const CDictionary& font) {
    std::vector<int> firstGlyph(nStandardStrings, -1);
    // Runs from the last glyph down, so that with duplicate names the lowest glyph is written last
    // and wins. IDs from nStandardStrings up are the font's own strings, which the standard
    // encoding cannot name.
    for (int g = font.m_charStrings.m_nCount - 1; font.m_pCharset != nullptr && g >= 0; --g)
        if (font.m_pCharset[g] < nStandardStrings) firstGlyph[font.m_pCharset[g]] = g;
    for (int code = 0; code < kCodes; ++code)
        m_aGlyphs[code] = StandardEncoding[code] != 0 ? firstGlyph[StandardEncoding[code]] : -1;
}

int CStandardCodeGlyphs::operator[](int code) const {
    return code >= 0 && code < kCodes ? m_aGlyphs[code] : -1;
}

CType2Parser::CType2Parser(CDictionary* dictionary) : CCharStringParser(dictionary) {}

// Subroutine numbers are stored less this bias so that small counts fit short operands. With fewer
// than 1240 subroutines the operand -107 calls number 0; with 1240 the bias is already 1131.
int CType2Parser::Bias(int count) {
    if (count < 1240) return 107;
    if (count < 33900) return 1131;
    return 32768;
}

// Returns the dictionary whose widths and local subroutines apply to the glyph: the top one for an
// ordinary font, the selected Font DICT for a CID-keyed one. A selector past the array falls back
// to the first Font DICT. Parse and OnWidth both ask here, so default and nominal width come from
// the same dictionary.
const CDictionary& CType2Parser::FontDict(int glyph) const {
    const CDictionary& top = *m_pDictionary;
    if (!top.IsCIDKeyed() || top.m_nFDArray <= 0 || top.m_apFDArray == nullptr) return top;
    int fd = 0;
    if (top.m_pFDSelect != nullptr && glyph >= 0 && glyph < top.m_charStrings.m_nCount)
        fd = top.m_pFDSelect[glyph];
    return *top.m_apFDArray[fd < top.m_nFDArray ? fd : 0];
}

// Does not return: the throw unwinds nested subroutines up to Parse, and callers rely on that by
// carrying on without a check of their own.
void CType2Parser::End(int code) {
    m_nError = code;
    throw code;
}

// Returns 0 also when the glyph was stopped by a thrown code, so the outcome has to be read from
// m_nError. The reset at the top lets one parser run glyph after glyph.
int CType2Parser::Parse(int glyph) {
    m_nGlyph = glyph;
    m_nError = eNoError;
    m_nHints = 0;
    m_bPathOpen = false;
    m_nStack = 0;
    m_dX = m_dY = 0;
    // Needed even though CallSubr counts back down, because a throw inside a subroutine skips that
    // decrement.
    m_nDepth = 0;
    m_nOperators = 0;
    m_bEnded = false;
    try {
        if (m_pDictionary == nullptr || glyph < 0 || glyph >= m_pDictionary->m_charStrings.m_nCount) {
            CVRN_LOG_ERROR(sz_Zidive, "Invalid glyph no. {:8d}", glyph);
            End(eBadIndex);
        }
        const CDictionary& fontDict = FontDict(glyph);
        // A charstring leaves its width out when it equals the default, so this value stands
        // unless OnWidth replaces it.
        m_dWidth = fontDict.m_dDefaultWidthX;
        m_pLocalSubrs = &fontDict.m_subrs;
        m_pGlobalSubrs =
            m_pDictionary->m_pFont != nullptr ? &m_pDictionary->m_pFont->m_globalSubrIndex : nullptr;
        m_nLocalBias = Bias(m_pLocalSubrs->m_nCount);
        m_nGlobalBias = Bias(m_pGlobalSubrs != nullptr ? m_pGlobalSubrs->m_nCount : 0);
        return CCharStringParser::Parse(m_pDictionary->m_charStrings.Entry(glyph), false);
    } catch (int code) {
        m_nError = code;
        return 0;
    }
}

// The result is the number of operands used up. Path and hint operators clear the whole stack by
// returning n, while return and a completed subroutine call give 0 to leave the operands in place.
int CType2Parser::OnOperation(unsigned char op, unsigned char escOp, int n, Operand* stack) {
    // Counts across subroutines as well. The depth limit alone would not bound the work: ten
    // levels that each call the next one twice already run the innermost 1024 times.
    if (++m_nOperators > kMaxOperators) {
        CVRN_LOG_ERROR(sz_Zidive, "Too many operators in glyph {:8d}", m_nGlyph);
        End(eTooLong);
    }
    switch (op) {
        // The hm forms, 18 and 23, are handled like 1 and 3, since Mask goes by the number of
        // stems and not by the operator that declared them.
        case 1:
        case 18:
            return Stems(true, n, stack);
        case 3:
        case 23:
            return Stems(false, n, stack);
        case 19:
        case 20:
            return Mask(op == 19, n, stack);
        // The number passed is how many operands the move itself needs; one more is taken as the
        // width.
        case 21:
            return MoveTo(n, stack, 2, false);
        case 22:
            return MoveTo(n, stack, 1, false);
        case 4:
            return MoveTo(n, stack, 1, true);
        case 5:
            // Only complete pairs are drawn; an odd operand at the end is ignored.
            for (int i = 0; i + 1 < n; i += 2) LineTo(stack[i].dValue, stack[i + 1].dValue);
            return n;
        case 6:
        case 7:
            return AlternatingLines(op == 6, n, stack);
        case 8:
            for (int i = 0; i + 5 < n; i += 6)
                CurveTo(stack[i].dValue, stack[i + 1].dValue, stack[i + 2].dValue, stack[i + 3].dValue,
                        stack[i + 4].dValue, stack[i + 5].dValue);
            return n;
        case 24:
        case 25:
            return CurveLine(op == 24, n, stack);
        case 26:
        case 27:
            return SameDirectionCurves(op == 27, n, stack);
        case 30:
        case 31:
            return AlternatingCurves(op == 31, n, stack);
        case 14:
            return EndChar(n, stack);
        case 10:
        case 29:
            return CallSubr(op == 29, n, stack);
        case 11:
            // The subroutine ends here, whatever follows.
            m_nPos = m_nCodeLength;
            return 0;
        case 12:
            return EscapedOperator(escOp, n, stack);
        default:
            CVRN_LOG_INFO(sz_Zidive, "Operator not supported: {:8d}", op);
            return n;
    }
}

// Stems come in pairs, so an odd count means the width leads. The operands 20 10 20 20 30 give
// width operand 20 and the stems (10, 20) and (50, 30), the second edge being 10 + 20 + 20.
void CType2Parser::DeclareStems(bool horizontal, int n, const Operand* stack) {
    const int first = n % 2;
    if (first == 1) OnWidth(stack[0].dValue);
    // Checked before any stem is reported, which also bounds the number of mask bytes that Mask
    // reads later.
    if (m_nHints + (n - first) / 2 > kMaxHints) {
        CVRN_LOG_ERROR(sz_Zidive, "Too many stem hints in glyph {:8d}", m_nGlyph);
        End(eTooManyHints);
    }
    // Each operator's first edge is absolute, the others follow the last.
    double edge = 0;
    for (int i = first; i + 1 < n; i += 2) {
        edge += stack[i].dValue;
        const double size = stack[i + 1].dValue;
        if (horizontal)
            OnHStem(edge, size);
        else
            OnVStem(edge, size);
        edge += size;
        ++m_nHints;
    }
}

int CType2Parser::Stems(bool horizontal, int n, const Operand* stack) {
    DeclareStems(horizontal, n, stack);
    return n;
}

int CType2Parser::Mask(bool hint, int n, const Operand* stack) {
    // Operands in front of a mask are vertical stems whose operator was left out. They must be
    // counted first, because the mask's length depends on the total.
    DeclareStems(false, n, stack);
    unsigned char* mask = hint ? m_aHintMask : m_aCntrMask;
    // One bit per stem, rounded up to whole bytes: 8 stems take 1 byte, 9 take 2.
    const int bytes = (m_nHints + 7) / 8;
    // The mask lies in the charstring right after the operator, so it is read even if no handler
    // wants it; otherwise its bytes would run as operators.
    for (int i = 0; i < bytes; ++i) mask[i] = static_cast<unsigned char>(Get());
    if (hint)
        OnHintMask(mask, bytes);
    else
        OnCntrMask(mask, bytes);
    return n;
}

// Type 2 has no operator for closing a path: a contour ends at the next move or at endchar. Lines,
// curves and flexes set the flag but moves do not, so two moves in a row close nothing.
void CType2Parser::ClosePathIfOpen() {
    if (m_bPathOpen) OnClosePath();
    m_bPathOpen = false;
}

int CType2Parser::MoveTo(int n, const Operand* stack, int args, bool vertical) {
    // A move with too few operands is passed over and leaves the point and any open contour as
    // they were.
    if (n < args) return n;
    if (n > args) OnWidth(stack[0].dValue);
    const Operand* delta = stack + (n > args ? 1 : 0);
    // Closed before the point changes, so OnClosePath still sees the end of the old contour.
    ClosePathIfOpen();
    // A single operand is read as dx and swapped into dy for a vertical move.
    double dx = delta[0].dValue, dy = 0;
    if (args == 2)
        dy = delta[1].dValue;
    else if (vertical)
        std::swap(dx, dy);
    OnMoveTo(dx, dy);
    m_dX += dx;
    m_dY += dy;
    return n;
}

// The handler runs before the point advances, since handlers such as PrintSegment add the delta to
// m_dX and m_dY themselves.
void CType2Parser::LineTo(double dx, double dy) {
    m_bPathOpen = true;
    OnLineTo(dx, dy);
    m_dX += dx;
    m_dY += dy;
}

void CType2Parser::CurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
    m_bPathOpen = true;
    OnCurveTo(dx1, dy1, dx2, dy2, dx3, dy3);
    // Point by point, as a handler finds the curve's points.
    m_dX = m_dX + dx1 + dx2 + dx3;
    m_dY = m_dY + dy1 + dy2 + dy3;
}

int CType2Parser::AlternatingLines(bool horizontal, int n, const Operand* stack) {
    // Directions alternate from operand to operand: hlineto with 10 20 30 goes 10 across, 20 up
    // and 30 across.
    for (int i = 0; i < n; ++i, horizontal = !horizontal) {
        if (horizontal)
            LineTo(stack[i].dValue, 0);
        else
            LineTo(0, stack[i].dValue);
    }
    return n;
}

// rcurveline (curves, then a line) and rlinecurve (lines, then a curve).
int CType2Parser::CurveLine(bool curvesFirst, int n, const Operand* stack) {
    const auto curve = [&](int i) {
        CurveTo(stack[i].dValue, stack[i + 1].dValue, stack[i + 2].dValue, stack[i + 3].dValue,
                stack[i + 4].dValue, stack[i + 5].dValue);
    };
    int i = 0;
    if (curvesFirst) {
        // A curve is taken only while 8 operands remain, 6 for itself and 2 for the closing line.
        // With 14 operands there are two curves and then the line.
        for (; n - i >= 8; i += 6) curve(i);
        if (n - i >= 2) LineTo(stack[i].dValue, stack[i + 1].dValue);
        return n;
    }
    // All but the last 6 operands are lines: 10 operands give (10 - 8) / 2 + 1 = 2 lines, then the
    // curve from operand 4.
    for (const int lines = (n - 8) / 2 + 1; i < 2 * lines; i += 2)
        LineTo(stack[i].dValue, stack[i + 1].dValue);
    if (n - i >= 6) curve(i);
    return n;
}

// hhcurveto (horizontal) and vvcurveto: an odd count's first operand is the
// first curve's other start delta.
int CType2Parser::SameDirectionCurves(bool horizontal, int n, const Operand* stack) {
    double first = n % 2 == 1 ? stack[0].dValue : 0;
    // The extra delta belongs to the first curve only and is cleared after it. For hhcurveto, 5 10
    // 20 30 40 gives one curve with deltas (10, 5), (20, 30) and (40, 0).
    for (int i = n % 2; n - i >= 4; i += 4, first = 0) {
        const double a = stack[i].dValue, bx = stack[i + 1].dValue, by = stack[i + 2].dValue,
                     c = stack[i + 3].dValue;
        if (horizontal)
            CurveTo(a, first, bx, by, c, 0);
        else
            CurveTo(first, a, bx, by, 0, c);
    }
    return n;
}

// hvcurveto (horizontal start) and vhcurveto: curves alternating between
// horizontal and vertical tangents, a fifth operand of the last one being
// its other end delta.
int CType2Parser::AlternatingCurves(bool horizontal, int n, const Operand* stack) {
    for (int i = 0; n - i >= 4; i += 4, horizontal = !horizontal) {
        const double a = stack[i].dValue, bx = stack[i + 1].dValue, by = stack[i + 2].dValue,
                     c = stack[i + 3].dValue;
        // Exactly 5 left means this is the last curve and has the extra operand. With 9 operands
        // the first curve sees 9 left and takes none, the second sees 5.
        const double last = n - i == 5 ? stack[i + 4].dValue : 0;
        // A curve that starts horizontally ends vertically: hvcurveto with 10 20 30 40 gives (10,
        // 0), (20, 30) and (0, 40). A fifth operand would replace the 0 in the last pair.
        if (horizontal)
            CurveTo(a, 0, bx, by, last, c);
        else
            CurveTo(0, a, bx, by, c, last);
    }
    return n;
}

// Common end of the four flex operators, which first expand their operands to six full deltas. The
// point moves after the handler returns, so OnFlex must leave m_dX and m_dY as it found them.
void CType2Parser::Flex(const double (&d)[12], double fd) {
    m_bPathOpen = true;
    OnFlex(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11], fd);
    for (int i = 0; i < 12; i += 2) {
        m_dX = m_dX + d[i];
        m_dY = m_dY + d[i + 1];
    }
}

int CType2Parser::EscapedOperator(unsigned char escOp, int n, const Operand* stack) {
    const auto v = [stack](int i) { return stack[i].dValue; };
    switch (escOp) {
        case kDotSection:
            return n;
        case kFlex:
            if (n > 12)
                Flex({v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9), v(10), v(11)}, v(12));
            return n;
        case kHFlex:
            // The curves start, join and end horizontally. The second one's -v(2) undoes the first
            // one's rise, so the flex ends at its starting height. The depth is fixed at 50 for
            // the forms that carry none.
            if (n > 6) Flex({v(0), 0, v(1), v(2), v(3), 0, v(4), 0, v(5), -v(2), v(6), 0}, 50);
            return n;
        case kHFlex1:
            // The last dy cancels the three vertical deltas before it, which brings the end back
            // to the starting height.
            if (n > 8)
                Flex({v(0), v(1), v(2), v(3), v(4), 0, v(5), 0, v(6), v(7), v(8), -(v(1) + v(3) + v(7))}, 50);
            return n;
        case kFlex1:
            if (n > 10) {
                double sx = 0, sy = 0;
                for (int i = 0; i < 10; i += 2) {
                    sx += v(i);
                    sy += v(i + 1);
                }
                // The last operand runs along the longer direction, and the other coordinate
                // returns to its start. Sums of 100 and 10 make it horizontal, with a last dy of
                // -10; equal sums count as vertical.
                const bool horizontal = std::fabs(sx) > std::fabs(sy);
                Flex({v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8), v(9), horizontal ? v(10) : -sx,
                      horizontal ? -sy : v(10)},
                     50);
            }
            return n;
        default:
            if (IsArithmetic(escOp))
                CVRN_LOG_INFO(sz_Zidive, "Operator not supported: 12 {:8d}", escOp);
            else
                CVRN_LOG_INFO(sz_Zidive, "Unknown operator: 12 {:8d}", escOp);
            return n;
    }
}

int CType2Parser::EndChar(int n, const Operand* stack) {
    // Nothing after endchar belongs to the glyph, also when a subroutine
    // holds it.
    m_bEnded = true;
    m_nPos = m_nCodeLength;
    // Four operands or more select the accented form. Below that, the first operand present is the
    // width.
    if (n < 4) {
        if (n > 0) OnWidth(stack[0].dValue);
        ClosePathIfOpen();
        OnEndChar();
        return n;
    }
    if (n > 4) OnWidth(stack[0].dValue);
    const Operand* accent = stack + (n > 4 ? 1 : 0);
    // The side bearing is passed as 0 because the offset already counts from the origin, as
    // CType1ToType2Converter::OnSeac writes it. This form reports OnSeac in place of OnEndChar.
    OnSeac(0, accent[0].dValue, accent[1].dValue, accent[2].iValue, accent[3].iValue);
    return n;
}

// Runs the subroutine by a nested call of the base parser, sharing the operand stack, current
// point and hint count with the caller. The handler is told before the body runs.
int CType2Parser::CallSubr(bool global, int n, const Operand* stack) {
    if (n < 1) return 1;
    const CIndex* subrs = global ? m_pGlobalSubrs : m_pLocalSubrs;
    // Widened before the bias is added, so an extreme operand cannot overflow. An operand of -100
    // with bias 107 calls number 7.
    const long long index =
        static_cast<long long>(stack[n - 1].iValue) + (global ? m_nGlobalBias : m_nLocalBias);
    if (subrs == nullptr || index < 0 || index >= subrs->m_nCount) {
        CVRN_LOG_ERROR(sz_Zidive, "Invalid subr no. {:8d}", index);
        End(eBadIndex);
    }
    if (m_nDepth == kMaxSubrDepth) {
        CVRN_LOG_ERROR(sz_Zidive, "Subroutines nested too deeply in glyph {:8d}", m_nGlyph);
        End(eTooDeep);
    }
    // The subroutine works on the same stack, without its number.
    m_nStack = n - 1;
    if (global)
        OnCallGSubr(static_cast<int>(index));
    else
        OnCallSubr(static_cast<int>(index));
    ++m_nDepth;
    CCharStringParser::Parse(subrs->Entry(static_cast<int>(index)), false);
    --m_nDepth;
    // An endchar inside the subroutine ends the caller too, level by level up to the glyph's own
    // charstring.
    if (m_bEnded) m_nPos = m_nCodeLength;
    // What the subroutine left on the stack stays there as operands for the caller's next
    // operator.
    return 0;
}

// The operand is the difference from the nominal width: nominal 600 and operand 50 give 650. An
// override has to call this version, or m_dWidth keeps the default.
void CType2Parser::OnWidth(double w) {
    m_dWidth = FontDict(m_nGlyph).m_dNominalWidthX + w;
}

// The default handlers do nothing, so a subclass overrides just the events it needs.
void CType2Parser::OnVStem(double, double) {}
void CType2Parser::OnHStem(double, double) {}
void CType2Parser::OnHintMask(const unsigned char*, int) {}
void CType2Parser::OnCntrMask(const unsigned char*, int) {}
void CType2Parser::OnLineTo(double, double) {}
void CType2Parser::OnMoveTo(double, double) {}
void CType2Parser::OnCurveTo(double, double, double, double, double, double) {}
void CType2Parser::OnClosePath() {}
void CType2Parser::OnCallGSubr(int) {}
void CType2Parser::OnCallSubr(int) {}
void CType2Parser::OnReturn() {}
void CType2Parser::OnEndChar() {}
void CType2Parser::OnSeac(double, double, double, int, int) {}

// Draws the flex as two plain curves and ignores the depth, so a subclass that handles curves gets
// flexes without extra code.
void CType2Parser::OnFlex(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3, double dx4,
                          double dy4, double dx5, double dy5, double dx6, double dy6, double) {
    const double x = m_dX, y = m_dY;
    OnCurveTo(dx1, dy1, dx2, dy2, dx3, dy3);
    // The second curve starts at the joint, so the point is moved there for its handler. It is put
    // back afterwards because Flex adds all six deltas itself.
    m_dX = m_dX + dx1 + dx2 + dx3;
    m_dY = m_dY + dy1 + dy2 + dy3;
    OnCurveTo(dx4, dy4, dx5, dy5, dx6, dy6);
    m_dX = x;
    m_dY = y;
}

void CType2Dumper::OnWidth(double w) {
    // Called first, as it turns the operand into the full width printed below.
    CType2Parser::OnWidth(w);
    std::fprintf(m_pFile, "width     %8.3lf\n", m_dWidth);
}

void CType2Dumper::OnVStem(double x, double dx) {
    std::fprintf(m_pFile, "vstem     %8.3lf %8.3lf\n", x, dx);
}

void CType2Dumper::OnHStem(double y, double dy) {
    std::fprintf(m_pFile, "hstem     %8.3lf %8.3lf\n", y, dy);
}

// Prints the absolute end point even though the names are those of relative operators. From (100,
// 50) a delta of (0, 20) prints vlineto with 70. A zero delta counts as horizontal, since dy is
// tested first.
void CType2Dumper::PrintSegment(const char* name, double dx, double dy) {
    const double x = m_dX + dx, y = m_dY + dy;
    if (dy == 0)
        std::fprintf(m_pFile, "h%s   %8.3lf\n", name, x);
    else if (dx == 0)
        std::fprintf(m_pFile, "v%s   %8.3lf\n", name, y);
    else
        std::fprintf(m_pFile, "r%s   %8.3lf %8.3lf\n", name, x, y);
}

void CType2Dumper::OnLineTo(double dx, double dy) {
    PrintSegment("lineto", dx, dy);
}

void CType2Dumper::OnMoveTo(double dx, double dy) {
    PrintSegment("moveto", dx, dy);
}

void CType2Dumper::OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
    // Named by the tangents and not by the operator that was read: a vertical start with a
    // horizontal end is vhcurveto, the reverse hvcurveto, anything else rrcurveto.
    const char* name = dx1 == 0 && dy3 == 0 ? "vhcurveto" : dy1 == 0 && dx3 == 0 ? "hvcurveto" : "rrcurveto";
    const double x1 = m_dX + dx1, y1 = m_dY + dy1, x2 = x1 + dx2, y2 = y1 + dy2;
    std::fprintf(m_pFile, "%s %8.3lf %8.3lf %8.3lf %8.3lf %8.3lf %8.3lf\n", name, x1, y1, x2, y2, x2 + dx3,
                 y2 + dy3);
}

void CType2Dumper::OnClosePath() {
    std::fputs("closepath\n", m_pFile);
}

void CType2Dumper::OnEndChar() {
    std::fputs("endchar\n", m_pFile);
}

void CType2Dumper::OnSeac(double asb, double adx, double ady, int bchar, int achar) {
    std::fprintf(m_pFile, "seac      %8.3lf %8.3lf %8.3lf %d %d\n", asb, adx, ady, bchar, achar);
}

bool CDictionary::DumpDictionary(const char* path) {
    const std::string name = SafeFontName(m_pFont);
    // A file named after the font never replaces one that exists.
    constexpr std::size_t kMaxFileName = 399;
    const bool named = path != nullptr && *path != '\0';
    // The name is cut to 395 characters so that it stays within 399 with the suffix.
    const std::string file = named ? path : name.substr(0, kMaxFileName - 4) + ".txt";
    // Mode wx makes the open fail if the file exists, and the call then returns false. A path
    // given by the caller is overwritten.
    FILE* const out = std::fopen(file.c_str(), named ? "w" : "wx");
    if (out == nullptr) return false;
    std::printf("Dumping font %s ...\n", name.c_str());
    DumpDictionary(out);
    // Closing flushes what is still buffered, so a failed write at that stage shows up in the
    // result.
    return std::fclose(out) == 0;
}

// Writes to a file the caller opened and still has to close.
bool CDictionary::DumpDictionary(FILE* file) {
    const CDump dump(file, m_pFont);
    DumpTopDict(dump, *this);
    if (IsCIDKeyed()) {
        DumpCIDFont(dump, *this);
        dump.Title("FD Array:");
        for (int j = 0; j < m_nFDArray; ++j) {
            std::fprintf(file, "  Begin FD %s (%8d):\n", dump.Text(m_apFDArray[j]->m_nFontName), j);
            // A CID-keyed font keeps its private values in the Font DICTs, so each of them is
            // dumped by the same function.
            m_apFDArray[j]->DumpDictionary(file);
            std::fprintf(file, "  End FD %8d:\n", j);
        }
    } else {
        DumpPrivateDict(dump, *this);
    }
    DumpCharset(dump, *this);
    dump.Title("CharStrings:");
    // One dumper serves all glyphs, as Parse resets its state every time.
    CType2Dumper glyph(this, file);
    for (int g = 0; g < m_charStrings.m_nCount; ++g) {
        char title[32];
        std::snprintf(title, sizeof title, "Glyph %3d:", g);
        dump.Title(title);
        // The result is not looked at: a glyph that fails just has a shorter listing, and the next
        // one follows.
        glyph.Parse(g);
    }
    return true;
}

// The return value carries nothing; the width is left in m_dWidth. A glyph that states no width
// runs to its end and keeps the default set by the base Parse.
int CType2WidthParser::Parse(int glyph) {
    CType2Parser::Parse(glyph);
    return 0;
}

void CType2WidthParser::OnWidth(double w) {
    CType2Parser::OnWidth(w);
    // The width comes with the first operator that takes it, so the rest of the outline need not
    // run. It is stored before stopping.
    Stop();
}

}  // namespace CFF
