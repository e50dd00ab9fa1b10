/*
 * Holds one Type 3 glyph procedure with its content stream, resources, width and box, and lets the
 * format-neutral model read or write it. A glyph read from PDF is scanned on construction to learn
 * its width and whether it is coloured, while one made by CreateCharProc takes these from the
 * caller and starts with placeholder content. New content is started through GetContentGenerator
 * and stored by SetContent. Glyphs made by CreateCharProc share one resource object, kept locked
 * in the document until Finalize stores it. After ForgetDocument the glyph object may live on, but
 * its extractors and generator are null.
 */
#include "pdfdoc/pdfdocextractor.h"
#include "pdfdoc/pdfdocfailures.h"
#include "pdfdoc/pdfdocgenerator.h"
#include "pdfdoc/pdfdocinterpreter.h"
#include "pdfdoc/pdfdocresourceextractor.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfdoc/pdfdoctype3font.h"

namespace PDFDOC {
namespace {

// Tests for zero extent alone: a box from left 10 to right 0 still passes, one from 10 to 10 does
// not.
bool IsProper(const ZAZ::CRect& box) {
    return box.left != box.right && box.bottom != box.top;
}

}  // namespace

CCharProc::CCharProc(const char* name, PDF::CObject* stream, PDF::CResources& resources, CDocument* document,
                     const CGraphicsState& state, bool parentKnockout, const ZAZ::CRect& fontBox)
    : m_name(name != nullptr ? name : ""),
      m_pStream(stream),
      m_pResources(&resources),
      m_pDocument(document),
      m_initialState(state),
      m_bParentKnockout(parentKnockout) {
    // Cleared in this glyph's copy; the state the caller passed in keeps its mask.
    m_initialState.m_setMask = 0;
    const bool hasFontBox = IsProper(fontBox);
    // Has to precede Classify, which starts its scan from m_boundingBox and leaves it standing
    // when the scan finds nothing better.
    if (hasFontBox) m_boundingBox = fontBox;
    Classify(hasFontBox);
}

// For a glyph being created: there is no content to scan yet, so the caller's width, box and
// colouring are taken as they are.
CCharProc::CCharProc(const char* name, PDF::CObject* stream, PDF::CResources& resources, CDocument* document,
                     bool colored, double width, const ZAZ::CRect& boundingBox)
    : m_name(name != nullptr ? name : ""),
      m_pStream(stream),
      m_pResources(&resources),
      m_pDocument(document),
      m_bColored(colored),
      m_dWidth(width),
      m_boundingBox(boundingBox),
      m_initialState(document) {}

// The scan keeps the values it was given unless it reaches the end past a d0
// or d1. In a font with a box, a d0 glyph that sets no colour paints in the
// colour where it is shown, as a d1 glyph does.
void CCharProc::Classify(bool hasFontBox) {
    const PDF::CByteStreamPtr content = GetStream();
    if (content == nullptr) return;
    CCharProcTypeParser scanner(m_pDocument, content.Get());
    // The scan writes into copies, so a scan that fails halfway leaves the members untouched.
    bool colored = m_bColored;
    double width = m_dWidth;
    ZAZ::CRect box = m_boundingBox;
    const CContentStreamParser::TOption option = hasFontBox ? CContentStreamParser::eUncoloredD0 : 0;
    if (!scanner.ParseContent(colored, width, box, option)) return;
    m_bColored = colored;
    m_dWidth = width;
    m_boundingBox = box;
}

PDF::CResources* CCharProc::GetResources(bool) {
    return m_pResources;
}

// From here on GetStream gives null and SetContent writes nothing. The initial state is replaced
// too, since the one made for a created glyph was built from the document.
void CCharProc::ForgetDocument() {
    m_pDocument = nullptr;
    m_pStream = nullptr;
    m_pResources = nullptr;
    m_initialState = CGraphicsState();
}

// Encoding and storing report their own failures.
bool CCharProc::SetContent(PDF::IByteStream* content) {
    // With the document gone the content is dropped, and the answer is still true.
    if (m_pStream == nullptr) return true;
    // Encoding comes before storing, so that the object is written with the new content and not
    // with the placeholder.
    m_pStream->Encode(content, "FlateDecode", PDF::CObjectPtr());
    m_pStream->Unlock();
    m_pStream->Store(true);
    return true;
}

PDF::CByteStreamPtr CCharProc::GetStream() {
    return m_pStream != nullptr ? m_pStream->GetDecodedStream() : nullptr;
}

CGraphicsState::TParam CCharProc::GetContextDependency() const {
    // An undetermined mask is no error: the log notes it and the member's starting value is
    // returned.
    if (!m_bDetermined)
        CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive,
                      "Context dependency of char proc ({:d} 0 obj) is requested but not yet determined. "
                      "Using conservative approximation.",
                      m_pStream != nullptr ? m_pStream->GetObjNumber() : 0);
    return m_contextDependency;
}

void CCharProc::SetContextDependency(CGraphicsState::TParam mask) {
    m_contextDependency = mask;
    // A separate flag is needed because a mask of 0 is a valid answer and could not be told from
    // one never set.
    m_bDetermined = true;
}

ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CObjectPtr<DOC::IResource> > > CCharProc::GetResourceExtractor(
    ZAZ::IErrorContext* context) {
    if (m_pDocument == nullptr) return nullptr;
    return new CResourceExtractor(m_pDocument, m_pDocument, *GetResources(false), context);
}

ZAZ::CObjectPtr<DOC::IExtractor<DOC::COperator> > CCharProc::GetContentExtractor(
    ZAZ::IErrorContext* context) {
    if (m_pDocument == nullptr) return nullptr;
    return new CContentExtractor(m_pDocument, m_pDocument, this, &m_initialState, context);
}

ZAZ::CObjectPtr<DOC::IGenerator<DOC::COperator> > CCharProc::GetContentGenerator(
    ZAZ::IErrorContext* context) {
    if (m_pDocument == nullptr) return nullptr;
    const ZAZ::CObjectPtr<CContentGenerator> generator =
        CContentGenerator::CreateUninherited(m_pDocument, this, context);
    // PDF wants d0 or d1 first in a glyph procedure, so it is written before the caller gets the
    // generator. For width 500 and box 0 0 400 700, a coloured glyph gets the operands 500 0, an
    // uncoloured one 500 0 0 0 400 700.
    if (m_bColored) {
        generator->GlyphWidth(m_dWidth, 0);
    } else {
        generator->BoundingBox(m_dWidth, 0, m_boundingBox.left, m_boundingBox.bottom, m_boundingBox.right,
                               m_boundingBox.top);
    }
    return generator.Get();
}

ZAZ::CObjectPtr<DOC::IResourceContainer> CCharProc::GetResourceContainer() {
    return m_pDocument;
}

// ------------------------------------------------------------- creation

PDF::CResources& CDocument::SharedGlyphResources() {
    PDF::CFile* file = GetFile();
    if (m_documentResources == nullptr && file != nullptr) {
        const PDF::CObjectPtr dictionary = file->CreateObject(0, 0, PDF::kNoObjectStream);
        if (dictionary != nullptr) {
            dictionary->SetValueObject(PDF::CObjectPtr(new PDF::CDictionaryObject()));
            dictionary->Lock();
            m_documentResources = dictionary;
        }
    }
    return m_documentResources;
}

CDocument::Ptr<DOC::ICharProc> CDocument::CreateCharProc(const char* glyphName, bool colored, double width,
                                                         const ZAZ::CRect& boundingBox) {
    PDF::CResources& resources = SharedGlyphResources();
    PDF::CFile* file = GetFile();
    const PDF::CObjectPtr stream = file != nullptr ? file->CreateObject(0, 0, PDF::kNoObjectStream) : nullptr;
    // Without a file or a new object no glyph is made and the caller gets null.
    if (stream == nullptr) return nullptr;
    // Stands in until SetContent replaces it with what the generator produced.
    CContentGenerator::SetPlaceholderContent(*stream);
    const ZAZ::CObjectPtr<CCharProc> made =
        new CCharProc(glyphName, stream.Get(), resources, this, colored, width, boundingBox);
    KeepUntilRelease(made.Get());
    return made.Get();
}

}  // namespace PDFDOC
