// The drawing surfaces of the assembly layer: pages of a document and groups
// (form XObjects of the output document that are drawn once and then painted
// onto pages or into other groups). Each takes content streams, owns its
// resources, knows its document and maps its logical coordinates to the raw
// coordinates of its PDF object.
//
// Logical page coordinates have their origin at the lower-left corner of the
// crop box as the page is displayed (after its rotation), x to the right and
// y up. A page or group of the output can be changed only while its PDF
// object is locked in memory, before it is written. Everything here is used
// by one thread at a time, like its document.
#pragma once

#include <vector>

#include "radeze/bsecoll.h"
#include "radeze/bsegraphics.h"
#include "radeze/bsestream.h"
#include "zidive/document/pdfdest.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/pdfdoc/pdfdoc.h"
#include "zidive/pdfdoc/pdfdocform.h"

namespace FDF {
class CFdfFile;
}  // namespace FDF

namespace PDF {
class CAnnotation;
class CMetadata;
}  // namespace PDF

namespace PDF::GTL {

class CGroup;
class CPage;

// The life-cycle word of a page or group.
enum TContentState : int {
    // Content streams are appended as they are.
    eContentOpen = 0,
    // The existing content is enclosed in a save/restore pair before the
    // next content stream is appended.
    eContentEnclose = 2,
    // No content stream may be added any more.
    eContentClosed = 0x1000,
};

class CContent : public ZAZ::CObject {
public:
    bool OnIsValid() const override { return true; }

    // Double dispatch: a page asks other whether it equals this page, a
    // group whether it equals this group; false for null.
    virtual bool Equals(const CContent* other) const = 0;
    virtual bool Equals(const CPage*) const { return false; }
    virtual bool Equals(const CGroup*) const { return false; }
    // Whether group may be painted here: a group of this content's
    // document whose content is finished, and that was never painted or
    // holds no interactive content (structure elements or annotations, its
    // own or of groups painted into it): such a group is painted once.
    virtual bool CanPaintGroup(CGroup& group);
    // group's Do was written with ctm: it is marked painted.
    virtual void PaintedGroup(CGroup& group, const CTransformMatrix& ctm);
    // From logical to raw coordinates.
    virtual CTransformMatrix GetLtoRTransform() const = 0;
    // False once closed; prepend is not looked at.
    virtual bool CanAddContentStream(bool prepend) const;
    // Adds uncompressed content read to its end, before (prepend) or after
    // the existing content.
    virtual bool AddContentStream(ZAZ::IBasicStream<unsigned char>* stream, bool prepend) = 0;
    // The own resources dictionary, made empty when missing; null when none
    // can be had.
    virtual CObjectPtr CreateResources() = 0;
    virtual PDFDOC::CDocument* GetDocument() const = 0;

    int GetContentState() const { return m_nState; }

protected:
    explicit CContent(int state) : m_nState(state) {}

    int m_nState;
};

class CPage : public CContent {
public:
    // Over page of document (not counted: it must outlive the page) in
    // state; a null page makes an invalid page, which only OnIsValid, PageNo
    // and IsOpen may be asked. A page whose companion cannot be loaded is still usable for
    // what needs only its dictionary (logged). number is the page's position
    // in document where the caller found it there, 0 to ask its companion: a
    // page written into its node has none, and the companion of a page object
    // listed several times records one of its listings only.
    CPage(const ZAZ::CObjectPtr<PDFDOC::CPage>& page, PDFDOC::CDocument* document, int state, int number = 0);
    // Lets the page's dictionary leave memory unless it is locked.
    ~CPage() override;

    bool OnIsValid() const override { return m_pPage != nullptr && m_pPage->Get() != nullptr; }

    bool Equals(const CContent* other) const override { return other != nullptr && other->Equals(this); }
    bool Equals(const CPage* other) const override;
    // Places group on this page with ctm (CGroup::PlaceOnPage), then marks
    // it painted.
    void PaintedGroup(CGroup& group, const CTransformMatrix& ctm) override;
    // The crop box (L, B, R, T) turned by the rotation r: r 0 [1 0 0 1 L B],
    // 90 [0 1 -1 0 R B], 180 [-1 0 0 -1 R T], 270 [0 -1 1 0 L T].
    CTransformMatrix GetLtoRTransform() const override;
    // Appending to a page whose existing content is to be enclosed closes
    // first whatever saves that content leaves open, so that the new
    // content starts from the page's initial state.
    bool AddContentStream(ZAZ::IBasicStream<unsigned char>* stream, bool prepend) override;
    CObjectPtr CreateResources() override;
    PDFDOC::CDocument* GetDocument() const override { return m_pDocument; }

    const PDF::CPage& GetCorePage() const { return *m_pPage; }
    PDFDOC::CPage* GetDocumentPage() const { return m_pPage; }
    CPage_new* GetSemanticPage() const { return m_pSemantic; }
    // The position given, else the companion's; 0 without either.
    int PageNo() const {
        if (!OnIsValid()) return 0;
        return m_nNumber != 0 ? m_nNumber : m_pPage->GetPageNo();
    }
    // Whether the dictionary is still locked in memory: a page created or
    // copied and not yet appended.
    bool IsOpen() const;
    // A content stream or an annotation with an appearance was added.
    bool IsContentAdded() const { return m_bContentAdded; }
    void SetContentState(int state) { m_nState = state; }

    // ---- Boxes, rotation and metadata, in logical coordinates

    void GetMediaBox(CRect& rect) const;
    // Always (0, 0, width, height) of the page as displayed.
    void GetCropBox(CRect& rect) const;
    // The page's own entries only: false, rect left alone, without one.
    bool GetBleedBox(CRect& rect) const { return GetOwnBox("BleedBox", rect); }
    bool GetTrimBox(CRect& rect) const { return GetOwnBox("TrimBox", rect); }
    bool GetArtBox(CRect& rect) const { return GetOwnBox("ArtBox", rect); }
    // Open pages only.
    bool SetMediaBox(const CRect& rect);
    // Sets the crop box (widening the media box to contain it). A box that
    // reaches beyond the old one clips the existing content to the old box,
    // so that what was drawn stays as it was seen, and later content is
    // not clipped. False, changing nothing, for a value that is not finite
    // or a box without area.
    bool SetCropBox(const CRect& rect);
    // The rotation in 0 to 359; a stored one that is no multiple of 90 reads
    // as 0.
    int GetRotate() const;
    // Adds angle to the rotation: a sum of 360 or more is brought below 360,
    // a negative one is stored as it is. False, changing nothing, for an
    // angle that is no multiple of 90.
    bool Rotate(int angle);
    // The page's metadata, read from its Metadata stream on first request;
    // null without. No reference for the caller.
    CMetadata* GetMetadata();
    // Replaces the metadata the page is appended with; true.
    bool SetMetadata(CMetadata* metadata);

    // ---- Annotations, given in logical coordinates and stored in raw ones
    // (gtlannotations.cpp)

    // Puts annotation (borrowed) on a page of an output document: its
    // geometry turned by GetLtoRTransform, appearance (when given) as its
    // normal appearance, else one generated (links get none; a failure is
    // logged and the annotation still added), and a pop-up for the markup
    // kinds that have one. False when the page is no output document's or
    // the annotation does not transform or join the page; when the group or
    // the pop-up then fails, the annotation is taken off the page again, so
    // that a caller that retries does not list it twice.
    bool AddAnnotation(PDF::CAnnotation* annotation, CGroup* appearance);
    // The annotations in /Annots order without pop-ups that have a parent
    // and without replies. The count builds the list, which GetAnnotation
    // reads while the page holds as many annotations as then.
    int GetAnnotationCount();
    // Null outside 0 to count - 1.
    ZAZ::CObjectPtr<PDF::CAnnotation> GetAnnotation(int index);
    // Moves the page's markup annotations into fdf, numbering the page as
    // the output's page count + 1 at this moment (the page it becomes once
    // appended). False for no file, a page appended already, or a file that
    // started no separation.
    bool SeparateAnnotations(const ZAZ::CObjectPtr<FDF::CFdfFile>& fdf);

    // ---- Destinations to the page, from logical coordinates
    // (gtldestinations.cpp). Each is a new direct array [page fit ...].

    // [page /Fit] or, for the bounding box of the contents, [page /FitB].
    CDestination CreateFitDestination(bool boundingBox) const;
    // [page /FitH null] or [page /FitBH null]: the viewer keeps its top.
    CDestination CreateFitHDestination(bool boundingBox) const;
    // [page /FitV null] or [page /FitBV null]: the viewer keeps its left.
    CDestination CreateFitVDestination(bool boundingBox) const;
    // [page /FitR left bottom right top] of rect's raw bounding box.
    CDestination CreateFitRDestination(const ZAZ::CRect& rect) const;
    // [page /XYZ x y zoom]; a null pointer gives null in its place.
    CDestination CreateXYZDestination(const double* left, const double* top, const double* zoom) const;
    // Converts a logical point in place into raw coordinates; each output
    // follows one input only, and is null where that input is (empty or
    // PDF null). Results are new reals.
    void TransformLtoRPreservingNull(CObjectPtr& x, CObjectPtr& y) const;
    // The inverse for a core page.
    static void TransformRtoLPreservingNull(const PDF::CPage& page, CObjectPtr& x, CObjectPtr& y);
    // The logical-to-raw transform of a core page: its crop box turned by
    // its rotation, one that is no quarter turn read as 0.
    static CTransformMatrix LtoRTransform(const PDF::CPage& page);

private:
    bool GetOwnBox(const char* key, CRect& rect) const;
    void ToLogical(CRect& rect) const;

    ZAZ::CObjectPtr<PDFDOC::CPage> m_pPage;
    ZAZ::CObjectPtr<CPage_new> m_pSemantic;
    PDFDOC::CDocument* m_pDocument;
    int m_nNumber;
    bool m_bContentAdded = false;
    ZAZ::CObjectPtr<CMetadata> m_pMetadata;
    // What GetAnnotationCount listed, and how many annotations the page
    // held then.
    std::vector<ZAZ::CObjectPtr<CPageAnnotation>> m_listedAnnotations;
    int m_nListedFrom = -1;
};

class CGroup : public CContent {
public:
    // Over form in state; sourceDocument and sourcePage name what a copied
    // group came from (-1 for new groups).
    CGroup(const ZAZ::CObjectPtr<PDFDOC::CForm>& form, int state, int sourceDocument, int sourcePage,
           bool interactiveAllowed);

    bool OnIsValid() const override { return m_pGroup != nullptr; }

    bool Equals(const CContent* other) const override { return other != nullptr && other->Equals(this); }
    bool Equals(const CGroup* other) const override { return other->m_pGroup.Get() == m_pGroup.Get(); }
    // A group that may not hold interactive content and already does
    // paints no further group.
    bool CanPaintGroup(CGroup& group) override;
    // Records group and its matrix; what it carries reaches a page when
    // this group is placed on one.
    void PaintedGroup(CGroup& group, const CTransformMatrix& ctm) override;
    // The form's Matrix; the identity when it is not six numbers.
    CTransformMatrix GetLtoRTransform() const override;
    // Encodes the one content stream of the group and closes it; false
    // once closed.
    bool AddContentStream(ZAZ::IBasicStream<unsigned char>* stream, bool prepend) override;
    CObjectPtr CreateResources() override;
    PDFDOC::CDocument* GetDocument() const override { return m_pDocument; }

    const CObjectPtr& GetGroupObject() const { return m_pGroup; }
    const ZAZ::CObjectPtr<PDFDOC::CForm>& GetForm() const { return m_pForm; }
    // The input document and page a copied group came from; -1 for new
    // groups.
    int GetSourceDocument() const { return m_nSourceDocument; }
    int GetSourcePage() const { return m_nSourcePage; }
    bool IsPainted() const { return m_bPainted; }
    void MarkPainted() { m_bPainted = true; }
    // The group, or one painted into it at any depth, has structure
    // elements or annotations.
    bool HasInteractiveContent() const;

    // The BBox transformed by the Matrix.
    void GetBBox(CRect& rect) const;
    // Open groups only.
    bool SetBBox(const CRect& rect);
    bool IsIsolated() const { return GroupFlag("I"); }
    bool IsKnockOut() const { return GroupFlag("K"); }
    // False for a group already painted or without group attributes, and
    // for attributes of its own once its form is written. A
    // group that shares the delayed attributes of the groups made without
    // transparency gets delayed attributes of its own first, so the others
    // keep theirs (false once its form is written).
    bool SetIsolated(bool isolated) { return SetGroupFlag("I", isolated); }
    bool SetKnockOut(bool knockOut) { return SetGroupFlag("K", knockOut); }

    struct CXObject {
        CObjectPtr xobject;
        CTransformMatrix matrix;
    };

    // XObjects painted right after the group with their matrix in its space.
    void AddXObject(const CObjectPtr& xobject, const CTransformMatrix& matrix);
    // In the order added.
    const std::vector<CXObject>& GetXObjects() const { return m_xobjects; }
    // Makes the group annotation's normal appearance (without appearance
    // state), its Matrix the given matrix after its old one; false, nothing
    // changed, for a group with interactive content. Marks it painted.
    bool SetAsAnnotationAppearance(PDF::CAnnotation& annotation, const CTransformMatrix& matrix);
    // Keeps annotation (locked) to travel with the group; with unique, once.
    void AddAnnot(const CObjectPtr& annotation, bool unique);
    void AddStructElem(const CObjectPtr& element) { m_structElems.push_back(element); }

    // Moves what the group carries onto page, on which its Do was written
    // with matrix (page's raw coordinates): the structure elements take the
    // page as their Pg, destinations to the source page are redirected to
    // it, the annotations join its Annots with their geometry transformed
    // and are written, and groups painted into this one follow with their
    // combined matrices. Lists and flags are left as they are.
    void PlaceOnPage(CPage& page, const CTransformMatrix& matrix);

private:
    struct CGroupRef {
        ZAZ::CObjectPtr<CGroup> group;
        CTransformMatrix matrix;
    };
    bool GroupFlag(const char* key) const;
    bool SetGroupFlag(const char* key, bool value);
    bool HasOwnInteractiveContent() const { return !m_structElems.empty() || !m_annotations.empty(); }

    ZAZ::CObjectPtr<PDFDOC::CForm> m_pForm;
    CObjectPtr m_pGroup;
    PDFDOC::CDocument* m_pDocument;
    int m_nSourceDocument;
    int m_nSourcePage;
    std::vector<CGroupRef> m_paintedGroups;
    std::vector<CXObject> m_xobjects;
    std::vector<CObjectPtr> m_structElems;
    std::vector<CObjectPtr> m_annotations;
    bool m_bPainted = false;
    bool m_bInteractiveAllowed;
};

// The structure element (locked when the copier listed it, unlocked now)
// and its MCR and OBJR kids name page where they named groupObject.
void AssociateWithPage(PDF::CObject* element, const CObjectPtr& groupObject, const PDF::CPage& page);
// Turns the appearance stream by -rotation (a quarter turn) within its
// bounding box, before its Matrix, and stores it.
void TransformAP(int rotation, const CObjectPtr& appearance);

}  // namespace PDF::GTL
