// The content handles: the content of a page or group, and the generator
// that writes new content into it.
#pragma once

#include <memory>

#include "calvorin_gantrel_handles.h"
#include "zidive/cvrn/cvrncontentgenerator.h"
#include "zidive/gtl/gtlcontent.h"

namespace PDF::GTL {
class CMCIDTagger;
}  // namespace PDF::GTL

// The content of a page or group of a document; no tagger for a group's.
struct TQlxPdfContent_Content : CDocumentChild {
    TQlxPdfContent_Content(TQlxPdf_Document* document, PDF::GTL::CContent* content)
        : CDocumentChild(document), m_pContent(content) {}

    bool OnIsValid() const override { return m_pContent != nullptr; }
    bool DoClose() override {
        m_pContent = nullptr;
        m_pTagger.reset();
        m_pDocument = nullptr;
        return true;
    }
    // Of the content object's address.
    std::uint32_t GetHashCode() const override;
    bool Equals(CApiObject* other) override { return EqualsAs(this, other); }
    // Over the same page or group.
    bool IsEqualTo(TQlxPdfContent_Content* other);

    ZAZ::CObjectPtr<PDF::GTL::CContent> m_pContent;
    std::shared_ptr<PDF::GTL::CMCIDTagger> m_pTagger;
};

// A generator writing one new content stream into a content; the stream is
// added when the generator closes, with every state the host left saved
// restored, so that the content after it runs as it did.
struct TQlxPdfContent_ContentGenerator : CDocumentChild {
    TQlxPdfContent_ContentGenerator(TQlxPdf_Document* document,
                                    std::unique_ptr<cvrn::ContentGenerator> generator)
        : CDocumentChild(document), m_pGenerator(std::move(generator)) {}
    // Logs a generator that was never closed: its content is lost.
    ~TQlxPdfContent_ContentGenerator() override;

    bool OnIsValid() const override { return m_bOpen && IsDocumentOpen(); }
    // Restores what is left saved and adds the stream; whether that worked.
    bool DoClose() override;

    std::unique_ptr<cvrn::ContentGenerator> m_pGenerator;
    bool m_bOpen = true;
    // The saves of the host not restored yet.
    int m_nSaved = 0;
};
