// Type 3 fonts of PDF documents seen through the format-neutral model, and
// their glyph procedures: small content streams, one per glyph name in the
// font's CharProcs, each a content owner whose content can be read and
// written as operators.
//
// What a glyph draws can depend on the graphics state where it is shown (a
// glyph that sets no colour paints in the current one), so both are
// context-dependent resources: each keeps the state it was read under, its
// knockout flag and the parameters its content reads from there. The
// document's resource cache gives one adapter per such context
// (CResources::CreateType3Font and CreateCharProc in pdfdoc.h).
//
// The adapters hold neither their PDF font nor their document with a
// reference (a glyph procedure holds its stream with one); the document
// makes those it made forget it when it goes, so that a caller that keeps
// one longer gets its failure answers. One thread at a time.
#pragma once

#include <string>

#include "zidive/document/pdfdocument.h"
#include "zidive/pdfdoc/pdfdoc.h"
#include "zidive/pdfdoc/pdfdocfont.h"

namespace PDF {
class CType3Font;
}  // namespace PDF

namespace PDFDOC {

// One glyph procedure. Read from a font, it is classified by a scan of its
// content for d0 and d1 (see the constructor); made anew, it takes the
// values it was made with and holds a one-space placeholder until its
// content generator is released.
class CCharProc : public ZAZ::CObject,
                  public DOC::ICharProc,
                  public IContent,
                  public IContextDependentResource {
public:
    // The conservative dependency of a procedure whose content has not been
    // read: every parameter.
    static constexpr CGraphicsState::TParam kUndetermined = CGraphicsState::eAll;

    // A procedure read from a font under state. The last d0 or d1 of the
    // content decides: d1 gives an uncoloured glyph of its width and box;
    // d0 a coloured glyph of its width in the font's box, or, when the
    // content sets no colour (no colour operator, sh or Do) in a font with
    // a box, an uncoloured one; in a font without a box a coloured glyph
    // of box zero. Without d0 or d1, and when the scan stops on an error
    // (reported to the scanner's context), width 0, uncoloured, the font's
    // box. resources must outlive the procedure.
    CCharProc(const char* name, PDF::CObject* stream, PDF::CResources& resources, CDocument* document,
              const CGraphicsState& state, bool parentKnockout, const ZAZ::CRect& fontBox);
    // A new procedure over stream with the values given, in a default state.
    CCharProc(const char* name, PDF::CObject* stream, PDF::CResources& resources, CDocument* document,
              bool colored, double width, const ZAZ::CRect& boundingBox);

    bool OnIsValid() const override { return true; }

    // The resources given at construction; null once the document is gone.
    PDF::CResources* GetResources(bool create) override;
    // Encodes content (Flate) into the stream, unlocks and stores it; true,
    // also without stream (nothing is done then).
    bool SetContent(PDF::IByteStream* content) override;
    bool IsColored() const override { return m_bColored; }
    bool IsKnockout() const override { return m_bParentKnockout; }
    double GetWidth() const override { return m_dWidth; }
    void GetBoundingBox(ZAZ::CRect& box) const override { box = m_boundingBox; }
    // The decoded content; empty without stream.
    PDF::CByteStreamPtr GetStream() override;
    // The identity.
    ZAZ::CTransformMatrix GetMatrix() const override { return ZAZ::CTransformMatrix(); }
    const CGraphicsState* GetInitialGraphicsState() const override { return &m_initialState; }
    // Logs at info level while undetermined.
    CGraphicsState::TParam GetContextDependency() const override;
    bool GetParentKnockout() const override { return m_bParentKnockout; }
    bool GetKnockoutDependency() const override { return true; }
    void GetName(std::string& name) const override { name = m_name; }
    // A new resource extractor (pdfdoc/pdfdocresourceextractor.h) over the
    // resources of GetResources(false); empty without document.
    ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CObjectPtr<DOC::IResource> > > GetResourceExtractor(
        ZAZ::IErrorContext* context) override;
    // A new content extractor (pdfdoc/pdfdocextractor.h) from the initial
    // state; empty without document.
    ZAZ::CObjectPtr<DOC::IExtractor<DOC::COperator> > GetContentExtractor(
        ZAZ::IErrorContext* context) override;
    // A new content generator that inherits no graphics state and has
    // written d0 (coloured) or d1 with the box already; its release
    // replaces the content. Empty without document.
    ZAZ::CObjectPtr<DOC::IGenerator<DOC::COperator> > GetContentGenerator(
        ZAZ::IErrorContext* context) override;
    // The document; empty without one.
    ZAZ::CObjectPtr<DOC::IResourceContainer> GetResourceContainer() override;
    // The stream is stored by SetContent: nothing to do.
    void Finalize() override {}
    // Determines the dependency; the last call wins.
    void SetContextDependency(CGraphicsState::TParam mask) override;

    const std::string& GetName() const { return m_name; }
    const PDF::CObjectPtr& GetObject() const { return m_pStream; }
    // The stored mask, without logging.
    CGraphicsState::TParam GetStoredDependency() const { return m_contextDependency; }
    bool IsDetermined() const { return m_bDetermined; }
    // For the document that goes while the procedure may stay: it lets go
    // of the document, its stream and resources and the state's objects,
    // and answers as a procedure without stream from then on (no content,
    // extractors, generator or container; SetContent does nothing).
    void ForgetDocument();

private:
    void Classify(bool hasFontBox);

    std::string m_name;
    PDF::CObjectPtr m_pStream;
    PDF::CResources* m_pResources;
    CDocument* m_pDocument;  // not counted
    bool m_bColored = false;
    double m_dWidth = 0;
    ZAZ::CRect m_boundingBox;
    CGraphicsState m_initialState;
    bool m_bParentKnockout = false;
    CGraphicsState::TParam m_contextDependency = kUndetermined;
    bool m_bDetermined = false;
};

// A Type 3 font. Its glyph procedures are read from CharProcs, through the
// document's cache, on the first request for them and kept; procedures
// added later appear only in the font dictionary.
class CType3Font : public CFont, public DOC::IType3Font, public IContextDependentResource {
public:
    // The text-state parameters, which the font's glyphs never take from
    // where they are shown; before its procedures are read the font is taken
    // to depend on every other one.
    static constexpr CGraphicsState::TParam kTextState = 0x0FF80000;
    static constexpr CGraphicsState::TParam kUndetermined = ~kTextState;

    // Keeps a reference to encoding (may be null) and a copy of state whose
    // text state is reset to the initial values.
    CType3Font(PDF::CType3Font* font, CDocument* document, DOC::ISimpleEncoding* encoding,
               const CGraphicsState& state, bool parentKnockout);

    // From the descriptor; without one weight and flags 0 and a box, ascent,
    // descent and maximum width from FontBBox in the FontMatrix (a singular
    // one taken as 0.001), scaled to 1000 units; the other numbers 0.
    void GetMetrics(DOC::CFontMetrics& metrics) override;

    ZAZ::CObjectPtr<DOC::ISimpleEncoding> GetEncoding() override { return m_pEncoding; }
    // 1 when the font is symbolic, else 0.
    int GetType() const override;
    // FontBBox into box; false without it (box unchanged) and for a
    // degenerate one (box filled).
    bool GetBoundingBox(ZAZ::CRect& box) const override;
    // FontMatrix when it is an array of six, else the identity.
    ZAZ::CTransformMatrix GetMatrix() const override;
    // Enters the procedure's stream in CharProcs under its name, making
    // CharProcs when there is none. A null procedure, or one of another
    // document or implementation, is reported to the document's plug as
    // 0x80300050 and not entered.
    void AddCharProc(DOC::ICharProc* charProc) override;
    // The procedures in the order CharProcs yields them (null where the
    // cache gives none).
    ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CObjectPtr<DOC::ICharProc> > > GetCharProcExtractor(
        ZAZ::IErrorContext* context) override;

    // The OR of the procedures' dependencies once all are determined (then
    // kept); otherwise logged at info level and the mask so far
    // (kUndetermined without procedures).
    CGraphicsState::TParam GetContextDependency() const override;
    const CGraphicsState* GetInitialGraphicsState() const override { return &m_initialState; }
    bool GetKnockoutDependency() const override { return true; }
    bool GetParentKnockout() const override { return m_bParentKnockout; }

    // The font's Resources; with create a new direct dictionary when it has
    // none.
    PDF::CResources& GetResources(bool create);
    // Reads the procedures when none are held yet.
    void FillCharProcs(ZAZ::IErrorContext* context);
    // Also lets go of the procedures, resources and state: no box, the
    // identity matrix, no procedures, and AddCharProc refused as for a
    // procedure of another document.
    void ForgetDocument() override;

private:
    // The font dictionary; null without font.
    PDF::CObject* Dictionary() const;

    ZAZ::CObjectPtr<DOC::ISimpleEncoding> m_pEncoding;
    ZAZ::CObjectArray<CCharProc*> m_charProcs;
    CGraphicsState m_initialState;
    PDF::CResources m_resources;
    bool m_bParentKnockout;
    mutable CGraphicsState::TParam m_contextDependency = kUndetermined;
    mutable bool m_bDetermined = false;
};

// Hands out a font's glyph procedures. Keeps the array, not the font: the
// caller keeps the font alive while it extracts.
class CCharProcExtractor : public ZAZ::CObject, public DOC::IExtractor<ZAZ::CObjectPtr<DOC::ICharProc> > {
public:
    explicit CCharProcExtractor(const ZAZ::CObjectArray<CCharProc*>& charProcs) : m_charProcs(charProcs) {}

    bool OnIsValid() const override { return true; }
    void Reset() override { m_position = 0; }
    // The next procedure; empty after the last and for a null element.
    ZAZ::CObjectPtr<DOC::ICharProc> GetNext() override;

private:
    const ZAZ::CObjectArray<CCharProc*>& m_charProcs;
    std::int64_t m_position = 0;
};

}  // namespace PDFDOC
