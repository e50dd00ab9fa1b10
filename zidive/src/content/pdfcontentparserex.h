// The extraction parser: a content parser that turns what a content stream
// paints into a queue of elements, text runs (built word by word or line by
// line), images, paths written out as page-space content fragments, markers
// of "q" and "Q" and markers that open and close optional content. The
// caller switches on the kinds it wants, pulls with GetNextElement and looks
// at the current element after each call; a text run stays queued while the
// next operator may still extend it.
//
// Every element carries the marked-content identifier of the innermost
// marked-content sequence with one that encloses it, up to that sequence's
// "EMC". Forms are not entered here (OnCreate makes no child parser).
//
// A parser belongs to one thread, like its document.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "content/pdfcontentparser.h"
#include "content/pdftext.h"
#include "zidive/content/pdfpath.h"
#include "zidive/object/pdfstring.h"

namespace DOC {
class CToUnicodeDecoder;
}  // namespace DOC

namespace PDF {

class CImage;
class IToUnicode;

class CContentFifo {
public:
    class CFifoEntry {
    public:
        explicit CFifoEntry(CContentFifo* fifo);
        CFifoEntry(const CFifoEntry&) = delete;
        CFifoEntry& operator=(const CFifoEntry&) = delete;
        // Text and image are deleted only by Clear.
        ~CFifoEntry();

        // Deletes the run and the image (whose loaded data is dropped
        // again), releases the path and clears everything else.
        void Clear();

        CText* m_pText = nullptr;
        CImage* m_pImage = nullptr;
        CByteStreamPtr m_pPath;
        CGraphicsState m_gs;
        bool m_bSave = false;
        bool m_bRestore = false;
        CTextString m_ocExpression;
        bool m_bEndOC = false;
        std::int32_t m_iMCID = 0;
        bool m_bHasMCID = false;
    };

    explicit CContentFifo(CDocument* document);
    CContentFifo(const CContentFifo&) = delete;
    CContentFifo& operator=(const CContentFifo&) = delete;
    virtual ~CContentFifo();

    // n slots (never below the count), the queued entries first in order.
    void Alloc(int n);
    // The next free entry, queued at the tail and reset for reuse; the
    // queue doubles when full.
    CFifoEntry* ShiftIn();
    // The head entry, dequeued unless the queue is empty.
    CFifoEntry* ShiftOut();
    void Clear();

    int GetCount() const { return m_nCount; }
    // The entry queued last; null when empty.
    CFifoEntry* Tail() const { return m_nCount > 0 ? m_pEntries[m_iTail].get() : nullptr; }
    CFifoEntry* Head() const { return m_nCount > 0 ? m_pEntries[m_iHead].get() : nullptr; }

    std::int32_t m_iMCID = 0;
    bool m_bHasMCID = false;

private:
    std::int32_t m_nSize = 0;
    std::int32_t m_nCount = 0;
    std::int32_t m_iTail = 0;
    std::int32_t m_iHead = 0;
    std::vector<std::unique_ptr<CFifoEntry>> m_pEntries;
    CDocument* m_pDocument;
};

// The context of an extraction: a parser context with the page whose
// content is read.
class CExtractorContext : public CParserContext {
public:
    CExtractorContext(CDocument* document, const CObjectPtr& resources, const CPage& page);
    ~CExtractorContext() override = default;

    CPage m_page;
};

class CContentParserEx : public CContentParser {
public:
    // Run-splitting options of m_iFlags.
    static constexpr int kSplitOnFont = 1;
    static constexpr int kSplitOnColor = 2;
    static constexpr int kSplitOnWhiteSpace = 4;
    static constexpr int kSpacesForGaps = 8;
    static constexpr int kSpacesForWideGaps = 16;
    // Words (the default) and lines.
    static constexpr int kWords = kSplitOnFont | kSplitOnColor | kSplitOnWhiteSpace;
    static constexpr int kLines = kSplitOnFont | kSplitOnColor | kSpacesForGaps | kSpacesForWideGaps;

    // Element kinds of GetObject.
    enum TElement : int {
        eNone = 0,
        eText = 1,
        eImage = 2,
        ePath = 3,
        eSave = 4,
        eRestore = 5,
        eBeginOC = 6,
        eEndOC = 7,
    };

    // Results of GetNextElement besides an operator's token.
    static constexpr int kElementReady = 0;
    static constexpr int kEndOfContent = CScanner::eTokenEOF;
    static constexpr int kStopped = CScanner::eTokenInvalid;

    // Spaces one gap may become: a gap wider than this many spaces starts a
    // new run. Real text fills tab stops and columns with a few dozen; the
    // bound keeps a string pushed far away by a huge kern from becoming
    // thousands of glyphs.
    static constexpr int kMaxSpacesPerGap = 256;

    CContentParserEx(CDocument* document, IByteStream* stream, const CRect& box, int rotate);
    ~CContentParserEx() override;

    void SetSpaceFactor(double factor) { m_dSpaceFactor = factor; }
    // Empties the queue and the current element, switches every kind off
    // and sets the change flags; then the base Reset.
    void Reset(bool pageSetUp);
    void Reset() override { Reset(false); }
    // Runs operators until an element is ready (kElementReady) and returns
    // the token of the operator last run, kEndOfContent at the end (after
    // the last element was delivered) or kStopped when a handler stopped.
    virtual int GetNextElement();
    // The kind of the current element.
    int GetObject() const;

    CContentParser* OnCreate(CDocument*, IByteStream*, const CRect&, int) override { return nullptr; }
    CParserContext* OnCreateContext(CDocument* document, const CObjectPtr& resources,
                                    const CParserContext* parent) override;

    void OnSave() override;
    void OnRestore() override;
    void OnCTM(const CTransformMatrix& matrix) override;
    void OnStrokeColor(const CColor& color, const char* pattern) override;
    void OnFillColor(const CColor& color, const char* pattern) override;
    void OnMove(double x, double y) override;
    void OnLine(double x, double y) override;
    void OnCurve(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void OnRectangle(double x, double y, double w, double h) override;
    void OnIntersectClipping() override { m_bClip = true; }
    void OnClosePath() override;
    void OnFillMode(bool evenOdd) override;
    void OnStroke() override { PaintPath(false, true); }
    void OnFill() override { PaintPath(true, false); }
    void OnStrokeAndFill() override { PaintPath(true, true); }
    void OnEndPath() override { PaintPath(false, false); }
    void OnInlineImage(const CObjectPtr& image) override;
    void OnInvokeImageXObject(const char* name) override;
    void OnBeginText() override;
    void OnMoveToNextLine(double tx, double ty) override;
    void OnTextMatrix(CTransformMatrix& matrix) override;
    void OnHorizontalScaling(double scaling) override;
    void OnFont(const char* name, double size) override;
    void OnTextRise(double rise) override;
    void OnText(const CString& text) override;
    void OnAdjustment(double adjustment) override;
    void OnBeginMarkedContent(const char* tag, CContentOperand* properties, int count) override;
    void OnEndMarkedContent() override;

    bool m_bExtractText = false;
    bool m_bExtractImages = false;
    bool m_bExtractPaths = false;
    std::unique_ptr<CPath> m_pPath;
    CContentFifo m_fifo;
    CContentFifo::CFifoEntry m_current;
    double m_dSpaceFactor = 0.3;
    bool m_bColorChanged = true;
    bool m_bFontChanged = true;
    bool m_bTextMoved = true;
    std::int32_t m_iFlags = kWords;
    bool m_bClip = false;
    // Per marked-content level: an optional-content begin marker was queued.
    unsigned char m_pOCLevel[kMaxMarkedContentDepth + 1] = {0};
    bool m_bExpandLigatures = false;
    bool m_bMapSymbolPUA = false;
    bool m_bGuessUnicode = true;

private:
    // The run of the entry queued last when it has glyphs, else null.
    CText* CurrentRun() const;
    // Queues an empty run without font; the change flags are consumed.
    CText* StartRun();
    void TakeHead();
    void PaintPath(bool fill, bool stroke);
    void QueueImage(const CObjectPtr& object);
    void QueueMarker(bool save);
    void QueueOC(const CTextString& expression);
    CTextString OCExpression(const CObjectPtr& properties) const;
    // Whether the string may extend the current run, which the parser's
    // state then continues; false starts a new one.
    bool ContinuesRun(CText& run);
    bool JoinMove(CText& run);
    // Turns the gap after the run's last glyph into spaces, or starts a new
    // run (false).
    bool FillGap(CText& run, double a1, double g, unsigned char spaceCode);
    void StoreGlyph(const unsigned short* units, unsigned long count, TGlyphMetrics metrics, unsigned code);
    // The decoder of font's codes (its ToUnicode map, its encoding and
    // program code by code, as the element model reads them), made on first
    // use.
    const DOC::CToUnicodeDecoder& DecoderOf(CFont& font);
    // The text of the code shown by bytes, at most kMaxUnicodesPerCode units
    // into units: the decoder's, else map's for key; 0 when neither knows
    // the code.
    static unsigned long CodeText(const DOC::CToUnicodeDecoder& decoder, const unsigned char* bytes,
                                  int length, const IToUnicode* map, unsigned key, unsigned short* units);

    // The decoders of the fonts shown, made on first use (one per font for
    // the parser's life, the document's fonts outliving it).
    struct CTextDecoders;
    struct CTextDecodersDeleter {
        void operator()(CTextDecoders* decoders) const;
    };
    std::unique_ptr<CTextDecoders, CTextDecodersDeleter> m_pDecoders;

    // The marked-content identifier of each level, kept by the base's level
    // count: a sequence without one inherits its parent's.
    std::int32_t m_aMCID[kMaxMarkedContentDepth + 1] = {0};
    bool m_aHasMCID[kMaxMarkedContentDepth + 1] = {false};
};

}  // namespace PDF
