// Writing content with a tracked graphics state: callers set parameters in
// any order into a pending state, and the generator writes, when an operator
// needs the state, only those whose pending value differs from the value it
// last wrote. Objects become resource names on the way: colour spaces,
// patterns, fonts, shadings, XObjects and graphics-state dictionaries are
// added to the resources of the page or form being written.
//
// UpdateGS writes the changed parameters in one fixed order (the bytes of
// generated content are compared by later stages, so the order is part of
// the contract): pending "h", the CTM change before the soft mask, overprint,
// transparency, the CTM change after the soft mask, line parameters, dash,
// rendering intent, flatness, stroke adjustment, smoothness and transfer
// function, stroking and non-stroking colour, knockout, font and the
// text-state parameters. CTM changes are accumulated and
// written once they differ from the identity by 1e-6 or more.
//
// Save writes the state first, so that "Q" restores a state the generator
// knows; saves nest without bound. A Restore without a Save writes nothing.
//
// The resources, the document and the colour spaces, fonts and objects
// given are borrowed; the document and the caller's resources object must
// outlive the generator. One thread at a time.
#pragma once

#include <vector>

#include "content/pdfcontentgenerator.h"
#include "cvrndoc/docgraphics.h"
#include "zidive/content/pdfgraphicsstate.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdfcompliance.h"

namespace PDF {

class CColorSpace;
class CContentOperand;
class CFont;

using TPDFRenderingIntent = DOC::TRenderingIntent;

class CContentGeneratorEx : public CContentGenerator {
public:
    // CTM changes smaller than this in every value are held back: they are
    // rounding left from concatenation, not a change a reader could see.
    static constexpr double kCtmTolerance = 1e-6;
    // Leading changes of at most this much are not written.
    static constexpr double kLeadingTolerance = 1e-4;

    // Over a resources dictionary of its own wrapper.
    CContentGeneratorEx(CDocument* document, const CObjectPtr& resources, IByteStream* stream);
    // Over the caller's resources object.
    CContentGeneratorEx(CDocument* document, CResources& resources, IByteStream* stream);
    ~CContentGeneratorEx() override;

    // Setters of the pending state; they write nothing.
    void LineWidth(double width) { m_pending.m_dLineWidth = width; }
    void LineCap(int cap) { m_pending.m_iLineCap = cap; }
    void LineJoin(int join) { m_pending.m_iLineJoin = join; }
    // Limits below 1 are taken as 1.
    void MiterLimit(double limit);
    // At most CGraphicsState::kMaxDash values are kept; values may be null
    // for count 0.
    void DashPattern(const double* values, int count, double phase);
    void RenderingIntent(TPDFRenderingIntent intent) { m_pending.m_iRenderingIntent = intent; }
    // RelativeColorimetric for null and unknown names.
    void RenderingIntent(const char* name) { m_pending.SetRenderingIntent(name); }
    void FlatnessTolerance(double flatness) { m_pending.m_dFlatness = flatness; }
    void FillAlpha(double alpha) { m_pending.m_dFillAlpha = alpha; }
    void StrokeAlpha(double alpha) { m_pending.m_dStrokeAlpha = alpha; }
    void SetStrokeColorSpace(CColorSpace* colorSpace) { m_pending.m_pStrokeColorSpace = colorSpace; }
    void SetFillColorSpace(CColorSpace* colorSpace) { m_pending.m_pFillColorSpace = colorSpace; }
    // The colour in the current colour space; pattern (may be empty) for
    // Pattern spaces.
    void SetStrokeColor(const CColor& color, const CObjectPtr& pattern);
    void SetFillColor(const CColor& color, const CObjectPtr& pattern);
    // The soft mask (empty: none), laid out in the CTM that all CTM changes
    // requested so far give.
    void SetSMask(const CObjectPtr& mask);
    // The same, laid out in the CTM without matrix; matrix applies to what
    // is painted after it. False, changing nothing, for a singular matrix.
    bool SetSMask(const CObjectPtr& mask, const CTransformMatrix& matrix);
    // Concatenates matrix onto the CTM of what is painted next.
    void CTM(const CTransformMatrix& matrix);
    // One entry of a graphics-state parameter dictionary into the pending
    // state; unknown keys change nothing.
    void SetGraphicsStateParameter(const char* key, const CObjectPtr& value);

    // Text-state setters of the pending state.
    void CharacterSpacing(double spacing) { m_pending.m_dCharSpacing = spacing; }
    void WordSpacing(double spacing) { m_pending.m_dWordSpacing = spacing; }
    // factor 1 is 100 percent.
    void HorizontalScaling(double factor) { m_pending.m_dHorizontalScaling = factor; }
    // The operand of "TL".
    void TextLeading(double leading) { m_pending.m_dLeading = leading; }
    void TextRenderingMode(int mode) { m_pending.m_iRenderingMode = mode; }
    void TextRise(double rise) { m_pending.m_dRise = rise; }
    // Null changes nothing.
    void SetFont(CFont* font);
    void SetFontSize(double size) { m_pending.m_dFontSize = size; }

    // Writes every changed parameter; text asks for an open text object
    // afterwards, leading allows "TL".
    void UpdateGS(bool text, bool leading);
    // Writes the state, saves it and writes "q"; true.
    bool Save();
    // Writes "Q" and takes back the state of the matching Save; changes
    // requested since and not written are dropped. Without a saved state:
    // nothing written, logged, false.
    bool Restore();
    // Marks both states as inherited from the place where the content is
    // used, so that only what the caller sets afterwards is written; with
    // keepTransparency the transparency parameters keep their values.
    void SetGSInherited(bool keepTransparency);
    // The CTM the next painting operator will have.
    void GetCTM(ZAZ::CTransformMatrix& out) const;
    // "gs" of a name of the resources' ExtGState category, the state written
    // first when that dictionary holds a soft mask; the tracked states do not
    // follow the dictionary's entries. A null name writes nothing.
    void SetGraphicsStateParameters(const char* name);

    // Start a subpath, writing the state first when no path is open.
    bool Move(double x, double y) override;
    bool Rectangle(double x, double y, double w, double h) override;
    // A circle as one move and four curves, not closed; true.
    bool Circle(double x, double y, double r);

    // "sh" of a name (null: false, nothing) or of a shading added to the
    // resources (false when it gets no name).
    bool FillWithShading(const char* name);
    bool FillWithShading(const CObjectPtr& shading);
    // "Do" of a name (null: nothing but the state) or of an XObject added to
    // the resources.
    void InvokeXObject(const char* name);
    void InvokeXObject(const CObjectPtr& xobject);
    // The image XObject painted into the rectangle (inside q/Q unless it is
    // the unit square); true.
    bool ShowImage(const CObjectPtr& image, double x, double y, double w, double h);
    // The inline image of the base, its "L" entry set to the data's length
    // for PDF 2.0 and removed below; an indirect "CS" is named through the
    // resources.
    bool InlineImage(const CObjectPtr& dictionary, IByteStream* data);

    // Opens a text object: the state written outside it, the text matrices
    // reset (the pending ones kept when the CTM changed inside the text
    // object before), "BT".
    void BeginText();
    // "Tm"; under PDF/A each value is limited to the conformance's number
    // range, each limited value reported as a warning to the document.
    void DoTextMatrix(const CTransformMatrix& matrix);

    // The text position. Each opens a text object when none is open and
    // changes only the pending line and text matrices; the next text written
    // moves there with the shortest operator ("T*", "TD", "Td" or "Tm")
    // relative to what the stream holds.
    void TextMatrix(const CTransformMatrix& matrix);
    // The line matrix moved by (tx, ty) in its own text space.
    void MoveToNextLine(double tx, double ty);
    // The line matrix's translation set to (x, y), or moved by (dx, dy).
    void SetTextPosition(double x, double y);
    void AdvanceTextPosition(double dx, double dy);

    // Codes of the current font as they stand, with "Tj" or with the "TJ"
    // writer of the base; the text matrix follows the codes' advances (it
    // stays without a current font). Codes of a font this document is still
    // building are marked used.
    void ShowText(const CString& codes);
    bool ShowTextWithAdjustment(const CContentOperand* elements, int count);

    // The advances of text (one per character, in text space: font size and
    // horizontal scaling applied) and whether every character had a code of
    // its own.
    struct TTextWidths {
        std::vector<double> advances;
        bool complete = true;
    };

    // Text of count characters (below 0: up to a terminating zero) in the
    // current font: Unicode values, or with unicode false codes (CIDs) of
    // the font. A character the font cannot show is replaced by a bullet, a
    // space or a question mark, and the result is false; null text writes
    // nothing and gives false. widths (may be null) prescribe the advance of
    // each character, written as "TJ" adjustments. The codes and glyphs used
    // are marked for subsetting.
    bool ShowText(const unsigned short* text, const double* widths, int count, bool unicode);
    // The advances ShowText would give the same text, in the pending state;
    // nothing is marked.
    TTextWidths GetWidths(const unsigned short* text, int count, bool unicode);
    // The same through the PDF fonts of the current font's compound font by
    // the code page each character of Unicode text needs, the font of the
    // last run left current. Fonts made without a compound font, and codes,
    // use the current font. A count of 0 writes nothing at all.
    bool ShowTextEx(const unsigned short* text, const double* widths, int count, bool unicode);
    TTextWidths GetWidthsEx(const unsigned short* text, int count, bool unicode);
    // The sum of GetWidthsEx's advances.
    double GetWidthEx(const unsigned short* text, int count, bool unicode);

    // Limit text matrices to the PDF/A number ranges; set for PDF/A
    // documents, cleared by callers that copy content unchecked.
    bool m_bPdfANumberCheck = false;

protected:
    const char* OnInlineColorSpaceName(const CObjectPtr& colorSpace) override;
    // The pending state, for subclasses that set its parameters directly
    // (overprint, blend mode, alpha source, smoothness, stroke adjustment,
    // leading, knockout and the transfer function: empty for none).
    CGraphicsState& GetPendingState() { return m_pending; }

private:
    // The document's conformance and the PDF/A flags it sets.
    void TakeCompliance();
    // Writes the accumulated change and resets it when it is no longer
    // within the tolerance of the identity.
    void WriteCtmChange(CTransformMatrix& change);
    void UpdateTransparency();
    void UpdateLineState();
    // Stroke adjustment, smoothness and transfer function in one
    // graphics-state dictionary; no transfer function is written /Identity.
    void UpdateDeviceParameters();
    void UpdateColor(bool stroke);
    void UpdateTextState(bool leading);
    // The "SMask" entry of a graphics-state parameter dictionary.
    void SetSoftMaskEntry(const CObjectPtr& value);

    // Text output (pdfcontentgeneratortext.cpp).
    struct TFontView;
    // One character as it is written: its code, the code's bytes (most
    // significant first) and its advance.
    struct TShownCode {
        int code;
        int length;
        unsigned char bytes[4];
        double advance;
    };
    // The last step of UpdateGS with text: the pending text position.
    void WriteTextPosition();
    // "Td" (or "TD" for leading) with the number form of positions.
    // Writes "tx ty" and op; tx and ty become the numbers as written.
    void WriteMove(double& tx, double& ty, const char* op);
    // The text matrix moved by an advance along the writing direction, and
    // written as it is.
    void MoveTextMatrix(double advance);
    // The advance of codes as they stand; used codes marked.
    double AdvanceOfCodes(const CString& codes);
    // The advance of one code (CID) with the text state of state.
    static double AdvanceOf(const CGraphicsState& state, int code, bool space);
    bool DropsNotdef() const { return m_compliance.IsPDFA() && m_compliance.GetPart() > 1; }
    // Writes the shown codes as "TJ" with adjustments to the target
    // advances; the advance the array really makes.
    double WriteAdjusted(const double* widths);
    // The soft-mask CTM split: every change so far moves before the mask.
    void FoldCtmChanges();

    CResources m_ownResources;
    CResources* m_pResources;
    CGraphicsState m_pending;
    CDocument* m_pDocument;
    CGraphicsState m_written;
    // The pending states of the open saves, innermost last.
    std::vector<CGraphicsState> m_saved;
    CCompliance m_compliance;
    bool m_bTextMatrixDirty = false;
    bool m_bPdfA1 = false;
    CTransformMatrix m_ctmBeforeMask;
    CTransformMatrix m_ctmAfterMask;
    // The /TK dictionaries, off and on, made once: the resources name the
    // same object once, so that every text object that switches knockout
    // does not add a state of its own.
    CObjectPtr m_knockoutStates[2];
    // The characters being shown, kept between calls.
    std::vector<TShownCode> m_shown;
};

}  // namespace PDF
