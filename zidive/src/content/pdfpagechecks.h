// Checks of a page's content by parsing it: the balance of saves and restores
// (CDocument::SanitizeContent), the use of colour (CDocument::HasColor) and
// whether an appearance paints anything (the flattening of annotations).
// Each is a content parser that overrides only the handlers it needs; both
// belong to one thread, like their document.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>

#include "content/pdfcontentparser.h"

namespace PDF {

class CImage;

// Counts restores without a save and saves left open, and notices whether
// the content changes the graphics state outside any save. Forms are not
// opened: their content cannot unbalance the page.
class CContentqQChecker : public CContentParser {
public:
    // Problems met in the content reach no error context of the document.
    CContentqQChecker(CDocument* document, IByteStream* stream, const CRect& box, int rotate);
    ~CContentqQChecker() override = default;

    void OnSave() override;
    void OnRestore() override;
    void OnCTM(const CTransformMatrix& matrix) override;
    void OnLineWidth(double) override { NoteStateChange(); }
    void OnLineCap(int) override { NoteStateChange(); }
    void OnLineJoin(int) override { NoteStateChange(); }
    void OnMiterLimit(double) override { NoteStateChange(); }
    void OnDashPattern(double*, int, double) override { NoteStateChange(); }
    void OnRenderingIntent(const char*) override { NoteStateChange(); }
    void OnFlatnessTolerance(double) override { NoteStateChange(); }
    void OnGraphicsStateParameters(const char*) override { NoteStateChange(); }
    void OnStrokeColorSpace(const char* name) override;
    void OnFillColorSpace(const char* name) override;
    void OnStrokeColor(const CColor& color, const char* pattern) override;
    void OnFillColor(const CColor& color, const char* pattern) override;
    void OnFillWithShading(const char*) override { m_bEmpty = false; }
    void OnIntersectClipping() override { NoteStateChange(); }
    void OnInvokeXObject(const char*) override { m_bEmpty = false; }
    void OnCharacterSpacing(double) override { NoteStateChange(); }
    void OnWordSpacing(double) override { NoteStateChange(); }
    void OnHorizontalScaling(double) override { NoteStateChange(); }
    void OnFont(const char*, double) override { NoteStateChange(); }
    void OnTextRenderingMode(int) override { NoteStateChange(); }
    void OnTextRise(double) override { NoteStateChange(); }
    // A clipping rendering mode counts through Tr, at the top level; below
    // it, its save restores the mode.
    void OnText(const CString&) override { m_bEmpty = false; }
    void OnBeginMarkedContent(const char*, CContentOperand*, int) override {}
    void OnEndMarkedContent() override {}

    // Whether the state changed at the top level.
    bool ChangesState() const { return m_bChangesState; }
    // Restores met while no save was open.
    long long UnbalancedRestores() const { return m_nUnbalancedRestores; }
    // Saves never restored: counted here, since the parser's stack stops at
    // kMaxSavedStates.
    long long OpenSaves() const { return m_nOpenSaves; }

private:
    bool AtTopLevel() const { return m_nOpenSaves == 0; }
    void NoteStateChange() {
        if (AtTopLevel()) m_bChangesState = true;
    }
    void NoteColorSpace(const char* name);
    void NoteColor(const CColor& color, const char* pattern);

    bool m_bChangesState = false;
    long long m_nUnbalancedRestores = 0;
    long long m_nOpenSaves = 0;
};

// Watches a page's drawing for anything chromatic and stops the parse at the
// first find. Forms and coloured tiling patterns are parsed by nested
// checkers that share one walk: its find, its verdicts of forms and patterns
// (by object and the resources they were parsed with, so a form painted many
// times is parsed once) and the forms on the current path (a form met again
// on its own path contains itself and is not parsed again). Image verdicts
// are kept in the document.
class CColorChecker : public CContentParser {
public:
    CColorChecker(CDocument* document, IByteStream* stream, const CRect& box, int rotate);
    ~CColorChecker() override;

    CScanner::TToken GetNextOperator() override;
    CContentParser* OnCreate(CDocument* document, IByteStream* stream, const CRect& box, int rotate) override;
    void OnGraphicsStateParameters(const char*) override {}
    void OnStrokeColor(const CColor& color, const char* pattern) override;
    void OnFillColor(const CColor& color, const char* pattern) override;
    void OnFillWithShading(const char*) override { Found(); }
    void OnInlineImage(const CObjectPtr& image) override;
    void OnInvokeXObject(const char* name) override;
    void OnInvokeFormXObject(const char* name) override;
    void OnFont(const char*, double) override {}
    void OnText(const CString&) override {}
    void OnAdjustment(double) override {}

    bool HasColor() const { return m_pWalk->found; }
    void CheckColor(CImage& image);
    // Parses a form or a coloured tiling pattern, named name in the
    // resources, unless it is on the current path or was parsed with the
    // same resources before.
    void CheckFormXObject(const CObjectPtr& form, const char* name);
    void CheckPattern(const CObjectPtr& pattern, const char* name);

private:
    struct CWalk {
        bool found = false;
        // Objects and resources held, so that their addresses stay theirs.
        std::map<std::pair<const CObject*, const CObject*>, std::pair<CObjectPtr, CObjectPtr>> parsed;
        std::set<const CObject*> path;
    };
    void Found() { m_pWalk->found = true; }
    void CheckValue(const CColorSpace* space, const CColor& color, const CObjectPtr& pattern,
                    const char* name);
    bool ScanSamples(CImage& image);

    std::shared_ptr<CWalk> m_pWalk = std::make_shared<CWalk>();
};

// Tells whether content paints anything and ends the parse at the first
// painting operator, so that a large appearance is not read in full.
// Graphics states, colours, text and marked content are not evaluated: all
// content counts as visible. Any XObject invoked counts as painting, a form
// that draws nothing too, so its content is never opened.
class CContentChecker : public CContentParser {
public:
    CContentChecker(CDocument* document, IByteStream* stream, const CRect& box, int rotate)
        : CContentParser(document, stream, box, rotate) {}
    ~CContentChecker() override = default;

    CScanner::TToken GetNextOperator() override;
    void OnGraphicsStateParameters(const char*) override {}
    void OnStrokeColorSpace(const char*) override {}
    void OnFillColorSpace(const char*) override {}
    void OnStrokeColor(const CColor&, const char*) override {}
    void OnFillColor(const CColor&, const char*) override {}
    void OnFillWithShading(const char*) override {}
    void OnText(const CString&) override {}
    void OnBeginMarkedContent(const char*, CContentOperand*, int) override {}
    void OnEndMarkedContent() override {}
    void OnInvokeXObject(const char*) override { m_bEmpty = false; }

    bool Paints() const { return !m_bEmpty; }
};

}  // namespace PDF
