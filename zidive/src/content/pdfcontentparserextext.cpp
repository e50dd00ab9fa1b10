// Text-run building of the extraction parser: which shown glyphs belong to
// one run, the Unicode text and metrics of each glyph, and the advance of
// the text matrix.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>

#include "content/pdfcontentparserex.h"
#include "cvrndoc/doctounicodedecoder.h"
#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "zidive/font/pdffont.h"
#include "zidive/object/pdfencoding.h"
#include "zidive/object/pdfglyphlist.h"
#include "zidive/pdfdoc/pdfdoc.h"
#include "zidive/pdfdoc/pdfdocfont.h"
#include "zidive/pdfdoc/pdfgraphicsstate.h"

namespace PDF {

namespace {

// What the font's decoder gives a code it cannot read.
constexpr unsigned short kUnreadCode = 0xFFFD;
// A code of one font has at most this many Unicode values here; longer
// texts (a ToUnicode entry may hold a whole word) are cut.
constexpr unsigned long kMaxUnicodesPerCode = 32;
// Two matrix values, positions or advances closer than this are equal.
constexpr double kEpsilon = 0.001;

// Tab, space, no-break space and thin space count; line feed and carriage return do not. OnText
// passes a decoded unit, or the raw code when the code has no text.
bool IsWhiteSpace(unsigned value) {
    return value == 0x0009 || value == 0x0020 || value == 0x00A0 || value == 0x2009;
}

// The letters of the ligatures U+FB00 to U+FB04.
const char* LigatureLetters(unsigned short value) {
    // The index is the distance from U+FB00, so U+FB03 gives entry 3, "ffi". The order of the list
    // must follow the code points.
    static constexpr const char* kLetters[] = {"ff", "fi", "fl", "ffi", "ffl"};
    return value >= 0xFB00 && value <= 0xFB04 ? kLetters[value - 0xFB00] : nullptr;
}

// The comparison is exact, without the tolerance JoinMove allows: the smallest difference in the
// CTM starts a new run.
bool SameMatrix(const CTransformMatrix& x, const CTransformMatrix& y) {
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.e == y.e && x.f == y.f;
}

// The code a simple font shows a space with.
unsigned char SpaceCode(const IToUnicode* map) {
    if (map != nullptr) {
        // The first of the three spaces that the map encodes in a single byte wins. A code of 256
        // or more cannot be stored in a run's m_codes and is passed over.
        for (const unsigned short space : {0x0020, 0x00A0, 0x2009}) {
            const int code = map->EncodeEx(space);
            if (code >= 0 && code < 256) return static_cast<unsigned char>(code);
        }
    }
    return 0x20;
}

void LogPartlyRead(CFont& font) {
    const char* name = font._GetBaseFont();
    CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive, "The text of font {} is read in part.",
                  name != nullptr ? name : "");
}

}  // namespace

// The fonts' adapters to the format-neutral model, which the decoders read
// the fonts through, and the decoders.
struct CContentParserEx::CTextDecoders {
    // Declared before the decoders so that it is destroyed after them: members are destroyed in
    // reverse order, and the decoders were loaded through these adapters.
    PDFDOC::CResources adapters;
    std::unordered_map<const CFont*, std::unique_ptr<DOC::CToUnicodeDecoder>> byFont;
};

// Defined here, where CTextDecoders is a complete type; the header only declares it and could not
// delete it.
void CContentParserEx::CTextDecodersDeleter::operator()(CTextDecoders* decoders) const {
    delete decoders;
}

const DOC::CToUnicodeDecoder& CContentParserEx::DecoderOf(CFont& font) {
    if (m_pDecoders == nullptr) m_pDecoders.reset(new CTextDecoders());
    // The entry is made before the font is loaded, so a font that fails is logged once and not
    // tried again with each string. The map holds pointers, so a decoder handed out earlier keeps
    // its address when the map grows.
    std::unique_ptr<DOC::CToUnicodeDecoder>& decoder = m_pDecoders->byFont[&font];
    if (decoder == nullptr) {
        decoder = std::make_unique<DOC::CToUnicodeDecoder>();
        const ZAZ::CObjectPtr<PDFDOC::CFont> adapter =
            m_pDecoders->adapters.CreateFont(&font, nullptr, PDFDOC::CGraphicsState(), false, nullptr);
        // What the decoder read before a failure still reads.
        try {
            if (adapter != nullptr)
                decoder->LoadFont(adapter.Get(), DOC::CToUnicodeDecoder::eKeepKnownDifferences, nullptr);
        } catch (ZAZ::IError&) {
            LogPartlyRead(font);
        } catch (const ZAZ::IError*) {
            LogPartlyRead(font);
        }
    }
    return *decoder;
}

unsigned long CContentParserEx::CodeText(const DOC::CToUnicodeDecoder& decoder, const unsigned char* bytes,
                                         int length, const IToUnicode* map, unsigned key,
                                         unsigned short* units) {
    ZAZ::CBasicString<unsigned short> text;
    DOC::CBytes code(bytes, static_cast<std::size_t>(length));
    decoder.DecodeChar(text, code);
    // An empty text or a lone U+FFFD counts as unread and sends the code to the map; a longer text
    // that merely contains U+FFFD is kept.
    const bool known = text.size() > 0 && !(text.size() == 1 && text[0] == kUnreadCode);
    if (!known)
        return map != nullptr ? map->GetUnicodes(static_cast<unsigned short>(key), units, kMaxUnicodesPerCode)
                              : 0;
    // The caller's array must hold kMaxUnicodesPerCode units; a text of 40 units is cut to its
    // first 32.
    const unsigned long count = std::min<unsigned long>(text.size(), kMaxUnicodesPerCode);
    std::copy_n(static_cast<const unsigned short*>(text), count, units);
    return count;
}

// An empty run counts as none, so the glyph after StartRun skips the split and gap tests and
// simply fills it. A marker or image at the tail also gives null, which keeps text from being
// joined across it.
CText* CContentParserEx::CurrentRun() const {
    CContentFifo::CFifoEntry* tail = m_fifo.Tail();
    return tail != nullptr && tail->m_pText != nullptr && tail->m_pText->m_nLength > 0 ? tail->m_pText
                                                                                       : nullptr;
}

CText* CContentParserEx::StartRun() {
    // The flags can be dropped because the run has no state yet: StoreGlyph copies the graphics
    // state into it with its first glyph, so nothing remains to compare.
    m_bTextMoved = m_bColorChanged = false;
    CContentFifo::CFifoEntry* entry = m_fifo.ShiftIn();
    entry->m_pText = new CText(nullptr);
    return entry->m_pText;
}

// Decides whether a moved text position still lies on the run's line. If so, the move is added to
// the last glyph's advance, and OnText then judges it like any gap left by a kern.
bool CContentParserEx::JoinMove(CText& run) {
    m_bTextMoved = false;
    const CTransformMatrix& tm = m_gs.m_textMatrix;
    CTransformMatrix& rm = run.m_textMatrix;
    // Only the linear part is compared, since the translation is what the move changes. With
    // kSplitOnFont any difference splits; without it a change of size passes as long as the
    // orientation stays.
    const bool turned = std::fabs(tm.a - rm.a) >= kEpsilon || std::fabs(tm.b - rm.b) >= kEpsilon ||
                        std::fabs(tm.c - rm.c) >= kEpsilon || std::fabs(tm.d - rm.d) >= kEpsilon;
    if (turned && ((m_iFlags & kSplitOnFont) != 0 || tm.GetOrientation() != rm.GetOrientation()))
        return false;
    const double det = tm.a * tm.d - tm.b * tm.c;
    if (std::fabs(det) <= kEpsilon) return false;
    // The move from the run's end in the text space of the new position.
    const double dx = tm.e - run.m_dEndX, dy = tm.f - run.m_dEndY;
    // Solves dx = a*u + c*v and dy = b*u + d*v, the move mapped back through the matrix. With a =
    // d = 2, b = c = 0, dx = 10 and dy = 0, det is 4, u is 5 and v is 0.
    const double u = (tm.d * dx - tm.c * dy) / det;
    const double v = (tm.a * dy - tm.b * dx) / det;
    TGlyphMetrics& last = run.m_pGlyphs[run.m_nLength - 1];
    // A shift across the writing direction, v for horizontal text and u for vertical, means
    // another line or column.
    if (std::fabs(run.m_bVertical ? u : v) >= kEpsilon) return false;
    last.advance += run.m_bVertical ? v : u;
    run.m_pPositions.reset();
    // The run keeps the smaller scale: with kSplitOnFont off, 12 followed by 10 gives a ratio of
    // 1.2 and a and d are taken over, while 10 followed by 12 changes nothing.
    if (std::fabs(tm.a) > kEpsilon && rm.a / tm.a > 1) {
        rm.a = tm.a;
        rm.d = tm.d;
    }
    return true;
}

// Needs a tail entry with a non-empty run, which CurrentRun ensures. After false the caller must
// call StartRun, which clears the move and colour flags that may still be set.
bool CContentParserEx::ContinuesRun(CText& run) {
    CContentFifo::CFifoEntry* entry = m_fifo.Tail();
    // A run belongs to one marked-content sequence.
    if (entry->m_bHasMCID != m_fifo.m_bHasMCID || entry->m_iMCID != m_fifo.m_iMCID) return false;
    if (m_bFontChanged) {
        // A change of rise splits whatever the options say; font, size and horizontal scaling
        // count only with kSplitOnFont.
        bool changed = m_gs.m_dRise != run.m_dRise;
        if ((m_iFlags & kSplitOnFont) != 0) {
            changed = changed || m_gs.m_pFont != entry->m_gs.m_pFont ||
                      m_gs.m_dFontSize != entry->m_gs.m_dFontSize ||
                      m_gs.m_dHorizontalScaling != run.m_dHorizontalScaling;
        }
        m_bFontChanged = false;
        if (changed || !SameMatrix(m_gs.m_ctm, run.m_ctm)) return false;
    }
    // Comes after the font tests because JoinMove alters the run's last advance, and a run those
    // tests refuse should keep its own.
    if (m_bTextMoved && !JoinMove(run)) return false;
    if (m_bColorChanged) {
        if ((m_iFlags & kSplitOnColor) != 0 &&
            (m_gs.m_strokeColor != entry->m_gs.m_strokeColor || m_gs.m_fillColor != entry->m_gs.m_fillColor))
            return false;
        m_bColorChanged = false;
    }
    return true;
}

bool CContentParserEx::FillGap(CText& run, double a1, double g, unsigned char spaceCode) {
    TGlyphMetrics before = run.m_pGlyphs[run.m_nLength - 1];
    const double spaces = (before.advance - before.width) / a1;
    // Both limits are checked before anything is added, so a refused gap leaves the run as it was.
    // The caller guarantees a1 > 0.1, which keeps the division and the loop below finite.
    if (spaces > kMaxSpacesPerGap || spaces + run.m_nLength >= CText::kMaxGlyphs) return false;
    const bool simple = !m_gs.m_bCIDFont;
    int at = run.m_nLength - 1;
    // Each pass moves one a1 from the glyph before the gap to a new space, so the total advance
    // stays the same. With width 5, advance 12 and a1 3, the glyph goes to 9, then 6, and two
    // spaces follow: 6 + 3 + 3 = 12. At least one space is added, even when the gap is narrower
    // than a1.
    do {
        run.Alloc(run.m_nLength + 1);
        run.m_pText[run.m_nLength - 1] = 0x20;
        run.m_pGlyphs[run.m_nLength - 1] = {g, a1};
        run.m_pGlyphs[at].advance -= a1;
        if (simple) run.m_codes += static_cast<char>(spaceCode);
    } while (run.m_pGlyphs[at].advance >= a1 + run.m_pGlyphs[at].width);
    return true;
}

void CContentParserEx::StoreGlyph(const unsigned short* units, unsigned long count, TGlyphMetrics metrics,
                                  unsigned code) {
    CContentFifo::CFifoEntry* entry = m_fifo.Tail();
    CText* run = entry != nullptr ? entry->m_pText : nullptr;
    // Three places are reserved per unit because one ligature can expand to three letters, as
    // U+FB03 does.
    if (run == nullptr || run->m_nLength + static_cast<long>(count) * 3 > CText::kMaxGlyphs) {
        run = StartRun();
        entry = m_fifo.Tail();
    }
    if (run->m_nLength == 0) {
        // The state is taken at the first glyph, not when the run was queued, so operators run in
        // between count. The temporary CText derives the run's fields from the graphics state.
        // OnText advances the text matrix only after this call, so the copy holds the glyph's own
        // origin.
        CText fresh(m_gs);
        run->m_ctm = fresh.m_ctm;
        run->m_textMatrix = fresh.m_textMatrix;
        run->m_pFont = fresh.m_pFont;
        run->m_bVertical = fresh.m_bVertical;
        run->m_dFontSize = fresh.m_dFontSize;
        run->m_dHorizontalScaling = fresh.m_dHorizontalScaling;
        run->m_dRise = fresh.m_dRise;
        run->m_dCharSpacing = fresh.m_dCharSpacing;
        run->m_dWordSpacing = fresh.m_dWordSpacing;
        run->m_dLeading = fresh.m_dLeading;
        entry->m_gs = m_gs;
        entry->m_iMCID = m_fifo.m_iMCID;
        entry->m_bHasMCID = m_fifo.m_bHasMCID;
    }
    const int previous = run->m_nLength;
    const auto append = [run](unsigned short unit, double width, double advance) {
        run->Alloc(run->m_nLength + 1);
        run->m_pText[run->m_nLength - 1] = unit;
        run->m_pGlyphs[run->m_nLength - 1] = {width, advance};
    };
    const auto spread = [&](const auto& unitAt, unsigned long n) {
        // The units share the width equally and the last one takes the spacing: width 9 and
        // advance 10 over three units give advances 3, 3 and 4. There must be at least one unit,
        // which decode in OnText ensures.
        for (unsigned long i = 0; i < n; ++i) append(unitAt(i), metrics.width / n, metrics.width / n);
        run->m_pGlyphs[run->m_nLength - 1].advance += metrics.advance - metrics.width;
    };
    if (count != 1) {
        spread([units](unsigned long i) { return units[i]; }, count);
        return;
    }
    const char* letters = m_bExpandLigatures ? LigatureLetters(units[0]) : nullptr;
    if (letters != nullptr) {
        spread([letters](unsigned long i) { return static_cast<unsigned short>(letters[i]); },
               std::char_traits<char>::length(letters));
    } else {
        append(units[0], metrics.width, metrics.advance);
    }
    if (previous > 0) {
        TGlyphMetrics& before = run->m_pGlyphs[previous - 1];
        // The glyph is appended first and then compared. Alloc(previous) takes it off again, and
        // returning early keeps its code out of m_codes.
        if (run->m_pText[previous] == run->m_pText[previous - 1] && std::fabs(before.advance) < kEpsilon) {
            // The same glyph drawn again in place, as simulated bold does.
            before = metrics;
            run->Alloc(previous);
            return;
        }
        // With a glyph of width 5 whose advance a kern cut to 2, a space of advance 3 only brings
        // the pen back to the glyph's edge. The advance becomes 5 and no space enters the text.
        if (units[0] == 0x20 && std::fabs(metrics.advance) > kEpsilon &&
            std::fabs(before.width - before.advance - metrics.advance) < kEpsilon) {
            // A space that a kern before it cancelled.
            before.advance += metrics.advance;
            run->Alloc(previous);
            return;
        }
    }
    if (!m_gs.m_bCIDFont) run->m_codes += static_cast<char>(code);
}

void CContentParserEx::OnText(const CString& string) {
    CFont* font = m_gs.m_pFont;
    CEncoding* encoding = font != nullptr ? font->GetEncoding() : nullptr;
    if (encoding == nullptr) return;
    IToUnicode* guessed = m_bGuessUnicode ? font->GuessToUnicode() : font->GetToUnicode();
    // Codes the font's decoder leaves unknown read through the font layer's
    // map, guesses included.
    const IToUnicode* map = guessed != nullptr && guessed->HasUnicodes() ? guessed : nullptr;
    // Without text extraction no decoder is made, but the codes are still measured below so that
    // the text matrix keeps advancing.
    const DOC::CToUnicodeDecoder* decoder = m_bExtractText ? &DecoderOf(*font) : nullptr;
    const double* widths = font->GetWidths();
    const double tc = m_gs.m_dCharSpacing, tw = m_gs.m_dWordSpacing, size = m_gs.m_dFontSize;
    const double th = m_gs.m_dHorizontalScaling;
    const bool vertical = m_gs.m_bVertical, cid = m_gs.m_bCIDFont;
    // Horizontal scaling does not apply to the advance in vertical writing.
    const double scale = vertical ? 1.0 : th;
    const double sp = m_gs.m_dSpaceWidth;
    // The width of a space, its advance with character spacing, and its advance with word spacing
    // too. With sp 3, tc 0.5, tw 1 and scale 1 they are 3, 3.5 and 4.5.
    const double g = sp * scale, a0 = (tc + sp) * scale, a1 = (tc + tw + sp) * scale;
    if (m_bExtractText) {
        // Checked once per string, since the graphics state cannot change between the glyphs of
        // one string.
        if (CText* run = CurrentRun(); run != nullptr && !ContinuesRun(*run)) StartRun();
    }
    const unsigned char* bytes = string.GetData();
    const int length = string.GetLength();
    unsigned short units[kMaxUnicodesPerCode];
    // The string's codes: their text (a stand-in when unknown, read tells),
    // metrics and move.
    bool read = false;
    // Returns the number of bytes used and leaves the text in units, which the next call
    // overwrites. The string is decoded twice, first for the white-space test and then to store
    // it.
    const auto decode = [&](int at, unsigned& code, unsigned long& count, TGlyphMetrics& metrics) {
        if (!cid) {
            code = bytes[at];
            count = decoder != nullptr ? CodeText(*decoder, bytes + at, 1, map, code, units) : 0;
            read = count != 0;
            // A simple font's code that reads as U+0000 becomes a space as well, but still counts
            // as read.
            if (count == 0 || (count == 1 && units[0] == 0)) units[0] = 0x20, count = 1;
            const double w = (widths != nullptr ? widths[code] : 0.0) * m_gs.m_dFontScale * size;
            metrics = {w * th, (tc + (code == 32 ? tw : 0.0) + w) * th};
            return 1;
        }
        const TShownCode shown = ReadShownCode(*encoding, bytes + at, length - at);
        code = shown.code;
        count = decoder != nullptr ? CodeText(*decoder, bytes + at, shown.length, map, shown.cid, units) : 0;
        read = count != 0;
        if (count == 0) units[0] = code == 0 ? 0x20 : static_cast<unsigned short>(code), count = 1;
        // In a composite font word spacing applies only to a single-byte code 32, not to a longer
        // code of the same value.
        const double word = shown.single && code == 32 ? tw : 0.0;
        const double w = (vertical ? font->GetW1(shown.cid) : font->GetW0(shown.cid)) * 0.001 * size;
        metrics = {w * scale, (tc + word + w) * scale};
        return shown.length;
    };
    bool allWhite = true;
    if (m_bExtractText) {
        for (int at = 0; at < length && allWhite;) {
            unsigned code = 0;
            unsigned long n = 0;
            TGlyphMetrics metrics{};
            at += decode(at, code, n, metrics);
            if (!read) {
                allWhite = IsWhiteSpace(code);
            } else if (n > 1 || !IsWhiteSpace(units[0])) {
                allWhite = false;
            }
        }
    }
    int spaceCode = -1;
    CTransformMatrix& tm = m_gs.m_textMatrix;
    for (int at = 0; at < length;) {
        unsigned code = 0;
        unsigned long count = 0;
        TGlyphMetrics metrics{};
        at += decode(at, code, count, metrics);
        count = std::min(count, kMaxUnicodesPerCode);
        CText* run = m_bExtractText ? CurrentRun() : nullptr;
        // A string of nothing but white space brings its own spaces, so no gap before it is filled
        // or split. With th 0 horizontal spaces have no advance to measure a gap by.
        if (run != nullptr && !allWhite && th != 0) {
            const TGlyphMetrics& last = run->m_pGlyphs[run->m_nLength - 1];
            const bool afterSpace = run->m_pText[run->m_nLength - 1] == 0x20;
            const double base = afterSpace ? a1 : a0;
            // With spaces of 3, no extra spacing and the factor 0.3, a glyph of width 5 has a gap
            // once its advance exceeds 5.9, and a wide one above 8.9. After a space a whole
            // further space is needed, so that ordinary word gaps are not doubled.
            const double threshold = afterSpace ? a1 : a0 * m_dSpaceFactor;
            if (last.advance > threshold + last.width) {
                const bool wide = last.advance > (m_dSpaceFactor + 1) * base + last.width;
                // A wide gap is filled only with kSpacesForWideGaps, a narrow one with either
                // option. kWords has neither, so there each gap starts a new run.
                const int asked = wide ? kSpacesForWideGaps : kSpacesForGaps | kSpacesForWideGaps;
                if (spaceCode < 0) spaceCode = SpaceCode(guessed);
                if (!(a1 > 0.1 && (m_iFlags & asked) != 0 &&
                      FillGap(*run, a1, g, static_cast<unsigned char>(spaceCode))))
                    StartRun();
            } else if (last.advance < -kEpsilon) {
                // The pen went back past the glyph's origin. An advance of about zero is let
                // through, because StoreGlyph recognises a glyph drawn twice by it.
                StartRun();
            }
        }
        if (m_bExtractText) {
            if (count == 1 && m_bMapSymbolPUA && units[0] >= 0xF000 && units[0] <= 0xF0FF) {
                // The low byte is read as a WinAnsi code, so U+F041 becomes "A". A byte without a
                // glyph in that encoding keeps its private-use value.
                const unsigned short glyph = g_iWinAnsiEncoding[units[0] & 0xFF];
                if (glyph != 0) units[0] = g_iUnicode[glyph];
            }
            if (count == 1 && (m_iFlags & kSplitOnWhiteSpace) != 0 && IsWhiteSpace(units[0])) {
                // The white space itself is not stored. CurrentRun is null for an empty run, so
                // several spaces in a row queue just one.
                if (CurrentRun() != nullptr) StartRun();
            } else {
                StoreGlyph(units, count, metrics, code);
            }
        }
        const double move = metrics.advance;
        // The move follows the matrix's first row, or its second in vertical writing: with a = 2
        // and b = 0, a move of 6 adds 12 to e.
        tm.e += move * (vertical ? tm.c : tm.a);
        tm.f += move * (vertical ? tm.d : tm.b);
        if (m_bExtractText) {
            if (CContentFifo::CFifoEntry* tail = m_fifo.Tail(); tail != nullptr && tail->m_pText != nullptr) {
                // JoinMove measures the next move from this end point, so it has to follow each
                // change of the matrix.
                tail->m_pText->m_dEndX = tm.e;
                tail->m_pText->m_dEndY = tm.f;
            }
        }
    }
}

void CContentParserEx::OnAdjustment(double adjustment) {
    CContentParser::OnAdjustment(adjustment);
    // With a move pending, JoinMove will measure the whole way from the run's old end, this
    // adjustment included; adding it here would count it twice.
    if (!m_bExtractText || m_bTextMoved) return;
    CText* run = CurrentRun();
    if (run == nullptr) return;
    const double scale = m_gs.m_bVertical ? 1.0 : m_gs.m_dHorizontalScaling;
    // Adjustments are thousandths of the font size, and positive ones pull back: -250 at size 12
    // and scale 1 adds 3 to the advance, which the gap test in OnText then sees.
    run->m_pGlyphs[run->m_nLength - 1].advance += -0.001 * adjustment * m_gs.m_dFontSize * scale;
    run->m_pPositions.reset();
    run->m_dEndX = m_gs.m_textMatrix.e;
    run->m_dEndY = m_gs.m_textMatrix.f;
}

}  // namespace PDF
