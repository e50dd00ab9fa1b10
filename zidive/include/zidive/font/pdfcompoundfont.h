// One TrueType program that a creating document shows without embedding it,
// seen as several PDF fonts that share its descriptor: a simple font per
// Windows code page (WinAnsiEncoding with the page's glyph names as
// Differences, its own Widths and ToUnicode), CID-keyed fonts for the four
// East Asian code pages (UCS2 CMaps) and an Identity-H font for everything
// else. Text output asks the compound font of its current font which code
// page a character needs and for the PDF font of that code page.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "radeze/bseobject.h"
#include "radeze/bsestream.h"
#include "zidive/file/pdfcompliance.h"

namespace PDF {

class CCreator;
class CFont;
class CFontProgram;

class CCompoundFont : public ZAZ::CObject {
public:
    // Keys of the fonts besides the code pages themselves: the symbol set
    // (g_iStdSymbolsEncoding) and the Identity-H font of every character no
    // code page holds.
    static constexpr int kSymbols = -1;
    static constexpr int kIdentity = 0;

    // Registers first under firstKey and attaches itself to it (the font
    // holds the reference). stream is the font file the program was read
    // from and fontName (null for none) the face chosen in it: the CID-keyed
    // fonts are made from them. The program belongs to the compound font.
    CCompoundFont(CFont* first, int firstKey, ZAZ::IBasicStream<unsigned char>* stream,
                  const unsigned short* fontName, std::unique_ptr<CFontProgram> program);
    ~CCompoundFont() override;
    CCompoundFont(const CCompoundFont&) = delete;
    CCompoundFont& operator=(const CCompoundFont&) = delete;

    bool OnIsValid() const override { return true; }

    // The PDF font of a code page (1250 to 1257, 874, 932, 936, 949, 950 or
    // kSymbols; any other key gives the Identity-H font, registered under
    // kIdentity), made on the first request and owned by the document; null
    // when it cannot be made, which the next request answers at once. A
    // simple font made while the first font waits locked for the end of the
    // document waits with it; otherwise it is stored at once.
    CFont* GetFont(int key);

    // The code page a character of Unicode text needs after a character
    // shown in the font of code page current: the space stays with any code
    // page but the Identity-H font's, the other ASCII characters with any
    // real code page; else the first Windows code page (or the symbol set)
    // that holds it, else, outside PDF/A-1, the first East Asian code page
    // that holds it and the program serves, else kIdentity.
    int GetCodePage(unsigned short character, int current) const;

    // Completes and stores the simple fonts that wait for the end of the
    // document: one that text never used is completed as such, so that no
    // font a page may name stays unwritten. The CID-keyed fonts are the
    // creator's. False when a font cannot be stored.
    bool UnlockAndStore();

private:
    // The document of the first font as the creator it is; null otherwise.
    CCreator* GetCreator() const;
    CFont* MakeSimpleFont(CCreator& creator, const unsigned short* glyphs);
    CFont* MakeCIDFont(CCreator& creator, const char* cmap);
    // The fonts made for the compound font learn their key.
    void Register(int key, CFont* font);
    // The entry of a key; null when there is none.
    const std::pair<int, CFont*>* Find(int key) const;

    // In the order made; a null font stands for a key that could not be
    // made.
    std::vector<std::pair<int, CFont*>> m_fonts;
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> m_pStream;
    std::vector<unsigned short> m_fontName;  // terminated; empty for none
    CFont* m_pFirstFont;
    std::unique_ptr<CFontProgram> m_pProgram;
    CCompliance m_compliance;
    // The program's code pages as the bits of OS/2 ulCodePageRange1; all
    // set when it tells none.
    unsigned int m_codePages = 0;
};

}  // namespace PDF
