// Font descriptors and the embedded font files they name, shared per document:
// fonts that agree in descriptor (or font file), kind and encoding get one
// object, made on first request and owned by the document until it closes.
#pragma once

#include <memory>

#include "zidive/font/pdffont.h"
#include "zidive/font/pdffontprogram.h"
#include "zidive/object/pdfboundedstream.h"
#include "zidive/object/pdfstring.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDF {

class CFontDescriptor : public CFontBase {
public:
    // The document's descriptor of a dictionary for a font (or for none).
    static CFontDescriptor* Create(CDocument* document, CFont* font, const CObjectPtr& dictionary);

    CFontDescriptor(CDocument* document, const CObjectPtr& dictionary) : CFontBase(document, dictionary) {}

    // Every getter gives 0 (or nothing) for a missing entry.
    int GetFlags() const;
    void GetFontBBox(CRect& box) const;
    double GetItalicAngle() const { return Real("ItalicAngle"); }
    double GetFontWeight() const { return Real("FontWeight"); }
    double GetAscent() const { return Real("Ascent"); }
    double GetDescent() const { return Real("Descent"); }
    double GetLeading() const { return Real("Leading"); }
    double GetCapHeight() const { return Real("CapHeight"); }
    double GetXHeight() const { return Real("XHeight"); }
    double GetStemV() const { return Real("StemV"); }
    double GetStemH() const { return Real("StemH"); }
    double GetAvgWidth() const { return Real("AvgWidth"); }
    double GetMaxWidth() const { return Real("MaxWidth"); }
    double GetMissingWidth() const { return Real("MissingWidth"); }
    // CString::Null when absent.
    const CString& GetCharSet() const;
    // 1, 2 or 3 for the first of FontFile, FontFile2 and FontFile3 present.
    int GetFontFileType() const;

    // The embedded font file for font, shared by the document; null without
    // one. Only a numbered stream, or a direct FontFile3, counts.
    CFontFile* GetFontFile(CFont* font);
    void SetFontFile(CFontFile* fontFile) { m_pFontFile = fontFile; }
    // The font file's program; null, logged, when it cannot be read.
    CFontProgram* GetFontProgram(CFont* font);

private:
    double Real(const char* key) const;

    CFontFile* m_pFontFile = nullptr;
};

class CFontFile : public CFontBase {
public:
    // What a font file stream may decode to before its program is refused.
    // The largest programs PDF files embed, whole CJK fonts, take some 20 to
    // 30 MB; a chain of expanding filters over a few kilobytes could yield
    // gigabytes, and the reader keeps every byte it was given. Readers stop
    // where the program's own structure ends, so only a program that claims
    // more than this, or a stream read to its end to find it, meets the
    // limit.
    static constexpr long long kMaxProgramBytes = 64LL << 20;

    // The document's font file of a stream for a font (or for none).
    static CFontFile* Create(CDocument* document, CFont* font, const CObjectPtr& stream);

    CFontFile(CDocument* document, const CObjectPtr& stream) : CFontBase(document, stream) {}
    ~CFontFile() override;

    // The program read from the stream on first request (null when it cannot
    // be read). With detach the caller owns it and the next request reads the
    // stream again.
    CFontProgram* GetFontProgram(bool detach);
    // Takes program over, deleting the one held.
    void SetFontProgram(CFontProgram* program);
    // The stream's decoded data from its start, for readers of the program
    // other than this file's own: through the same bound, and null (as
    // without data) once the program's read found the data longer, so that
    // no reader takes the data again, nor a cut program.
    ZAZ::CObjectPtr<ZAZ::IByteStream> GetProgramData();
    // Adapts the held program to the font that embeds it (mode 1 a CID
    // font, 2 a non-symbolic and 4 a symbolic simple font) and writes it
    // through filter as the stream's data; false without program.
    bool EncodeFontProgram(int mode, const char* filter);
    // Writes program through filter as the data of stream and sets the
    // entries its kind needs: Length1 to Length3 (Type 1), Length1
    // (TrueType), Subtype CIDFontType0C with cid, else Type1C (CFF), or
    // OpenType. False without program or stream and when writing fails, the
    // entries then left as they were.
    static bool EncodeFontProgram(const CObjectPtr& stream, CFontProgram* program, bool cid,
                                  const char* filter);

private:
    // The stream's decoded data through the bound of kMaxProgramBytes.
    ZAZ::CObjectPtr<CBoundedStream> BoundedData() const;
    // The program of the stream's decoded data, of at most kMaxProgramBytes.
    CFontProgram* ReadProgram();

    std::unique_ptr<CFontProgram> m_pProgram;
    bool m_bRead = false;
    // The last read of the program found the data longer than the bound.
    bool m_bExceeded = false;
};

}  // namespace PDF
