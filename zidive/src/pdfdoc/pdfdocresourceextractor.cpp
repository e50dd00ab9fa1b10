/*
 * Walks a resource dictionary and returns its convertible entries one by one as resources of the
 * document model. Three nested positions record the place: category, entry within it, and key
 * within a graphics state; a negative position means that level is not being walked. GetNext lets
 * the innermost active level take a step first and repeats until a step yields a resource or the
 * categories run out. Conversion goes through the shared cache, and what cannot be converted is
 * skipped, mostly with a log record, so an empty answer means the end.
 */
#include "pdfdoc/pdfdocresourceextractor.h"

#include <cstring>

#include "radeze/bselog.h"
#include "zidive/color/pdfcolorspace.h"
#include "zidive/font/pdfsimplefont.h"
#include "zidive/image/pdfimage.h"
#include "zidive/pdfdoc/pdfdocfont.h"

namespace PDFDOC {

namespace {

// A null text matches nothing, so keys can be passed without a check.
bool Is(const char* text, const char* expected) {
    return text != nullptr && std::strcmp(text, expected) == 0;
}

// What the graphics-state entries hold that the model has no resource for.
void LogGraphicsStateEntry(const char* key) {
    // A key outside this list, such as LW, gives null and leaves no record.
    const char* missing = Is(key, "Font")                     ? "Font"
                          : Is(key, "BG") || Is(key, "BG2")   ? "Black generation"
                          : Is(key, "UCR") || Is(key, "UCR2") ? "Undercolor removal"
                          : Is(key, "TR") || Is(key, "TR2")   ? "Transfer function"
                          : Is(key, "HT")                     ? "Halftone"
                                                              : nullptr;
    if (missing != nullptr) CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "TODO: Resource extractor: {}", missing);
}

void LogPassedOver(const char* category, const char* key) {
    CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Resource extractor: {} {} cannot be converted, passed over",
                   category, key);
}

// An empty adapter becomes an empty resource, which the callers test for.
template <class T>
ZAZ::CObjectPtr<DOC::IResource> AsResource(const ZAZ::CObjectPtr<T>& adapter) {
    return ZAZ::CObjectPtr<DOC::IResource>(adapter.Get());
}

}  // namespace

CResourceExtractor::CResourceExtractor(CDocument* document, CResources* cache,
                                       const PDF::CObjectPtr& resources, ZAZ::IErrorContext* context)
    : m_pDocument(document), m_pCache(cache), m_resources(resources), m_pContext(context) {}

void CResourceExtractor::Reset() {
    // All three positions go back together, because the inner ones have meaning only within the
    // outer. The category and graphics state pointers may stay set: they are not read while their
    // positions are negative.
    m_categoryPosition = m_entryPosition = m_graphicsStatePosition = -1;
}

// A step that returns true has moved on, with or without a resource. With ProcSet and a Font
// category holding F1, one step passes ProcSet, the next enters Font and the third returns F1. The
// following call leaves Font, finds no further category and returns empty.
ZAZ::CObjectPtr<DOC::IResource> CResourceExtractor::GetNext() {
    ZAZ::CObjectPtr<DOC::IResource> resource;
    while (resource == nullptr) {
        if (StepGraphicsState()) continue;
        if (StepEntry(resource)) continue;
        if (!StepCategory()) break;
    }
    return resource;
}

// Graphics states give no resources, only the records of what they hold.
bool CResourceExtractor::StepGraphicsState() {
    if (m_graphicsStatePosition < 0) return false;
    if (m_graphicsStatePosition >= m_pGraphicsState->GetEnd()) {
        m_pGraphicsState = nullptr;
        m_graphicsStatePosition = -1;
        // StepEntry left the entry position on this graphics state while its keys were walked, so
        // the move to the next entry happens here. Without it the same state would be entered
        // again without end.
        m_entryPosition = m_pCategory->GetNext(m_entryPosition);
        return true;
    }
    LogGraphicsStateEntry(m_pGraphicsState->GetKey(m_graphicsStatePosition));
    m_graphicsStatePosition = m_pGraphicsState->GetNext(m_graphicsStatePosition);
    return true;
}

bool CResourceExtractor::StepEntry(ZAZ::CObjectPtr<DOC::IResource>& resource) {
    if (m_entryPosition < 0) return false;
    if (m_entryPosition >= m_pCategory->GetEnd()) {
        m_pCategory = nullptr;
        m_entryPosition = -1;
        // The category position stays put while the entries are walked, since StepEntry reads the
        // category's name from it, and moves only now.
        m_categoryPosition = m_resources->GetNext(m_categoryPosition);
        return true;
    }
    const char* category = m_resources->GetKey(m_categoryPosition);
    const int position = m_entryPosition;
    if (Is(category, "ExtGState")) {
        const PDF::CObjectPtr state = m_pCategory->GetValue(position);
        // A graphics state is opened as a third level and gives nothing itself. One that is no
        // dictionary falls through and is passed over below.
        if (state != nullptr && state->IsDictionary()) {
            m_pGraphicsState = state;
            m_graphicsStatePosition = state->GetBegin();
            return true;
        }
    }
    // The position advances before the conversion, so an entry that yields nothing is not tried
    // twice; the key is read from the saved position.
    m_entryPosition = m_pCategory->GetNext(position);
    if (!Is(category, "ExtGState")) resource = Convert(category, m_pCategory->GetKey(position));
    return true;
}

bool CResourceExtractor::StepCategory() {
    const PDF::CObjectPtr& resources = m_resources;
    if (resources == nullptr || !resources->IsDictionary()) return false;
    if (m_categoryPosition < 0) m_categoryPosition = resources->GetBegin();
    // The position stays at the end, so further calls keep returning empty until Reset.
    if (m_categoryPosition >= resources->GetEnd()) return false;
    const PDF::CObjectPtr category = resources->GetValue(m_categoryPosition);
    // ProcSet holds an array of names and no resources. It is skipped, as is a category that is
    // null or no dictionary.
    if (Is(resources->GetKey(m_categoryPosition), "ProcSet") || category == nullptr ||
        !category->IsDictionary()) {
        m_categoryPosition = resources->GetNext(m_categoryPosition);
        return true;
    }
    m_pCategory = category;
    // An empty category needs no special case: the next StepEntry finds the position at the end
    // and leaves it.
    m_entryPosition = category->GetBegin();
    return true;
}

// A shading, image or font the cache cannot convert is passed over, as an
// empty colour space is: the caller would take the empty answer for the end
// and never see the entries after it.
ZAZ::CObjectPtr<DOC::IResource> CResourceExtractor::Convert(const char* category, const char* key) {
    if (key == nullptr) return nullptr;
    if (Is(category, "ColorSpace")) return ConvertColorSpace(key);
    if (Is(category, "Pattern") || Is(category, "Properties")) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "TODO: Resource extractor: {}", category);
        return nullptr;
    }
    ZAZ::CObjectPtr<DOC::IResource> resource;
    if (Is(category, "Shading")) {
        resource = AsResource(
            m_pCache->CreateShading(m_resources.GetShading(m_pDocument, key), m_pDocument, m_pContext));
        if (resource == nullptr) LogPassedOver("Shading", key);
    } else if (Is(category, "XObject"))
        resource = ConvertXObject(key);
    else if (Is(category, "Font"))
        resource = ConvertFont(key);
    else
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Resource extractor: Skipped {}", category);
    return resource;
}

ZAZ::CObjectPtr<DOC::IResource> CResourceExtractor::ConvertColorSpace(const char* key) {
    PDF::CColorSpace* space = m_resources.GetColorSpace(m_pDocument, key);
    // The model gets the space beneath a Pattern space: for [/Pattern /DeviceRGB] that is
    // DeviceRGB, in which uncoloured patterns take their colour.
    if (space != nullptr && space->GetType() == DOC::IColorSpace::ePattern) space = space->GetBase();
    return AsResource(m_pCache->CreateColorSpace(space, m_pContext));
}

// Forms are copied with the content that paints them, and the kinds the
// model has no resource for are passed over; an image that is no stream has
// no data to convert.
ZAZ::CObjectPtr<DOC::IResource> CResourceExtractor::ConvertXObject(const char* key) {
    const PDF::CObjectPtr xobject = m_resources.GetXObject(m_pDocument, key);
    const PDF::CObjectPtr subtype = xobject != nullptr ? xobject->GetEntry("Subtype") : nullptr;
    if (subtype != nullptr && subtype->NameIs("PS")) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "TODO: Resource extractor: PostScript XObjects");
        return nullptr;
    }
    // Forms and XObjects without a Subtype leave here without a record, so the message below
    // concerns images only.
    if (subtype == nullptr || !subtype->NameIs("Image")) return nullptr;
    ZAZ::CObjectPtr<DOC::IResource> resource;
    if (xobject->IsStream()) {
        PDF::CImage image(xobject, m_pDocument);
        // A mask carries no colours of its own and becomes a different kind of resource than an
        // image, so this is asked first.
        resource = image.IsImageMask() ? AsResource(m_pCache->CreateImageMask(image, false, m_pContext))
                                       : AsResource(m_pCache->CreateImage(image, false, m_pContext));
    }
    if (resource == nullptr) LogPassedOver("XObject", key);
    return resource;
}

// Type 3 fonts are copied with the text that shows them.
ZAZ::CObjectPtr<DOC::IResource> CResourceExtractor::ConvertFont(const char* key) {
    PDF::CFont* font = m_resources.GetFont(m_pDocument, key);
    // A null font also passes this test, since the cast of null gives null, and goes on to
    // CreateFont.
    if (dynamic_cast<PDF::CType3Font*>(font) != nullptr) return nullptr;
    // The font is converted apart from any text that shows it, so a fresh graphics state of the
    // document stands in for the one at a place of use.
    const ZAZ::CObjectPtr<DOC::IResource> resource =
        AsResource(m_pCache->CreateFont(font, m_pDocument, CGraphicsState(m_pDocument), false, m_pContext));
    if (resource == nullptr) LogPassedOver("Font", key);
    return resource;
}

}  // namespace PDFDOC
