// Font programs (Type 1, CFF, TrueType) read from embedded font files or font
// files of the system, as the font dictionaries use them: the program's
// answers to the font layer, its glyph set with the subset tag, and the probes
// that tell an embedded stream's kind from its first bytes.
//
// Ownership: a program created by Create belongs to the caller (normally the
// embedded font file) and is deleted through the virtual destructor. A
// program is used by one thread at a time.
//
// Only TrueType programs are read yet; Type 1, CFF and OpenType data are
// refused as of unknown type, and the hooks a kind does not answer give their
// failure values.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"
#include "zidive/fontfile/ttf.h"

namespace PDF {

class CCodeRanges;
class CFont;

class CFontProgram {
public:
    CFontProgram() = default;
    CFontProgram(const CFontProgram&) = delete;
    CFontProgram& operator=(const CFontProgram&) = delete;
    virtual ~CFontProgram() = default;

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
    // extractable. False on failure.
    bool Write(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>& stream, CFont* font, bool fileForm,
               bool extractableNames);

    // Frees the glyph set and the subset tag (every reader starts with it).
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

    // Mean and largest advance width in thousandths of text space; 0 for a
    // program without glyphs (the largest never below 0).
    double GetAvgWidth();
    double GetMaxWidth();

    // The kind: 1 Type 1, 2 TrueType, 3 CFF; 0 when unknown.
    virtual int OnGetType() const { return 0; }
    // Which font-descriptor key embeds it: 1 FontFile, 2 FontFile2, 3 FontFile3.
    virtual int OnGetFontFileType() const { return 0; }
    virtual int OnGetGlyphCount() const { return 0; }
    // Advance widths by glyph in thousandths of text space, cached; null when
    // unknown.
    virtual const double* OnGetWidths() { return nullptr; }
    // The program's built-in encoding: 256 glyph names by code, a null entry
    // for a code without glyph; null when the program has none.
    virtual const char* const* OnGetEncoding() { return nullptr; }
    // The number of CIDs (glyphs of a CID-keyed program); 0 when unknown.
    virtual int OnGetCIDCount(const char* const* glyphNames) { return 0; }
    // A new map of count codes (or CIDs) to glyph numbers, owned by the caller;
    // simple fonts give their 256 glyph names. Null when none can be made.
    virtual std::unique_ptr<unsigned short[]> OnGetCIDToGIDMap(int count, bool symbolic,
                                                               const char* const* glyphNames) {
        return nullptr;
    }
    // Adds the glyphs of other: 1 when glyphs were added, 2 when there was
    // nothing to add, 0 when the programs cannot be merged.
    virtual int OnMerge(CFontProgram* other, int flags) { return 0; }
    // Fills the ranges of Unicode values to codes and of codes to Unicode
    // values; false when the program has none.
    virtual bool OnGetUnicodeRanges(CCodeRanges& unicodeToKey, CCodeRanges& keyToUnicode) { return false; }
    virtual void OnSetBaseFont(const unsigned short* name) {}
    // Writes the program as a font file for font (fileName that of the
    // target, null when it is no file); false on failure.
    virtual bool OnWrite(ZAZ::CBufferedOutputStream* stream, CFont* font, const char* fileName, bool fileForm,
                         bool extractableNames) {
        return false;
    }

protected:
    // Clears the program and reads it; false when the data cannot be read.
    virtual bool OnRead(ZAZ::CBufferedInputStream* stream, const unsigned short* fontName, bool repair) = 0;

private:
    std::vector<unsigned char> m_aGIDSet;
    // Six capital letters and a terminating zero; empty until GetPrefix.
    char m_szPrefix[7] = {};
};

class CFontProgramTrueType : public CFontProgram {
public:
    // Whether the four bytes at position are a TrueType or collection tag
    // (00 01 00 00, "true", "ttcf"); an OpenType "OTTO" is not.
    static bool CanRead(ZAZ::CBufferedInputStream* stream, long long position);

    int OnGetType() const override { return 2; }
    int OnGetFontFileType() const override { return 2; }
    int OnGetGlyphCount() const override { return m_ttf.m_maxp.numGlyphs; }
    // Each glyph's hmtx advance × 1000 / unitsPerEm; null when unitsPerEm is 0.
    const double* OnGetWidths() override;

    TTF::CTTF m_ttf;

protected:
    bool OnRead(ZAZ::CBufferedInputStream* stream, const unsigned short* fontName, bool repair) override;

private:
    std::vector<double> m_aWidths;
};

class CFontProgramType1 : public CFontProgram {
public:
    // Whether the data start as a PFA ("%!") or a PFB segment (80 01).
    static bool CanRead(ZAZ::CBufferedInputStream* stream);
};

class CFontProgramType1C : public CFontProgram {
public:
    // Whether the data start with a CFF header: a header size of 4 to 8 and an
    // offset size of 1 to 4 after the two version bytes.
    static bool CanRead(ZAZ::CBufferedInputStream* stream);
};

}  // namespace PDF
