// Font programs (Type 1, CFF, TrueType) read from embedded font files, as the
// font dictionaries use them: the program's answers to the font layer, and the
// probes that tell an embedded stream's kind from its first bytes.
//
// No kind of program is read yet: Create answers null, so every font reads as
// not embedded, and the hooks give their failure values.
#pragma once

#include <memory>

#include "radeze/bsebufferedstream.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"

namespace PDF {

class CCodeRanges;
class CFont;

class CFontProgram {
public:
    virtual ~CFontProgram() = default;

    // Reads a program of any kind from stream (a collection's font chosen by
    // fontName when given); null, logged, when none can be read. The caller
    // owns the result.
    static CFontProgram* Create(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>& stream,
                                const unsigned short* fontName, bool repair);

    // The kind: 1 Type 1, 2 TrueType, 3 CFF; 0 when unknown.
    virtual int OnGetType() const { return 0; }
    virtual int OnGetGlyphCount() const { return 0; }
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
    // nothing to add, anything else on failure.
    virtual int OnMerge(CFontProgram* other, int flags) { return 0; }
    // Fills the ranges of Unicode values to codes and of codes to Unicode
    // values; false when the program has none.
    virtual bool OnGetUnicodeRanges(CCodeRanges& unicodeToKey, CCodeRanges& keyToUnicode) { return false; }
    // The subset tag, empty when the program has none.
    virtual const char* GetPrefix() const { return ""; }
    virtual void OnSetBaseFont(const unsigned short* name) {}
    // Writes the program as a font file for font (fileName that of the
    // target, null when it is no file); false on failure.
    virtual bool OnWrite(ZAZ::CBufferedOutputStream* stream, CFont* font, const char* fileName, bool fileForm,
                         bool extractableNames) {
        return false;
    }
};

class CFontProgramTrueType : public CFontProgram {
public:
    // Whether the four bytes at position are a TrueType or collection tag
    // (00 01 00 00, "true", "ttcf"); an OpenType "OTTO" is not.
    static bool CanRead(ZAZ::CBufferedInputStream* stream, long long position);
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
