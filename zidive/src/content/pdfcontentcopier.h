// Copies a content stream of one document into a new content stream of
// another. The copier parses the source operator by operator, keeping the
// parser's graphics state as the parser's own handlers do, and writes every
// operator again through a state-tracking content generator. Every resource
// an operator names (colour spaces with the Default spaces, patterns, fonts,
// graphics-state dictionaries, shadings, property lists, the named colour
// space of an inline image) is copied by an object copier into the target's
// resources under the source's name; when the target holds a different
// object under that name, the copy gets a name of its own, which the copied
// content then uses. A font that stands in for one the source lacks goes
// into the target's resources alone. XObjects are not copied: their
// invocation is written under the source's name and their resources are
// left to the caller.
//
// Unlike a parse for display, optional content is not followed: content
// inside hidden optional content is copied like any other. Saves the source
// leaves open are restored at the end. Unknown resource names are reported
// to the copier's error context as the parser reports them, and the copy
// goes on; after an unknown colour space its operator is not written.
// One thread at a time, like the documents.
#pragma once

#include <memory>
#include <unordered_map>
#include <utility>

#include "content/pdfcontentgeneratorex.h"
#include "content/pdfcontentparser.h"
#include "zidive/content/pdfpath.h"

namespace PDF {

class CObjectCopier;

// The target of one copy: the resources dictionary that receives the copied
// resources and through which the generator names them.
class CGeneratorContext {
public:
    explicit CGeneratorContext(const CObjectPtr& resources) : m_resources(resources) {}
    virtual ~CGeneratorContext() = default;

    CResources m_resources;
};

class CContentCopier : public CContentParser {
public:
    // source, content, box and rotate as for the content parser, which then
    // checks number operands; target receives the copy through copier (from
    // the source's file into the target's). Neither is owned.
    CContentCopier(CDocument* source, IByteStream* content, const CRect& box, int rotate, CDocument* target,
                   CObjectCopier* copier);
    ~CContentCopier() override;

    // The next CopyContent writes every parameter the copied content sets,
    // as for content whose state is inherited from where it is used.
    void SetGSInherited() { m_bInherited = true; }
    // Copies the content of context (the source's resources) into output,
    // its resources into the target's (both borrowed for the call); the
    // generated stream's end result, or false when nothing could be parsed
    // (the stream is then left unended).
    bool CopyContent(CParserContext* context, CGeneratorContext* target, IByteStream* output,
                     bool compatibility);

    // The copier's own overridables, after the parser's.
    virtual void OnBegin(CParserContext*) {}
    virtual void OnEnd() {}
    // The copy of a resource of each kind: the object copier's, empty to
    // leave the resource out. The Default space's name is not used.
    virtual CObjectPtr CopyDefaultColorSpace(const char* name, const CObjectPtr& colorSpace);
    virtual CObjectPtr CopyExtGState(const CObjectPtr& state);
    virtual CObjectPtr CopyColorSpace(const CObjectPtr& colorSpace);
    virtual CObjectPtr CopyPattern(const CObjectPtr& pattern);
    virtual CObjectPtr CopyFont(const CObjectPtr& font);
    virtual CObjectPtr CopyShading(const CObjectPtr& shading);
    virtual CObjectPtr CopyProperties(const CObjectPtr& properties);

    void OnSave() override;
    void OnRestore() override;
    void OnCTM(const CTransformMatrix& matrix) override;
    void OnLineWidth(double width) override;
    void OnLineCap(int cap) override;
    void OnLineJoin(int join) override;
    void OnMiterLimit(double limit) override;
    void OnDashPattern(double* values, int count, double phase) override;
    void OnRenderingIntent(const char* name) override;
    void OnFlatnessTolerance(double flatness) override;
    void OnGraphicsStateParameters(const char* name) override;
    void OnStrokeColorSpace(const char* name) override;
    void OnFillColorSpace(const char* name) override;
    void OnStrokeColor(const CColor& color, const char* pattern) override;
    void OnFillColor(const CColor& color, const char* pattern) override;
    void OnFillWithShading(const char* name) override;
    void OnMove(double x, double y) override;
    void OnLine(double x, double y) override;
    void OnCurve(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void OnRectangle(double x, double y, double w, double h) override;
    void OnIntersectClipping() override { m_bClipPending = true; }
    void OnClosePath() override { m_path.CloseSubpath(); }
    void OnFillMode(bool evenOdd) override;
    void OnClipPathFillMode(bool evenOdd) override;
    void OnStroke() override;
    void OnFill() override;
    void OnStrokeAndFill() override;
    void OnEndPath() override;
    void OnInlineImage(const CObjectPtr& image) override;
    void OnInvokeXObject(const char* name) override;
    void OnBeginText() override;
    void OnEndText() override;
    void OnMoveToNextLine(double tx, double ty) override;
    void OnTextMatrix(CTransformMatrix& matrix) override;
    void OnCharacterSpacing(double spacing) override;
    void OnWordSpacing(double spacing) override;
    void OnHorizontalScaling(double scaling) override;
    void OnTextLeading(double leading) override;
    void OnFont(const char* name, double size) override;
    void OnTextRenderingMode(int mode) override;
    void OnTextRise(double rise) override;
    void OnShowText(const CString& text) override;
    void OnShowTextWithAdjustment(CContentOperand* elements, int count) override;
    void OnBeginMarkedContent(const char* tag, CContentOperand* properties, int count) override;
    void OnDesignateMarkedContentPoint(const char* tag, CContentOperand* properties, int count) override;
    void OnEndMarkedContent() override;

private:
    using TCopyHook = CObjectPtr (CContentCopier::*)(const CObjectPtr&);

    // The copy of source by hook, taken once per source object.
    CObjectPtr CopyOnce(const CObjectPtr& source, TCopyHook hook);
    // Puts copy into the target's category under name, or under a name of
    // its own when name holds another object; the name it is found under.
    const char* AddToTarget(const char* category, const char* name, const CObjectPtr& copy);
    // The entry name of the source's category; empty without one.
    CObjectPtr SourceResource(const char* category, const char* name) const;
    // The source's resource name of category copied into the target: the
    // name the copied content uses for it (name itself when the source has
    // no such resource, or its copy is empty).
    const char* CopyResource(const char* category, const char* name, TCopyHook hook);
    // The colour space of one side selected by name.
    void SelectColorSpace(const char* name, bool stroke);
    void SelectColor(const CColor& color, const char* pattern, bool stroke);
    // Writes the path under construction and hands on a pending clip.
    void FlushPath();
    // Properties named by a marked-content operator copied, the operand
    // renamed when the copy took a name of its own.
    void CopyMarkedContentProperties(CContentOperand* properties, int count);
    bool InTextObject() const { return m_iGraphicsObject == eTextObject; }

    CDocument* m_pTarget;
    CGeneratorContext* m_pGeneratorContext = nullptr;
    CObjectCopier* m_pCopier;
    bool m_bInherited = false;
    std::unique_ptr<CContentGeneratorEx> m_pGenerator;
    CPath m_path;
    bool m_bClipPending = false;
    // Copies by source object, each kept with its source: a direct
    // dictionary named many times is copied once and keeps one name.
    std::unordered_map<const CObject*, std::pair<CObjectPtr, CObjectPtr>> m_copies;
};

}  // namespace PDF
