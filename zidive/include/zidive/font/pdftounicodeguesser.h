// A guessed ToUnicode map: the font's own map, completed for the codes it
// leaves empty by guesses from the encoding's glyph names, from an installed
// font of the same name and, as a last resort, by private-use values.
#pragma once

#include "radeze/bsestring.h"
#include "zidive/font/pdftounicode.h"

namespace PDF {

class CFont;
class CFontProgram;

class CToUnicodeGuesser : public CToUnicode {
public:
    // Private-use bands of codes without a usable value: CID-keyed fonts get
    // kCidPrivateUse + the code for codes below kCidPrivateUseCount, simple
    // fonts kSimplePrivateUse + the code.
    static constexpr unsigned short kCidPrivateUse = 0xE000;
    static constexpr int kCidPrivateUseCount = 6400;
    static constexpr unsigned short kSimplePrivateUse = 0xF000;
    // Glyphs compared before an installed font's glyph numbers are trusted
    // for an embedded program's.
    static constexpr int kAgreementSample = 16;

    // The guesses for font (the caller owns them): installed uses an
    // installed font of the font's name, fingerprints matches its glyphs by
    // outline, names reads the encoding's glyph names, privateUse adds
    // private-use values. Null without encoding and when nothing was guessed.
    static CToUnicodeGuesser* Create(CFont* font, bool installed, bool fingerprints, bool names,
                                     bool privateUse);

    // The font's map first, then the guesses; private-use guesses alone give
    // no Unicode values.
    bool HasUnicodes() const override;
    unsigned long GetUnicodes(unsigned short code, unsigned short* out, unsigned long size) const override;
    bool GetCIDToUnicodeMap(wchar_t* out, int count) const override;
    void GetUnicodeSubsets(unsigned int* subsets) const override;
    int EncodeEx(unsigned short unicode) const override;

private:
    CToUnicodeGuesser(CFont* font, CEncoding* encoding);

    void GuessComposite(bool installed, bool fingerprints, bool privateUse);
    void GuessSimple(bool installed, bool fingerprints, bool names, bool privateUse);
    bool AddGuessesFromEncoding(CEncoding* encoding, bool symbolic);
    bool AddGuessesFromInstalledFont(bool fingerprints);
    // Private-use values for every code below count not guessed otherwise.
    bool AddPrivateUseGuesses(unsigned short base, int count);
    // The values the installed program gives the font's codes, by glyph
    // fingerprint or by glyph number; false when none got one.
    bool MatchByFingerprint(CFontProgram& installed, CFontProgram& embedded, unsigned short* values,
                            int count);
    bool MatchByNumber(CFontProgram& installed, unsigned short* values, int count);
    // Whether the two programs number their glyphs alike: every embedded
    // glyph of a sample of those with outlines is the installed glyph of its
    // number.
    static bool AgreeOnGlyphs(CFontProgram& installed, CFontProgram& embedded);
    bool HasGuesses() const;

    CFont* m_pFont;
    // The font's own map (not owned).
    IToUnicode* m_pOwn;
};

// The SHA-1 of a glyph's fingerprint as 40 hexadecimal digits; empty when the
// program cannot fingerprint it.
void GetGlyphHash(ZAZ::CBasicString<unsigned short>& out, CFontProgram* program, int glyph);

}  // namespace PDF
