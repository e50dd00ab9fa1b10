// The documents of the assembly layer: an input document, opened from a
// caller's stream and only read, and an output document, into which pages
// and document parts of inputs are copied, new pages and groups are made,
// and which writes the file when it closes. Both are split/merge documents,
// so that every copy between them goes through a copier bound to both.
//
// Both are reference counted; whoever holds one keeps a reference. A
// document and what was obtained from it are used by one thread at a time.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "radeze/bsebuffer.h"
#include "radeze/bsegraphics.h"
#include "zidive/annotation/pdfstampannotation.h"
#include "zidive/content/pdfelementcopier.h"
#include "zidive/content/pdftextfragment.h"
#include "zidive/document/pdfaction.h"
#include "zidive/document/pdfdest.h"
#include "zidive/file/pdfcompliance.h"
#include "zidive/pdfcopy/pdfsplmrgdocument.h"

namespace PDF {
class CAnnotation;
class CCircleAnnotation;
class CColorSpace;
class CEmbeddedFile;
class CFileAttachmentAnnotation;
class CFont;
class CFormField;
class CFreeTextAnnotation;
class CHighlightAnnotation;
class CICCBasedColorSpace;
class CImage;
class CInkAnnotation;
class CLineAnnotation;
class CLinkAnnotation;
class CMetadata;
class COutlineItem;
class CPath;
class CPolyLineAnnotation;
class CPolygonAnnotation;
class CSquareAnnotation;
class CSquigglyAnnotation;
class CStrikeOutAnnotation;
class CTextAnnotation;
class CUnderlineAnnotation;
}  // namespace PDF

namespace PDF::GTL {

class CGroup;
class CPage;
class CPaint;
class CStrokeParams;

// The quadrilaterals of text markup and links.
using CQuadPointsBuffer = ZAZ::CBuffer<ZAZ::CQuadPoints, false, 0ul>;

class CInputDocument : public CSplMrgInputDocument {
public:
    // Reports through plug (kept with a reference).
    explicit CInputDocument(ZAZ::CErrorContextPlug* plug);

    // The font decoders of every extraction of the document's content,
    // reporting to the handler behind the plug (not to the plug, whose
    // errors the adapter routes back into the document).
    PDF::Edit::CTextHelperCache& GetTextHelperCache() { return m_textHelperCache; }

private:
    PDF::Edit::CTextHelperCache m_textHelperCache;
};

class COutputDocument : public CSplMrgOutputDocument {
public:
    // Reports through plug. With separateAnnotations the annotations of
    // copied and created pages are meant for a separate annotation file.
    COutputDocument(ZAZ::CErrorContextPlug* plug, bool separateAnnotations);
    ~COutputDocument() override;

    // Writes what the copies collected and the file; false when the file
    // could not be finished. True at once for a second call.
    bool Close() override;

    // The conformance the creator asked for, which the admission checks of
    // copies read; code 0 until it is set.
    const CCompliance& GetRequestedCompliance() const { return m_requestedCompliance; }
    void SetRequestedCompliance(const CCompliance& compliance) { m_requestedCompliance = compliance; }
    bool SeparatesAnnotations() const { return m_bSeparateAnnotations; }
    bool OutlinesCopiedWithPages() const { return m_bOutlinesCopiedWithPages; }
    bool OutlineItemsCopiedExplicitly() const { return m_bOutlineItemsCopiedExplicitly; }
    // The shared save stream copied content is preceded by; null until the
    // first copy makes it.
    const CObjectPtr& PeekSaveOp() const { return m_pSaveOp; }

    // Merges input's conformance into this document: false, changing
    // nothing, when it cannot join the requested conformance or the
    // document's current one (another major PDF version).
    bool MergeCompliance(CInputDocument* input);
    // Carries PageLayout, PageMode and ViewerPreferences of settings into
    // the catalog, removing those settings lacks; null settings removes all
    // three.
    void SetViewerSettings(PDF::CObject* settings);
    // Writes an output intent (S /GTS_PDFA1) for the profile of colorSpace
    // and makes it the document's. Without both an identifier and an info
    // with text, the profile's description serves as all three texts (an
    // identifier without info is logged and ignored). False for an invalid
    // profile, for no usable texts, and when the document refuses the
    // intent, which then stays in the file unreferenced.
    bool SetOutputIntent(CICCBasedColorSpace* colorSpace, const CTextString* identifier,
                         const CTextString* info, const CTextString* condition);
    // Sets "ParentTreeNextKey" and "ParentTree" of the structure tree root
    // from tree; false, changing nothing, without structure tree root.
    bool SetParentTree(COutParentTree& tree);
    // The group-attributes dictionary shared by the groups made without
    // transparency since the last upgrade, and those such groups took for
    // their own flags, become transparency groups' and are written; nothing
    // when there are none. Attributes never upgraded are never written, so
    // that no Group without S reaches the file: the references to them read
    // as null.
    void UpgradeDelayedTransparencyGroups();
    // The dictionary groups made without transparency share, made locked
    // on first request after each upgrade; null when the file makes no
    // object.
    CObjectPtr GetDelayedTransparencyGroup();
    // The same without making one.
    const CObjectPtr& PeekDelayedTransparencyGroup() const { return m_pDelayedTransparencyGroup; }
    // New attributes, upgraded with the shared ones, for one group that
    // sets its isolation or knockout; null when the file makes no object.
    CObjectPtr CreateOwnDelayedTransparencyGroup();

    // ---- Pages and groups (each answers a new object, one reference for
    // the caller, or null)

    // A new empty page with that media box, open until it is appended.
    ZAZ::CObjectPtr<CPage> CreatePage(const CRect& mediaBox);
    // A new form of that bounding box, open until its content stream is
    // added; a group without transparency gets the shared delayed group
    // attributes, which become a transparency group's only when upgraded.
    ZAZ::CObjectPtr<CGroup> CreateGroup(const CRect& bbox, bool transparency, bool interactiveAllowed);

    // ---- Copies, each through a copier made for the one call

    // Appends an open page of this document at the end of the page tree and
    // closes it; false, changing nothing, for a page no longer open.
    bool AppendPage(CPage& page);
    // Copies input's pages first to last (from 1) under the copy-flags word
    // flags and gives the new page objects, not yet appended, in pages.
    bool CopyPages(CInputDocument* input, int first, int last, unsigned flags,
                   ZAZ::CObjectArray<PDF::CObject*>& pages);
    // Copies a page of an input document; null when it cannot be copied.
    ZAZ::CObjectPtr<CPage> CopyPage(CPage& page, unsigned flags);
    // A page of an input document copied as a closed group (see
    // CCopier::CopyGroup); null when it cannot be copied.
    ZAZ::CObjectPtr<CGroup> CopyGroup(CPage& page, unsigned flags);
    // A field of this document copied from field of input with all the
    // fields below it and without widgets (see CFormFieldCopier), in no
    // tree yet: the caller adds it. The field made before when field was
    // copied already; null without input or field, and as the copier
    // answers. Pages copied later with eAttachWidgets bring the widgets of
    // copied fields.
    ZAZ::CObjectPtr<PDF::CFormField> CopyFormField(CInputDocument* input,
                                                   const ZAZ::CObjectPtr<PDF::CFormField>& field);
    // Single parts of input, each through a copier made for the call (see
    // CCopier): an annotation of input in the logical coordinates of its
    // page, on no page yet; an outline item with its subtree, copied under
    // the copy-flags word flags, not yet in the outline (and from then on
    // page copies may not copy outline items); the viewer settings, for
    // SetViewerSettings; an embedded file, not yet in the name tree. Null
    // without input or part, and as the copier answers.
    ZAZ::CObjectPtr<CAnnotation> CopyAnnotation(CInputDocument* input,
                                                const ZAZ::CObjectPtr<CAnnotation>& annotation);
    ZAZ::CObjectPtr<COutlineItem> CopyOutlineItem(CInputDocument* input,
                                                  const ZAZ::CObjectPtr<COutlineItem>& item, unsigned flags);
    CObjectPtr CopyViewerSettings(CInputDocument* input);
    ZAZ::CObjectPtr<CEmbeddedFile> CopyEmbeddedFile(CInputDocument* input,
                                                    const ZAZ::CObjectPtr<CEmbeddedFile>& file);
    // input's metadata (of that document) copied into a new metadata object
    // of this document, not attached to it, without producer and
    // modification date.
    ZAZ::CObjectPtr<CMetadata> CopyMetadata(CInputDocument* input, CMetadata* metadata);
    // input's colour space copied into this document, owned by it; null
    // when the copy fails.
    CColorSpace* CopyColorSpace(CInputDocument* input, CColorSpace* colorSpace);

    // ---- Content elements, each copied through the one element copier of
    // its input document, so that resources that elements of one input
    // share are copied once. The copiers hold this document: Close lets
    // them go.

    // A content element of input copied with its resources; null when it
    // cannot be copied.
    ZAZ::CObjectPtr<PDF::Edit::CElement> CopyContentElement(
        CInputDocument* input, const ZAZ::CObjectPtr<PDF::Edit::CElement>& element);
    // A group element of input copied onto a new empty group, whose form
    // stays locked (an unfinished group) until a content stream is added.
    ZAZ::CObjectPtr<PDF::Edit::CGroupElement> CopyGroupElementWithoutContent(
        CInputDocument* input, const ZAZ::CObjectPtr<PDF::Edit::CGroupElement>& element);

    // ---- Resources of new content, owned by the document (gtlresources.cpp)

    using PDFDOC::CDocument::CreateICCColorSpace;
    using PDFDOC::CDocument::CreateImage;
    using PDFDOC::CDocument::CreateImageMask;

    // A font from a font file (name, may be null, picks a face of a
    // collection), embedded as a subset with embedded; the same arguments
    // give the same font. Null when the file gives no font.
    CFont* CreateFont(ZAZ::IBasicStream<unsigned char>* stream, const unsigned short* name, bool embedded);
    // An installed font by family and style ("Regular", "Normal", empty and
    // null ask for none; spaces are left out of both), else the first
    // installed font of the standard font the name is a synonym of. Null,
    // with 0x8A1A0002 reported to the document, when none is found or its
    // data cannot be opened; nothing is added then.
    CFont* CreateFont(const unsigned short* family, const unsigned short* style, bool embedded);
    // An image XObject from an image file, written at once; JPEG and JPEG
    // 2000 data keep their compression and are interpolated, samples read
    // without filter are compressed losslessly. An image over an empty
    // object when the file gives none.
    CImage CreateImage(IByteStream* stream);
    // The same for a stencil mask from a one-bit image file.
    CImage CreateImageMask(IByteStream* stream);
    // An ICC-based colour space whose components and alternate follow from
    // the profile; null when it gives none.
    CICCBasedColorSpace* CreateICCColorSpace(IByteStream* profile);

    // ---- New annotations (gtlannotationfactory.cpp)
    //
    // Each makes an annotation stored into this document and not yet on a
    // page, geometry in the logical coordinates of the page it is meant
    // for, which CPage::AddAnnotation converts. Markup kinds carry the
    // creation date (now, local time with its UTC offset). Null, without a
    // message, when a paint cannot be expressed in an annotation
    // (IsValidForAnnotation) or stroke parameters are not usable (a colour
    // in such a paint, butt caps, miter joins, miter limit 10 and dash
    // phase 0). Paints and strokes marked optional may be null.

    ZAZ::CObjectPtr<PDF::CTextAnnotation> CreateTextAnnotation(const ZAZ::CPoint& position,
                                                               const unsigned short* text, CPaint* paint);
    // Optional paint and stroke; without paint the colour is empty and the
    // opacity 1.
    ZAZ::CObjectPtr<PDF::CFreeTextAnnotation> CreateFreeTextAnnotation(const PDF::CRect& rect,
                                                                       const unsigned short* text,
                                                                       CPaint* paint, CStrokeParams* stroke);
    // The contents are the file's description, else its name.
    ZAZ::CObjectPtr<PDF::CFileAttachmentAnnotation> CreateFileAttachmentAnnotation(
        const ZAZ::CPoint& position, PDF::CEmbeddedFile* file, CPaint* paint);
    // The stamp's upper-left corner at position, height (30 when null) and
    // the width its text asks for. A custom name gives a stamp without
    // rectangle and date (logged).
    ZAZ::CObjectPtr<PDF::CStampAnnotation> CreateStampAnnotation(const ZAZ::CPoint& position,
                                                                 const double* height,
                                                                 PDF::CStampAnnotation::TPredefinedName name);
    // Its appearance is the caller's group, given to AddAnnotation.
    ZAZ::CObjectPtr<PDF::CStampAnnotation> CreateCustomStampAnnotation(const PDF::CRect& rect);
    // Optional paint.
    ZAZ::CObjectPtr<PDF::CHighlightAnnotation> CreateHighlightAnnotation(const CQuadPointsBuffer& quads,
                                                                         CPaint* paint);
    ZAZ::CObjectPtr<PDF::CUnderlineAnnotation> CreateUnderlineAnnotation(const CQuadPointsBuffer& quads,
                                                                         CPaint* paint);
    ZAZ::CObjectPtr<PDF::CStrikeOutAnnotation> CreateStrikeOutAnnotation(const CQuadPointsBuffer& quads,
                                                                         CPaint* paint);
    ZAZ::CObjectPtr<PDF::CSquigglyAnnotation> CreateSquigglyAnnotation(const CQuadPointsBuffer& quads,
                                                                       CPaint* paint);
    // Links carry no creation date and are never refused.
    ZAZ::CObjectPtr<PDF::CLinkAnnotation> CreateLinkAnnotation(const PDF::CRect& rect,
                                                               const CDestination& destination);
    ZAZ::CObjectPtr<PDF::CLinkAnnotation> CreateLinkAnnotation(const PDF::CRect& rect, const CAction& action);
    ZAZ::CObjectPtr<PDF::CLinkAnnotation> CreateLinkAnnotation(const CQuadPointsBuffer& quads,
                                                               const CDestination& destination);
    ZAZ::CObjectPtr<PDF::CLinkAnnotation> CreateLinkAnnotation(const CQuadPointsBuffer& quads,
                                                               const CAction& action);
    ZAZ::CObjectPtr<PDF::CLineAnnotation> CreateLineAnnotation(const ZAZ::CPoint& start,
                                                               const ZAZ::CPoint& end, CStrokeParams* stroke);
    // The path's points in order; refused for a curve point or a closed
    // subpath.
    ZAZ::CObjectPtr<PDF::CPolyLineAnnotation> CreatePolyLineAnnotation(const PDF::CPath& path,
                                                                       CStrokeParams* stroke);
    // Optional stroke and interior paint; the path's last point, and no
    // other, must close its subpath, and none may be a curve point.
    ZAZ::CObjectPtr<PDF::CPolygonAnnotation> CreatePolygonAnnotation(const PDF::CPath& path,
                                                                     CStrokeParams* stroke, CPaint* paint);
    // Optional stroke and interior paint.
    ZAZ::CObjectPtr<PDF::CCircleAnnotation> CreateCircleAnnotation(const PDF::CRect& rect,
                                                                   CStrokeParams* stroke, CPaint* paint);
    ZAZ::CObjectPtr<PDF::CSquareAnnotation> CreateSquareAnnotation(const PDF::CRect& rect,
                                                                   CStrokeParams* stroke, CPaint* paint);
    // One ink stroke per closed subpath, the rest of the path one more;
    // refused for a dashed stroke, a curve point or a rectangle. The border
    // is 1 wide whatever the stroke's width.
    ZAZ::CObjectPtr<PDF::CInkAnnotation> CreateInkAnnotation(const PDF::CPath& path, CStrokeParams* stroke);

    // ---- Named destinations (gtldestinations.cpp)

    // Enters destination under name (a PDF text string) in the document's
    // destination name tree, writing an indirect destination at once; a new
    // string object of the name. Null, nothing changed, for a name already
    // used (and for a null name or an empty destination).
    CObjectPtr CreateNamedDestination(const unsigned short* name, const CDestination& destination);

private:
    // Compresses and writes an image the creator made; empty stays empty.
    CImage Finish(CImage image);
    // The element copier of input, made on first use.
    PDF::Edit::CCopier& ElementCopier(CInputDocument& input);

    CCompliance m_requestedCompliance{CCompliance(0)};
    bool m_bSeparateAnnotations;
    bool m_bOutlinesCopiedWithPages = false;
    bool m_bOutlineItemsCopiedExplicitly = false;
    CObjectPtr m_pDelayedTransparencyGroup;
    std::vector<CObjectPtr> m_ownDelayedTransparencyGroups;
    // Every field copy, kept while the document lives: the form's object
    // map finds copies by plain pointer, also one its caller let go
    // without adding it to the tree.
    std::vector<ZAZ::CObjectPtr<PDF::CFormField>> m_copiedFields;
    // By input; each copier keeps its input, so no address is reused.
    std::map<const CInputDocument*, std::unique_ptr<PDF::Edit::CCopier>> m_elementCopiers;
};

}  // namespace PDF::GTL
