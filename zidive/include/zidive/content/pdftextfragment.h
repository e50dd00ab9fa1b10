// One run of shown text decoded into glyphs, and the per-document cache of
// the font decoders that this needs.
//
// A fragment reads its run (a DOC::CTextFragmentParams: strings with their
// positioning adjustments, font, size, spacing, scaling, rise and text
// matrix) once, when it is made: for every character code it records the
// code's Unicode text, the glyph's origin and advance along the writing
// direction in the run's text space, and from all glyphs the run's box.
// Removing a glyph splits its string around the code and puts an
// adjustment in its place, so that the glyphs after it keep their places.
//
// The cache keeps one set of decoders per font and a reference to the font,
// so that a font released and another made at the same address never share
// an entry. Decoding failures are logged ("zidive"), never reported: a font
// whose decoders cannot be made leaves its fragments without glyphs.
//
// Fragments and caches are used by the one thread that works on their
// document.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cvrndoc/docmetricsdecoder.h"
#include "cvrndoc/doctounicodedecoder.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorcontext.h"
#include "zidive/content/pdfelementstate.h"

namespace PDF::Edit {

// Error messages are cut to this many UTF-16 units for the log.
constexpr unsigned long kMaxLoggedMessageUnits = 256;

// An error's message as the log shows it: at most kMaxLoggedMessageUnits
// UTF-16 units, in the process's multibyte text.
std::string MessageOf(ZAZ::IError& error);

class CTextHelperCache {
public:
    // What a font's fragments all read the same way: its writing mode, the
    // font as a CID-keyed font (null for another kind) and the factor from
    // glyph space to text space (a Type 3 font's matrix, else 0.001).
    struct TFontFacts {
        DOC::TWritingMode m_eWritingMode = DOC::eHorizontal;
        DOC::ICidKeyedFont* m_pCidFont = nullptr;
        double m_dGlyphSpaceFactor = 0.001;
    };

    explicit CTextHelperCache(ZAZ::IErrorContext* context) : m_pContext(context) {}
    CTextHelperCache(const CTextHelperCache&) = delete;
    CTextHelperCache& operator=(const CTextHelperCache&) = delete;
    virtual ~CTextHelperCache() = default;

    // The font's entry, made on first use. A decoder that failed to load is
    // logged once and kept as far as it was filled.
    DOC::CToUnicodeDecoder* GetToUnicodeDecoder(DOC::IFont* font);
    DOC::CWidthsDecoder* GetWidthsDecoder(DOC::IFont* font);
    DOC::CVerticalMetricsDecoder* GetVerticalMetricsDecoder(DOC::ICidKeyedFont* font);
    DOC::CFontMetrics* GetFontMetrics(DOC::IFont* font);
    // Read once per font; a null font has the defaults.
    const TFontFacts& GetFontFacts(DOC::IFont* font);
    // Drops every entry and the references to their fonts.
    void Clear() {
        m_pLastFont = nullptr;
        m_pLastEntry = nullptr;
        m_entries.clear();
    }

private:
    struct TEntry {
        ZAZ::CObjectPtr<DOC::IFont> m_pFont;
        std::unique_ptr<DOC::CToUnicodeDecoder> m_pToUnicode;
        std::unique_ptr<DOC::CWidthsDecoder> m_pWidths;
        std::unique_ptr<DOC::CVerticalMetricsDecoder> m_pVertical;
        std::unique_ptr<DOC::CFontMetrics> m_pMetrics;
        std::optional<TFontFacts> m_facts;
    };

    TEntry& EntryOf(DOC::IFont* font);

    ZAZ::IErrorContext* m_pContext;
    std::unordered_map<const void*, TEntry> m_entries;
    // The entry found last: a run of fragments mostly shares one font. The
    // map's entries stay in place until they are cleared, and each keeps its
    // font, so that another font cannot take the address meanwhile.
    const void* m_pLastFont = nullptr;
    TEntry* m_pLastEntry = nullptr;
};

class CTextFragment : public ZAZ::CObject {
public:
    struct TGlyph {
        std::int32_t m_nUnicodeIndex;   // first UTF-16 unit in the fragment's text
        std::uint64_t m_nUnicodeCount;  // 0 for a code only the width pass found
        double m_dPosition;             // origin along the writing direction
        double m_dWidth;                // advance along the writing direction
    };

    // Decodes the run. The parameters stay the caller's unless TakeParams
    // is called; the cache must outlive the fragment.
    CTextFragment(CElementStateTerminal* state, DOC::CTextFragmentParams* params, CTextHelperCache* cache,
                  ZAZ::IErrorContext* context);

    const std::vector<TGlyph>& GetGlyphs() const { return m_glyphs; }
    // Terminated UTF-16.
    const ZAZ::CBasicString<unsigned short>& GetUnicodeString() const { return m_text; }
    const std::vector<unsigned char>& GetRawString() const { return m_raw; }
    // In the run's text space, before the text matrix; all 0 without glyphs.
    const ZAZ::CRect& GetBoundingBox() const { return m_box; }
    DOC::TWritingMode GetWritingMode() const { return m_eWritingMode; }
    bool HasInconsistentGlyphs() const { return m_bInconsistent; }
    // The text matrix followed by the element's chain.
    void GetConcatenatedCTM(ZAZ::CTransformMatrix& ctm) const;

    // Removes the glyph at index from the run; an index past the last code,
    // or a font without to-Unicode decoder, changes nothing. The box, the
    // raw bytes and the other glyphs' positions stay.
    void RemoveGlyphAt(int index);
    // The adjustment, in thousandths of text space, that advances as far as
    // a glyph of width; 0 when the font size (or a Type 3 matrix) is 0.
    double CalculateAdjustment(double width, bool space) const;
    // Drops record index; later records' text moves back by its units.
    void UpdateGlyphs(size_t index);

    DOC::CTextFragmentParams* GetParams() const { return m_pParams; }
    // The fragment owns its parameters from now on.
    void TakeParams(std::unique_ptr<DOC::CTextFragmentParams> params);
    CTextHelperCache* GetCache() const { return m_pCache; }
    ZAZ::IErrorContext* GetErrorContext() const { return m_pContext; }

private:
    void Extract();
    // Appends one record per code of bytes with its text.
    void DecodeUnicodes(const DOC::CToUnicodeDecoder& decoder, DOC::CBytes bytes);

    ZAZ::CObjectPtr<CElementStateTerminal> m_pState;
    CTextHelperCache* m_pCache;
    ZAZ::IErrorContext* m_pContext;
    DOC::CTextFragmentParams* m_pParams;
    std::unique_ptr<DOC::CTextFragmentParams> m_pOwnedParams;
    std::vector<TGlyph> m_glyphs;
    bool m_bInconsistent = false;
    ZAZ::CRect m_box;
    ZAZ::CBasicString<unsigned short> m_text;
    std::vector<unsigned char> m_raw;
    DOC::TWritingMode m_eWritingMode = DOC::eHorizontal;
};

}  // namespace PDF::Edit
