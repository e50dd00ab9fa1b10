// The document adapter's interpreter of PDF content: the graphics-state
// stack it keeps, the handler it reports drawing steps to, the interpreter
// frame (text state, path, clip request, optional content, uncoloured
// content) and the reader of a glyph procedure's d0/d1 metrics.
//
// The operator switch lives in pdfdocoperators.cpp, its text operators in
// pdfdoctextshowing.cpp, XObjects, shadings, inline images, marked content
// and glyph metrics in pdfdocxobjects.cpp. One thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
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
    // The current state becomes slot 0, the state every Reset returns to.
    void KeepAsInitial() { m_slots.front() = *this; }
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
    // A bit set that comes with the handler: 2 paints text against a
    // default graphics state; 4 asks the glyph-procedure parser to treat a
    // "d0" procedure that sets no colour as uncoloured.
    using TOption = std::uint32_t;
    static constexpr TOption eDefaultTextState = 2;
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
    // "S", "f" and the other painting operators: the path to the handler
    // with the paints and shape fill and stroke call for and the clip
    // request, then a new path.
    void PaintPath(bool fill, bool stroke, TPDFFillRule rule);
    // The string, or the count elements of a TJ array, from first to the
    // handler in the text state in force; then the text matrix moves past
    // them.
    void PaintText(PDF::CContentOperand* first, int count);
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

    // What a painting call passes: the paints and the shape its flags call
    // for, and the smoothness of a shading pattern (else -1).
    struct TPaints {
        const CPaint* fill;
        const CPaint* stroke;
        const DOC::CStrokeShape* shape;
        double smoothness;
    };
    // The entries of a graphics-state dictionary applied after the others.
    struct TNotedEntries;
    using TToken = PDF::CScanner::TToken;

    // Groups of the operator switch; each answers what OnOperator answers.
    int GeneralState(TToken token);
    int SpecialState(TToken token);
    int PathConstruction(TToken token);
    int PathPainting(TToken token);
    int TextObject(TToken token);
    int Color(TToken token);
    int TextState(TToken token);
    int TextPositioning(TToken token);
    int TextShowing(TToken token);
    int InvokeXObject();
    int PaintShadingOperator();
    int InlineImage();
    int MarkedContent(TToken token);
    int GlyphMetrics(TToken token);
    // An operator of the table that is none of the standard's: dropped with
    // the operands, reported outside a compatibility section.
    int DropOperator();
    // Reports too few operands and stops the pass.
    int TooFewOperands();
    // The index of the last record of each of the n topmost operands, the
    // deepest first; false when fewer are on the stack.
    bool TopOperands(int n, int* at) const;
    double NumberAt(int index) const { return m_pOperands[index].Number(); }
    // The name operand of an operator that takes one; null, with what the
    // operator answers in result, without operand (the pass stopped) or
    // for another kind (reported, the operand consumed).
    const char* TopName(int& result);

    int SetDash();
    int SelectColorSpace(bool stroke);
    int SetDeviceColor(bool stroke, DOC::IColorSpace::TType type, int count);
    int SetColorComponents(bool stroke, bool named);
    int ApplyGraphicsState(const PDF::CContentOperand& operand);
    void ApplyNotedEntry(const char* key, const PDF::CObjectPtr& value, const char* name,
                         TNotedEntries& noted);
    void ApplyNotedEntries(const TNotedEntries& noted);
    void ApplyFontEntry(const PDF::CObjectPtr& value, const char* name);
    void ApplySoftMaskEntry(const PDF::CObjectPtr& value);
    TPaints ChoosePaints(bool fill, bool stroke);
    void ReportName(TPDFErrorCode code, const char* name);

    // Do of a form: reported when it is being interpreted already, else
    // locked while the handler paints it.
    void PaintFormXObject(const PDF::CObjectPtr& form, const char* name);
    // An image XObject or inline image; uncoloured content logs what and
    // paints nothing but stencil masks.
    void PaintImageXObject(PDF::CImage& image, bool inlineImage, const char* what);
    void PaintImageMask(PDF::CImage& image, bool inlineImage);
    // The inline image's colour space of the resources in place of its name.
    void ResolveInlineColorSpace(const PDF::CObjectPtr& image);
    // Where "EI" ends the data from start on, -1 when it does not.
    long long FindInlineDataEnd(long long start, const PDF::CObjectPtr& image, unsigned long long expected);
    // The samples of data from start to end made the image's own stream,
    // unless they cannot be decoded or are too short to be painted
    // (reported).
    enum class TInlineSamples { eTaken, eTooShort, eUndecodable };
    TInlineSamples TakeInlineSamples(const PDF::CObjectPtr& image, long long start, long long end,
                                     unsigned long long expected);

    // Opens a text block at the handler for a text operator outside one;
    // the text matrices stay.
    void OpenTextBlock();
    // Closes the handler's text block for an operator that paints outside
    // text; the text matrices stay.
    void EndTextBlock();
    int ShowString(TToken token);
    int ShowArray();
    // Tf's font: the resource, else the form defaults' font, else the
    // document's default font; null when none can be had.
    PDF::CFont* FindFont(const char* name);
    // How far a string moves the text matrix along the writing direction,
    // in text space.
    double StringAdvance(const PDF::CString& text) const;
    // Whether font is of the Type 3 kind, asked once per font in a row:
    // each string shown asks, and the cast is dear beside the string.
    bool IsType3Font(PDF::CFont* font);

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
    // The default state text is painted against under option 2, made on
    // first use.
    std::unique_ptr<CGraphicsState> m_pDefaultState;
    // The font IsType3Font was last asked about (not counted) and its answer.
    const PDF::CFont* m_pKindAskedFont = nullptr;
    bool m_bType3Font = false;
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
