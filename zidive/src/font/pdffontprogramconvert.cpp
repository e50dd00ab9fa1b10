// A font program turned into a font file that an operating system can
// install: a TrueType font of quadratic glyf outlines, or an OpenType font
// around CFF outlines, in 1000 units per em, with a character map from the
// PDF font's codes and Unicode values; or a Type 1 font of the PDF font's
// 256 codes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "radeze/bsebuffer.h"
#include "radeze/bselog.h"
#include "radeze/bsemath.h"
#include "radeze/bsememorystream.h"
#include "zidive/font/pdfcmapencoding.h"
#include "zidive/font/pdfextractable.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontdescriptor.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffontprogramoutline.h"
#include "zidive/font/pdftounicode.h"
#include "zidive/font/pdfttfcmaphelper.h"
#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/otf.h"
#include "zidive/fontfile/pfb.h"
#include "zidive/fontfile/pfbcharstring.h"

namespace PDF {
namespace {

// A TrueType glyph holds at most this many contours and points here: more
// would come from a hostile charstring, and the rasterisers that install the
// font stop well before 16-bit counts.
constexpr std::size_t kMaxContours = 1000;
constexpr int kMaxPoints = 7996;
// Seconds from 1904 to 1970 as the converted fonts count them.
constexpr std::uint64_t kDateOffset = 2082816000ULL;
// Start of the private-use range 0xF000 to 0xF0FF; FinishConvertedFont writes a symbol subtable
// when all mapped values lie in it.
constexpr std::uint16_t kSymbolFirst = 0xF000;
// Boxes start inverted, with minimum 1000 and maximum -1000. Since any point leaves minimum at or
// below maximum, xMin > xMax marks a glyph without points.
constexpr std::int16_t kEmptyBox = 1000;
// Blocks in which the CFF table is gathered before it joins the font.
constexpr std::size_t kCffBlockSize = 64 * 1024;

// Coordinates, widths and matrices come from the font program, and a
// hostile one gives any double: they are held within the integers stored.
std::int16_t Round16(double value) {
    // Adding 0.5 before truncation rounds a positive value to the nearest unit: 12.6 becomes 13.1
    // and then 13.
    return ZAZ::Math::TruncatedWithin<std::int16_t>(value + 0.5);
}

// The program's font matrix times 1000: glyph space to 1000 units per em.
CTransformMatrix UnitsMatrix(CFontProgram& program) {
    // This default stands if the program leaves the matrix alone, and then the result is the
    // identity. A program of 2048 units has a = 1/2048, so x = 2048 becomes 1000.
    CTransformMatrix matrix(0.001, 0, 0, 0.001, 0, 0);
    program.OnGetFontMatrix(matrix);
    return CTransformMatrix(matrix.a * 1000, matrix.b * 1000, matrix.c * 1000, matrix.d * 1000,
                            matrix.e * 1000, matrix.f * 1000);
}

CFontProgram::CPoint Apply(const CTransformMatrix& m, CFontProgram::CPoint p) {
    // PDF's order of matrix entries: x takes a and c, y takes b and d, and e and f are the shift.
    return {m.a * p.x + m.c * p.y + m.e, m.b * p.x + m.d * p.y + m.f};
}

// A point on the grid of whole font units; onCurve is false for the control point of a quadratic
// curve.
struct TPoint {
    std::int16_t x, y;
    bool onCurve;
};

// The contours of one glyph as TrueType stores them.
class CContours {
public:
    // Tested between path segments, not between points, so a glyph ends after the segment that
    // passes the limit.
    bool Full() const { return m_points > kMaxPoints; }
    int Points() const { return m_points; }
    const std::vector<std::vector<TPoint>>& Get() const { return m_contours; }

    // False, logged, when no further contour may start.
    bool Move(CFontProgram::CPoint p) {
        if (m_contours.size() >= kMaxContours) {
            CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "{}: Too many contours.", "ConvertToTTF");
            return false;
        }
        // Ends the contour in progress first, so two moves in a row leave no contour of a single
        // point behind.
        Close();
        m_contours.emplace_back();
        Add(p, true);
        return true;
    }
    void Add(CFontProgram::CPoint p, bool onCurve) {
        // A path that draws before its first move still gets a contour.
        if (m_contours.empty()) m_contours.emplace_back();
        std::vector<TPoint>& contour = m_contours.back();
        const TPoint point{Round16(p.x), Round16(p.y), onCurve};
        // Compared after rounding, so neighbours that fall on one grid point are stored and
        // counted once. The merged point is on the curve even if one of the two was a control
        // point: (10, 5) followed by a control point at (10.2, 5) stays a single on-curve point.
        if (!contour.empty() && contour.back().x == point.x && contour.back().y == point.y) {
            contour.back().onCurve = true;
            return;
        }
        contour.push_back(point);
        ++m_points;
    }
    void Finish() {
        Close();
        // PostScript draws outer contours counter-clockwise and TrueType clockwise, so the
        // direction is turned here. Finish must run just once, as a second call would turn the
        // contours back.
        for (std::vector<TPoint>& contour : m_contours) std::reverse(contour.begin(), contour.end());
    }

private:
    // Points back at the start are dropped; a lone point is no contour.
    void Close() {
        if (m_contours.empty()) return;
        std::vector<TPoint>& contour = m_contours.back();
        // A TrueType contour closes from its last point to its first by itself, so a repeated
        // start is surplus: (0,0) (10,0) (10,10) (0,0) keeps three points. Running Close again on
        // a closed contour changes nothing.
        while (contour.size() > 1 && contour.back().x == contour.front().x &&
               contour.back().y == contour.front().y) {
            contour.pop_back();
            --m_points;
        }
        if (contour.size() <= 1) {
            // Takes the removed point off the count as well, so that m_points stays the number of
            // points held.
            m_points -= static_cast<int>(contour.size());
            m_contours.pop_back();
        }
    }

    std::vector<std::vector<TPoint>> m_contours;
    int m_points = 0;
};

// Walks the path segment by segment, with current as the start of the next curve. Close flags need
// no action, since Move and Finish close contours.
void ConvertPath(const CFontProgram::CPath& path, const CTransformMatrix& matrix, CContours& contours) {
    using CPath = CFontProgram::CPath;
    CFontProgram::CPoint current{};
    const int count = std::min<int>(path.m_nPoints, static_cast<int>(path.m_aPoints.size()));
    for (int i = 0; i < count && !contours.Full();) {
        // The close flag shares the byte with the segment type and has to be masked off before the
        // comparisons below.
        const unsigned char type = path.m_aTypes[static_cast<std::size_t>(i)] & ~CPath::kClose;
        const CFontProgram::CPoint point = Apply(matrix, path.m_aPoints[static_cast<std::size_t>(i)]);
        // A curve takes three points: two controls and an end. One cut short by the end of the
        // path goes to the other branch, which skips its points singly.
        if (type == CPath::kCurve && i + 2 < count) {
            CFontProgram::CPoint src[4] = {current, point,
                                           Apply(matrix, path.m_aPoints[static_cast<std::size_t>(i) + 1]),
                                           Apply(matrix, path.m_aPoints[static_cast<std::size_t>(i) + 2])};
            // One more than the maximum, because entry 0 is the start point and the results lie in
            // 1 to n.
            CFontProgram::CPoint dst[CPath::kMaxQuadraticPoints + 1];
            unsigned char types[CPath::kMaxQuadraticPoints + 1] = {};
            const int n = CPath::CubicToQuadratic(src, dst, types);
            // A control point and the end behind it, or the end of a line.
            for (int k = 1; k <= n; ++k) {
                // With n = 4 and two quadratic pieces, entries 1 and 3 are controls and 2 and 4
                // their ends. A control needs an end behind it; without one the point is added as
                // on the curve.
                const bool control = types[k] == CPath::kQuadratic && k < n;
                contours.Add(dst[k], !control);
                if (control) contours.Add(dst[++k], true);
            }
            // current keeps the unrounded position, so rounding errors do not add up from curve to
            // curve.
            current = src[3];
            i += 3;
        } else {
            if (type == CPath::kMoveTo) {
                if (contours.Move(point)) current = point;
            } else if (type == CPath::kLineTo) {
                contours.Add(point, true);
                current = point;
            }
            ++i;
        }
        // Logged once per glyph, since the loop stops on the same condition.
        if (contours.Full()) CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "{}: Too many points", "ConvertToTTF");
    }
    // Also runs for a glyph cut short by the limit, which keeps the contours gathered so far.
    contours.Finish();
}

}  // namespace

}  // namespace PDF

namespace PDF {
namespace {

// The glyph of each code for the character map: the font's map for
// TrueType outlines, the program's for CFF ones.
std::unique_ptr<unsigned short[]> CodeGlyphs(CFontProgram& program, CFont& font, int count, bool openType,
                                             bool symbolic, const unsigned short*& glyphs) {
    // The owner of the map that glyphs points to for CFF outlines; the caller must hold it as long
    // as it reads glyphs. For TrueType outlines it stays null and the map comes from the font.
    std::unique_ptr<unsigned short[]> made;
    if (openType) {
        // A CID font's codes are not tied to glyph names, so no name table is passed for it.
        const CEncoding* encoding = font.IsCID() ? nullptr : font.GetEncoding();
        made = program.OnGetCIDToGIDMap(count, symbolic,
                                        encoding != nullptr ? encoding->GetEncoding() : nullptr);
        glyphs = made.get();
    } else {
        glyphs = font.GetToGIDMap();
    }
    return made;
}

void StoreRecord(TTF::CTTF& ttf, TTF::CEncodingRecord&& record) {
    // Replaces whatever records the table had, so the font ends up with this one subtable.
    ttf.m_cmap.m_records.assign(1, std::move(record));
    ttf.m_cmap.numTables = 1;
    ttf.m_cmap.version = 0;
    ttf.m_cmap.Clear();
}

// The symbol subtable of the one-byte codes when no code has a value.
void StoreSymbolFallback(TTF::CTTF& ttf, const unsigned short* glyphs, int count) {
    // Codes at or past count keep glyph 0, the missing glyph.
    std::vector<std::uint16_t> area(256, 0);
    for (int code = 0; code < std::min(count, 256); ++code) {
        // Without a map the code itself is the glyph number.
        const unsigned glyph = glyphs != nullptr ? glyphs[code] : static_cast<unsigned>(code);
        if (glyph < 0xFFFF) area[static_cast<std::size_t>(code)] = static_cast<std::uint16_t>(glyph);
    }
    StoreRecord(ttf, SymbolAreaRecord(area));
}

}  // namespace

// The last step of both conversions, run when outlines and metrics are in place: it chooses the
// character map and then lets UpdateForWindows complete the tables. font must not be null, which
// the callers check.
bool CFontProgram::FinishConvertedFont(TTF::CTTF& ttf, CFont* font, bool extractable, bool openType) {
    const bool isCID = font->IsCID();
    const bool symbolic = font->IsSymbolic();
    CEncoding* encoding = font->GetEncoding();
    // The encoding's own Unicode values win over ToUnicode, except for extractable output, which
    // goes through ToUnicode and the MakeExtractable helpers below.
    const IToUnicode* source =
        encoding != nullptr && encoding->HasUnicodes() && !extractable ? encoding : font->GetToUnicode();
    const bool hasValues = source != nullptr && source->HasUnicodes();
    // At most 0x10000 codes, so the highest is 0xFFFF and fits 16 bits.
    const int count = std::clamp(font->GetCIDCount(), 0, 0x10000);
    // Null here means that codes are glyph numbers; made below keeps the map alive until the
    // function returns.
    const unsigned short* glyphs = nullptr;
    const std::unique_ptr<unsigned short[]> made =
        CodeGlyphs(*this, *font, count, openType, symbolic, glyphs);
    CTTFcmapHelper ranges;
    bool anyRange = false;
    bool inSymbolArea = true;
    // A symbolic simple font normally skips this block, leaves anyRange false and gets the symbol
    // fallback.
    if (!symbolic || isCID || (extractable && hasValues)) {
        std::vector<wchar_t> unicodes(static_cast<std::size_t>(count), 0);
        if (extractable && isCID)
            MakeCmapEncodingExtractable(dynamic_cast<CCMapEncoding*>(encoding), font, unicodes.data(), count);
        else if (extractable)
            MakeEncodingExtractable(encoding, font, unicodes.data(), count);
        else if (source != nullptr)
            source->GetCIDToUnicodeMap(unicodes.data(), count);
        for (int code = 0; code < count; ++code) {
            const unsigned glyph = glyphs != nullptr ? glyphs[code] : static_cast<unsigned>(code);
            const auto value = static_cast<unsigned>(unicodes[static_cast<std::size_t>(code)]);
            // Glyph 0 is the missing glyph and value 0 means no text. Format 4 holds 16-bit values
            // only, so a value such as 0x1F600 is left out.
            if (glyph < 1 || glyph > 0xFFFE || value < 1 || value > 0xFFFE) continue;
            ranges.Add(static_cast<unsigned short>(value), static_cast<unsigned short>(value),
                       static_cast<unsigned short>(glyph));
            anyRange = true;
            // A single value outside 0xF000 to 0xF0FF makes the whole subtable a Unicode one.
            if (value < kSymbolFirst || value > kSymbolFirst + 0xFFU) inSymbolArea = false;
        }
    }
    bool symbol = symbolic;
    ttf.AddTable(TTF::MakeTag('c', 'm', 'a', 'p'), &ttf.m_cmap);
    TTF::CEncodingRecord record;
    record.platformID = TTF::kPlatformWindows;
    record.language = 0;
    // On the Windows platform encoding 0 is Symbol and 1 is the Unicode BMP.
    record.encodingID = inSymbolArea ? 0 : 1;
    if (anyRange && ranges.StoreFormat4(record)) {
        // The flag now follows the subtable really stored, which can differ from the font's own
        // symbolic flag.
        symbol = inSymbolArea;
        StoreRecord(ttf, std::move(record));
    } else {
        StoreSymbolFallback(ttf, glyphs, count);
    }
    return ttf.UpdateForWindows(isCID, symbol);
}

}  // namespace PDF

namespace PDF {
namespace {

// What is remembered of each stored glyph until the end of the glyph loop: compounds need the
// boxes and counts of their parts, and offset finds their header in the glyf data again.
struct TGlyphBox {
    std::int16_t xMin = kEmptyBox, yMin = kEmptyBox, xMax = -kEmptyBox, yMax = -kEmptyBox;
    int points = 0;
    int contours = 0;
    bool compound = false;
    std::uint32_t offset = 0;
};

std::uint64_t ConvertedDate() {
    return static_cast<std::uint64_t>(std::time(nullptr)) + kDateOffset;
}

// Fixed header values for both kinds of font. The box starts inverted: the TrueType path widens it
// glyph by glyph, the CFF path replaces it with the program's font box.
void SetHead(TTF::CHead& head, std::int16_t indexToLocFormat) {
    head.version = 0x00010000;
    head.fontRevision = 0x00010000;
    head.checkSumAdjustment = 0;
    head.magicNumber = 0x5F0F3CF5;
    head.flags = 3;
    head.unitsPerEm = 1000;
    // The date fits the low 32 bits, so the high word of each timestamp is 0.
    const auto date = static_cast<std::uint32_t>(ConvertedDate());
    head.created[0] = 0;
    head.created[1] = date;
    head.modified[0] = 0;
    head.modified[1] = date;
    head.xMin = kEmptyBox;
    head.yMin = kEmptyBox;
    head.xMax = -kEmptyBox;
    head.yMax = -kEmptyBox;
    head.macStyle = 0;
    head.lowestRecPPEM = 9;
    head.fontDirectionHint = 2;
    // 1 means 4-byte offsets in loca, as ConvertToTTF writes them; the CFF font has no loca and
    // passes 0.
    head.indexToLocFormat = indexToLocFormat;
    head.glyphDataFormat = 0;
}

void SetHhea(TTF::Chhea& hhea, std::uint16_t glyphs) {
    hhea.version = 0x00010000;
    hhea.ascender = 0;
    hhea.descender = 0;
    hhea.lineGap = 100;
    hhea.advanceWidthMax = 0;
    // Minima start high and maxima at 0, so that the metrics of real glyphs can only tighten or
    // raise them.
    hhea.minLeftSideBearing = kEmptyBox;
    hhea.minRightSideBearing = kEmptyBox;
    hhea.xMaxExtent = 0;
    hhea.caretSlopeRise = 1;
    hhea.caretSlopeRun = 0;
    hhea.caretOffset = 0;
    hhea.metricDataFormat = 0;
    // As many metrics as glyphs, so each glyph has its own advance and no trailing list of
    // bearings is needed.
    hhea.numberOfHMetrics = glyphs;
}

void AddNames(TTF::CName& name, const unsigned short* baseFont) {
    // Widens each character and appends the zero that ends the string.
    const auto wide = [](const char* text) {
        std::vector<unsigned short> units(text, text + std::char_traits<char>::length(text));
        units.push_back(0);
        return units;
    };
    std::vector<unsigned short> base;
    for (const unsigned short* unit = baseFont; unit != nullptr && *unit != 0; ++unit) base.push_back(*unit);
    std::vector<unsigned short> unique = wide("PDF:");
    // Drops the terminator so that the rest can be appended: base font ABC gives
    // "PDF:ABC:001.000".
    unique.pop_back();
    unique.insert(unique.end(), base.begin(), base.end());
    for (const char c : std::string_view(":001.000")) unique.push_back(static_cast<unsigned char>(c));
    unique.push_back(0);
    // The terminator is added only after base was copied into unique; a zero in the middle would
    // end that name early.
    base.push_back(0);
    name.AddName(TTF::kWindowsUnicodeBmp, TTF::kCopyright,
                 wide("This is a font which is temporarily installed. Do not use!").data());
    name.AddName(TTF::kWindowsUnicodeBmp, TTF::kFontFamily, base.data());
    name.AddName(TTF::kWindowsUnicodeBmp, TTF::kFontSubfamily, wide("Regular").data());
    name.AddName(TTF::kWindowsUnicodeBmp, TTF::kUniqueId, unique.data());
    name.AddName(TTF::kWindowsUnicodeBmp, TTF::kFullName, base.data());
    name.AddName(TTF::kWindowsUnicodeBmp, TTF::kVersionString, wide("Version 1.0").data());
    name.AddName(TTF::kWindowsUnicodeBmp, TTF::kPostScriptName, base.data());
}

// The inverted box of an empty glyph leaves a header box that started at the same values
// unchanged.
void Widen(TTF::CHead& head, const TGlyphBox& box) {
    head.xMin = std::min(head.xMin, box.xMin);
    head.yMin = std::min(head.yMin, box.yMin);
    head.xMax = std::max(head.xMax, box.xMax);
    head.yMax = std::max(head.yMax, box.yMax);
}

// Side bearings and extents of a glyph with a box.
void UpdateMetrics(TTF::CTTF& ttf, int gid, const TGlyphBox& box, bool hasPoints) {
    TTF::CMetric& metric = ttf.m_hmtx.m_pEntries[gid];
    // A glyph without points gets the starting value of the minimum, so it does not lower
    // minLeftSideBearing.
    metric.sideBearing = hasPoints ? box.xMin : kEmptyBox;
    std::int16_t right = 0;
    // An advance narrower than the drawing is widened to it: advance 500 with xMax 620 becomes 620
    // and the right bearing is 0. With advance 700 it stays, and the right bearing is 80.
    if (metric.advance < box.xMax) {
        metric.advance = static_cast<std::uint16_t>(std::max<int>(box.xMax, 0));
        ttf.m_hhea.advanceWidthMax = std::max(ttf.m_hhea.advanceWidthMax, metric.advance);
    } else {
        right = static_cast<std::int16_t>(metric.advance - box.xMax);
    }
    ttf.m_hhea.minLeftSideBearing = std::min(ttf.m_hhea.minLeftSideBearing, metric.sideBearing);
    ttf.m_hhea.minRightSideBearing = std::min(ttf.m_hhea.minRightSideBearing, right);
    ttf.m_hhea.xMaxExtent = std::max(ttf.m_hhea.xMaxExtent, box.xMax);
    Widen(ttf.m_head, box);
}

// Takes contours after Finish, when none of them is empty, and measures the box while it copies
// the points.
void StoreContours(TTF::CGlyf& glyf, const CContours& contours, TGlyphBox& box) {
    glyf.ResetGlyph();
    for (const std::vector<TPoint>& contour : contours.Get()) {
        for (const TPoint& point : contour) {
            glyf.x.push_back(point.x);
            glyf.y.push_back(point.y);
            glyf.flags.push_back(point.onCurve ? 1 : 0);
            box.xMin = std::min(box.xMin, point.x);
            box.yMin = std::min(box.yMin, point.y);
            box.xMax = std::max(box.xMax, point.x);
            box.yMax = std::max(box.yMax, point.y);
        }
        // Holds the index of the contour's last point in the glyph: contours of 4 and 3 points
        // give 3 and 6.
        glyf.endPtsOfContours.push_back(static_cast<std::uint16_t>(glyf.x.size() - 1));
    }
    glyf.numberOfContours = static_cast<std::int16_t>(glyf.endPtsOfContours.size());
    box.points = static_cast<int>(glyf.x.size());
    box.contours = glyf.numberOfContours;
    glyf.xMin = box.xMin;
    glyf.yMin = box.yMin;
    glyf.xMax = box.xMax;
    glyf.yMax = box.yMax;
}

void StoreCompound(TTF::CGlyf& glyf, const CFontProgram::CCompound& compound,
                   const CTransformMatrix& matrix) {
    glyf.ResetGlyph();
    // A negative count marks a compound glyph in the glyf table.
    glyf.numberOfContours = -1;
    // A provisional box, since a part may have a higher glyph number and not be converted yet;
    // CompleteCompounds writes the real one.
    glyf.xMin = 0;
    glyf.yMin = 0;
    glyf.xMax = 1000;
    glyf.yMax = 1000;
    const auto fixed = [](double value) {
        // The table stores these as fixed-point numbers with 14 fraction bits: 1.0 becomes 16384
        // and 0.5 becomes 8192.
        return ZAZ::Math::TruncatedWithin<std::int16_t>(value * 16384 + 0.5);
    };
    for (const CFontProgram::CCompound::CComponent& part : compound.m_aComponents) {
        TTF::CComponent component;
        // The two arguments are offsets in font units, not point numbers to be matched.
        component.flags = TTF::CGlyf::kArgsAreXYValues;
        component.glyphIndex = static_cast<std::uint16_t>(part.glyph);
        component.a = fixed(part.matrix.a);
        component.b = fixed(part.matrix.b);
        component.c = fixed(part.matrix.c);
        component.d = fixed(part.matrix.d);
        // The offset is a distance in glyph space and has to be brought to 1000 units per em.
        const CFontProgram::CPoint offset = Apply(matrix, {part.matrix.e, part.matrix.f});
        component.argument1 = Round16(offset.x);
        component.argument2 = Round16(offset.y);
        glyf.components.push_back(component);
    }
}

// Boxes and counts of compound glyphs from their components.
void CompleteCompounds(TTF::CTTF& ttf, std::vector<TGlyphBox>& boxes) {
    // Runs after all glyphs are stored, because a compound can refer to parts that come later. It
    // reads each compound back from the glyf data to get its components.
    TTF::CGlyf& glyf = ttf.m_glyf;
    for (std::size_t gid = 0; gid < boxes.size(); ++gid) {
        TGlyphBox& box = boxes[gid];
        if (!box.compound) continue;
        glyf.m_nPos = box.offset;
        if (!glyf.OnLoad(&ttf)) continue;
        TGlyphBox joined;
        int points = 0;
        int contours = 0;
        for (const TTF::CComponent& component : glyf.components) {
            // A reference past the last glyph adds nothing to counts or box.
            if (component.glyphIndex >= boxes.size()) continue;
            const TGlyphBox& part = boxes[component.glyphIndex];
            points += part.points;
            contours += part.contours;
            // An empty part has an inverted box, which would distort the joined one.
            if (part.xMin > part.xMax) continue;
            // The part's box moves by the component's offset: xMin 50 with offset 300 counts as
            // 350.
            joined.xMin = std::min<std::int16_t>(joined.xMin,
                                                 static_cast<std::int16_t>(part.xMin + component.argument1));
            joined.yMin = std::min<std::int16_t>(joined.yMin,
                                                 static_cast<std::int16_t>(part.yMin + component.argument2));
            joined.xMax = std::max<std::int16_t>(joined.xMax,
                                                 static_cast<std::int16_t>(part.xMax + component.argument1));
            joined.yMax = std::max<std::int16_t>(joined.yMax,
                                                 static_cast<std::int16_t>(part.yMax + component.argument2));
        }
        ttf.m_maxp.maxCompositePoints =
            std::max<std::uint16_t>(ttf.m_maxp.maxCompositePoints, static_cast<std::uint16_t>(points));
        ttf.m_maxp.maxCompositeContours =
            std::max<std::uint16_t>(ttf.m_maxp.maxCompositeContours, static_cast<std::uint16_t>(contours));
        // The header's box, written over the provisional one.
        glyf.m_nPos = box.offset + 2;
        // The position skips the 2-byte contour count. Four values of the same size replace the
        // old ones, so the glyph keeps its length and the offsets gathered for loca stay valid.
        for (const std::int16_t value : {joined.xMin, joined.yMin, joined.xMax, joined.yMax})
            glyf.PutUShort(static_cast<std::uint16_t>(value));
        box.xMin = joined.xMin;
        box.yMin = joined.yMin;
        box.xMax = joined.xMax;
        box.yMax = joined.yMax;
        // When no part has a box, the joined one is still inverted and the metrics are left alone.
        if (joined.xMin <= joined.xMax) UpdateMetrics(ttf, static_cast<int>(gid), box, true);
    }
}

}  // namespace

// Advances have to be set before the glyph loop, because UpdateMetrics compares them with the
// boxes. The glyph loop and CompleteCompounds widen the head box, from which ascender and
// descender are then taken. False means no font, a glyph that could not be stored, or a failure in
// the final step.
bool CFontProgram::ConvertToTTF(TTF::CTTF& ttf, CFont* font, bool extractable) {
    if (font == nullptr) return false;
    // numGlyphs is a 16-bit field, so glyphs past 0xFFFF are not converted.
    const int glyphCount = std::clamp(OnGetGlyphCount(), 0, 0xFFFF);
    const auto glyphs = static_cast<std::uint16_t>(glyphCount);
    for (const auto& [tag, table] : std::initializer_list<std::pair<std::uint32_t, TTF::CTable*>>{
             {TTF::MakeTag('h', 'e', 'a', 'd'), &ttf.m_head},
             {TTF::MakeTag('h', 'h', 'e', 'a'), &ttf.m_hhea},
             {TTF::MakeTag('m', 'a', 'x', 'p'), &ttf.m_maxp},
             {TTF::MakeTag('O', 'S', '/', '2'), &ttf.m_os2},
             {TTF::MakeTag('h', 'm', 't', 'x'), &ttf.m_hmtx},
             {TTF::MakeTag('c', 'm', 'a', 'p'), &ttf.m_cmap},
             {TTF::MakeTag('l', 'o', 'c', 'a'), &ttf.m_loca},
             {TTF::MakeTag('g', 'l', 'y', 'f'), &ttf.m_glyf},
             {TTF::MakeTag('n', 'a', 'm', 'e'), &ttf.m_name},
             {TTF::MakeTag('p', 'o', 's', 't'), &ttf.m_post}})
        ttf.AddTable(tag, table);
    SetHead(ttf.m_head, 1);
    SetHhea(ttf.m_hhea, glyphs);
    ttf.m_maxp.version = TTF::Cmaxp::kVersion10;
    ttf.m_maxp.numGlyphs = glyphs;
    ttf.m_hmtx.SetSize(glyphCount);
    const double* widths = OnGetWidths();
    for (int gid = 0; gid < glyphCount; ++gid) {
        const double width = widths != nullptr ? widths[gid] + 0.5 : 0;
        // An advance past 15 bits, or below 0, is none.
        const std::int32_t units = ZAZ::Math::TruncatedWithin<std::int32_t>(width, 0, 0x8000);
        // 0x8000 is what an oversized width is held at, so it serves as the mark for "too wide":
        // 600.4 gives 600, while 40000 gives 0.
        const auto advance = static_cast<std::uint16_t>(units < 0x8000 ? units : 0);
        ttf.m_hmtx.m_pEntries[gid] = {advance, 0};
        ttf.m_hhea.advanceWidthMax = std::max(ttf.m_hhea.advanceWidthMax, advance);
    }
    const CTransformMatrix matrix = UnitsMatrix(*this);
    std::vector<TGlyphBox> boxes(static_cast<std::size_t>(glyphCount));
    // One entry more than glyphs, as glyph gid occupies the bytes from offsets[gid] to offsets[gid
    // + 1].
    std::vector<std::uint32_t> offsets(static_cast<std::size_t>(glyphCount) + 1, 0);
    TTF::CGlyf& glyf = ttf.m_glyf;
    glyf.ForgetSource();
    glyf.Alloc(0);
    glyf.m_nPos = 0;
    for (int gid = 0; gid < glyphCount; ++gid) {
        TGlyphBox& box = boxes[static_cast<std::size_t>(gid)];
        box.offset = glyf.m_nPos;
        const COutline* outline = OnGetGlyphOutline(gid, false);
        if (outline != nullptr && outline->m_eType == COutline::eCompound) {
            const auto& compound = static_cast<const CCompound&>(*outline);
            StoreCompound(glyf, compound, matrix);
            // A compound without components has nothing to join, so CompleteCompounds passes over
            // it.
            box.compound = !compound.m_aComponents.empty();
            ttf.m_maxp.maxComponentDepth = 1;
            ttf.m_maxp.maxComponentElements = std::max<std::uint16_t>(
                ttf.m_maxp.maxComponentElements, static_cast<std::uint16_t>(compound.m_aComponents.size()));
        } else if (outline != nullptr) {
            CContours contours;
            ConvertPath(static_cast<const CPath&>(*outline), matrix, contours);
            StoreContours(glyf, contours, box);
            // Needs the box that StoreContours has just filled, so the order of these calls
            // matters.
            UpdateMetrics(ttf, gid, box, box.points != 0);
            ttf.m_maxp.maxContours =
                std::max<std::uint16_t>(ttf.m_maxp.maxContours, static_cast<std::uint16_t>(box.contours));
            ttf.m_maxp.maxPoints =
                std::max<std::uint16_t>(ttf.m_maxp.maxPoints, static_cast<std::uint16_t>(box.points));
        } else {
            glyf.ResetGlyph();
        }
        if (!glyf.OnStore(&ttf)) return false;
        offsets[static_cast<std::size_t>(gid) + 1] = glyf.m_nPos;
    }
    glyf.Alloc(offsets.back());
    CompleteCompounds(ttf, boxes);
    // No glyph has data, so the head box is still inverted. It gets a plain em square instead, and
    // the glyf table gets a few bytes so that it is not empty. This must come before the ascender
    // is derived from the box.
    if (glyf.m_nLength == 0) {
        ttf.m_head.xMin = 0;
        ttf.m_head.yMin = 0;
        ttf.m_head.xMax = 1000;
        ttf.m_head.yMax = 1000;
        glyf.Alloc(4);
    }
    ttf.m_loca.Alloc(static_cast<std::uint32_t>(offsets.size() * 4));
    ttf.m_loca.m_nPos = 0;
    for (const std::uint32_t offset : offsets) ttf.m_loca.PutOffset(ttf, offset);
    // Zero bounds both values, so a font lying wholly above the baseline, with yMin 20, has
    // descender 0.
    ttf.m_hhea.ascender = std::max<std::int16_t>(0, ttf.m_head.yMax);
    ttf.m_hhea.descender = std::min<std::int16_t>(0, ttf.m_head.yMin);
    AddNames(ttf.m_name, OnGetBaseFont());
    ApplyDescriptorFlags(ttf, font);
    // The character map is made last, on top of the finished tables.
    return FinishConvertedFont(ttf, font, extractable, false);
}

namespace {

// The bytes CFF::CCFF::Write gives, as the table's own.
bool StoreCffTable(CFF::CCFF& cff, OTF::COTF& otf) {
    // An empty result is WrittenCff's sign of failure; the table is then not added.
    const std::vector<unsigned char> bytes = CFontProgram::WrittenCff(cff);
    if (bytes.empty()) return false;
    otf.m_cff.Alloc(static_cast<std::uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), otf.m_cff.m_pData);
    otf.AddTable(TTF::MakeTag('C', 'F', 'F', ' '), &otf.m_cff);
    return true;
}

std::int16_t Truncate16(double value) {
    // Unlike Round16 this adds no half unit.
    return ZAZ::Math::TruncatedWithin<std::int16_t>(value);
}

}  // namespace

// The outlines stay as they are: the CFF data becomes one table, and only the tables around it are
// made here. They use the program's font box, since no glyph is drawn to measure it.
bool CFontProgram::ConvertToOTF(CFF::CCFF& cff, OTF::COTF& otf, CFont* font, bool extractable) {
    CFF::CDictionary* top = cff.GetDictionary(0);
    if (font == nullptr || top == nullptr) return false;
    ZAZ::CRect box;
    OnGetFontBBox(box);
    const int glyphCount = std::clamp(OnGetGlyphCount(), 0, 0xFFFF);
    const auto glyphs = static_cast<std::uint16_t>(glyphCount);
    for (const auto& [tag, table] : std::initializer_list<std::pair<std::uint32_t, TTF::CTable*>>{
             {TTF::MakeTag('h', 'e', 'a', 'd'), &otf.m_head},
             {TTF::MakeTag('h', 'h', 'e', 'a'), &otf.m_hhea},
             {TTF::MakeTag('m', 'a', 'x', 'p'), &otf.m_maxp},
             {TTF::MakeTag('O', 'S', '/', '2'), &otf.m_os2},
             {TTF::MakeTag('n', 'a', 'm', 'e'), &otf.m_name},
             {TTF::MakeTag('c', 'm', 'a', 'p'), &otf.m_cmap},
             {TTF::MakeTag('p', 'o', 's', 't'), &otf.m_post}})
        otf.AddTable(tag, table);
    if (!StoreCffTable(cff, otf)) return false;
    otf.AddTable(TTF::MakeTag('h', 'm', 't', 'x'), &otf.m_hmtx);
    TTF::CHead& head = otf.m_head;
    SetHead(head, 0);
    head.xMin = Round16(box.left);
    head.yMin = Round16(box.bottom);
    head.xMax = Round16(box.right);
    head.yMax = Round16(box.top);
    TTF::Chhea& hhea = otf.m_hhea;
    SetHhea(hhea, glyphs);
    // The font box may reach past the stated ascent: ascent 700 with a box top of 850 gives 850.
    // The descender works the same way downwards.
    hhea.ascender = std::max(Round16(OnGetAscent()), head.yMax);
    hhea.descender = std::min(Round16(OnGetDescent()), head.yMin);
    // Consistent with the metrics below, which store a left bearing of 0 for each glyph.
    hhea.minLeftSideBearing = 0;
    hhea.minRightSideBearing = 0;
    hhea.xMaxExtent = static_cast<std::int16_t>(head.xMax - head.xMin);
    // This version of the table carries only the glyph count, as CFF outlines need no TrueType
    // limits.
    otf.m_maxp.version = TTF::Cmaxp::kVersion05;
    otf.m_maxp.numGlyphs = glyphs;
    otf.m_hmtx.SetSize(glyphCount);
    const double* widths = OnGetWidths();
    for (int gid = 0; gid < glyphCount; ++gid) {
        auto advance =
            static_cast<std::uint16_t>(static_cast<long long>(widths != nullptr ? widths[gid] + 0.5 : 0));
        // Keeps the advance within 15 bits, so the casts to a signed 16-bit value below cannot
        // turn it negative.
        if (advance & 0x8000) advance = 0;
        otf.m_hmtx.m_pEntries[gid] = {advance, 0};
        if (advance > head.xMax) head.xMax = static_cast<std::int16_t>(advance);
        // The extent follows the widest advance; the width of the font box stands only if no
        // advance is above 0.
        if (advance > hhea.advanceWidthMax) {
            hhea.advanceWidthMax = advance;
            hhea.xMaxExtent = static_cast<std::int16_t>(advance);
        }
    }
    AddNames(otf.m_name, OnGetBaseFont());
    TTF::CPost& post = otf.m_post;
    // Version 3.0 stores no glyph names; the CFF table has its own.
    post.version = TTF::CPost::kVersion30;
    // Whole degrees with 16 fraction bits: an angle of -12 is stored as -786432.
    post.italicAngle = static_cast<std::uint32_t>(static_cast<std::int32_t>(top->m_dItalicAngle) * 65536);
    post.underlinePosition = Truncate16(top->m_dUnderlinePosition);
    post.underlineThickness = Truncate16(top->m_dUnderlineThickness);
    post.isFixedPitch = top->m_bIsFixedPitch ? 1 : 0;
    post.minMemType42 = post.maxMemType42 = post.minMemType1 = post.maxMemType1 = 0;
    return FinishConvertedFont(otf, font, extractable, true);
}

std::vector<unsigned char> CFontProgram::WrittenCff(CFF::CCFF& cff) {
    const ZAZ::CObjectPtr<ZAZ::CBufferStream> memory(new ZAZ::CBufferStream(kCffBlockSize));
    {
        // The inner scope ends the buffered stream before the bytes are read. Flush is part of the
        // test, since data may still sit in the buffer when Write succeeds.
        const ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> output(
            new ZAZ::CBufferedOutputStream(memory, true, kCffBlockSize));
        if (!cff.Write(output) || !output->Flush()) return {};
    }
    const auto& bytes = memory->GetBuffer();
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

bool CFontProgram::WriteConvertedOpenType(CFF::CCFF& cff, ZAZ::CBufferedOutputStream* stream, CFont* font,
                                          bool extractable) {
    OTF::COTF otf;
    // Nothing reaches the stream unless the whole conversion succeeded.
    return ConvertToOTF(cff, otf, font, extractable) && otf.Write(stream);
}

namespace {

// A Type 1 FontName: the base font name as 8-bit text without spaces.
std::string Type1FontName(const unsigned short* baseFont) {
    constexpr std::size_t kMaxFontName = 127;
    std::string name;
    // Spaces are dropped because they would end a PostScript name; they do not count towards the
    // limit.
    for (const unsigned short* unit = baseFont; unit != nullptr && *unit != 0 && name.size() < kMaxFontName;
         ++unit)
        if (*unit != ' ') name.push_back(static_cast<char>(*unit));
    return name;
}

const char* WeightName(int weightClass) {
    static constexpr std::pair<int, const char*> kWeights[] = {
        {900, "Black"},  {800, "Extrabold"}, {700, "Bold"},  {600, "Semibold"},
        {500, "Medium"}, {301, "Regular"},   {201, "Light"}, {101, "Extralight"},
    };
    // The list runs from heavy to light and the first bound reached wins, so the order matters:
    // 650 gives Semibold, 400 Regular, 300 Light and 100 Thin.
    for (const auto& [least, name] : kWeights)
        if (weightClass >= least) return name;
    return "Thin";
}

// The drawing of a path outline, every coordinate floored; points of other
// kinds than moves, lines and cubic curves are skipped.
void DrawPath(PFB::CType1CharStringGenerator& generator, const CFontProgram::CPath& path) {
    const std::vector<CFontProgram::CPoint>& points = path.m_aPoints;
    const std::vector<unsigned char>& types = path.m_aTypes;
    const std::size_t count = std::min(points.size(), types.size());
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char type = types[i] & ~CFontProgram::CPath::kClose;
        // The last point used by this segment: a curve at 3 uses 3 to 5, and the loop goes on at
        // 6.
        std::size_t last = i;
        if (type == CFontProgram::CPath::kMoveTo) {
            generator.MoveTo(std::floor(points[i].x), std::floor(points[i].y));
        } else if (type == CFontProgram::CPath::kLineTo) {
            generator.LineTo(std::floor(points[i].x), std::floor(points[i].y));
        } else if (type == CFontProgram::CPath::kCurve && i + 2 < count) {
            last = i + 2;
            generator.CurveTo(std::floor(points[i].x), std::floor(points[i].y), std::floor(points[i + 1].x),
                              std::floor(points[i + 1].y), std::floor(points[i + 2].x),
                              std::floor(points[i + 2].y));
        }
        // The close flag may sit on any point of the segment, so all of them are checked, after
        // the segment is drawn.
        for (std::size_t j = i; j <= last; ++j)
            if (types[j] & CFontProgram::CPath::kClose) generator.ClosePath();
        i = last;
    }
}

// Zeroed storage the Type 1 model frees with free.
template <typename T>
T* AllocCleared(std::size_t count) {
    // calloc may return null for zero elements, which would look like a failure, so at least one
    // is requested.
    void* memory = std::calloc(std::max<std::size_t>(count, 1), sizeof(T));
    if (memory == nullptr) ZAZ::ThrowMemoryAllocateError();
    return static_cast<T*>(memory);
}

}  // namespace

// One charstring: the glyph's advance, then its path outline, if any.
bool CFontProgram::AddType1Glyph(PFB::CPFB& pfb, const char* name, int gid, const double* widths) {
    PFB::CType1CharStringGenerator generator;
    generator.SBW(0, 0, std::floor(widths != nullptr ? widths[gid] : 0), 0);
    // Glyph 0 gets an advance but no drawing; a compound outline is not drawn either.
    const COutline* outline = gid != 0 ? OnGetGlyphOutline(gid, false) : nullptr;
    if (outline != nullptr && outline->m_eType == COutline::ePath)
        DrawPath(generator, static_cast<const CPath&>(*outline));
    generator.EndChar();
    // Tested before anything is stored, so a failed glyph leaves the arrays and the count
    // untouched.
    if (generator.HasFailed()) return false;
    const std::int32_t length = generator.GetLength();
    const auto index = static_cast<std::size_t>(pfb.m_nGlyphs);
    pfb.m_aszGlyphNames[index] = pfb.Dup(name);
    pfb.m_anCharStringLengths[index] = length;
    // The generator gives up its buffer to pfb here, which is why the length was read beforehand.
    pfb.m_apCharStrings[index] = generator.DetachData();
    ++pfb.m_nGlyphs;
    return true;
}

bool CFontProgram::ConvertToPFB(PFB::CPFB& pfb, CFont* font) {
    CEncoding* encoding = font != nullptr ? font->GetEncoding() : nullptr;
    const char* const* names = encoding != nullptr ? encoding->GetEncoding() : nullptr;
    // names is null when font is, so the calls on font behind that first test are never reached
    // with a null font.
    if (names == nullptr || font->IsCID() || font->IsSymbolic() || font->GetFontDescriptor() == nullptr ||
        font->GetFontDescriptor()->GetFontProgram(font) == nullptr)
        return false;
    const std::string fontName = Type1FontName(OnGetBaseFont());
    pfb.m_szFontName = pfb.m_szFullName = pfb.m_szFamilyName = pfb.Dup(fontName.c_str());
    constexpr int kCodes = PFB::CPFB::kEncodingSize;
    for (int code = 0; code < kCodes; ++code)
        pfb.m_aszEncoding[code] = pfb.Dup(names[code] != nullptr ? names[code] : "");
    const std::unique_ptr<unsigned short[]> glyphs = OnGetCIDToGIDMap(kCodes, false, names);
    const double* widths = OnGetWidths();
    // Room for one glyph per code plus .notdef, the most that the loop below can add.
    pfb.m_aszGlyphNames = AllocCleared<char*>(kCodes + 1);
    pfb.m_apCharStrings = AllocCleared<unsigned char*>(kCodes + 1);
    pfb.m_anCharStringLengths = AllocCleared<std::int64_t>(kCodes + 1);
    // Comes first so that .notdef is glyph 0.
    if (!AddType1Glyph(pfb, ".notdef", 0, widths)) return false;
    std::unordered_set<std::string_view> present = {".notdef"};
    for (int code = 0; code < kCodes && glyphs != nullptr; ++code) {
        const unsigned gid = glyphs[code];
        const char* name = names[code];
        // insert stands last so that a name is marked present only with a usable glyph; one that
        // maps to glyph 0 may still be added from a later code. A name at two codes, such as
        // "space" at 32 and 160, gets one charstring, which both codes reach by name.
        if (gid < 1 || gid > 0xFFFE || name == nullptr || *name == '\0' || !present.insert(name).second)
            continue;
        if (!AddType1Glyph(pfb, name, static_cast<int>(gid), widths)) return false;
    }
    // Here the coordinates stay in the program's own glyph space and the matrix goes into the
    // font, whereas the TrueType conversion applies it to the points.
    CTransformMatrix matrix(0.001, 0, 0, 0.001, 0, 0);
    OnGetFontMatrix(matrix);
    const double values[6] = {matrix.a, matrix.b, matrix.c, matrix.d, matrix.e, matrix.f};
    std::copy(std::begin(values), std::end(values), pfb.m_aFontMatrix);
    ZAZ::CRect box;
    OnGetFontBBox(box);
    pfb.m_aFontBBox[0] = box.left;
    pfb.m_aFontBBox[1] = box.bottom;
    pfb.m_aFontBBox[2] = box.right;
    pfb.m_aFontBBox[3] = box.top;
    pfb.m_szWeight = pfb.Dup(WeightName(OnGetFontWeight()));
    pfb.m_dItalicAngle = OnGetItalicAngle();
    const unsigned flags = OnGetFlags();
    pfb.m_bIsFixedPitch = (flags & kFlagFixedPitch) != 0;
    pfb.m_bForceBold = (flags & kFlagForceBold) != 0;
    pfb.m_dStdHW = OnGetStemH();
    pfb.m_dStdVW = OnGetStemV();
    return true;
}

bool CFontProgram::WriteConverted(ZAZ::CBufferedOutputStream* stream, CFont* font, bool extractable) {
    TTF::CTTF ttf;
    // As with the CFF variant, a failed conversion writes nothing.
    return ConvertToTTF(ttf, font, extractable) && ttf.Write(stream);
}

void CFontProgram::ApplyDescriptorFlags(TTF::CTTF& ttf, CFont* font) {
    CFontDescriptor* descriptor = font->GetFontDescriptor();
    const unsigned flags = descriptor != nullptr ? static_cast<unsigned>(descriptor->GetFlags()) : 0;
    // Without a descriptor, or with no flag set, the tables keep their defaults; otherwise a
    // missing serif flag would be taken as a sans serif font.
    if (flags == 0) return;
    // Bit 1 of macStyle is the italic style; the other bits are kept.
    if (flags & kFlagItalic) ttf.m_head.macStyle |= 2;
    ttf.m_os2.sFamilyClass = (flags & kFlagSerif) != 0 ? 0x0105 : 0x0805;
    if (flags & kFlagFixedPitch) ttf.m_post.isFixedPitch = 1;
}

}  // namespace PDF
