/*
 * Drives a content parse whose handlers write what they read into a generator, so the output is
 * rebuilt from operators, not bytes. CopyContent creates the generator and must run first; before
 * it the generator is null and nothing is written. The state handlers let the base parser update
 * m_gs before they forward, and some then read the result back from m_gs. Path segments gather in
 * m_path and reach the generator at the next painting operator. Resource names, those of XObjects
 * apart, pass through CopyResource, CopyOnce and AddToTarget, which settles the name the output
 * uses.
 */
#include "content/pdfcontentcopier.h"

#include <cstring>

#include "zidive/color/pdfcolor.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/file/pdftraverser.h"
#include "zidive/font/pdffont.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {

namespace {

// The names the target's resources give copies that cannot keep the
// source's name, by category.
const char* NameFormat(const char* category) {
    static constexpr std::pair<const char*, const char*> kFormats[] = {
        {"ColorSpace", "CS%d"}, {"Pattern", "P%d"},  {"Font", "F%d"},
        {"ExtGState", "GS%d"},  {"Shading", "Sh%d"}, {"Properties", "MC%d"}};
    // The whole category name has to match: "Font" gives "F%d", while a category outside the table
    // falls through to "R%d".
    for (const auto& [name, format] : kFormats) {
        if (std::strcmp(name, category) == 0) return format;
    }
    return "R%d";
}

// The entries of a graphics-state dictionary that the parser hands to the
// handlers of their operators, and so to the generator's tracked state.
bool SetsTrackedState(const CObjectPtr& state) {
    if (state == nullptr || !state->IsDictionary()) return false;
    // One key is enough. A dictionary with LW and CA counts, one with CA alone does not, and the
    // caller then skips its extra state update.
    for (const char* key : {"LW", "LC", "LJ", "ML", "D", "RI", "FL", "Font"}) {
        if (state->GetEntry(key) != nullptr) return true;
    }
    return false;
}

bool IsDeviceSpace(DOC::IColorSpace::TType type) {
    return type == DOC::IColorSpace::eDeviceGray || type == DOC::IColorSpace::eDeviceRGB ||
           type == DOC::IColorSpace::eDeviceCMYK;
}

}  // namespace

CContentCopier::CContentCopier(CDocument* source, IByteStream* content, const CRect& box, int rotate,
                               CDocument* target, CObjectCopier* copier)
    : CContentParser(source, content, box, rotate), m_pTarget(target), m_pCopier(copier) {
    m_bCheckNumbers = true;
}

CContentCopier::~CContentCopier() = default;

// Past the null test of target, OnBegin and OnEnd are called in pairs, also when the parse fails.
// The generator is dropped before that test, so a call refused for want of a target leaves no
// generator of an earlier call behind.
bool CContentCopier::CopyContent(CParserContext* context, CGeneratorContext* target, IByteStream* output,
                                 bool compatibility) {
    m_pGeneratorContext = target;
    m_pGenerator.reset();
    if (target == nullptr) return false;
    m_pGenerator = std::make_unique<CContentGeneratorEx>(m_pTarget, target->m_resources, output);
    if (m_bInherited) m_pGenerator->SetGSInherited(false);
    // The generator checks numbers unless the parser's own check, switched on in the constructor,
    // has been switched off since.
    if (!m_bCheckNumbers) m_pGenerator->m_bPdfANumberCheck = false;
    if (context != nullptr) {
        // Device colour operators use these spaces without naming them, so no handler would ever
        // ask for them and they are copied up front. They go in under their fixed names and not
        // through AddToTarget, because a Default space under another name would no longer be
        // found.
        for (const char* name : {"DefaultRGB", "DefaultCMYK", "DefaultGray"}) {
            const CObjectPtr space = context->m_resources.GetResource("ColorSpace", name);
            if (space == nullptr) continue;
            const CObjectPtr copy = CopyDefaultColorSpace(name, space);
            if (copy != nullptr) target->m_resources.AddResource("ColorSpace", name, copy);
        }
    }
    OnBegin(context);
    // After a successful parse the saves still open are undone through OnRestore and not by
    // clearing the stack, so that each restore is also written to the output before the stream is
    // ended.
    if (context != nullptr && GetInput() != nullptr && ParseContent(context, compatibility)) {
        while (m_gsStack.size() > 0) OnRestore();
        OnEnd();
        return m_pGenerator->EndStream();
    }
    OnEnd();
    return false;
}

// Resources ---------------------------------------------------------------

CObjectPtr CContentCopier::CopyDefaultColorSpace(const char*, const CObjectPtr& colorSpace) {
    // Shares the cache and the hook of ordinary colour spaces: a space that is both a Default
    // space and a named one gets a single copy, and an override of CopyColorSpace takes effect
    // here too.
    return CopyOnce(colorSpace, &CContentCopier::CopyColorSpace);
}

// Without an object copier the copy is empty. CopyResource then adds nothing to the target and
// keeps the source's name in the content; the other hooks below follow the same rule.
CObjectPtr CContentCopier::CopyExtGState(const CObjectPtr& state) {
    return m_pCopier != nullptr ? m_pCopier->OnTraverse(state) : CObjectPtr();
}

// Serves named spaces, Default spaces, spaces selected by family name and those of inline images,
// so an override has to cope with all four.
CObjectPtr CContentCopier::CopyColorSpace(const CObjectPtr& colorSpace) {
    return m_pCopier != nullptr ? m_pCopier->OnTraverse(colorSpace) : CObjectPtr();
}

CObjectPtr CContentCopier::CopyPattern(const CObjectPtr& pattern) {
    return m_pCopier != nullptr ? m_pCopier->OnTraverse(pattern) : CObjectPtr();
}

// Called for the font the parser resolved, which need not be an entry of the source's resources.
// An empty result makes OnFont write no font at all.
CObjectPtr CContentCopier::CopyFont(const CObjectPtr& font) {
    return m_pCopier != nullptr ? m_pCopier->OnTraverse(font) : CObjectPtr();
}

CObjectPtr CContentCopier::CopyShading(const CObjectPtr& shading) {
    return m_pCopier != nullptr ? m_pCopier->OnTraverse(shading) : CObjectPtr();
}

CObjectPtr CContentCopier::CopyProperties(const CObjectPtr& properties) {
    return m_pCopier != nullptr ? m_pCopier->OnTraverse(properties) : CObjectPtr();
}

// The hook is a pointer to a virtual member, so a derived class's override is what runs. The key
// is the source object alone, without the hook: an object already copied as one kind is returned
// as it is when asked for as another.
CObjectPtr CContentCopier::CopyOnce(const CObjectPtr& source, TCopyHook hook) {
    if (source == nullptr) return CObjectPtr();
    const auto known = m_copies.find(source.Get());
    // An empty copy is remembered as well, so a resource that a hook left out is not tried again
    // each time the content names it.
    if (known != m_copies.end()) return known->second.second;
    CObjectPtr copy = (this->*hook)(source);
    // The pair holds a reference to the source. Without it the object could be freed during the
    // copy and a new one placed at the same address, which would then be given the wrong copy.
    m_copies.emplace(source.Get(), std::make_pair(source, copy));
    return copy;
}

// There are three cases. A free name is taken, a name that already holds this very copy is used
// again, and a name that holds something else leads to a new one. If the source's F1 meets another
// font under F1 in the target, the copy is added with the format "F%d" and the content has to use
// the name that comes back.
const char* CContentCopier::AddToTarget(const char* category, const char* name, const CObjectPtr& copy) {
    CResources& resources = m_pGeneratorContext->m_resources;
    const CObjectPtr present = resources.GetResource(category, name);
    if (present == nullptr) {
        resources.AddResource(category, name, copy);
        return name;
    }
    // Objects are compared by identity, not by content. This works because CopyOnce returns the
    // same copy for the same source, so the second use of a resource ends here and does not add
    // another entry.
    if (present.Get() == copy.Get()) return name;
    // Another stream's resource holds the name: this one must not paint
    // with it.
    const char* own = resources.AddResource(m_pTarget, category, NameFormat(category), copy);
    return own != nullptr ? own : name;
}

// Looks in the resources of the context being parsed, so it gives an empty result before a context
// is set as well as for an unknown name.
CObjectPtr CContentCopier::SourceResource(const char* category, const char* name) const {
    return m_pContext != nullptr ? m_pContext->m_resources.GetResource(category, name) : CObjectPtr();
}

// The result is null only when name is null. Callers that compare it with strcmp count on this and
// have to rule out a null name first.
const char* CContentCopier::CopyResource(const char* category, const char* name, TCopyHook hook) {
    if (m_pGeneratorContext == nullptr || name == nullptr) return name;
    const CObjectPtr copy = CopyOnce(SourceResource(category, name), hook);
    return copy != nullptr ? AddToTarget(category, name, copy) : name;
}

// Graphics state ----------------------------------------------------------

void CContentCopier::OnSave() {
    // The base parser decides whether the save takes place, and the depth tells the outcome: from
    // 3 to 4 a save is written, while a depth that stays at 3 writes nothing. Writing it
    // regardless would leave the output with more saves than the stack has, and the closing loop
    // of CopyContent would not balance them.
    const std::size_t depth = m_gsStack.size();
    CContentParser::OnSave();
    if (m_pGenerator != nullptr && m_gsStack.size() > depth) m_pGenerator->Save();
}

void CContentCopier::OnRestore() {
    const std::size_t depth = m_gsStack.size();
    // A restore with no save before it is dropped here, so the output does not restore below its
    // own start.
    if (depth == 0) return;
    CContentParser::OnRestore();
    if (m_pGenerator != nullptr && m_gsStack.size() < depth) m_pGenerator->Restore();
}

void CContentCopier::OnCTM(const CTransformMatrix& matrix) {
    // The base handler keeps m_gs in step for the code that reads it later, and the generator gets
    // the same operand. The simple state and text handlers below follow this pattern.
    CContentParser::OnCTM(matrix);
    if (m_pGenerator != nullptr) m_pGenerator->CTM(matrix);
}

void CContentCopier::OnLineWidth(double width) {
    CContentParser::OnLineWidth(width);
    if (m_pGenerator != nullptr) m_pGenerator->LineWidth(width);
}

void CContentCopier::OnLineCap(int cap) {
    CContentParser::OnLineCap(cap);
    if (m_pGenerator != nullptr) m_pGenerator->LineCap(cap);
}

void CContentCopier::OnLineJoin(int join) {
    CContentParser::OnLineJoin(join);
    if (m_pGenerator != nullptr) m_pGenerator->LineJoin(join);
}

void CContentCopier::OnMiterLimit(double limit) {
    CContentParser::OnMiterLimit(limit);
    if (m_pGenerator != nullptr) m_pGenerator->MiterLimit(limit);
}

void CContentCopier::OnDashPattern(double* values, int count, double phase) {
    CContentParser::OnDashPattern(values, count, phase);
    // Passes the dash as the parser stored it and not the raw operands, so the base call has to
    // come first.
    if (m_pGenerator != nullptr) m_pGenerator->DashPattern(m_gs.m_dDash, m_gs.m_nDash, m_gs.m_dDashPhase);
}

void CContentCopier::OnRenderingIntent(const char* name) {
    CContentParser::OnRenderingIntent(name);
    if (m_pGenerator != nullptr) m_pGenerator->RenderingIntent(name);
}

void CContentCopier::OnFlatnessTolerance(double flatness) {
    CContentParser::OnFlatnessTolerance(flatness);
    if (m_pGenerator != nullptr) m_pGenerator->FlatnessTolerance(flatness);
}

void CContentCopier::OnGraphicsStateParameters(const char* name) {
    // The resource is copied before the base handler goes through the entries, and the name
    // returned here is the one written further down. It can differ from the name the source used,
    // which the lookups in the source still need.
    const char* copied = CopyResource("ExtGState", name, &CContentCopier::CopyExtGState);
    // The entries reach the generator's requested state through the
    // handlers of their operators.
    CContentParser::OnGraphicsStateParameters(name);
    if (m_pGenerator == nullptr) return;
    // Suppose the width was 1 and the dictionary sets LW to 3. If the generator still took 1 to be
    // in force, a following width of 1 would look unchanged and be left out, and the line would be
    // drawn at 3.
    m_pGenerator->SetGraphicsStateParameters(copied);
    // What the dictionary set is now in force: the generator writes it once
    // more, so that it knows the stream's state and writes a later change
    // back to an earlier value.
    if (SetsTrackedState(SourceResource("ExtGState", name))) m_pGenerator->UpdateGS(InTextObject(), false);
}

// Colour ------------------------------------------------------------------

void CContentCopier::SelectColorSpace(const char* name, bool stroke) {
    CColorSpace* space = stroke ? m_gs.m_pStrokeColorSpace : m_gs.m_pFillColorSpace;
    // A device space writes nothing here: SelectColor hands it over together with its components.
    // The space is read from m_gs, so the base handler must already have selected it.
    if (space == nullptr || m_pGenerator == nullptr || IsDeviceSpace(space->GetType())) return;
    const char* copied = name;
    if (SourceResource("ColorSpace", name) != nullptr) {
        copied = CopyResource("ColorSpace", name, &CContentCopier::CopyColorSpace);
    } else if (m_pGeneratorContext != nullptr) {
        // A space named by its family: the Pattern space without a space
        // of its own.
        const CObjectPtr& definition = *space;
        // If the space has a definition it is copied like a named one. Without a definition, or
        // with an empty copy, the plain name Pattern is stored as the entry, so the name the
        // content uses still resolves.
        const CObjectPtr copy =
            definition != nullptr ? CopyOnce(definition, &CContentCopier::CopyColorSpace) : CObjectPtr();
        copied =
            AddToTarget("ColorSpace", name, copy != nullptr ? copy : CObjectPtr(new CNameObject("Pattern")));
    }
    if (stroke) {
        m_pGenerator->StrokeColorSpace(copied);
    } else {
        m_pGenerator->FillColorSpace(copied);
    }
}

void CContentCopier::OnStrokeColorSpace(const char* name) {
    CContentParser::OnStrokeColorSpace(name);
    SelectColorSpace(name, true);
}

void CContentCopier::OnFillColorSpace(const char* name) {
    CContentParser::OnFillColorSpace(name);
    SelectColorSpace(name, false);
}

// The pattern is tested first because an uncoloured pattern comes with components as well as a
// name, and both have to reach the generator.
void CContentCopier::SelectColor(const CColor& color, const char* pattern, bool stroke) {
    CColorSpace* space = stroke ? m_gs.m_pStrokeColorSpace : m_gs.m_pFillColorSpace;
    if (space == nullptr || m_pGenerator == nullptr) return;
    if (pattern != nullptr) {
        m_pGenerator->SetColor(color, CopyResource("Pattern", pattern, &CContentCopier::CopyPattern), stroke);
    } else if (IsDeviceSpace(space->GetType())) {
        // For a red fill in DeviceRGB this passes the space and the components 1, 0, 0 in one
        // call, which makes up for the selection that SelectColorSpace left out.
        m_pGenerator->SetColorSpaceAndColor(space->GetType(), color.m_components, stroke);
    } else {
        m_pGenerator->SetColor(color, nullptr, stroke);
    }
}

void CContentCopier::OnStrokeColor(const CColor& color, const char* pattern) {
    CContentParser::OnStrokeColor(color, pattern);
    SelectColor(color, pattern, true);
}

void CContentCopier::OnFillColor(const CColor& color, const char* pattern) {
    CContentParser::OnFillColor(color, pattern);
    SelectColor(color, pattern, false);
}

// Paths and painting ------------------------------------------------------

void CContentCopier::OnMove(double x, double y) {
    // The path handlers do not call the base class: segments only collect in m_path until a
    // painting operator flushes them.
    m_path.MoveTo(x, y);
}

void CContentCopier::OnLine(double x, double y) {
    // A segment needs a current point, so a line or curve that comes before any move or rectangle
    // is dropped. The same holds right after painting, since FlushPath sets the count back to 0.
    if (m_path.m_nCount > 0) m_path.LineTo(x, y);
}

void CContentCopier::OnCurve(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (m_path.m_nCount > 0) m_path.CurveTo(x1, y1, x2, y2, x3, y3);
}

void CContentCopier::OnRectangle(double x, double y, double w, double h) {
    m_path.Rectangle(x, y, w, h);
}

void CContentCopier::OnFillMode(bool evenOdd) {
    if (m_pGenerator != nullptr) m_pGenerator->SetFillMode(evenOdd);
}

void CContentCopier::OnClipPathFillMode(bool evenOdd) {
    if (m_pGenerator != nullptr) m_pGenerator->SetClipPathFillMode(evenOdd);
}

// Must run before the painting call, because a clip operator belongs between the construction of
// the path and the operator that paints or ends it. A clip requested without any path is
// forgotten.
void CContentCopier::FlushPath() {
    if (m_path.m_nCount > 0 && m_pGenerator != nullptr) {
        m_path.Generate(m_pGenerator.get());
        if (m_bClipPending) m_pGenerator->SetClipPath();
    }
    // The storage stays for the next path.
    m_path.m_nCount = 0;
    m_bClipPending = false;
}

void CContentCopier::OnStroke() {
    FlushPath();
    if (m_pGenerator != nullptr) m_pGenerator->StrokePath();
}

void CContentCopier::OnFill() {
    FlushPath();
    if (m_pGenerator != nullptr) m_pGenerator->FillPath();
}

void CContentCopier::OnStrokeAndFill() {
    FlushPath();
    if (m_pGenerator != nullptr) m_pGenerator->StrokeAndFillPath();
}

void CContentCopier::OnEndPath() {
    // A rectangle followed by a clip and an end of path goes like this: the rectangle lands in
    // m_path, the clip only sets m_bClipPending, and here the rectangle, the clip and the end
    // without painting are written in that order.
    FlushPath();
    if (m_pGenerator != nullptr) m_pGenerator->EndNoPaintPath();
}

void CContentCopier::OnFillWithShading(const char* name) {
    // Returning before the flush keeps a path under construction for the next painting operator.
    if (name == nullptr || m_pGenerator == nullptr) return;
    FlushPath();
    m_pGenerator->FillWithShading(CopyResource("Shading", name, &CContentCopier::CopyShading));
}

// Images and XObjects -----------------------------------------------------

void CContentCopier::OnInlineImage(const CObjectPtr& image) {
    if (image == nullptr || m_pGenerator == nullptr) return;
    const CObjectPtr dictionary = image->GetValueObject();
    if (dictionary == nullptr) return;
    // Inline images may use the short key or the full one. The key found is kept so that a changed
    // name replaces that same entry.
    const char* key = dictionary->GetEntry("CS") != nullptr ? "CS" : "ColorSpace";
    const CObjectPtr space = dictionary->GetEntry(key);
    // A name that is not in the source's resources, such as DeviceRGB in the usual case, is left
    // as it stands.
    if (space != nullptr && space->IsName() && SourceResource("ColorSpace", space->GetName()) != nullptr) {
        const char* copied = CopyResource("ColorSpace", space->GetName(), &CContentCopier::CopyColorSpace);
        // This changes the dictionary of the parsed image itself, and only when the copy had to
        // take another name.
        if (std::strcmp(copied, space->GetName()) != 0) dictionary->AddEntry(key, new CNameObject(copied));
    }
    if (m_pTarget != nullptr && m_pTarget->GetCompliance().IsPDFA()) dictionary->DeleteEntry("I");
    m_pGenerator->InlineImage(dictionary, image->GetStream());
}

void CContentCopier::OnInvokeXObject(const char* name) {
    // The base handler is not called, so the form's content is not parsed here and the content has
    // to be marked as painting by hand.
    m_bEmpty = false;
    if (m_pGenerator != nullptr) m_pGenerator->InvokeXObject(name);
}

// Text --------------------------------------------------------------------

void CContentCopier::OnBeginText() {
    CContentParser::OnBeginText();
    if (m_pGenerator != nullptr) m_pGenerator->BeginText();
}

void CContentCopier::OnEndText() {
    CContentParser::OnEndText();
    if (m_pGenerator != nullptr) m_pGenerator->EndText();
}

void CContentCopier::OnMoveToNextLine(double tx, double ty) {
    CContentParser::OnMoveToNextLine(tx, ty);
    if (m_pGenerator != nullptr) m_pGenerator->MoveToNextLine(tx, ty);
}

void CContentCopier::OnTextMatrix(CTransformMatrix& matrix) {
    CContentParser::OnTextMatrix(matrix);
    if (m_pGenerator != nullptr) m_pGenerator->TextMatrix(matrix);
}

void CContentCopier::OnCharacterSpacing(double spacing) {
    CContentParser::OnCharacterSpacing(spacing);
    if (m_pGenerator != nullptr) m_pGenerator->CharacterSpacing(spacing);
}

void CContentCopier::OnWordSpacing(double spacing) {
    CContentParser::OnWordSpacing(spacing);
    if (m_pGenerator != nullptr) m_pGenerator->WordSpacing(spacing);
}

void CContentCopier::OnHorizontalScaling(double scaling) {
    CContentParser::OnHorizontalScaling(scaling);
    if (m_pGenerator != nullptr) m_pGenerator->HorizontalScaling(scaling);
}

void CContentCopier::OnTextLeading(double leading) {
    CContentParser::OnTextLeading(leading);
    if (m_pGenerator != nullptr) m_pGenerator->TextLeading(leading);
}

void CContentCopier::OnTextRenderingMode(int mode) {
    CContentParser::OnTextRenderingMode(mode);
    if (m_pGenerator != nullptr) m_pGenerator->TextRenderingMode(mode);
}

void CContentCopier::OnTextRise(double rise) {
    CContentParser::OnTextRise(rise);
    if (m_pGenerator != nullptr) m_pGenerator->TextRise(rise);
}

void CContentCopier::OnFont(const char* name, double size) {
    // The base handler resolves the name to a font in m_gs, possibly a substitute, and everything
    // below works from that font.
    CContentParser::OnFont(name, size);
    CFont* font = m_gs.m_pFont;
    if (font == nullptr || m_pGenerator == nullptr || m_pGeneratorContext == nullptr) return;
    const CObjectPtr& source = *font;
    const CObjectPtr copy = CopyOnce(source, &CContentCopier::CopyFont);
    if (copy == nullptr) return;
    // A font that stands in for an unknown one has no name in the source;
    // the generator names it in the target's resources alone.
    if (SourceResource("Font", name) != nullptr && m_pContext->m_resources.GetFont(m_pDocument, name) == font)
        AddToTarget("Font", name, copy);
    // The generator gets a font of the target document, built from the copy. This comes after
    // AddToTarget so that the copy is already present under the source's name where it has one.
    m_pGenerator->SetFont(CFont::Create(m_pTarget, copy));
    m_pGenerator->SetFontSize(m_gs.m_dFontSize);
}

void CContentCopier::OnShowText(const CString& text) {
    // The order is reversed here: the text is written first, because showing it moves the parser's
    // text position on.
    if (m_pGenerator != nullptr) m_pGenerator->ShowText(text);
    CContentParser::OnShowText(text);
}

void CContentCopier::OnShowTextWithAdjustment(CContentOperand* elements, int count) {
    if (m_pGenerator != nullptr) m_pGenerator->ShowTextWithAdjustment(elements, count);
    CContentParser::OnShowTextWithAdjustment(elements, count);
}

// Marked content ----------------------------------------------------------

void CContentCopier::CopyMarkedContentProperties(CContentOperand* properties, int count) {
    // Only a single name operand refers to the Properties resources. A dictionary written inline
    // has no name and passes through as it is.
    if (count != 1 || properties == nullptr || properties->Name() == nullptr) return;
    const char* name = properties->Name();
    const char* copied = CopyResource("Properties", name, &CContentCopier::CopyProperties);
    // The operand is changed in place, so the caller, which passes the same operand on to the
    // generator, writes the new name.
    if (std::strcmp(copied, name) != 0) properties->m_name = CName(copied);
}

void CContentCopier::OnBeginMarkedContent(const char* tag, CContentOperand* properties, int count) {
    if (m_pGenerator == nullptr) return;
    CopyMarkedContentProperties(properties, count);
    m_pGenerator->BeginMarkedContent(tag, properties, count);
}

void CContentCopier::OnDesignateMarkedContentPoint(const char* tag, CContentOperand* properties, int count) {
    if (m_pGenerator == nullptr) return;
    CopyMarkedContentProperties(properties, count);
    m_pGenerator->DesignateMarkedContentPoint(tag, properties, count);
}

void CContentCopier::OnEndMarkedContent() {
    if (m_pGenerator != nullptr) m_pGenerator->EndMarkedContent();
}

}  // namespace PDF
