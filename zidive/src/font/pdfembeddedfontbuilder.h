// One request of CCreator::CreateEmbeddedFont: the font program read and
// prepared, the choices its kind and the request make, and the dictionaries
// of the simple or the composite font written from it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "radeze/bsestream.h"
#include "zidive/document/pdfcreator.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/font/pdffonttables.h"

namespace PDF {

class CEmbeddedFontBuilder {
public:
    CEmbeddedFontBuilder(CCreator& creator, const char* encoding, bool subset, bool embed)
        : m_creator(creator), m_encoding(encoding), m_bSubset(subset), m_bEmbed(embed) {}

    // The font of the request keyed key, over the font file stream whose
    // digest is digest; null on failure, reported as the creator says.
    CFont* Build(ZAZ::IBasicStream<unsigned char>* stream, const unsigned short* faceName,
                 const std::string& digest, const std::string& key);

    // The integer part of width + 0.5, kept within the range of an int.
    static int Rounded(double width);

private:
    // Reads, prepares and converts the program; false, reported, when it
    // cannot be read or has no glyph widths.
    bool ReadProgram(ZAZ::IBasicStream<unsigned char>* stream, const unsigned short* faceName);
    void DeriveChoices();
    // The shared descriptor dictionary of a font not embedded, else a new
    // one (with an empty font-file stream when embedded); null when the
    // file makes no object.
    CObjectPtr Descriptor(const std::string& digest, bool& made);
    CObjectPtr NewDictionary();

    // The simple branch (pdfcreatorfonts.cpp).
    CObjectPtr SimpleFont(const CObjectPtr& descriptor);
    // The glyph names of WinAnsiEncoding changed by the lines of the
    // code-page file the encoding names; false, and names unchanged, when
    // there is none to read.
    bool ReadCodePage(const char** names);
    CObjectPtr Differences(const char* const* names) const;
    void SubsetToCodes(const unsigned short* codeToGlyph);

    // The composite branch (pdfcreatorcidfonts.cpp): the Type 0 font
    // dictionary, null (logged) when the CMap's glyphs cannot be found.
    CObjectPtr CompositeFont(const CObjectPtr& descriptor);
    bool MapCIDsToGlyphs();
    CObjectPtr Widths() const;
    CObjectPtr CIDFont(const CObjectPtr& descriptor);
    CObjectPtr IdentityToUnicode();
    // Fills the font's character-to-Unicode map.
    void FillToUnicode(CFont* font) const;
    // The glyph of a CID; 0 for none.
    unsigned short GlyphOfCID(int cid) const;

    // After the font was made: its program embedded and written.
    void Embed(CFont* font);

    CCreator& m_creator;
    const char* m_encoding;
    const bool m_bSubset;
    const bool m_bEmbed;
    const CStandardCMap* m_pCMap = nullptr;

    // The program the font embeds, and the program that names it: the
    // OpenType program beside its converted part, else the same program.
    std::unique_ptr<CFontProgram> m_pProgram;
    std::unique_ptr<CFontProgram> m_pOpenType;
    CFontProgram* m_pNaming = nullptr;

    bool m_bTrueType = false;
    bool m_bSymbolic = false;
    bool m_bComposite = false;
    bool m_bEmbedded = false;
    bool m_bEffectiveSubset = false;
    bool m_bDeferred = false;
    std::vector<unsigned short> m_baseFont;  // UTF-16, terminated
    std::string m_descriptorKey;
    const double* m_pWidths = nullptr;
    int m_nGlyphs = 0;
    int m_nDefaultWidth = 0;

    // The composite branch's CIDs: n, and the glyph of each (empty for an
    // Identity CMap, whose CIDs are glyphs).
    int m_nCIDs = 0;
    std::vector<unsigned short> m_cidToGlyph;
    const COrdering* m_pOrdering = nullptr;
};

}  // namespace PDF
