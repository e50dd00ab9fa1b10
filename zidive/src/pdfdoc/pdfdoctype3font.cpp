/*
 * Adapts a Type 3 font, whose glyphs are content streams, to the document interface. The font
 * dictionary is the source of everything here: the bounding box, the matrix, the resources and the
 * glyph procedures are read from it on demand, and the last two are then kept in members. The
 * procedures are created with the initial state, the resources and the bounding box, and their
 * stored dependencies are later joined into the one of the font. After ForgetDocument nothing
 * taken from the document is held in these members any more.
 */
#include "zidive/pdfdoc/pdfdoctype3font.h"

#include "object/pdfvalueaccess.h"
#include "pdfdoc/pdfdocfailures.h"
#include "zidive/font/pdfsimplefont.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfvaluetypes.h"
#include "zidive/pdfdoc/pdfdocencoding.h"

namespace PDFDOC {
namespace {

// What a glyph space is taken to be when the FontMatrix cannot map one.
constexpr double kDefaultGlyphScale = 0.001;
// Metrics are given in thousandths of the font size, so a FontMatrix of 0.001 leaves the numbers
// of the box as they are.
constexpr double kMetricsUnits = 1000;

}  // namespace

CType3Font::CType3Font(PDF::CType3Font* font, CDocument* document, DOC::ISimpleEncoding* encoding,
                       const CGraphicsState& state, bool parentKnockout)
    : CFont(font, document),
      m_pEncoding(encoding),
      m_initialState(state),
      m_resources(PDF::CObjectPtr()),
      m_bParentKnockout(parentKnockout) {
    // Puts the parameters of kTextState at their defaults; the others stay as the caller's state
    // had them.
    m_initialState.Initialize(document, kTextState);
}

// A font descriptor wins. Without one, box, ascent, descent and maximum width are derived from
// FontBBox and FontMatrix, and what these cannot tell is 0. A box from -200 to 800 in height under
// a matrix of 0.001 gives ascent 800 and descent -200; under 0.01 it gives 8000 and -2000.
void CType3Font::GetMetrics(DOC::CFontMetrics& metrics) {
    if (GetMetricsFromFontDescriptor(metrics)) return;
    metrics.m_nWeight = 0;
    metrics.m_eFlags = DOC::TFontFlags(0);
    ZAZ::CRect box;
    GetBoundingBox(box);
    ZAZ::CTransformMatrix matrix = GetMatrix();
    // A matrix that is not valid could not map the box, so the usual thousandth scale stands in.
    if (!matrix.IsValid()) matrix = ZAZ::CTransformMatrix(kDefaultGlyphScale, 0, 0, kDefaultGlyphScale, 0, 0);
    matrix.a *= kMetricsUnits;
    matrix.b *= kMetricsUnits;
    matrix.c *= kMetricsUnits;
    matrix.d *= kMetricsUnits;
    matrix.Transform(box);
    metrics.m_boundingBox = box;
    metrics.m_dAscent = box.top;
    metrics.m_dDescent = box.bottom;
    metrics.m_dMaximumWidth = box.right - box.left;
    metrics.m_dItalicAngle = metrics.m_dLeading = metrics.m_dCapHeight = metrics.m_dXHeight = 0;
    metrics.m_dStemV = metrics.m_dStemH = metrics.m_dAverageWidth = 0;
}

// The answer is 1 for a symbolic font and 0 for others, also when there is no font.
int CType3Font::GetType() const {
    return m_pFont != nullptr && m_pFont->IsSymbolic() ? 1 : 0;
}

// False has two meanings: without an entry box is left untouched, while an entry of no width or no
// height is still written to box. GetMetrics ignores the result and works with whatever box holds.
bool CType3Font::GetBoundingBox(ZAZ::CRect& box) const {
    const PDF::CObjectPtr entry = Dictionary() != nullptr ? PDF::Entry(*m_pFont, "FontBBox") : nullptr;
    if (entry == nullptr) return false;
    PDF::CRect read;
    read = entry;
    box = read;
    return box.left != box.right && box.bottom != box.top;
}

ZAZ::CTransformMatrix CType3Font::GetMatrix() const {
    PDF::CTransformMatrix matrix;
    if (Dictionary() != nullptr) matrix = PDF::Entry(*m_pFont, "FontMatrix");
    return matrix;
}

// Enters the procedure in CharProcs under its own name. Both objects must belong to the same file;
// otherwise the call is reported and the dictionary stays unchanged.
void CType3Font::AddCharProc(DOC::ICharProc* charProc) {
    auto* procedure = dynamic_cast<CCharProc*>(charProc);
    PDF::CObject* dictionary = Dictionary();
    // A procedure of another document would be entered as a reference into
    // that document's file.
    if (procedure == nullptr || procedure->GetObject() == nullptr || dictionary == nullptr ||
        procedure->GetObject()->GetFile() != dictionary->GetFile()) {
        ReportNotImplemented(m_pDocument != nullptr ? m_pDocument->GetErrorContextPlug().Get() : nullptr,
                             "glyph procedure of another document");
        return;
    }
    PDF::CObjectPtr procedures = PDF::Entry(*m_pFont, "CharProcs");
    // An entry of another type is replaced as a missing one is, since procedures can only be added
    // to a dictionary.
    if (!PDF::IsDictionary(procedures)) {
        procedures = new PDF::CDictionaryObject();
        dictionary->AddEntry("CharProcs", procedures);
    }
    procedures->AddEntry(procedure->GetName().c_str(), procedure->GetObject());
}

ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CObjectPtr<DOC::ICharProc> > > CType3Font::GetCharProcExtractor(
    ZAZ::IErrorContext* context) {
    // The list has to be filled before the extractor is made from it.
    FillCharProcs(context);
    return new CCharProcExtractor(m_charProcs);
}

// Joins the stored dependencies of the glyph procedures. The result becomes final only once every
// procedure in the list is determined; until then each call computes it again, and the value
// returned may still grow.
CGraphicsState::TParam CType3Font::GetContextDependency() const {
    if (m_bDetermined) return m_contextDependency;
    if (m_charProcs.size() > 0) {
        // Starts again from nothing, so that bits of an earlier, unfinished pass do not linger.
        m_contextDependency = 0;
        bool determined = true;
        for (int i = 0; i < m_charProcs.size(); ++i) {
            const CCharProc* procedure = m_charProcs[i];
            if (procedure == nullptr) continue;
            m_contextDependency |= procedure->GetStoredDependency();
            determined = determined && procedure->IsDetermined();
        }
        m_bDetermined = determined;
        if (determined) return m_contextDependency;
    }
    CVRN_LOG_INFO(ZAZ::Logging::sz_Zidive,
                  "Context dependency of type 3 font ({:d} 0 obj) is requested but not yet determined. "
                  "Using conservative approximation.",
                  Dictionary() != nullptr ? Dictionary()->GetObjNumber() : 0);
    return m_contextDependency;
}

// The dictionary is looked up until resources are found, then the member answers. With create, a
// missing or unusable entry is replaced by an empty dictionary, which is entered in the font too,
// so that additions reach the file's object.
PDF::CResources& CType3Font::GetResources(bool create) {
    PDF::CObject* dictionary = Dictionary();
    if (m_resources == nullptr && dictionary != nullptr) {
        const PDF::CObjectPtr own = PDF::Entry(*m_pFont, "Resources");
        if (PDF::IsDictionary(own)) m_resources = own;
    }
    if (m_resources == nullptr && create && dictionary != nullptr) {
        const PDF::CObjectPtr made = new PDF::CDictionaryObject();
        dictionary->AddEntry("Resources", made);
        m_resources = made;
    }
    return m_resources;
}

void CType3Font::FillCharProcs(ZAZ::IErrorContext* context) {
    // A list with entries counts as filled. An empty one does not, so a font that had no
    // procedures yet is looked at again on the next call.
    if (m_charProcs.size() > 0 || m_pDocument == nullptr || Dictionary() == nullptr) return;
    const PDF::CObjectPtr procedures = PDF::Entry(*m_pFont, "CharProcs");
    if (!PDF::IsDictionary(procedures)) return;
    ZAZ::CRect box;
    GetBoundingBox(box);
    // Nothing is created here: reading the glyphs must not add an entry to the font dictionary.
    PDF::CResources& resources = GetResources(false);
    CResources& cache = *m_pDocument;
    for (int at = procedures->GetBegin(); at != procedures->GetEnd(); at = procedures->GetNext(at)) {
        const PDF::CObjectPtr stream = procedures->GetValue(at);
        const ZAZ::CObjectPtr<CCharProc> procedure =
            cache.CreateCharProc(procedures->GetKey(at), stream.Get(), resources, m_pDocument, m_initialState,
                                 m_bParentKnockout, box, context);
        m_charProcs.Add(procedure.Get());
    }
}

void CType3Font::ForgetDocument() {
    CFont::ForgetDocument();
    // The encoding has to be told while the pointer is still held; the next line lets go of it.
    ForgetEncodingOf(m_pEncoding.Get());
    m_pEncoding = nullptr;
    m_charProcs.Clear();
    m_resources = PDF::CObjectPtr();
    m_initialState = CGraphicsState();
}

PDF::CObject* CType3Font::Dictionary() const {
    return m_pFont != nullptr ? m_pFont->Get() : nullptr;
}

ZAZ::CObjectPtr<DOC::ICharProc> CCharProcExtractor::GetNext() {
    // Past the end every further call gives null again, as the position no longer moves.
    if (m_position < 0 || m_position >= m_charProcs.size()) return nullptr;
    return m_charProcs[static_cast<int>(m_position++)];
}

}  // namespace PDFDOC
