// The document adapter's interpreter of PDF content: the graphics-state
// stack it keeps, the handler it reports drawing steps to, the interpreter
// frame (text state, path, clip request, optional content, uncoloured
// content) and the reader of a glyph procedure's d0/d1 metrics.
//
// The operator switch is not here yet: until it is, OnOperator reports
// 0x80300050 "content interpretation" once per pass and stops the pass, so
// no operator is ever made up. One thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

#include "content/pdfcontentreader.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfoptionalcontent.h"
#include "zidive/pdfdoc/pdfgraphicsstate.h"

namespace PDF {
class CImage;
}  // namespace PDF

namespace PDFDOC {

// The current graphics state of an interpretation with the states "q"
// saved, the parameters the content read without setting them (its
// context dependency) and the paint of uncoloured content.
class CGraphicsStateStack : public CGraphicsState {
public:
    // Levels "q" may save over the initial state: the content parser's own
    // bound. Slots are made as the content nests, so shallow content costs a
    // few states only.
    static constexpr std::size_t kMaxDepth = 1024;

    // The current state a full copy of initial (set mask included), or
    // with every parameter initialised without one; it is saved as slot 0.
    CGraphicsStateStack(PDF::CDocument* document, const CGraphicsState* initial);

    // Saves the current state. Beyond kMaxDepth logs "ERROR: Graphics state
    // stack overflow", counts the refused level and answers false.
    bool Save();
    // Returns to the state last saved. A refused level is uncounted first:
    // nothing changes and the answer is false, without a message, so that
    // the Q of a refused q pops nothing. Below depth 2 logs "ERROR:
    // Graphics stack underflow" and answers false. The used-but-not-set
    // mask stays.
    bool Restore();
    // Back to slot 0 with depth 1; the used-but-not-set mask stays.
    bool Reset();
    bool CanRestore() const { return m_depth > 1; }
    std::size_t GetDepth() const { return m_depth; }

    // The current state, everything it has not set marked as used.
    CGraphicsState& GetCurrent();
    const CGraphicsState& GetInitial() const { return m_slots.front(); }
    TParam GetUsedButNotSet() const { return m_usedButNotSet; }
    // Marks the parameters of mask not set by the content as used and
    // answers them.
    TParam Use(TParam mask);
    const CPaint& GetUncoloredPaint() const { return m_uncoloredPaint; }

    // Getters that mark their group of parameters as used.
    double GetFlatnessTolerance();
    const CColorParams& GetColorParams();
    double GetSmoothnessTolerance();
    const CPaint& GetFillPaint();
    double GetFillAlpha();
    bool GetFillOverprint();
    const CPaint& GetStrokePaint();
    const DOC::CStrokeShape& GetStrokeShape();
    // A font is set and its size is not 0.
    bool IsTextPainted();
    const CTextParams& GetTextParams();
    bool GetTextKnockout();
    double GetLeading();
    int GetTextRenderingMode();

private:
    TParam m_usedButNotSet = 0;
    // Slot i is the state saved at depth i; grown on demand.
    std::vector<CGraphicsState> m_slots;
    std::size_t m_depth = 0;
    // Saves refused beyond kMaxDepth whose restores are still to come.
    std::size_t m_refused = 0;
    CPaint m_uncoloredPaint;
};

// Where an interpreter reports its drawing steps, with the graphics-state
// values each needs.
class IGraphicsOperators {
public:
    virtual void Save() = 0;
    virtual void Restore() = 0;
    // matrix is concatenated to the transformation.
    virtual void ModifyTransform(const ZAZ::CTransformMatrix& matrix) = 0;
    virtual void SetSoftMask(PDF::CResources& resources, const PDF::CObjectPtr& mask,
                             const CGraphicsState& state) = 0;
    virtual void PaintPath(PDF::CResources& resources, const ZAZ::CPath& path, const CPaint& fill,
                           TPDFFillRule fillRule, const CPaint& stroke, const DOC::CStrokeShape& shape,
                           bool clip, TPDFFillRule clipRule, double flatness, const CColorParams& colorParams,
                           double smoothness) = 0;
    virtual void PaintImage(PDF::CResources& resources, PDF::CImage& image, bool overprint,
                            const CColorParams& colorParams, double alpha, bool inlineImage) = 0;
    // smoothness is that of a shading-pattern fill, else -1.
    virtual void PaintImageMask(PDF::CResources& resources, PDF::CImage& image, const CPaint& fill,
                                const CColorParams& colorParams, double smoothness, bool inlineImage) = 0;
    virtual void PaintForm(PDF::CResources& resources, const PDF::CObjectPtr& form,
                           const CGraphicsState& state) = 0;
    virtual void PaintGroup(PDF::CResources& resources, const PDF::CObjectPtr& group,
                            const CGraphicsState& state, bool overprint, const CColorParams& colorParams,
                            double alpha) = 0;
    virtual void PaintShading(PDF::CResources& resources, const PDF::CObjectPtr& shading, bool overprint,
                              const CColorParams& colorParams, double alpha, double smoothness) = 0;
    virtual void BeginText(bool textKnockout) = 0;
    virtual void EndText() = 0;
    // One text-showing operator with its operands.
    virtual void PaintText(PDF::CResources& resources, const CGraphicsState& state,
                           PDF::CContentOperand* operands, int count, const ZAZ::CTransformMatrix& textMatrix,
                           const CTextParams& textParams, const CPaint& fill, const CPaint& stroke,
                           const DOC::CStrokeShape& shape, bool clip, double flatness,
                           const CColorParams& colorParams, double smoothness) = 0;
    // The stack as the content left it.
    virtual void End(const CGraphicsStateStack& stack) = 0;

protected:
    ~IGraphicsOperators() = default;
};

// The interpreter of one content stream with everything interpretation
// keeps: the graphics-state stack, the text state, the path, the clip
// request, the optional-content blocks and the rule for uncoloured content.
// Content problems are reported to its own error context (the base parser).
class CContentStreamParser : public PDF::CContentParserBase {
public:
    // A bit set that comes with the handler; 4 asks the glyph-procedure
    // parser to treat a "d0" procedure that sets no colour as uncoloured.
    // Only recorded by the interpreter.
    using TOption = std::uint32_t;
    static constexpr TOption eUncoloredD0 = 4;

    // Processor time one ContinueParseContent call may spend, measured on
    // the calling thread alone.
    static constexpr std::chrono::nanoseconds kTimeBudget = std::chrono::seconds(2);

    // Over stream (a reference is taken) with a copy of resources; colored
    // false for an uncoloured pattern or a glyph procedure beginning with
    // d1. The current state takes what initial (may be null) has set, its
    // soft-mask matrix concatenated with matrix.
    CContentStreamParser(PDF::CDocument* document, PDF::IByteStream* stream, const PDF::CResources& resources,
                         const CGraphicsState* initial, bool colored, const ZAZ::CTransformMatrix& matrix);
    ~CContentStreamParser() override;

    // Runs the whole stream for handler: true at its end (at once for an
    // empty stream, without calling the handler), false on a stopped pass
    // or without input.
    bool ParseContent(IGraphicsOperators* handler, TOption option);
    // As ParseContent up to the reset; always true.
    bool BeginParseContent(IGraphicsOperators* handler, TOption option);
    // Runs operators until the end of the stream or of a stopped pass
    // (true), or until this call has spent the time budget (false: call
    // again to go on); the clock is read every few dozen operators.
    bool ContinueParseContent();

    // Back to the start of the stream and the initial state; the text
    // state, path, clip request and visibility stay.
    void Reset() override;
    // The next operator; at the end of the stream an open text object is
    // closed (0x80410513 reported), each unbalanced q restored, then the
    // handler's End called and the end token returned.
    PDF::CScanner::TToken GetNextOperator() override;
    bool IsReference() override { return false; }
    int OnOperator(PDF::CScanner::TToken token) override;

    // At BT: marks text knockout used, tells the handler and sets both text
    // matrices to the identity.
    void BeginText();
    // At T* and its kin: the leading marked used (the part newly marked
    // answered), the line matrix moved down by it and copied to the text
    // matrix.
    CGraphicsState::TParam MoveToNextLine();
    // Whether the rendering mode in force fills, strokes and clips text;
    // Type 3 glyphs only fill (not in mode 3, nor in mode 7 after PDF 1.x).
    void GetTextFillStrokeClip(bool& fill, bool& stroke, bool& clip);
    // The innermost optional-content block; without one a visible block.
    PDF::COptionalContentMembership GetCurrentOcmBlock() const;
    // Hidden content is reported too; blocks are still recorded.
    void SetParseAllElements(bool all) { m_bParseAllElements = all; }

    CGraphicsStateStack& GetStack() { return m_stack; }
    TOption GetOption() const { return m_option; }
    bool IsInText() const { return m_bInText; }
    const ZAZ::CTransformMatrix& GetTextMatrix() const { return m_textMatrix; }
    const ZAZ::CTransformMatrix& GetTextLineMatrix() const { return m_textLineMatrix; }
    // Marked-content depth: open BMC and BDC sequences.
    std::size_t GetMarkedContentDepth() const { return m_visibility.size() - 1; }

protected:
    // The steps of the operator switch.
    //
    // "q" and "Q": the stack, then the handler when the stack took it.
    bool SaveState();
    bool RestoreState();
    // "BMC" and "BDC": a new sequence as visible as the enclosing one;
    // "BDC" with OC properties evaluates their membership, and unless all
    // elements are parsed the sequence is visible only where both are.
    // "ET": the text object closed, the handler told.
    void CloseText();
    void BeginMarkedContent(const char* tag, const PDF::CContentOperand* properties, int count);
    // "EMC": closes what the matching BMC or BDC opened; never the base.
    void EndMarkedContent();
    // "W" and "W*": the next path-painting operator clips too.
    void RequestClip(TPDFFillRule rule);
    // Whether content here is painted.
    bool IsVisible() const { return (m_visibility.back() & kVisible) != 0; }

    PDF::CResources m_resources;
    CGraphicsStateStack m_stack;
    bool m_bInText = false;
    ZAZ::CTransformMatrix m_textLineMatrix;
    ZAZ::CTransformMatrix m_textMatrix;
    bool m_bClip = false;
    TPDFFillRule m_eClipRule = ePDFNonZeroWinding;
    ZAZ::CPath m_path;
    double m_dCurrentX = 0;
    double m_dCurrentY = 0;
    bool m_bColored;
    IGraphicsOperators* m_pHandler = nullptr;  // not counted
    TOption m_option = 0;
    // Time a ContinueParseContent call may spend; kTimeBudget but in tests.
    std::chrono::nanoseconds m_timeBudget = kTimeBudget;

private:
    // Optional-content blocks nest this deep with the expressions and groups
    // of the blocks around them; each block holds those of all its parents,
    // so hostile content nesting 100,000 blocks would hold 10^10 of them.
    // Real content nests a few. A deeper block holds its own, its visibility
    // still that of every open block.
    static constexpr std::size_t kMaxCombinedBlocks = 64;
    // A visibility entry: whether the sequence is painted and whether it
    // opened an optional-content block.
    static constexpr unsigned char kVisible = 1;
    static constexpr unsigned char kOpenedBlock = 2;

    // Whether the stream holds anything to read, wherever it is read.
    bool HasData();
    // The end phase, one step per call.
    PDF::CScanner::TToken EndStep();

    // One byte per open marked-content sequence over the base entry; grows
    // with the content, each entry paid for by its operator's bytes.
    std::vector<unsigned char> m_visibility{kVisible};
    bool m_bEndPhase = false;
    // Once found, the stream is known to hold data after it was read.
    bool m_bHasData = false;
    std::deque<PDF::COptionalContentMembership> m_blocks;
    bool m_bParseAllElements = false;
    bool m_bReportedSwitch = false;
};

// Reads whether a glyph procedure begins with d0 or d1, its width and, for
// d1, its bounding box.
class CCharProcTypeParser : public PDF::CContentParserBase {
public:
    CCharProcTypeParser(PDF::CDocument* document, PDF::IByteStream* stream);

    // False, changing nothing, without d0/d1 and when the pass stops.
    // Otherwise colored is true for d0 and width is its operand; bbox gets
    // d1's box, normalised. With option 4 a d0 procedure that uses no colour
    // operator is reported as uncoloured with bbox unchanged.
    bool ParseContent(bool& colored, double& width, ZAZ::CRect& bbox, CContentStreamParser::TOption option);
    int OnOperator(PDF::CScanner::TToken token) override;

private:
    bool m_bSeen = false;
    bool m_bColored = false;
    bool m_bUsesColor = false;
    double m_dWidth = 0;
    ZAZ::CRect m_box;
};

}  // namespace PDFDOC
