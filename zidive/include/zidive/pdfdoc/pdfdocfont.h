// The fonts of PDF documents seen through the format-neutral model: name,
// descriptor metrics (or the standard fonts' metrics), widths, ToUnicode map,
// embedded program and its format, and encoding; CID-keyed fonts add their
// CID system info, CID-to-glyph map and vertical metrics. Every answer is
// read from the PDF font when asked.
//
// An adapter holds neither its PDF font (owned by the PDF document) nor its
// document with a reference: it must not outlive the document. It holds its
// encoding adapter with one.
#pragma once

#include "cvrndoc/doctext.h"
#include "radeze/bseobject.h"

namespace PDF {
class CFont;
class CSimpleFont;
class CType0Font;
}  // namespace PDF

namespace PDFDOC {

class CDocument;

// What every PDF font answers.
class CFont : public ZAZ::CObject, public virtual DOC::IFont {
public:
    CFont(PDF::CFont* font, CDocument* document) : m_pFont(font), m_pDocument(document) {}

    bool OnIsValid() const override { return m_pFont != nullptr; }
    // The base font name, with its subset tag.
    void GetName(ZAZ::CBasicString<unsigned short>& name) const override;
    // From the font descriptor; without one from the standard font the base
    // name or a synonym names, else (logged) from the standard font nearest
    // to the name. Throws ZAZ::CError 0x8030FFFF, leaving metrics as they
    // were, for a font without base name.
    void GetMetrics(DOC::CFontMetrics& metrics) override;
    // Adds the default width and the width ranges to widths, which the
    // caller passes empty: one range for a simple font (of no codes, from
    // 256, when every width is the default); for a CID font the ranges of
    // the font's resolved W table, so that every CID has the width the font
    // gives it.
    void GetGlyphWidths(DOC::CGlyphMetrics<double>& widths) override;
    // A new adapter over a ToUnicode stream; empty for none, and (logged) for
    // a predefined map.
    ZAZ::CObjectPtr<DOC::IToUnicode> GetToUnicode() override;
    // Whether the descriptor names a font file for the font.
    bool IsEmbedded() const override;
    // Writes the font dictionary now (unless it is locked).
    void Finalize() override;

    // The descriptor's metrics; false, leaving metrics as they were, without
    // descriptor.
    bool GetMetricsFromFontDescriptor(DOC::CFontMetrics& metrics) const;

    PDF::CFont* GetPdfFont() const { return m_pFont; }
    // For the document that goes while the font may stay: the font lets go
    // of its document, its PDF font (which the document owns) and what it
    // holds from them, and answers as a font without dictionary from then
    // on: no name, widths, ToUnicode map, program or encoding, format none,
    // type 0, and the throw of GetMetrics for a font without base name.
    virtual void ForgetDocument();

protected:
    PDF::CFont* m_pFont;
    CDocument* m_pDocument;
};

// A font that may carry a program.
class CStreamFont : public CFont, public virtual DOC::IStreamFont {
public:
    using CFont::CFont;

    bool IsEmbedded() const override { return CFont::IsEmbedded(); }
    // The decoded font file from its start; empty without one.
    ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char> > GetFontFile() override;
    // By the class of the embedded program (parsed when the font first needs
    // it), else by the kind of the font.
    TFormat GetFontFileFormat() const override;
};

// A Type 1, TrueType or CFF-based simple font.
class CSimpleFont : public CStreamFont, public DOC::ISimpleStreamFont {
public:
    // Keeps a reference to encoding (may be null).
    CSimpleFont(PDF::CSimpleFont* font, CDocument* document, DOC::ISimpleEncoding* encoding);

    ZAZ::CObjectPtr<DOC::ISimpleEncoding> GetEncoding() override { return m_pEncoding; }
    // 1 when the font is symbolic, else 0.
    int GetType() const override;
    void ForgetDocument() override;

private:
    ZAZ::CObjectPtr<DOC::ISimpleEncoding> m_pEncoding;
};

// A Type 0 font with its descendant CID font.
class CCidKeyedFont : public CStreamFont, public DOC::ICidKeyedStreamFont {
public:
    // Keeps a reference to encoding (may be null).
    CCidKeyedFont(PDF::CType0Font* font, CDocument* document, DOC::ICmapEncoding* encoding);

    ZAZ::CObjectPtr<DOC::ICmapEncoding> GetEncoding() override { return m_pEncoding; }
    // The descendant's CIDSystemInfo; empty texts and 0 without one.
    void GetCidSystemInfo(DOC::CCidSystemInfo& info) override;
    // The CID count of a CIDFontType2 descendant's glyph map, copying as
    // many glyphs as glyphs holds; -1 for other fonts and without a map.
    int GetCidToGidMap(ZAZ::CSlice<unsigned short> glyphs) override;
    // The default (DW2, else -1000, 0, 880) and the ranges of the font's
    // resolved W2 table.
    void GetVerticalGlyphMetrics(DOC::CGlyphMetrics<DOC::CVerticalGlyphMetric>& metrics) override;
    void ForgetDocument() override;

private:
    ZAZ::CObjectPtr<DOC::ICmapEncoding> m_pEncoding;
};

}  // namespace PDFDOC
