// The link handles of the C interface: one class per kind of link a host
// follows, and the link list of a page.
#pragma once

#include <cstdint>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_handles.h"
#include "zidive/annotation/pdflinkannotation.h"
#include "zidive/gtl/gtlcontent.h"

// A link of a document, with the page it was on when the handle was made
// (none for a link on no page). Handles over one link are equal whatever
// their class; a handle is valid while its link is of the handle's kind.
struct TQlxPdfNav_Link : TComparedModelChild<TQlxPdfNav_Link> {
    TQlxPdfNav_Link(TQlxPdf_Document* document, PDF::CLinkAnnotation* link);

    // The handle of the class that the link's action or destination asks
    // for, with no reference for the caller; null for none.
    static TQlxPdfNav_Link* Create(TQlxPdf_Document* document,
                                   const ZAZ::CObjectPtr<PDF::CLinkAnnotation>& link);

    bool OnIsValid() const override { return TComparedModelChild::OnIsValid() && IsOfKind(); }

    virtual TQlxPdfNav_LinkType GetLinkType() const { return QLX_LINK_LINK; }
    // Whether the link still is of this handle's kind.
    virtual bool IsOfKind() const { return true; }

    ZAZ::CObjectPtr<PDF::CLinkAnnotation> m_pLink;
    ZAZ::CObjectPtr<PDF::CPage_new> m_pPage;
    static constexpr std::tuple kHeld{&TQlxPdfNav_Link::m_pLink, &TQlxPdfNav_Link::m_pPage};
};

// A link to a destination that exists: an explicit one, or a name the
// document resolves.
struct TQlxPdfNav_InternalLink : TQlxPdfNav_Link {
    using TQlxPdfNav_Link::TQlxPdfNav_Link;
    TQlxPdfNav_LinkType GetLinkType() const override { return QLX_LINK_INTERNAL; }
    bool IsOfKind() const override;
};

// A link with a URI action.
struct TQlxPdfNav_WebLink : TQlxPdfNav_Link {
    using TQlxPdfNav_Link::TQlxPdfNav_Link;
    TQlxPdfNav_LinkType GetLinkType() const override { return QLX_LINK_WEB; }
    bool IsOfKind() const override;
};

// A link with an embedded go-to action.
struct TQlxPdfNav_EmbeddedPdfLink : TQlxPdfNav_Link {
    using TQlxPdfNav_Link::TQlxPdfNav_Link;
    TQlxPdfNav_LinkType GetLinkType() const override { return QLX_LINK_EMBEDDED_PDF; }
    bool IsOfKind() const override;
};

// The links of a page that a host can follow. The list is filtered once
// and again only when the page's annotations change, so that reading all
// of them stays linear.
struct TQlxPdfNav_LinkList : TModelChild<TQlxPdfNav_LinkList> {
    TQlxPdfNav_LinkList(TQlxPdf_Document* document, ZAZ::CObjectPtr<PDF::GTL::CPage> page)
        : TModelChild(document), m_pPage(std::move(page)) {}

    bool DoClose() override {
        m_listed.clear();
        return TModelChild::DoClose();
    }

    const std::vector<ZAZ::CObjectPtr<PDF::CLinkAnnotation>>& GetListed();

    ZAZ::CObjectPtr<PDF::GTL::CPage> m_pPage;
    static constexpr std::tuple kHeld{&TQlxPdfNav_LinkList::m_pPage};

private:
    std::vector<ZAZ::CObjectPtr<PDF::CLinkAnnotation>> m_listed;
    int m_nListedFrom = -1;
};
