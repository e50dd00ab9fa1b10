// The content extractor: the extraction parser read through everything a page
// paints. Form XObjects and the cells of coloured tiling patterns are read in
// place, on a stack of levels kept by the extractor itself (no child
// parsers), so that their elements arrive in the one queue in painting order.
// Callers ask for the next text run, image, path or element.
//
// A level is prepared when a form is painted or a coloured tiling pattern is
// selected, entered at the next step and left when its content ends, with
// the graphics state restored to what it was before. A form or pattern being
// read is locked, so one that paints itself is reported (0x8041080E) and read
// once; levels go no deeper than the content parser's form nesting cap, and
// every operator and every level entered counts against the page's operator
// budget, so neither a long chain nor a chain that paints each child twice
// runs away.
//
// With annotation extraction on, the page's annotations follow its content,
// each placed by its rectangle as viewers place it: its normal appearance
// (for its appearance state) read in place, then its state's name or, for a
// widget without appearance stream, its field's value as a run of text at
// the rectangle's lower-left corner. An annotation without appearance, or a
// variable-text widget of a form that needs appearances, gets one generated
// first where the kinds asked for may show in it: that, and nothing else
// read here, changes the document.
//
// An extractor belongs to one thread, like its document.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "content/pdfcontentparserex.h"

namespace PDF {

class CContentExtractor : public CContentParserEx {
public:
    // The tokenizer's buffer of each entered level.
    static constexpr unsigned long kLevelBufferSize = 8192;

    CContentExtractor(CDocument* document, IByteStream* content, const CRect& box, int rotate);
    ~CContentExtractor() override;

    CContentExtractor(const CContentExtractor&) = delete;
    CContentExtractor& operator=(const CContentExtractor&) = delete;

    // Whether the page's annotations are read after its content; true.
    bool SetExtractAnnotations(bool extract);

    // Leaves every entered level, drops every saved graphics state, clears
    // the current one; then the extraction parser's Reset.
    void Reset(bool pageSetUp);
    void Reset() override { Reset(false); }

    // The next text run, with the marked-content identifier of its element;
    // null at the end. With take the caller owns it; otherwise it stays the
    // extractor's until the next call. A run may have no glyphs.
    CText* GetNextText(bool take);
    // The next image, owned by the extractor until the next call, with its
    // element's marked-content identifier; null at the end.
    CImage* GetNextImage();
    // The next path fragment, owned by the extractor; null at the end.
    IByteStream* GetNextPath();
    // Text, images and paths: the kind of the next element (TElement), 0 at
    // the end.
    int GetNextObject();

    // Steps through the current level, entering a level prepared by the
    // step and leaving levels whose content ended; kEndOfContent after the
    // page's content, kStopped when a handler or the budget stopped it.
    int GetNextElement() override;

    void OnInvokeFormXObject(const char* name) override;
    void OnStrokeColor(const CColor& color, const char* pattern) override;
    void OnFillColor(const CColor& color, const char* pattern) override;

    // Levels entered now; 0 is the page content.
    int GetDepth() const { return static_cast<int>(m_stack.size()); }

private:
    // What a level returns to.
    struct TLevel {
        CParserContext* context = nullptr;
        std::unique_ptr<CScanner> scanner;
        ZAZ::CBufferedInputStream* stream = nullptr;
        CObjectPtr form;
        bool locked = false;
        CTransformMatrix baseCTM;
        std::size_t states = 0;
        int graphicsObject = ePageDescription;
        bool pathOpen = false;
        bool compatibility = false;
    };
    // A level prepared by the last operator.
    struct TPrepared {
        std::unique_ptr<CParserContext> context;
        CByteStreamPtr content;
        CObjectPtr form;
    };

    // Reads until an element of kind wanted (of any kind for eNone) is
    // current; its kind, eNone at the end.
    int NextOf(int wanted);
    // Prepares the content of object (a form or a pattern) named name as the
    // next level after the caller's save; false, with nothing prepared, when
    // it is painting itself, too deep, over budget or unreadable.
    bool Admit(const CObjectPtr& object, const char* name);
    // Whether object is read at the current level or one enclosing it.
    bool IsOnStack(const CObjectPtr& object) const;
    // Enters the next annotation of the page, or queues its text; false
    // when none is left.
    bool ReadNextAnnotation();
    void ReadAnnotation(CAnnotation& annotation);
    bool MayGenerateAppearance(const CAnnotation& annotation) const;
    void EnterAppearance(const CAnnotation& annotation, const CObjectPtr& appearance);
    // Queues the text of the annotation read last, once its appearance is.
    void QueueAnnotationText();
    void Prepare(const CObjectPtr& object, const CByteStreamPtr& content);
    void OnPattern(const CObjectPtr& pattern);
    void Push();
    void Pop();
    void LeaveAll();

    std::vector<TLevel> m_stack;
    TPrepared m_next;
    // The form or pattern read at the current level, and whether this
    // extractor locked it.
    CObjectPtr m_pForm;
    bool m_bFormLocked = false;
    // The default space of the current level: a pattern's matrix maps into
    // it.
    CTransformMatrix m_baseCTM;
    bool m_bExtractAnnotations = true;
    // The page's annotation to read next, and the text and rectangle of the
    // one read last, queued after its appearance.
    int m_iAnnot = 0;
    std::u16string m_annotationText;
    CRect m_annotationRect;
};

}  // namespace PDF
