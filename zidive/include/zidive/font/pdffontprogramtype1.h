// Type 1 font programs: embedded FontFile streams and the PFB or PFA files of
// installed fonts, held whole in a Type 1 font model. Glyph numbers are
// charstring indices. Subsetting keeps the components of accented
// characters and renumbers the kept glyphs; merging takes the glyphs another
// subset of the same font adds; the program is written in PDF form, or as a
// PFB or PFA file with its PFM metrics.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zidive/font/pdffontprogram.h"
#include "zidive/fontfile/pfb.h"
#include "zidive/fontfile/pfbcharstring.h"
#include "zidive/fontfile/pfm.h"

namespace PDF {

class CEncoding;

class CFontProgramType1 : public CFontProgram {
public:
    // Whether the data start as a PFA ("%!") or a PFB segment (80 01).
    static bool CanRead(ZAZ::CBufferedInputStream* stream);

    bool OnIsCID() const override { return m_pfb.m_szRegistry != nullptr; }
    int OnGetType() const override { return 1; }
    int OnGetFontFileType() const override { return 1; }
    const char* OnGetFileNameTemplate() const override { return "fnt%d.pfb"; }
    // The form a PDF embeds: clear text, then the encrypted part.
    bool OnWrite(ZAZ::CBufferedOutputStream* stream) override;
    // A PFB file (pfb set; its PFM file written too, beside fileName: the
    // file name's extension, when it has one, replaced by ".pfm") or the PDF
    // form carrying font's encoding, with glyph names made from Unicode
    // values when extractableNames asks for them. A fileName with the
    // extension "ttf" or "otf" gets the font converted to TrueType, or to
    // OpenType around its CFF form.
    bool OnWrite(ZAZ::CBufferedOutputStream* stream, CFont* font, const char* fileName, bool pfb,
                 bool extractableNames) override;
    bool OnUpdateForPdf(int) override { return true; }
    bool OnPrepareInstalledFontForPdf() override { return true; }
    // The font name read as PDFDocEncoding, at most 127 characters.
    const unsigned short* OnGetBaseFont() override;
    int OnGetFirstChar() const override;
    int OnGetLastChar() const override;
    const double* OnGetWidths() override;
    const char* const* OnGetCharset() override;
    bool OnSetCharset(const char**) override { return false; }
    const char* const* OnGetEncoding() override;
    const unsigned short* OnGetGIDToUnicodeMap() override;
    bool OnGetFontMatrix(CTransformMatrix& matrix) override;
    int OnGetFontWeight() const override;
    unsigned int OnGetFlags() override;
    bool OnGetFontBBox(ZAZ::CRect& box) override;
    double OnGetItalicAngle() const override { return m_pfb.m_dItalicAngle; }
    double OnGetAscent() const override;
    double OnGetDescent() const override;
    double OnGetStemV() const override { return m_pfb.m_dStdVW; }
    double OnGetStemH() const override { return m_pfb.m_dStdHW; }
    // By the glyph names of the codes: ".notdef" glyph 0, another name the
    // first glyph of that name. Null without names.
    std::unique_ptr<unsigned short[]> OnGetCIDToGIDMap(int count, bool symbolic,
                                                       const char* const* glyphNames) override;
    int OnGetCIDCount(const char* const*) const override { return 256; }
    int OnGetGlyphCount() const override { return m_pfb.m_nGlyphs; }
    bool OnHasGlyphOutline(int gid) override;
    COutline* OnGetGlyphOutline(int gid, bool hinted) override;
    // Renames the font (font and full name), the name taken to
    // PDFDocEncoding.
    bool OnSetBaseFont(const unsigned short* name) override;
    bool OnSetEncoding(const char** names) override;
    bool OnSetFontStretch(const char*) override { return false; }
    bool OnSetFontWeight(int weight) override;
    bool OnSetFlags(unsigned int flags) override;
    bool OnSetFontBBox(const CRect& box) override;
    bool OnSetItalicAngle(double angle) override;
    bool OnSetAscent(double ascent) override;
    bool OnSetDescent(double descent) override;
    bool OnSetStemV(double width) override;
    bool OnSetStemH(double width) override;
    // Adds ".notdef" and the components of kept accented characters.
    bool OnPrepareSubsetting() override;
    // Removes the glyphs the set does not keep and renumbers the others;
    // false when none was dropped.
    bool OnDoSubsetting(int mode) override;
    // Adds the glyphs of other, a Type 1 subset of the same font (same
    // matrix, blue zones and subroutines, at least one identical glyph);
    // flags value 8 also combines the encodings.
    int OnDoMerge(CFontProgram* other, int flags) override;
    bool OnComputeFingerprint(ZAZ::CHashFunction& hash) override;
    bool OnComputeGlyphFingerprint(ZAZ::CHashFunction& hash, int gid, bool) override;
    // A copy of glyph gid named name at code; 0 for a bad glyph, a code
    // outside 0 to 255 or a null name.
    int OnDuplicateGlyph(int gid, int code, const char* name) override;
    unsigned long OnGetLength1() override;

    PFB::CPFB m_pfb;
    PFM::CPFM m_pfm;

protected:
    bool OnRead(ZAZ::CBufferedInputStream* stream, const unsigned short* fontName, bool repair) override;

private:
    // Writes the model. Writing makes it writable, which may name glyphs
    // anew, point codes elsewhere and append copies of glyphs that serve
    // many codes: the answers built from the glyphs are dropped, and the
    // glyph set covers the copies, unused.
    bool WriteModel(ZAZ::CBufferedOutputStream* stream, bool segmented);
    // The first glyph named name; -1 when there is none.
    int FindGlyph(const char* name) const;
    // Grows the glyph arrays by count glyphs.
    void MakeRoom(std::size_t count);
    // Appends a glyph where MakeRoom made room: name and charstring are
    // copied.
    void AppendGlyph(const char* name, const unsigned char* charstring, std::int64_t length);
    // Whether the matrix, blue zones and subroutines of other are this
    // program's.
    bool SharesFontData(const CFontProgramType1& other) const;
    // The first glyph of each name.
    using TGlyphIndex = std::unordered_map<std::string_view, int>;
    // The steps of a merge that changes this program: the glyphs of source
    // added (or drawn where this program's are empty) with their marks,
    // true when one was appended (ours indexes this program's names); and
    // the codes this encoding leaves free taken from theirs.
    bool MergeGlyphs(CFontProgramType1& source, TGlyphIndex& ours);
    void TakeDrawing(int gid, const PFB::CPFB& theirs, int theirGid);
    void CombineEncodings(const PFB::CPFB& theirs);
    // The file-form steps: the box measured when empty, names made from the
    // encoding's Unicode values for the codes whose names the glyph list
    // lacks (where the encoding gives the code a character and no glyph has
    // that name yet), and the PFM companion beside fileName.
    void MeasureEmptyBBox();
    void MakeNamesExtractable(const CEncoding& encoding);
    bool WritePfm(CFont* font, const char* fileName);
    void FillPfm(CFont* font);
    // The OpenType file around the font in CFF form.
    bool WriteOpenType(ZAZ::CBufferedOutputStream* stream, CFont* font, bool extractable);

    // The first glyph of each standard code's name (0 for none), which the
    // outlines of accented characters place; built with the first outline
    // asked for, dropped whenever glyphs are named, added or renumbered.
    const std::int32_t* StandardGlyphs();

    // The name OnGetBaseFont returns.
    unsigned short m_szBaseFont[128] = {};
    std::vector<std::int32_t> m_aStandardGlyphs;
};

// Marks in the glyph set the components of the accented characters it
// parses: every glyph named as the standard encoding names the component's
// code.
class CType1SeacChecker : public PFB::CType1CharStringParser {
public:
    CType1SeacChecker(PFB::CPFB& font, unsigned char* glyphSet);

    void OnSeac(double asb, double adx, double ady, std::int32_t bchar, std::int32_t achar) override;

private:
    void Mark(std::int32_t code);

    unsigned char* m_pGlyphSet;
    // The glyphs of each standard code's name, found once for all the
    // accented characters of a font.
    std::array<std::vector<int>, PFB::CPFB::kEncodingSize> m_aGlyphsOfCode;
};

}  // namespace PDF
