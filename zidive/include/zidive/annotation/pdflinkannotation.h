// Link annotations: an area of a page, its rectangle or quadrilaterals, that
// jumps to a destination (Dest) or runs an action (A), with a highlight mode
// and the previous URI action (PA).
//
// The setters keep a link to either an action or a destination of its own,
// with a go-to action carrying the destination in its D. What a file holds is
// kept as read: a Dest beside an A (which files must not have) stays with
// the action, and both are written back unchanged; the answers then come from
// the action, which is what a viewer follows.
#pragma once

#include "radeze/bsebuffer.h"
#include "radeze/bsegraphics.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/document/pdfaction.h"
#include "zidive/document/pdfdest.h"

namespace PDF {

class CLinkAnnotation : public CAnnotation {
public:
    using TQuadPointsBuffer = ZAZ::CBuffer<ZAZ::CQuadPoints, false, 0ul>;

    CLinkAnnotation() : CAnnotation("Link") {}
    ~CLinkAnnotation() override = default;

    bool IsLink() const override { return true; }
    TPDFAnnotation GetType() const override { return eLink; }

    // A non-empty action first drops the link's own destination; an empty
    // one removes the action.
    void SetAction(const CAction& action);
    // With a go-to action, a view of its D; with another action, none;
    // without action, the link's own.
    CDestination GetDestination() const;
    // The same resolved by document into an explicit destination.
    CDestination GetDestination(const CDocument* document) const;
    // A destination goes into a go-to action, which is made anew so that
    // the links and items that share the old one keep theirs; with any other
    // action or none it becomes the link's own and the action goes. An
    // empty destination drops the link's own only.
    void SetDestination(const CDestination& destination);

    using CAnnotation::GetQuadPoints;
    using CAnnotation::SetQuadPoints;
    // One quadrilateral per complete group of eight numbers (filled from the
    // rectangle when there are none).
    void GetQuadPoints(TQuadPointsBuffer& quads);
    // Numbers of quads in order; the rectangle becomes their union widened
    // by 1 on every side. An empty list clears the numbers only.
    void SetQuadPoints(const TQuadPointsBuffer& quads);

    const CAction& GetURIAction() const { return m_uriAction; }
    void SetURIAction(const CAction& action);

    // Any rotation turns the quadrilaterals (made from the rectangle when
    // there are none) and the rectangle becomes their hull widened by 1;
    // a skew is refused.
    bool Transform(const ZAZ::CTransformMatrix& matrix) override;
    bool Load(PDF::CObject* dictionary, CPage_new* page) override;
    // The border in the colour, around each quadrilateral (made from the
    // rectangle when there are none) kept inside the box by half the line
    // width, or under its first edge for a BS of style U. A colour of no
    // device space or a border thinner than 1 removes the appearance of key
    // and state, and still answers true.
    bool CreateAppearance(TAnnotAPKey key, const char* state, bool force) override;
    // A clean link with a dictionary is returned as it is.
    PDF::CObject* Store(CDocument* document) override;

private:
    void SetBoundingRect(const std::vector<double>& numbers);

    CDestination m_destination;
    CAction m_uriAction;
};

}  // namespace PDF
