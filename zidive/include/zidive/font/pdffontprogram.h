// Font programs (Type 1, CFF, TrueType) read from embedded font files or font
// files of the system, as the font dictionaries use them: the program's
// answers to the font layer, its glyph set with the subset tag, and the probes
// that tell an embedded stream's kind from its first bytes.
//
// Ownership: a program created by Create belongs to the caller (normally the
// embedded font file) and is deleted through the virtual destructor. A
// program is used by one thread at a time.
//
// TrueType, OpenType, Type 1 (zidive/font/pdffontprogramtype1.h) and CFF
// programs are read; the hooks a kind does not answer give their failure
// values.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bseerror.h"
#include "radeze/bsehash.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"
#include "zidive/fontfile/cff.h"
#include "zidive/fontfile/otf.h"
#include "zidive/fontfile/ttf.h"
#include "zidive/object/pdfvaluetypes.h"

namespace OTF {
class COTF;
}

namespace PDF {

class CCodeRanges;
class CFont;

class CFontProgram {
public:
    // A glyph's drawing, built on demand by the kinds that have outlines: a
    // path or a compound of other glyphs (zidive/font/pdffontprogramoutline.h).
    class COutline;
    class CPath;
    class CCompound;
    struct CPoint;

    CFontProgram();
    CFontProgram(const CFontProgram&) = delete;
    CFontProgram& operator=(const CFontProgram&) = delete;
    virtual ~CFontProgram();

    // Reads a program of any kind from stream (a collection's font chosen by
    // fontName when given). Null, logged, when the kind is unknown or the
    // program cannot be read; a library error thrown while reading is logged
    // and thrown on unless repair is set. The caller owns the result.
    static CFontProgram* Create(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>& stream,
                                const unsigned short* fontName, bool repair);

    // Reads the program from stream through an 8192-byte buffer.
    bool Read(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>& stream, const unsigned short* fontName,
              bool repair);
    // Writes the program as a font file for font; fileForm asks for the
    // stand-alone form, extractableNames for glyph names that make the text
    // extractable. The kind of file follows the extension of the stream's
    // file name. A Type 1 file (a Type 1 program, or a CFF program written to
    // a ".pfb" name) in the stand-alone form also writes its metrics file
    // beside it: the same name with the extension ".pfm". False on failure,
    // also when the metrics file cannot be written; a file the failed write
    // left empty is removed.
    bool Write(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>& stream, CFont* font, bool fileForm,
               bool extractableNames);
    // Removes the file of stream when it is empty, after a failed write: an
    // empty font file would pass for one written.
    static void RemoveIfLeftEmpty(ZAZ::IBasicStream<unsigned char>& stream);

    // Frees the caches, the glyph set and the subset tag (every reader starts
    // with it).
    void Clear();

    // One byte per glyph, 1 for a glyph kept when subsetting; created zeroed
    // on first use. Null for a program without glyphs.
    unsigned char* GetGIDSet();

    // Computes the six-letter subset tag from the glyph set, stores it and
    // returns it (valid until the next call or Clear); null without a glyph
    // set. The same set of used glyph numbers always gives the same tag. When
    // isTaken is given and says the tag is already used (another subset of the
    // same font in the document), the tag steps to the next free one.
    const char* GetPrefix(const std::function<bool(const char* tag)>& isTaken = {});
    // The tag GetPrefix stored last; empty before.
    const char* GetSubsetTag() const { return m_szPrefix; }

    // Installs a built-in encoding of 256 glyph names (null for a code without
    // glyph) through OnSetEncoding, whose result it returns; the encoding
    // cache is made first when absent, each code without a name.
    bool SetEncoding(const char** names);

    // Mean and largest advance width in thousandths of text space; 0 for a
    // program without glyphs (the largest never below 0).
    double GetAvgWidth();
    double GetMaxWidth();

    // The hooks each kind answers, in the order of the kinds' tables. Getters
    // marked cached keep their result in the program until Clear or an
    // operation that changes what they depend on. Hooks give false, null or 0
    // on failure and report nothing; setters a kind has nowhere to store give
    // true and change nothing.

    virtual bool OnIsCID() const { return false; }
    // The kind: 1 Type 1, 2 TrueType, 3 CFF; 0 when unknown.
    virtual int OnGetType() const { return 0; }
    // Which font-descriptor key embeds it: 1 FontFile, 2 FontFile2, 3 FontFile3.
    virtual int OnGetFontFileType() const { return 0; }
    // A file name with one %d for a number, such as "fnt%d.ttf".
    virtual const char* OnGetFileNameTemplate() const { return nullptr; }
    // Writes the program in the form a PDF embeds; false on failure.
    virtual bool OnWrite(ZAZ::CBufferedOutputStream* stream) { return false; }
    // Writes the program as a font file for font (fileName that of the
    // target, null when it is no file); false on failure.
    virtual bool OnWrite(ZAZ::CBufferedOutputStream* stream, CFont* font, const char* fileName, bool fileForm,
                         bool extractableNames) {
        return false;
    }
    // Adapts the program to the PDF font that embeds it; mode 1 for a CID
    // font, 2 for a non-symbolic and 4 for a symbolic simple font.
    virtual bool OnUpdateForPdf(int mode) { return false; }
    // Adapts a program read from an installed font file before embedding.
    virtual bool OnPrepareInstalledFontForPdf() { return false; }
    // The font's name, held by the program; null when it has none.
    virtual const unsigned short* OnGetBaseFont() { return nullptr; }
    // The lowest and highest code of the built-in encoding.
    virtual int OnGetFirstChar() const { return 0; }
    virtual int OnGetLastChar() const { return 0; }
    // Advance widths by glyph in thousandths of text space, cached; null when
    // unknown.
    virtual const double* OnGetWidths() { return nullptr; }
    // The name of each glyph, cached; null when the program names none.
    virtual const char* const* OnGetCharset() { return nullptr; }
    // Gives the glyphs new names.
    virtual bool OnSetCharset(const char** names) { return false; }
    // The program's built-in encoding: 256 glyph names by code, cached; null
    // when the program has none.
    virtual const char* const* OnGetEncoding() { return nullptr; }
    // The Unicode value of each glyph (0 for none), cached; null when unknown.
    virtual const unsigned short* OnGetGIDToUnicodeMap() { return nullptr; }
    virtual bool OnGetFontMatrix(CTransformMatrix& matrix) { return false; }
    // "Normal", "Condensed" or "Expanded".
    virtual const char* OnGetFontStretch() const { return "Normal"; }
    // Weight class: 400 normal, 700 bold.
    virtual int OnGetFontWeight() const { return 400; }
    // Font-descriptor flags, of the bits below.
    virtual unsigned int OnGetFlags() { return 0; }
    static constexpr unsigned int kFlagFixedPitch = 1;
    static constexpr unsigned int kFlagSerif = 2;
    static constexpr unsigned int kFlagSymbolic = 4;
    static constexpr unsigned int kFlagScript = 8;
    static constexpr unsigned int kFlagNonsymbolic = 32;
    static constexpr unsigned int kFlagItalic = 64;
    static constexpr unsigned int kFlagForceBold = 0x40000;
    // Metrics in thousandths of text space.
    virtual bool OnGetFontBBox(ZAZ::CRect& box) { return false; }
    virtual double OnGetItalicAngle() const { return 0; }
    virtual double OnGetAscent() const { return 0; }
    virtual double OnGetDescent() const { return 0; }
    virtual double OnGetLeading() const { return 0; }
    virtual double OnGetCapHeight() const { return 0; }
    virtual double OnGetXHeight() const { return 0; }
    virtual double OnGetStemV() const { return 0; }
    virtual double OnGetStemH() const { return 0; }
    // A new map of count codes (or CIDs) to glyph numbers, 0xFFFF for a code
    // without glyph, owned by the caller: by the codes' glyph names (simple
    // fonts give their 256), or by one Unicode value per code. Null when none
    // can be made.
    virtual std::unique_ptr<unsigned short[]> OnGetCIDToGIDMap(int count, bool symbolic,
                                                               const char* const* glyphNames) {
        return nullptr;
    }
    virtual std::unique_ptr<unsigned short[]> OnGetCIDToGIDMap(int count, const wchar_t* unicodes) {
        return nullptr;
    }
    // The code of each glyph (0xFFFF for none), held by the program; null
    // when the program has no codes.
    virtual const unsigned short* OnGetGIDToCIDMap() { return nullptr; }
    // The two code-page range words of the font (OS/2 ulCodePageRange1 and
    // 2), else the pages its Unicode ranges reach.
    virtual bool OnGetCpr(unsigned int* ranges);
    // Fills the ranges of Unicode values to glyphs and of glyphs to Unicode
    // values; false when the program has none.
    virtual bool OnGetUnicodeRanges(CCodeRanges& unicodeToGlyph, CCodeRanges& glyphToUnicode) {
        return false;
    }
    // The number of codes the program serves: 256 when glyphNames of a simple
    // encoding are given, else its CIDs or glyphs; 0 when unknown.
    virtual int OnGetCIDCount(const char* const* glyphNames) const { return 0; }
    // A constant added to codes before they reach the program.
    virtual int OnGetCharOffset() const { return 0; }
    virtual int OnGetGlyphCount() const { return 0; }
    virtual bool OnHasGlyphOutline(int gid) { return false; }
    // The glyph's outline, owned by the program; null for a glyph number out
    // of range or a kind without outlines. It stays valid until kKeptOutlines
    // other outlines were built, or the program is read, cleared, subset or
    // merged.
    virtual COutline* OnGetGlyphOutline(int gid, bool hinted) { return nullptr; }
    virtual bool OnSetBaseFont(const unsigned short* name) { return true; }
    virtual bool OnSetEncoding(const char** names) { return true; }
    virtual bool OnSetFontStretch(const char* stretch) { return true; }
    virtual bool OnSetFontWeight(int weight) { return true; }
    // Takes the fixed-pitch and force-bold properties of a flags word.
    virtual bool OnSetFlags(unsigned int flags) { return true; }
    // Widens the stored box so that it holds box (thousandths).
    virtual bool OnSetFontBBox(const CRect& box) { return true; }
    virtual bool OnSetItalicAngle(double angle) { return true; }
    // Raises the ascent, lowers the descent; never the other way.
    virtual bool OnSetAscent(double ascent) { return true; }
    virtual bool OnSetDescent(double descent) { return true; }
    virtual bool OnSetLeading(double leading) { return true; }
    virtual bool OnSetCapHeight(double height) { return true; }
    virtual bool OnSetXHeight(double height) { return true; }
    virtual bool OnSetStemV(double width) { return true; }
    virtual bool OnSetStemH(double width) { return true; }
    // Drops the glyphs the glyph set does not keep; true when the program
    // changed.
    virtual bool OnDoSubsetting(int mode) { return false; }
    // Adds to the glyph set the glyphs that kept glyphs need; false without a
    // glyph set.
    virtual bool OnPrepareSubsetting() { return false; }
    // Merges the glyphs of other, a program of the same font, through
    // OnDoMerge: 0 when they cannot be merged (nothing changed), 1 when this
    // program changed (its glyph caches are dropped), 2 when it held every
    // glyph of other already.
    virtual int OnMerge(CFontProgram* other, int flags);
    virtual int OnDoMerge(CFontProgram* other, int flags) { return 0; }
    // Feed the font-wide data, or one glyph's data, into a running hash.
    virtual bool OnComputeFingerprint(ZAZ::CHashFunction& hash) { return false; }
    virtual bool OnComputeGlyphFingerprint(ZAZ::CHashFunction& hash, int gid, bool hinted) { return false; }
    // Appends a copy of glyph gid under a new code and name; the new glyph
    // number, 0 on refusal.
    virtual int OnDuplicateGlyph(int gid, int code, const char* name) { return 0; }
    // The clear-text length of a Type 1 font file; 0 for other kinds.
    virtual unsigned long OnGetLength1() { return 0; }

    // Fills the empty ttf with the program's glyphs as quadratic outlines in
    // 1000 units per em and a Windows character map from font's codes, made
    // extractable when asked (zidive/font/pdfextractable.h); the font's own
    // ToUnicode map stays as it is. The result is UpdateForWindows's.
    bool ConvertToTTF(TTF::CTTF& ttf, CFont* font, bool extractable);
    // ConvertToTTF into a new font, written to stream when it succeeds.
    bool WriteConverted(ZAZ::CBufferedOutputStream* stream, CFont* font, bool extractable);
    // Fills the empty otf around cff, the CFF form of this program's glyphs
    // (the program's own, or one made from its Type 1 font), with this
    // program's metrics, names and the same character map as ConvertToTTF.
    // The result is UpdateForWindows's.
    bool ConvertToOTF(CFF::CCFF& cff, OTF::COTF& otf, CFont* font, bool extractable);
    // ConvertToOTF into a new font, written to stream when it succeeds.
    bool WriteConvertedOpenType(CFF::CCFF& cff, ZAZ::CBufferedOutputStream* stream, CFont* font,
                                bool extractable);
    // The bytes cff writes; none when it cannot be written.
    static std::vector<unsigned char> WrittenCff(CFF::CCFF& cff);
    // Fills the empty pfb with a Type 1 font of font's 256 codes: a
    // charstring for .notdef and for each code's glyph under the encoding's
    // name, drawn from this program's outlines with whole coordinates, and
    // the program's matrix, box, weight, angle, pitch and stems. False for a
    // CID-keyed or symbolic font and one without descriptor, program or
    // encoding.
    bool ConvertToPFB(PFB::CPFB& pfb, CFont* font);

protected:
    // The character map of a converted font, then UpdateForWindows.
    bool FinishConvertedFont(TTF::CTTF& ttf, CFont* font, bool extractable, bool openType);
    // Italic, serif and fixed pitch of the font's descriptor.
    static void ApplyDescriptorFlags(TTF::CTTF& ttf, CFont* font);
    // Appends glyph gid's charstring under name to the Type 1 font, where
    // ConvertToPFB made room; false when the charstring grows too long.
    bool AddType1Glyph(PFB::CPFB& pfb, const char* name, int gid, const double* widths);

    // Clears the program and reads it; false when the data cannot be read.
    virtual bool OnRead(ZAZ::CBufferedInputStream* stream, const unsigned short* fontName, bool repair) = 0;

    // Sizes a cache to count entries of value, throwing the library's
    // out-of-memory error when that fails.
    template <typename T>
    static void ResizeCache(std::vector<T>& cache, std::size_t count,
                            const std::type_identity_t<T>& value = T{});
    // A copy of name that lives until Clear, for names whose storage in the
    // font model may move when the model changes (post names).
    const char* KeepName(const char* name);
    // Whether the file name (null for none) has that extension, in any
    // case: the kind of font file a write makes.
    static bool HasFileExtension(const char* fileName, const char* extension);

    // The glyph set, empty while none was made (GetGIDSet makes it).
    std::vector<unsigned char>& GlyphSet() { return m_aGIDSet; }
    // Hands set to program (a part of a composite program) as its glyph set
    // for the life of the loan; the set comes back with what program made of
    // it.
    class CGlyphSetLoan {
    public:
        CGlyphSetLoan(std::vector<unsigned char>& set, CFontProgram& program)
            : m_set(set), m_program(program) {
            m_set.swap(m_program.m_aGIDSet);
        }
        ~CGlyphSetLoan() { m_set.swap(m_program.m_aGIDSet); }
        CGlyphSetLoan(const CGlyphSetLoan&) = delete;
        CGlyphSetLoan& operator=(const CGlyphSetLoan&) = delete;

    private:
        std::vector<unsigned char>& m_set;
        CFontProgram& m_program;
    };

    // Caches of the hooks, empty until built; Clear frees them.
    std::vector<const char*> m_aCharsetCache;          // one name per glyph
    std::vector<const char*> m_aEncodingCache;         // 256 names by code
    std::vector<double> m_aWidthCache;                 // one width per glyph
    std::vector<unsigned short> m_aGIDToUnicodeCache;  // one value per glyph
    // The outline-cache slot of glyph gid, the cache first grown to the
    // glyph count; null for a glyph number outside the program.
    std::unique_ptr<COutline>* OutlineSlot(int gid);
    // Stores the new outline of glyph gid in its slot, letting go of the
    // oldest kept outline once kKeptOutlines are kept.
    COutline* KeepOutline(int gid, std::unique_ptr<COutline>& slot, std::unique_ptr<COutline> outline);
    // Lets go of every kept outline, for glyph data that changed.
    void DropOutlines();
    // The outlines handed out last, kept so that a caller may hold one (or
    // a compound and those of its components) while it asks for others; a
    // font's glyphs are not all kept at once (a CJK font's outlines take
    // hundreds of megabytes), and building one again costs less than
    // keeping it.
    static constexpr std::size_t kKeptOutlines = 256;

private:
    // One slot per glyph, holding the outlines kept.
    std::vector<std::unique_ptr<COutline>> m_aOutlineCache;
    // The glyphs whose outlines are kept, m_nKept of them, in the order
    // they were built, as a ring whose next entry to reuse is m_nNextKept.
    std::array<int, kKeptOutlines> m_aKeptOutlines{};
    std::size_t m_nKept = 0;
    std::size_t m_nNextKept = 0;
    std::vector<unsigned char> m_aGIDSet;
    // Six capital letters and a terminating zero; empty until GetPrefix.
    char m_szPrefix[7] = {};
    // Copies made by KeepName; a deque never moves its strings.
    std::deque<std::string> m_aKeptNames;
};

template <typename T>
void CFontProgram::ResizeCache(std::vector<T>& cache, std::size_t count,
                               const std::type_identity_t<T>& value) {
    try {
        cache.assign(count, value);
    } catch (const std::bad_alloc&) {
        throw ZAZ::CError::GetMemoryAllocateError();
    }
}

// A TrueType font (an sfnt of glyf outlines) as a font program. Every map of
// codes, names and Unicode values starts from the character-map subtable
// GetEncodingIndex chooses.
class CFontProgramTrueType : public CFontProgram {
public:
    // Whether the four bytes at position are a TrueType or collection tag
    // (00 01 00 00, "true", "ttcf"); an OpenType "OTTO" is not.
    static bool CanRead(ZAZ::CBufferedInputStream* stream, long long position);

    // The index of the cmap record every map starts from, the first of (3,1)
    // (symbolic: (3,0)), (1,0), a Unicode-platform record, (3,0) (symbolic:
    // (3,1)) that the font has; -1 when it has none. A chosen record of
    // format 2 is converted in place first (platform 3 to format 4, others to
    // format 0) and stays so.
    int GetEncodingIndex(bool symbolic);
    // The index of the first record of that platform and encoding with a
    // subtable of format 0, 4 or 6; -1 when there is none.
    int FindCMap(TTF::PlatformEncoding platformEncoding) const;
    // Turns the Unicode subtable into a (3,0) one on codes 0xF000 + the low
    // byte of each code; only that direction exists. Always true.
    bool SetSymbolic(bool symbolic);

    bool OnIsCID() const override { return true; }
    int OnGetType() const override { return 2; }
    int OnGetFontFileType() const override { return 2; }
    const char* OnGetFileNameTemplate() const override { return "fnt%d.ttf"; }
    bool OnWrite(ZAZ::CBufferedOutputStream* stream) override;
    // The stand-alone TrueType file for font: with fileForm the cmap and the
    // vertical metrics made to fit a Windows font, with extractableNames too a
    // copy given a Unicode cmap from the font's encoding.
    bool OnWrite(ZAZ::CBufferedOutputStream* stream, CFont* font, const char* fileName, bool fileForm,
                 bool extractableNames) override;
    // Keeps the cmap subtables and names the PDF font needs (none for a CID
    // font) and drops the tables a PDF consumer does not use.
    bool OnUpdateForPdf(int mode) override;
    bool OnPrepareInstalledFontForPdf() override { return true; }
    // The PostScript name without spaces; null when the font names none.
    const unsigned short* OnGetBaseFont() override;
    int OnGetFirstChar() const override { return 32; }
    int OnGetLastChar() const override { return 255; }
    // Each glyph's hmtx advance × 1000 / unitsPerEm; null when unitsPerEm is 0.
    const double* OnGetWidths() override;
    const char* const* OnGetCharset() override;
    bool OnSetCharset(const char** names) override { return false; }
    const char* const* OnGetEncoding() override;
    const unsigned short* OnGetGIDToUnicodeMap() override;
    bool OnGetFontMatrix(CTransformMatrix& matrix) override;
    const char* OnGetFontStretch() const override;
    int OnGetFontWeight() const override;
    unsigned int OnGetFlags() override;
    bool OnGetFontBBox(ZAZ::CRect& box) override;
    double OnGetItalicAngle() const override;
    double OnGetAscent() const override;
    double OnGetDescent() const override;
    double OnGetLeading() const override;
    double OnGetCapHeight() const override;
    double OnGetXHeight() const override;
    std::unique_ptr<unsigned short[]> OnGetCIDToGIDMap(int count, bool symbolic,
                                                       const char* const* glyphNames) override;
    std::unique_ptr<unsigned short[]> OnGetCIDToGIDMap(int count, const wchar_t* unicodes) override;
    const unsigned short* OnGetGIDToCIDMap() override;
    bool OnGetCpr(unsigned int* ranges) override;
    bool OnGetUnicodeRanges(CCodeRanges& unicodeToGlyph, CCodeRanges& glyphToUnicode) override;
    int OnGetCIDCount(const char* const* glyphNames) const override;
    int OnGetGlyphCount() const override { return m_ttf.m_maxp.numGlyphs; }
    // Glyph drawings and fingerprints (pdffontprogramtruetypeoutline.cpp).
    bool OnHasGlyphOutline(int gid) override;
    COutline* OnGetGlyphOutline(int gid, bool hinted) override;
    // The outline of glyph gid reached through depth composite levels; null
    // out of range, for a glyph without data or drawing, and for composites
    // nested more than 16 levels deep or placing more than 2,048
    // components. A compound names its components, whose outlines are
    // built when they are asked for. The outline stays owned by the
    // program, valid as OnGetGlyphOutline's.
    COutline* GetOutline(int gid, int depth);
    bool OnComputeFingerprint(ZAZ::CHashFunction& hash) override;
    bool OnComputeGlyphFingerprint(ZAZ::CHashFunction& hash, int gid, bool metrics) override;
    // Replaces the name table by Windows records naming the font name.
    bool OnSetBaseFont(const unsigned short* name) override;
    bool OnSetFontWeight(int weight) override;
    bool OnSetFlags(unsigned int flags) override;
    bool OnSetFontBBox(const CRect& box) override;
    bool OnSetItalicAngle(double angle) override;
    bool OnSetAscent(double ascent) override;
    bool OnSetDescent(double descent) override;
    bool OnSetLeading(double leading) override;
    // The byte length of the font as last written, or as read.
    unsigned long OnGetLength1() override;

    // Adds glyph 0 and the components of kept composite glyphs to the glyph
    // set, checking the kept glyphs where reading left the check of every
    // glyph pending; false without a glyph set or for a font the check
    // refuses.
    bool OnPrepareSubsetting() override;
    // Empties the glyphs the glyph set does not keep and drops the codes
    // that map to them; glyph numbers stay (the glyph count becomes the
    // highest kept one + 1), except in the sfnt half of a CFF font, whose
    // kept glyphs are numbered anew. Character-map subtables of formats
    // other than 0, 4 and 6, and the tables that would keep speaking of the
    // old glyphs (layout, kerning, device metrics, bitmaps, variations,
    // signatures) are dropped, so that the subset stands as a font file. The
    // mode is not used. False without a glyph set.
    bool OnDoSubsetting(int mode) override;
    // Appends a copy of glyph gid, mapped from code (from name's code where
    // a subtable is keyed by names or Unicode), with gid's metrics. The new
    // glyph number; 0 when code is 0, gid is no glyph, or the font holds
    // 65,535 glyphs already.
    int OnDuplicateGlyph(int gid, int code, const char* name) override;
    int OnDoMerge(CFontProgram* other, int flags) override { return OnDoMerge2(other, flags, nullptr); }
    // Adds the glyphs and codes of other, a TrueType program of the same
    // font (same cmap records, same fpgm, prep and cvt), behind this
    // program's glyphs; a code both map keeps this program's glyph, which
    // must draw the same as other's. Flags bit 0 keeps glyph numbers: glyph
    // g of one program may only match glyph g of the other, and other's
    // glyphs fill the positions empty here. slots, when given, is the slot
    // list of the merged font (0x10000 + g: this program's glyph g, 0x20000
    // + g: other's; 0x100000 added for a composite of other whose components
    // are numbered anew) and skips the matching. 0 when the programs cannot
    // be merged (this program unchanged), 1 when this program gained glyphs
    // or codes, 2 when it held everything of other already.
    int OnDoMerge2(CFontProgram* other, int flags, const std::vector<int>* slots);
    // Whether other's tables can merge into this program's: the same number
    // of character-map subtables, the same instructions and the same kinds
    // of glyph data and metrics.
    bool MergesWith(const CFontProgramTrueType& other) const;
    // Scales each glyph horizontally so that its advance becomes the width
    // (thousandths) that widths gives the first code (by names, else by this
    // program's codes) mapped to it; preferred, for codes below count, picks
    // the code whose width wins where several share a glyph (else the
    // narrowest). Renames the font to baseFont. False when baseFont is null
    // or unitsPerEm is 0.
    bool Taylor(const unsigned short* baseFont, const char** names, const double* widths, int count,
                const bool* preferred);

    TTF::CTTF m_ttf;

protected:
    bool OnRead(ZAZ::CBufferedInputStream* stream, const unsigned short* fontName, bool repair) override;

private:
    // Whether the glyphs set keeps, with their components, pass the check
    // that reading left pending (else the whole check, which then decides).
    bool CheckKeptGlyphs(const std::vector<unsigned char>& set);
    // Converts a format-2 record into format 4 (platform 3) or 0 when it can.
    void ConvertFormat2(TTF::CEncodingRecord& record);
    // The first and last code of a symbolic subtable into OS/2.
    void UpdateOs2CharIndices(const TTF::CEncodingRecord& record);
    // The steps of OnUpdateForPdf: a CID font keeps no cmap and no names; a
    // simple font the subtables its mode asks for, the symbolic one moved
    // into the 0xF000 area (true when the record changed), and their names.
    void DropCharacterMaps();
    void KeepSimpleFontSubtables(int mode);
    bool MoveIntoSymbolArea(TTF::CEncodingRecord& record);
    // The steps of the file-form writer: a (3,0) subtable of the font's
    // one-byte codes in place of a (3,1) one for a symbolic font, a (3,1)
    // subtable from the glyph names of the codes for a font without cmap, and
    // vertical metrics from the box.
    // Writes a copy of the font whose one cmap subtable maps the font's
    // codes made extractable to their glyphs.
    bool WriteUnicodeCopy(ZAZ::CBufferedOutputStream* stream, CFont* font);
    void MakeSymbolCMapForFile(int codes);
    void MakeUnicodeCMapForFile(int codes, const char* const* glyphNames);
    void FitVerticalMetricsToBox();

    // Bytes of the OS/2 and post tables as read, which tell the fields they
    // hold.
    std::uint32_t Os2Length() const;
    std::uint32_t PostLength() const;

    // The code of each glyph, built by OnGetGIDToCIDMap; kept until the
    // program is destroyed.
    std::vector<unsigned short> m_aGIDToCID;
    // Feeds glyph gid into a glyph fingerprint: components that lead back
    // into path (the composites being fed) or lie too deep are not
    // followed; a composite placing more components than the budget leaves
    // is fed by its count alone and ends the following.
    void FeedGlyph(ZAZ::CHashFunction& hash, int gid, bool metrics, std::vector<int>& path,
                   std::ptrdiff_t& budget);

    // The name OnGetBaseFont returns.
    unsigned short m_szBaseFont[256] = {};
};

// Marks in set (one entry per glyph of font) every glyph that glyph gid uses
// as a component, directly or through other composites; component numbers at
// or above the glyph count are not marked.
void AddComponentsToSet(unsigned char* set, TTF::CTTF& font, int gid);

// Whether glyph gid1 of font1 and glyph gid2 of font2 draw the same: equal
// simple glyph data (up to three zero bytes of padding), or composites of
// equal placements whose components compare equal in turn (with metrics when
// a component lends its metrics); with metrics also equal advance and left
// side bearing. length1 and length2 get the glyphs' data lengths. map, one
// entry per glyph of font2, records which glyph of font1 each component of
// font2 matched (-1 while undecided). Composites nest at most 16 deep and
// hold at most 2,048 components; deeper, larger or cyclic ones compare
// different.
bool CompareGlyphs(int gid1, int gid2, TTF::CTTF& font1, TTF::CTTF& font2, unsigned int& length1,
                   unsigned int& length2, std::vector<int>& map, bool metrics);

// A CFF font (FontFile3 data of subtype Type1C or CIDFontType0C, or the CFF
// table of an OpenType font) as a font program: the first font of the set,
// name-keyed (glyphs named by string IDs, codes through its encoding) or
// CID-keyed (glyphs keyed by CID, each drawn with the Font DICT FDSelect
// gives it). A glyph is empty when its charstring has no bytes or starts
// with endchar; in a name-keyed font a glyph named "space" counts as drawn.
class CFontProgramType1C : public CFontProgram {
public:
    // Whether the data start with a CFF header: a header size of 4 to 8 and an
    // offset size of 1 to 4 after the two version bytes.
    static bool CanRead(ZAZ::CBufferedInputStream* stream);

    // The Top DICT of the font in use; null before a font was read.
    CFF::CDictionary* Dictionary() const { return m_cff.m_apFonts[0]; }

    // True when the Top DICT has a ROS.
    bool OnIsCID() const override;
    int OnGetType() const override { return 3; }
    int OnGetFontFileType() const override { return 3; }
    const char* OnGetFileNameTemplate() const override { return "fnt%d.cff"; }
    // The bare CFF data, the form a PDF embeds.
    bool OnWrite(ZAZ::CBufferedOutputStream* stream) override;
    // By the file name's extension, in any case: "pfb" the font converted to
    // Type 1 (a CID-keyed font's glyphs named "cid<n>"), written as the Type 1
    // kind writes its files (a PFM file beside it with fileForm); "ttf" the
    // font converted to TrueType; "otf" and, with fileForm, any other name
    // but "cff" the OpenType font around the CFF data; else the bare CFF
    // data. A write that fails is logged with its reason.
    bool OnWrite(ZAZ::CBufferedOutputStream* stream, CFont* font, const char* fileName, bool fileForm,
                 bool extractableNames) override;
    bool OnUpdateForPdf(int mode) override { return true; }
    bool OnPrepareInstalledFontForPdf() override { return true; }
    // The first name of the Name INDEX read as PDFDocEncoding, at most 127
    // characters; a byte without exactly one character gives 0.
    const unsigned short* OnGetBaseFont() override;
    // The lowest (0 to 254) and highest (255 down to 1) encoded code; 255 and
    // 0 when no code is encoded.
    int OnGetFirstChar() const override;
    int OnGetLastChar() const override;
    // Each glyph's charstring width × 1000 × the horizontal scale of its
    // font matrix.
    const double* OnGetWidths() override;
    // Null for a CID-keyed font; ".notdef" for a string ID without string.
    const char* const* OnGetCharset() override;
    // Names each glyph after names (one per glyph); false for a CID-keyed font.
    bool OnSetCharset(const char** names) override;
    // Null for a CID-keyed font; a code without string is ".notdef" (code 0)
    // or "".
    const char* const* OnGetEncoding() override;
    // By glyph names in the glyph list, else names of the form uniXXXX; all
    // 0 for a CID-keyed font.
    const unsigned short* OnGetGIDToUnicodeMap() override;
    // The Top DICT's matrix; in a CID-keyed font the first Font DICT's
    // (when it gives one) times the Top DICT's (when it gives one).
    bool OnGetFontMatrix(CTransformMatrix& matrix) override;
    // The same with the Font DICT of glyph gid (the first one for a glyph
    // number out of range).
    bool OnGetFontMatrix(CTransformMatrix& matrix, int gid);
    int OnGetFontWeight() const override { return 400; }
    // Non-symbolic (name-keyed) or symbolic (CID-keyed), fixed pitch,
    // italic and force bold as the Top DICT tells.
    unsigned int OnGetFlags() override;
    bool OnGetFontBBox(ZAZ::CRect& box) override;
    double OnGetItalicAngle() const override;
    // The largest of 0, the box's top and the bottom edges of the blue zones
    // above the baseline zone; the smallest of 0, the box's bottom and the
    // bottom edges of the other blue zones.
    double OnGetAscent() const override;
    double OnGetDescent() const override;
    double OnGetStemV() const override;
    double OnGetStemH() const override;
    // count entries: without names each glyph under its CID (CID-keyed) or
    // number; with names each code's first glyph of its name.
    std::unique_ptr<unsigned short[]> OnGetCIDToGIDMap(int count, bool symbolic,
                                                       const char* const* glyphNames) override;
    // As without names; the Unicode values are not used.
    std::unique_ptr<unsigned short[]> OnGetCIDToGIDMap(int count, const wchar_t* unicodes) override;
    // Null for a name-keyed font; the CID of each glyph.
    const unsigned short* OnGetGIDToCIDMap() override;
    // 256 with names; the glyph count (name-keyed) or the highest CID + 1.
    int OnGetCIDCount(const char* const* glyphNames) const override;
    // 0xF000 (name-keyed) or 0x8000 (CID-keyed).
    int OnGetCharOffset() const override;
    int OnGetGlyphCount() const override;
    // Whether the glyph has a segment of non-zero length.
    bool OnHasGlyphOutline(int gid) override;
    COutline* OnGetGlyphOutline(int gid, bool hinted) override;
    // Names the font (PDFDocEncoding, "?" for a character without code, at
    // most 127 bytes) in the Name INDEX, FullName, FamilyName and every Font
    // DICT's FontName; false for a null name.
    bool OnSetBaseFont(const unsigned short* name) override;
    // False for a CID-keyed font and for null names.
    bool OnSetEncoding(const char** names) override;
    // 700 makes the Weight "Bold"; other weights change nothing.
    bool OnSetFontWeight(int weight) override;
    bool OnSetFlags(unsigned int flags) override;
    bool OnSetFontBBox(const CRect& box) override;
    bool OnSetItalicAngle(double angle) override;
    bool OnSetAscent(double ascent) override;
    bool OnSetDescent(double descent) override;
    bool OnSetStemV(double width) override;
    bool OnSetStemH(double width) override;

    // Marks glyph 0 of a CID-keyed font, the .notdef (CID 0) glyph and the
    // components of kept accented glyphs (seac); false without a glyph set.
    bool OnPrepareSubsetting() override;
    // Removes the glyphs the glyph set does not keep, the others numbered
    // anew (CIDs stay) and the glyph set cut to them; Font DICTs no kept
    // glyph uses are cleared. Mode 1 (a CID font) first makes a name-keyed
    // font CID-keyed, which a simple font's mode (2, 4) added to it refuses.
    // False without a glyph set, on refusal and when every glyph is kept.
    bool OnDoSubsetting(int mode) override;
    int OnDoMerge(CFontProgram* other, int flags) override;
    // Merges other, a CFF program of the same font: its glyphs this program
    // lacks are appended, an empty glyph here takes other's drawing, glyphs
    // both draw must be the same. slots gets the glyphs of the merged font
    // in order: 0x10000 + g for this program's glyph g, 0x20000 + g for
    // other's. Flags: 1 matches name-keyed glyphs by number first (an empty
    // glyph takes other's at its number), 8 asks the glyphs both share to
    // have the same codes and combines the encodings. 0 when the fonts
    // cannot be merged or the merged font would pass 65,535 glyphs (nothing
    // changed); 1 when this program changed; 2 when it held every glyph of
    // other already.
    int OnDoMerge2(CFontProgram* other, int flags, std::vector<int>& slots);

    // The CID-keyed flag, the DICT values that shape glyphs and the global
    // subroutines.
    bool OnComputeFingerprint(ZAZ::CHashFunction& hash) override;
    // The glyph's Font DICT values (CID-keyed) and its charstring.
    bool OnComputeGlyphFingerprint(ZAZ::CHashFunction& hash, int gid, bool hinted) override;
    // Appends a copy of glyph gid as CID code (CID-keyed) or named name, else
    // g<gid>.dup<n>, and encoded at code when it is below 256. The new glyph
    // number; 0 when gid is no glyph, code is 0 (or no CID) or the font
    // holds 65,535 glyphs already.
    int OnDuplicateGlyph(int gid, int code, const char* name) override;

    CFF::CCFF m_cff;

    // Reads as OnRead does, leaving the charstrings in stream until their
    // glyphs are used (CCFF::Read); stream must be owned by references and
    // stay unchanged while the program is kept.
    bool ReadFromSource(ZAZ::CBufferedInputStream* stream, bool repair);

protected:
    // The name is not used. The read interprets no glyph, with repair or
    // without: each operation repairs (or, without repair, counts) the
    // glyphs it works on first (GlyphsRepaired, GlyphRepaired), so that a
    // subset of 40 glyphs of a font of 65,535 interprets 40; an operation
    // whose glyphs together pass the operator budget fails, as does every
    // whole-font one after it.
    bool OnRead(ZAZ::CBufferedInputStream* stream, const unsigned short* fontName, bool repair) override;

private:
    bool ReadFont(ZAZ::CBufferedInputStream* stream, bool repair, bool glyphsOnUse);
    // The file form OnWrite writes: null when written, else why not.
    const char* WriteFileForm(ZAZ::CBufferedOutputStream* stream, CFont* font, const char* fileName,
                              bool fileForm, bool extractableNames);
    // Every glyph the read left interpreted once; false past the font's
    // operator budget (CFF::CCFF::kMaxRepairOperators).
    bool GlyphsRepaired() { return m_cff.RepairGlyphs(); }
    // The same for glyph gid of a CID-keyed font; a name-keyed glyph may
    // draw two others as an accented character, and such fonts are small,
    // so there every glyph.
    bool GlyphRepaired(int gid);
    // Glyph data: whether glyph gid's charstring is empty, and whether it is
    // the name-keyed "space", which counts as drawn even when empty.
    bool IsEmptyGlyph(int gid) const;
    bool IsSpace(int gid) const;
    // The name code is encoded as: ".notdef" (code 0) or "" when none.
    const char* CodeName(int code) const;
    class CMerge;
    // Whether other's font can merge into this one: both CID-keyed or both
    // not, with equal DICT values, global subroutines and Font DICT counts.
    bool Compatible(const CFontProgramType1C& other) const;
    // Drops every cache that counts glyphs by number.
    void DropGlyphCaches();
    // The string ID of a new name g<gid>.dup<n>, the first n whose name the
    // font does not hold yet.
    int NewDuplicateName(int gid);
    // The caches that exist grow by the copy of glyph gid.
    void ExtendCaches(int gid);

    // The CID of each glyph, built by OnGetGIDToCIDMap.
    std::vector<unsigned short> m_aGIDToCID;
    // The name OnGetBaseFont returns: 127 characters and a terminating 0.
    unsigned short m_szBaseFont[128] = {};
};

// Feeds into hash the values of dict that shape its glyphs: FontMatrix,
// FontBBox, CharstringType, blue zones, standard stems, stem snaps and the
// local subroutines.
void HashFontDICTdata(ZAZ::CHashFunction& hash, CFF::CCFF& cff, const CFF::CDictionary& dict);
// Whether two DICTs agree in the values HashFontDICTdata feeds, within
// tolerances that absorb the rounding of real numbers.
bool CompareFontDICTdata(const CFF::CDictionary& a, const CFF::CDictionary& b);

// Whether a glyph draws anything: a line or curve that leaves the current
// point ends the parse.
class CType2CharstringChecker : public CFF::CType2Parser {
public:
    explicit CType2CharstringChecker(CFF::CDictionary* dictionary) : CFF::CType2Parser(dictionary) {}

    // True when glyph gid has no segment of non-zero length.
    bool IsEmpty(int gid);

    void OnLineTo(double dx, double dy) override;
    void OnCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) override;
    // An accented character draws its base and accent glyphs.
    void OnSeac(double asb, double adx, double ady, int bchar, int achar) override;

private:
    // Ends the parse: the glyph draws.
    [[noreturn]] void Drawn();

    bool m_bEmpty = true;
};

// Marks in a glyph set (one entry per glyph) the base and accent glyphs of
// each accented character (seac) a parsed glyph draws: the first glyph named
// as the code in the standard encoding.
class CType2SeacChecker : public CFF::CType2Parser {
public:
    CType2SeacChecker(CFF::CDictionary* dictionary, unsigned char* glyphSet)
        : CFF::CType2Parser(dictionary), m_pGlyphSet(glyphSet), m_components(*dictionary) {}

    void OnSeac(double asb, double adx, double ady, int bchar, int achar) override;

private:
    void Mark(int code);

    unsigned char* m_pGlyphSet;
    const CFF::CStandardCodeGlyphs m_components;
};

// Sets to 1 the entry of each global subroutine a parsed glyph calls (one
// entry per global subroutine).
class CType2GSubrChecker : public CFF::CType2Parser {
public:
    CType2GSubrChecker(CFF::CDictionary* dictionary, unsigned char* used)
        : CFF::CType2Parser(dictionary), m_pUsed(used) {}

    void OnCallGSubr(int index) override { m_pUsed[index] = 1; }

private:
    unsigned char* m_pUsed;
};

// An OpenType font whose sfnt version is "OTTO" as a font program: a
// TrueType program holds the sfnt tables, a CFF program the font of the CFF
// table. Each hook is answered by the part that holds its data (metrics from
// the sfnt tables first, the CFF data where they give none); the glyph count
// is the CFF font's, and glyph-set operations lend this program's glyph set
// to the parts.
class CFontProgramOpenType : public CFontProgram {
public:
    // Whether the four bytes at position are "OTTO".
    static bool CanRead(ZAZ::CBufferedInputStream* stream, long long position);

    // A new program of the bare CFF font (or of the sfnt as a TrueType font
    // when it has no CFF outlines), read back from what the part writes, with
    // the entries of this program's glyph set. Null when writing or reading
    // fails. The caller owns it.
    CFontProgram* ConvertToCFForTTF();

    // True without CFF outlines, else whether the CFF font is CID-keyed.
    bool OnIsCID() const override;
    // 3 with CFF outlines, 2 without.
    int OnGetType() const override { return m_bCFFOutlines ? 3 : 2; }
    int OnGetFontFileType() const override { return 3; }
    const char* OnGetFileNameTemplate() const override { return "fnt%d.otf"; }
    // The sfnt with the CFF part written into its CFF table.
    bool OnWrite(ZAZ::CBufferedOutputStream* stream) override;
    // By the file name's extension, in any case: "cff" the CFF part's file,
    // "ttf" (CFF outlines) a TrueType conversion, which is not available;
    // else with fileForm the sfnt as it stands, without the CFF part's file
    // in embedded form.
    bool OnWrite(ZAZ::CBufferedOutputStream* stream, CFont* font, const char* fileName, bool fileForm,
                 bool extractableNames) override;
    // The sfnt's; for a CID font it keeps the Unicode character map and
    // names as for a non-symbolic simple font, since an OpenType font without
    // them is refused by checking readers.
    bool OnUpdateForPdf(int mode) override;
    // A CID-keyed CFF font gets each glyph's number as its CID, so that the
    // font serves identity CIDs.
    bool OnPrepareInstalledFontForPdf() override;
    const unsigned short* OnGetBaseFont() override { return m_trueType.OnGetBaseFont(); }
    // Names both parts; false when either refuses.
    bool OnSetBaseFont(const unsigned short* name) override;
    int OnGetFirstChar() const override { return 32; }
    int OnGetLastChar() const override { return 255; }
    // The hmtx advances of the glyphs it measures, the CFF widths of the
    // others.
    const double* OnGetWidths() override;
    const char* const* OnGetCharset() override { return m_cff.OnGetCharset(); }
    bool OnSetCharset(const char** names) override { return m_cff.OnSetCharset(names); }
    const char* const* OnGetEncoding() override { return m_cff.OnGetEncoding(); }
    bool OnSetEncoding(const char** names) override { return m_cff.SetEncoding(names); }
    // From the sfnt's character map; null when the sfnt counts fewer glyphs
    // than the CFF font.
    const unsigned short* OnGetGIDToUnicodeMap() override;
    bool OnGetFontMatrix(CTransformMatrix& matrix) override;
    const char* OnGetFontStretch() const override { return m_trueType.OnGetFontStretch(); }
    int OnGetFontWeight() const override { return m_trueType.OnGetFontWeight(); }
    unsigned int OnGetFlags() override { return m_trueType.OnGetFlags(); }
    bool OnGetFontBBox(ZAZ::CRect& box) override;
    double OnGetItalicAngle() const override { return m_trueType.OnGetItalicAngle(); }
    double OnGetAscent() const override;
    double OnGetDescent() const override;
    double OnGetLeading() const override { return m_trueType.OnGetLeading(); }
    double OnGetCapHeight() const override { return m_trueType.OnGetCapHeight(); }
    double OnGetXHeight() const override { return m_trueType.OnGetXHeight(); }
    std::unique_ptr<unsigned short[]> OnGetCIDToGIDMap(int count, bool symbolic,
                                                       const char* const* glyphNames) override {
        return m_cff.OnGetCIDToGIDMap(count, symbolic, glyphNames);
    }
    // By the sfnt's character map; a glyph the CFF font lacks counts as
    // none.
    std::unique_ptr<unsigned short[]> OnGetCIDToGIDMap(int count, const wchar_t* unicodes) override;
    const unsigned short* OnGetGIDToCIDMap() override { return m_cff.OnGetGIDToCIDMap(); }
    bool OnGetCpr(unsigned int* ranges) override { return m_trueType.OnGetCpr(ranges); }
    // None when the glyph names give the glyphs' values (ReadsUnicodeByNames).
    bool OnGetUnicodeRanges(CCodeRanges& unicodeToGlyph, CCodeRanges& glyphToUnicode) override;
    int OnGetCIDCount(const char* const* glyphNames) const override {
        return m_cff.OnGetCIDCount(glyphNames);
    }
    int OnGetGlyphCount() const override { return m_cff.OnGetGlyphCount(); }
    bool OnHasGlyphOutline(int gid) override { return m_cff.OnHasGlyphOutline(gid); }
    // Null while the CFF part holds no font.
    COutline* OnGetGlyphOutline(int gid, bool hinted) override;
    // 700 makes the CFF Weight "Bold"; 700 and more set the bold bit of head.
    bool OnSetFontWeight(int weight) override;
    bool OnSetFlags(unsigned int flags) override;
    bool OnSetFontBBox(const CRect& box) override;
    bool OnSetItalicAngle(double angle) override;
    bool OnSetAscent(double ascent) override;
    bool OnSetDescent(double descent) override;
    bool OnSetLeading(double leading) override { return m_trueType.OnSetLeading(leading); }
    bool OnSetStemV(double width) override { return m_cff.OnSetStemV(width); }
    bool OnSetStemH(double width) override { return m_cff.OnSetStemH(width); }

    // Subsetting, merging and glyph copies (pdffontprogramopentypesubset.cpp).
    // A font with vertical origins (VORG) keeps those of its kept glyphs
    // when subset; it is not merged.
    bool OnPrepareSubsetting() override;
    // The CFF part is subset first; the sfnt follows only when it changed,
    // so that a refused subsetting leaves both parts alike.
    bool OnDoSubsetting(int mode) override;
    // Merges another OpenType program of the same font: the CFF parts, then
    // the sfnt tables in the glyph order of the merged CFF font.
    int OnDoMerge(CFontProgram* other, int flags) override;
    int OnDuplicateGlyph(int gid, int code, const char* name) override;
    bool OnComputeFingerprint(ZAZ::CHashFunction& hash) override;
    bool OnComputeGlyphFingerprint(ZAZ::CHashFunction& hash, int gid, bool hinted) override;

    CFontProgramOpenType();

private:
    // The sfnt's CFF table, whose bytes stay in the source; declared first,
    // it outlives the sfnt that refers to it.
    OTF::CSourceCFFTable m_cffTable;

    static bool SourceHolds(ZAZ::CBufferedInputStream& stream, const TTF::CDirectoryEntry& entry);

public:
    CFontProgramTrueType m_trueType;
    CFontProgramType1C m_cff;

protected:
    // The sfnt tables are read, then the CFF font from the bytes of the CFF
    // table, which the sfnt and the CFF part share rather than each read.
    bool OnRead(ZAZ::CBufferedInputStream* stream, const unsigned short* fontName, bool repair) override;

private:
    bool HasVerticalOrigins() const;
    // Whether the sfnt tables count every glyph of the CFF font.
    bool SfntCoversGlyphs() const { return m_trueType.OnGetGlyphCount() >= OnGetGlyphCount(); }
    // Whether the sfnt's Unicode subtable is the font's own one-byte encoding
    // under another name: it maps no character above U+00FF, while glyph
    // names of its glyphs read as characters above it (the URW Symbol and
    // Dingbats fonts). The glyph names then give the glyphs' values, as a
    // Type 1 program's do.
    bool ReadsUnicodeByNames();

    // Set by OnRead when the sfnt has a CFF table with data.
    bool m_bCFFOutlines = false;
    // ReadsUnicodeByNames's answer, 1 or 0; -1 until it is asked after a read.
    signed char m_iUnicodeByNames = -1;
};

}  // namespace PDF
