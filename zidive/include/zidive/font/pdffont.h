// Fonts of PDF documents: one object per font dictionary, made and cached by
// CFont::Create and owned by the document until it closes (callers keep plain
// pointers). Every query reads the dictionary or the font program on first use
// and keeps its answer; missing or malformed entries give defaults, never a
// failure.
#pragma once

#include <memory>
#include <vector>

#include "radeze/bseobject.h"
#include "radeze/bsestream.h"
#include "radeze/bsestring.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfsemantic.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDF {

class CCompoundFont;
class CDocument;
class CEncoding;
class CFontDescriptor;
class CFontFile;
class CFontProgram;
class IToUnicode;
class CToUnicode;
class CToUnicodeGuesser;
struct CStandardFont;

// Vertical metrics of the CIDs first to last: the vertical advance w1y and
// the position vector (vx, vy) from the horizontal to the vertical origin,
// in glyph space.
struct TVerticalMetrics {
    unsigned short first;
    unsigned short last;
    double w1y;
    double vx;
    double vy;
};

// A dictionary or stream of a document read by the font layer.
class CFontBase : public CTypedObject {
public:
    CFontBase(CDocument* document, const CObjectPtr& object) : CTypedObject(object), m_pDocument(document) {}
    CDocument* GetDocument() const { return m_pDocument; }

protected:
    CDocument* m_pDocument;
};

class CFont : public CFontBase {
public:
    // Kind codes of GetType.
    static constexpr int kType3 = -1;
    static constexpr int kCIDType0 = 0;
    static constexpr int kType1 = 1;
    static constexpr int kTrueType = 2;
    static constexpr int kCFF = 3;

    // Bit of the flags word set once the document rewrote the encoding.
    static constexpr unsigned kEncodingUpdated = 0x400;

    // The font of a dictionary, made and registered with the document on the
    // first request; the same object for the same numbered dictionary and for
    // direct dictionaries of equal content. Null for a dictionary of no known
    // kind (logged).
    static CFont* Create(CDocument* document, const CObjectPtr& dictionary);
    // Create for an element of a Type 0 font's DescendantFonts, where a CID
    // font is one by its Subtype even when it also carries DescendantFonts (a
    // dictionary registered before keeps the font it got).
    static CFont* CreateDescendant(CDocument* document, const CObjectPtr& dictionary);

    ~CFont() override;
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    virtual bool IsCID() const { return false; }
    virtual bool IsDescendant() const { return false; }
    // Text space per glyph-space unit.
    virtual double GetScale() const { return 0.001; }
    // The space width text extraction computes beside GetSpaceWidth.
    virtual double GetLegacySpaceWidth() { return 0; }
    // Advances of a code (or CID) in glyph space: horizontal, vertical.
    virtual double GetW0(int code) { return 0; }
    virtual double GetW1(int code) { return 0; }
    // The vertical metrics of a CID; null for fonts without them. Valid until
    // the next call.
    virtual const TVerticalMetrics* GetW2(int cid) { return nullptr; }
    virtual void GetFontMatrix(CTransformMatrix& matrix) const { matrix = CTransformMatrix::Identity; }
    // The box covering everything the glyph procedures paint; false when it
    // has no width or no height.
    virtual bool GetCharProcsBBox(CRect& box) { return false; }
    // The decoded glyph procedure of a glyph name, owned by the font; null
    // without one.
    virtual IByteStream* GetCharProc(const char* glyphName) { return nullptr; }
    virtual int GetType() { return kType1; }
    // The base font name decoded to UTF-16 (with its subset tag), computed
    // once until UpdateBaseFont.
    virtual const ZAZ::CBasicString<unsigned short>& GetBaseFont();
    // The raw base font name: BaseFont, else Name, else "Unknown".
    virtual const char* _GetBaseFont();
    // Owned by the font; null for fonts without encoding.
    virtual CEncoding* GetEncoding() { return nullptr; }
    // The font's Unicode map (owned by the font), or its encoding.
    virtual IToUnicode* GetToUnicode() = 0;
    // The font's ToUnicode map, made empty over the encoding when the
    // dictionary has none.
    virtual CToUnicode* CreateToUnicode() = 0;
    // The 256 widths of a simple font; null for other fonts.
    virtual const double* GetWidths() { return nullptr; }
    // Shared by the document; null without a FontDescriptor dictionary.
    virtual CFontDescriptor* GetFontDescriptor() { return nullptr; }
    virtual int GetCIDCount();
    // Glyph number per code (or CID), owned by the font; null without program.
    virtual const unsigned short* GetToGIDMap();
    // One byte per CID, non-zero for a CID shown; grows with the CID count.
    virtual unsigned char* GetCIDSet();
    // The character that new text first showed with each glyph of the
    // program (0 for none), so that the font's ToUnicode map gives back what
    // was written where several characters share a glyph.
    void NoteShownCharacter(int glyph, unsigned short character);
    const std::vector<unsigned short>& GetShownCharacters() const { return m_aShownCharacters; }
    virtual void OnUpdateCIDCount(int oldCount, int newCount);
    virtual double OnGetSpaceWidth() = 0;

    // The descriptor's font file and program; null without descriptor.
    CFontFile* GetFontFile();
    CFontProgram* GetFontProgram();

    // The base font name without subset tag in PDF name syntax, cut to fit
    // size bytes with its terminator.
    void GetFontName(char* buffer, unsigned long size);
    // The base font name in UTF-8 without one leading subset tag; empty when
    // it does not convert within size bytes.
    void GetFontNameUTF8(char* buffer, unsigned long size);
    // The standard font that best replaces the font; never null.
    const CStandardFont* GetNearestStandardFont();
    // Rewrites BaseFont (and the descriptor's FontName) after the program got
    // a new subset tag.
    void UpdateBaseFont();
    bool OnIsSymbolic();
    // OnIsSymbolic, asked once for the life of the font.
    bool IsSymbolic() {
        if (m_symbolic < 0) m_symbolic = OnIsSymbolic() ? 1 : 0;
        return m_symbolic == 1;
    }
    // Merges other's program into this font's and lets other use this font's
    // font file; false, with nothing changed, when either has no program or
    // the merge fails.
    bool MergeFontPrograms(CFont* other, int flags);
    // Writes the font program as a font file; false without program and
    // when the write fails, a file it left empty then removed.
    bool Write(ZAZ::IBasicStream<unsigned char>* stream, bool fileForm, bool extractableNames);
    double GetSpaceWidth() {
        if (!m_bSpaceWidthKnown) {
            m_dSpaceWidth = OnGetSpaceWidth();
            m_bSpaceWidthKnown = true;
        }
        return m_dSpaceWidth;
    }
    // The font's Unicode map completed by guesses (made on the first call),
    // or GetToUnicode when nothing could be guessed.
    IToUnicode* GuessToUnicode();

    unsigned GetFlags() const { return m_flags; }
    void SetFlags(unsigned flags) { m_flags = flags; }
    // The compound font that made the font, and the code page it is
    // registered under there (0 without compound font).
    CCompoundFont* GetCompoundFont() const { return m_pCompoundFont.Get(); }
    int GetCodePage() const { return m_codePage; }
    // Makes the font one of compound's under codePage, leaving the compound
    // font it belonged to.
    void SetCompoundFont(CCompoundFont* compound, int codePage);

protected:
    // Out of line, where the guesser's type is complete.
    CFont(CDocument* document, const CObjectPtr& dictionary);

    // The Flags of the descriptor, read without making one for the font.
    int PeekFlags();

    CFontDescriptor* m_pDescriptor = nullptr;
    std::unique_ptr<unsigned short[]> m_pToGIDMap;
    unsigned m_flags = 0;
    int m_codePage = 0;
    ZAZ::CObjectPtr<CCompoundFont> m_pCompoundFont;
    std::vector<unsigned char> m_aCIDSet;
    std::vector<unsigned short> m_aShownCharacters;
    int m_nCIDCount = -1;
    ZAZ::CBasicString<unsigned short> m_baseFont;
    int m_symbolic = -1;
    bool m_bSpaceWidthKnown = false;
    double m_dSpaceWidth = 0;
    std::unique_ptr<CToUnicodeGuesser> m_pGuesser;
    bool m_bGuessed = false;

private:
    static CFont* Create(CDocument* document, const CObjectPtr& dictionary, bool descendant);
    // The raw name decoded as UTF-8, locale text, a simple encoding or
    // PDFDocEncoding.
    ZAZ::CBasicString<unsigned short> DecodeBaseFont(const char* raw);
    // GetBaseFont in UTF-8, empty when it does not convert.
    std::string BaseFontUTF8();
};

}  // namespace PDF
