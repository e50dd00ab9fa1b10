// The content parser: interprets a content stream operator by operator,
// checks each against the graphics-object state (page description, path,
// clipping path, text object), checks and converts its operands and calls
// one virtual handler per operator. The handlers of the class keep the
// graphics state, its stack, the text matrices and the marked-content
// visibility, and resolve resources through the parser context; those for
// paths, painting, images and shadings do nothing. Subclasses override
// handlers to do their work, calling the base where they want its
// bookkeeping.
//
// Content problems are reported to the parser's error context and parsing
// goes on; only an unexpected token, a handler's request and the operator
// budget of a page end a parse early. Forms are parsed by child parsers
// (OnCreate) with the form locked, so a form that contains itself is found,
// and no deeper than kMaxFormNesting.
//
// A parser and its context belong to one thread, like their document.
#pragma once

#include <cstdint>
#include <memory>

#include "content/pdfcontentreader.h"
#include "radeze/bsebuffer.h"
#include "zidive/content/pdfgraphicsstate.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDF {

class CColor;
class CColorSpace;

// What one parse runs in: the page or form, its resources and the state the
// parse starts with.
class CParserContext {
public:
    CParserContext(CDocument* document, const CObjectPtr& resources);
    virtual ~CParserContext() = default;

    // The form whose content is parsed; empty for a page.
    CObjectPtr m_pObject;
    CResources m_resources;
    CGraphicsState m_gs;
};

class CContentParser : public CContentParserBase {
public:
    // A form painting a form painting a form... real documents nest a few
    // levels; the bound keeps chains of forms from exhausting the stack.
    static constexpr int kMaxFormNesting = 40;
    // Operators one page may run, its forms included: a page of forms that
    // paint their children twice over thirty levels would otherwise run 2^30
    // parses. Far above the busiest real pages (a few million operators). A
    // form invocation counts as kFormInvocationCost operators, about what
    // setting up its parser costs, so a page paints at most 5,000 forms.
    static constexpr long long kMaxOperatorsPerPage = 20'000'000;
    static constexpr long long kFormInvocationCost = 4'000;
    // States "q" saves at most: real content nests a few dozen levels, and
    // each saved state costs hundreds of bytes.
    static constexpr int kMaxSavedStates = 1024;
    // Marked-content levels; the visibility of each is kept.
    static constexpr int kMaxMarkedContentDepth = 49;
    // The parser decodes an inline image only to check that its data hold
    // the size its dictionary gives, and at most that size: an image whose
    // size is unknown or above this bound is not decoded (a handler that
    // wants its samples decodes them), so a filter bomb of a few bytes costs
    // nothing. A real inline image is a few kilobytes.
    static constexpr unsigned long long kMaxCheckedInlineSamples = 4ull << 20;

    CContentParser(CDocument* document, IByteStream* stream, const CRect& box, int rotate);
    ~CContentParser() override;

    // The virtual interface in slot order.

    // Content streams hold no references.
    bool IsReference() override { return false; }
    void Reset() override { Reset(false); }
    int OnOperator(CScanner::TToken token) override;
    // Parses the whole stream with context (owned by the caller): false for a
    // null context and when a handler or the operator budget stopped the
    // parse.
    virtual bool ParseContent(CParserContext* context, bool compatibility);
    // A parser of the same kind for a form's content (the caller owns it).
    virtual CContentParser* OnCreate(CDocument* document, IByteStream* stream, const CRect& box, int rotate);
    // The context of a form's parse (the caller owns it); parent is the
    // context of the invoking parse.
    virtual CParserContext* OnCreateContext(CDocument* document, const CObjectPtr& resources,
                                            const CParserContext* parent);
    virtual void OnSave();
    virtual void OnRestore();
    virtual void OnCTM(const CTransformMatrix& matrix);
    virtual void OnLineWidth(double width);
    virtual void OnLineCap(int cap);
    virtual void OnLineJoin(int join);
    virtual void OnMiterLimit(double limit);
    virtual void OnDashPattern(double* values, int count, double phase);
    virtual void OnRenderingIntent(const char* name);
    virtual void OnFlatnessTolerance(double flatness);
    virtual void OnGraphicsStateParameters(const char* name);
    virtual void OnStrokeColorSpace(const char* name);
    virtual void OnFillColorSpace(const char* name);
    virtual void OnStrokeColor(const CColor& color, const char* pattern);
    virtual void OnFillColor(const CColor& color, const char* pattern);
    virtual void OnFillWithShading(const char*) {}
    virtual void OnMove(double, double) {}
    virtual void OnLine(double, double) {}
    virtual void OnCurve(double, double, double, double, double, double) {}
    virtual void OnRectangle(double, double, double, double) {}
    virtual void OnIntersectClipping() {}
    virtual void OnClosePath() {}
    virtual void OnFillMode(bool) {}
    virtual void OnClipPathFillMode(bool evenOdd) { OnFillMode(evenOdd); }
    virtual void OnStroke() {}
    virtual void OnFill() {}
    virtual void OnStrokeAndFill() {}
    virtual void OnEndPath() {}
    virtual void OnInlineImage(const CObjectPtr&) {}
    virtual void OnInvokeXObject(const char* name);
    virtual void OnInvokeFormXObject(const char* name);
    virtual void OnInvokeImageXObject(const char* name);
    virtual void OnBeginText();
    virtual void OnEndText();
    virtual void OnMoveToNextLine(double tx, double ty);
    virtual void OnTextMatrix(CTransformMatrix& matrix);
    virtual void OnCharacterSpacing(double spacing);
    virtual void OnWordSpacing(double spacing);
    virtual void OnHorizontalScaling(double scaling);
    virtual void OnTextLeading(double leading);
    virtual void OnFont(const char* name, double size);
    virtual void OnTextRenderingMode(int mode);
    virtual void OnTextRise(double rise);
    virtual void OnShowText(const CString& text) { OnText(text); }
    virtual void OnText(const CString& text);
    virtual void OnAdjustment(double adjustment);
    virtual void OnShowTextWithAdjustment(CContentOperand* elements, int count);
    virtual void OnGlyphWidth(double, double) {}
    virtual void OnBoundingBox(double, double, double, double, double, double) {}
    virtual void OnBeginMarkedContent(const char* tag, CContentOperand* properties, int count);
    virtual void OnDesignateMarkedContentPoint(const char*, CContentOperand*, int) {}
    virtual void OnEndMarkedContent();
    virtual void SetStructParent(int) {}
    virtual void SetStructParents(int) {}
    virtual void SetContext(CParserContext* context);

    // Empties the stack, returns to the page description and the start of
    // the stream; with pageSetUp the CTM maps the box, rotated, to the
    // origin.
    void Reset(bool pageSetUp);
    // Runs the stream to its end and closes what is left open.
    bool Loop();
    // Makes the parser and the children it makes charge budget, which the
    // parses of one page share, instead of a budget of its own.
    void ShareOperatorBudget(long long* budget) { m_pOperatorBudget = budget; }
    // Whether the budget ran out, so that the parse stopped before the end.
    bool BudgetSpent() const { return *m_pOperatorBudget <= 0; }
    // Clamps a number operand to what the file's conformance allows.
    void CheckNumberValue(CContentOperand& operand);

    // The properties operand of a marked-content handler as a value; empty,
    // after a report, when the entries do not form one.
    CObjectPtr GetMCProperties(const CContentOperand* first, int count);

    CGraphicsState m_gs;
    ZAZ::CObjectBuffer<CGraphicsState, true, 10> m_gsStack;
    double m_dCurrentX = 0.0;
    double m_dCurrentY = 0.0;
    bool m_bPathOpen = false;
    bool m_bTextMatrixSaved = false;
    CTransformMatrix m_savedTextMatrix;
    unsigned char m_pVisibility[kMaxMarkedContentDepth + 1] = {1};
    int m_iMarkedContentDepth = 0;
    CParserContext* m_pContext = nullptr;
    bool m_bEmpty = true;
    int m_iRotate;
    CRect m_clipRect;
    bool m_bCheckNumbers = false;
    bool m_bPDFA1 = false;
    bool m_bIgnoreOptionalContent = false;

protected:
    bool IsVisible() const { return m_pVisibility[m_iMarkedContentDepth] != 0; }
    // Reports code with the property name.
    void ReportName(TPDFErrorCode code, const char* name);
    void ReportValue(TPDFErrorCode code, long long value);
    // Parses the content of form, a form XObject or a tiling pattern, with a
    // child parser made by OnCreate and a context by OnCreateContext, the
    // form locked meanwhile; refused (reported with name) beyond
    // kMaxFormNesting, when the page's budget is spent or the content cannot
    // be read. The caller guards against a form that contains itself.
    void ParseNestedForm(const CObjectPtr& form, const char* name);
    // Counts an operator (cost of them) against the page's budget; false,
    // after the report, when it is spent.
    bool Charge(long long cost);

private:
    // The state machine: false when the operator is skipped.
    bool CheckGraphicsObject(CScanner::TToken token);
    bool CheckPathConstruction(CScanner::TToken token);
    bool CheckInTextObject(CScanner::TToken token, int category);
    // Whether the file is validated against PDF/A, which asks for
    // conformance messages.
    bool IsConformanceChecked();
    void ReportNotAllowed(TPDFErrorCode code, CScanner::TToken token);
    void BeginTextImplicitly();
    void EndTextImplicitly();
    // The operator's work after the state machine; the operands consumed.
    int Execute(CScanner::TToken token);
    int ExecuteTextShowing(CScanner::TToken token);
    int ExecuteColor(CScanner::TToken token);
    int ExecuteSetColor(bool stroke, bool withPattern);
    int ExecuteDash();
    int ExecuteTextArray();
    int ExecuteMarkedContent(bool point);
    int ExecuteInlineImage();
    // Whether the top n operands are there; otherwise reports and gives the
    // count that empties the stack.
    bool HasOperands(int n);
    // The number n entries below the top (0: the top), clamped when asked.
    double NumberAt(int depth);
    // The top n numbers in stack order into values.
    void Numbers(int n, double* values);
    bool ShowsText(const CString& text) const;
    // The inline-image pieces.
    long long FindInlineDataEnd(long long start, const CObjectPtr& dictionary);
    // Checks the decoded size against the dictionary's, within
    // kMaxCheckedInlineSamples (0x80410218 when short).
    void CheckInlineSamples(const CObjectPtr& image);
    // The colour space and colour handlers of either side.
    void SelectColorSpace(CColorSpace*& space, const char* name);
    void SelectColor(CColor& target, CObjectPtr& targetPattern, const CColor& color, const char* pattern);
    // Applies one ExtGState entry.
    void ApplyGraphicsStateEntry(const char* key, const CObjectPtr& value);
    // Parses a form's content with a child parser.
    void ParseForm(const CObjectPtr& form, const char* name, IByteStream* content);
    // Whether form is read by this parser or one that encloses it.
    bool IsBeingRead(const CObject* form) const;

    // The resources of the current context, empty without one.
    const CResources& Resources() const;
    // A font an ExtGState selects, under a name of its own that the page's
    // resources do not hold; null when name is none of them.
    CFont* GetLocalFont(const char* name);

    // The budget this parser and its children share: the top parser's.
    long long* m_pOperatorBudget;
    long long m_nOperatorBudget = kMaxOperatorsPerPage;
    int m_nFormDepth = 0;
    // The parser of the enclosing content and the form this parser reads
    // for it, null for a page's: a form met again on this chain contains
    // itself. A lock on the form says nothing of that, as another reader
    // may hold it.
    const CContentParser* m_pEnclosing = nullptr;
    const CObject* m_pReadForm = nullptr;
    // Saves refused over kMaxSavedStates, whose restores pop nothing.
    int m_nRefusedSaves = 0;
    // Restores met without a save: the first is reported, as a stream of
    // millions of them would otherwise cost a report each.
    long long m_nUnderflows = 0;
    // BDCs refused over kMaxMarkedContentDepth, whose EMCs pop nothing.
    int m_nRefusedMarkedContents = 0;
    // Fonts of ExtGState dictionaries, kept apart from the page's resources.
    CResources m_localFonts{CObjectPtr()};
};

// Reads one value from the operand entries at position up to end, moving
// position past it; empty when they form none.
CObjectPtr DoGetMCProperties(const CContentOperand*& position, const CContentOperand* end);

}  // namespace PDF
