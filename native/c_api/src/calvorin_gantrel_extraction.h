// The extraction handles: an extractor over the content of a page or group
// of an opened document, its iterator, the content elements it hands out
// (one handle class per element kind) and an element's optional-content
// membership. The elements are those of the element model; a handle holds
// its own reference to its element, so that it outlives the iterator.
#pragma once

#include <cstdint>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_handles.h"
#include "zidive/content/pdfelement.h"
#include "zidive/content/pdfelementextractor.h"
#include "zidive/gtl/gtlcontent.h"

// The element source over one content, a child of the content's document
// handle.
struct TQlxPdfContent_ContentExtractor : TModelChild<TQlxPdfContent_ContentExtractor> {
    TQlxPdfContent_ContentExtractor(TQlxPdf_Document* document,
                                    ZAZ::CObjectPtr<PDF::Edit::CContentExtractor> source)
        : TModelChild(document), m_pSource(std::move(source)) {}

    ZAZ::CObjectPtr<PDF::Edit::CContentExtractor> m_pSource;
    static constexpr std::tuple kHeld{&TQlxPdfContent_ContentExtractor::m_pSource};
};

// A walk over an extractor's elements; the extractor's reading position is
// shared by all its iterators.
struct TQlxPdfContent_ContentExtractorIterator : CApiObject {
    explicit TQlxPdfContent_ContentExtractorIterator(TQlxPdfContent_ContentExtractor* extractor)
        : CApiObject(extractor->m_pDocument), m_pExtractor(extractor) {}

    bool OnIsValid() const override { return m_pExtractor != nullptr && m_pExtractor->OnIsValid(); }
    bool DoClose() override {
        m_pCurrent = nullptr;
        m_pExtractor = nullptr;
        return true;
    }

    ZAZ::CObjectPtr<TQlxPdfContent_ContentExtractor> m_pExtractor;
    // Empty before the first step and after the end.
    ZAZ::CObjectPtr<PDF::Edit::CElement> m_pCurrent;
};

// One content element, a child of the document handle it belongs to. Handles
// over one element are equal and hash alike, whatever their kind.
struct TQlxPdfContent_ContentElement
    : TComparedModelChild<TQlxPdfContent_ContentElement, TEmptyEquality::eDiffer> {
    TQlxPdfContent_ContentElement(TQlxPdf_Document* document, ZAZ::CObjectPtr<PDF::Edit::CElement> element)
        : TComparedModelChild(document), m_pElement(std::move(element)) {}

    ZAZ::CObjectPtr<PDF::Edit::CElement> m_pElement;
    static constexpr std::tuple kHeld{&TQlxPdfContent_ContentElement::m_pElement};
};

// The kinds, each over an element of its kind (CreateContentElement picks
// the class).
struct TQlxPdfContent_TextElement : TQlxPdfContent_ContentElement {
    using TQlxPdfContent_ContentElement::TQlxPdfContent_ContentElement;
    PDF::Edit::CTextElement& GetTextElement() const {
        return static_cast<PDF::Edit::CTextElement&>(*m_pElement);
    }
};

struct TQlxPdfContent_PathElement : TQlxPdfContent_ContentElement {
    using TQlxPdfContent_ContentElement::TQlxPdfContent_ContentElement;
    PDF::Edit::CPathElement& GetPathElement() const {
        return static_cast<PDF::Edit::CPathElement&>(*m_pElement);
    }
};

struct TQlxPdfContent_ImageElement : TQlxPdfContent_ContentElement {
    using TQlxPdfContent_ContentElement::TQlxPdfContent_ContentElement;
};

struct TQlxPdfContent_ImageMaskElement : TQlxPdfContent_ContentElement {
    using TQlxPdfContent_ContentElement::TQlxPdfContent_ContentElement;
};

struct TQlxPdfContent_ShadingElement : TQlxPdfContent_ContentElement {
    using TQlxPdfContent_ContentElement::TQlxPdfContent_ContentElement;
};

// A group element with the assembly layer's group over its form: closed to
// new content for an extracted group, open for one copied without content.
struct TQlxPdfContent_GroupElement : TQlxPdfContent_ContentElement {
    TQlxPdfContent_GroupElement(TQlxPdf_Document* document, ZAZ::CObjectPtr<PDF::Edit::CElement> element,
                                ZAZ::CObjectPtr<PDF::GTL::CGroup> group)
        : TQlxPdfContent_ContentElement(document, std::move(element)), m_pGroup(std::move(group)) {}

    bool OnIsValid() const override {
        return m_pGroup != nullptr && TQlxPdfContent_ContentElement::OnIsValid();
    }
    bool DoClose() override {
        m_pGroup = nullptr;
        return TQlxPdfContent_ContentElement::DoClose();
    }

    ZAZ::CObjectPtr<PDF::GTL::CGroup> m_pGroup;
};

// The optional-content membership of an element, read from it on every
// call. It has no parent and closing it changes nothing: it answers as long
// as it exists.
struct TQlxPdfContent_OptionalContentMembership : CApiObject {
    explicit TQlxPdfContent_OptionalContentMembership(ZAZ::CObjectPtr<PDF::Edit::CElement> element)
        : m_pElement(std::move(element)) {}

    bool OnIsValid() const override { return true; }
    bool DoClose() override { return true; }
    // Of the element's address; equal only to itself.
    std::uint32_t GetHashCode() const override;

    const PDF::COptionalContentMembership& Get() const { return m_pElement->GetOcm(); }

    ZAZ::CObjectPtr<PDF::Edit::CElement> m_pElement;
};

// The handle of the element's kind, child of document, without the caller's
// reference; empty for a kind the interface does not know. A group element
// gets a group over its form that takes no content.
ZAZ::CObjectPtr<TQlxPdfContent_ContentElement> CreateContentElement(
    TQlxPdf_Document* document, const ZAZ::CObjectPtr<PDF::Edit::CElement>& element);
