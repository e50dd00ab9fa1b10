// The copier of the assembly layer: a split/merge copier, made for one
// operation of the output document, that gives copied pages back as pages of
// the assembly layer, creates pages and appends them under the PDF/A
// transparency rule. Every scalar it copies is a new object of the output,
// never one shared with the input.
#pragma once

#include <unordered_set>

#include "radeze/bsecoll.h"
#include "zidive/annotation/pdfannotation.h"
#include "zidive/document/pdfembeddedfile.h"
#include "zidive/document/pdfoutline.h"
#include "zidive/gtl/gtlcontent.h"
#include "zidive/gtl/gtldocument.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"

namespace PDF::GTL {

class CCopier : public CSplMrgCopier {
public:
    // From input (may be null: nothing is copied) into output under the
    // copy-flags word flags; bound to both when both are given.
    CCopier(CInputDocument* input, COutputDocument* output, unsigned flags);

    using CSplMrgCopier::CopyPages;

    CObjectPtr OnBooleanObject(const CObjectPtr& source) override;
    CObjectPtr OnIntegerObject(const CObjectPtr& source) override;
    CObjectPtr OnRealObject(const CObjectPtr& source) override;
    CObjectPtr OnStringObject(const CObjectPtr& source) override;
    CObjectPtr OnNameObject(const CObjectPtr& source) override;

    // Copies the input's pages first to last (from 1, inclusive) and gives
    // the new page objects, not yet in the page tree, in pages. False when
    // a document is not open, the range cannot be set up or a page yields
    // no object; pages after that one are still copied but not listed.
    bool CopyPages(int first, int last, ZAZ::CObjectArray<PDF::CObject*>& pages);
    // The new, open page of the output copied from page of the input; null
    // when it cannot be copied (what was copied stays in the output).
    ZAZ::CObjectPtr<CPage> CopyPage(CPage& page);
    // Appends an open page of the output at the end of its page tree: a
    // PDF/A-2 or -3 output without usable output intent gives a page whose
    // new content uses transparency a calibrated-RGB transparency group
    // (keeping its other group entries), the page's metadata is written,
    // and the page is closed. False, changing nothing, for a page that is
    // no locked numbered object.
    bool AppendPage(CPage& page);
    // A new empty page of the output, open until it is appended.
    ZAZ::CObjectPtr<CPage> CreatePage(const CRect& mediaBox);

    // ---- A page copied as a group (gtlgroupcopy.cpp)

    // A new closed group of the output over a form made from page of the
    // input, written at once: the page's content, resources and group, its
    // crop box and rotation as BBox and Matrix, and, under the copy-flags
    // word, its annotations, flattened appearances and structure elements,
    // which travel with the group to the pages it is placed on. Null for a
    // page without number or a range that cannot be set up.
    ZAZ::CObjectPtr<CGroup> CopyGroup(CPage& page);
    virtual ZAZ::CObjectPtr<CGroup> OnDoCopyGroup(CPage& page);

    // ---- Single parts of the input (gtlcopierparts.cpp)

    // Outline subtrees and name trees deeper than this are cut: the copies
    // keep their own stack, and the outline model loads no deeper.
    static constexpr int kMaxCopiedOutlineDepth = kMaxOutlineDepth;

    // A new annotation of the output copied from annotation, in the logical
    // coordinates of the input page it lies on, on no page yet; null for an
    // annotation on no page of the input, a page whose logical transform
    // cannot be inverted, or a failed transform.
    ZAZ::CObjectPtr<CAnnotation> CopyAnnotation(const ZAZ::CObjectPtr<CAnnotation>& annotation);
    // A new output item copied anew from item, with its open state and
    // copies of all its descendants in order, not yet in the output's
    // outline; null when the item's dictionary yields no copy. The walk
    // keeps its own stack; a dictionary met twice (a cycle) ends it with
    // one log line, and levels below kMaxCopiedOutlineDepth are cut.
    ZAZ::CObjectPtr<COutlineItem> CopyOutlineTree(const ZAZ::CObjectPtr<COutlineItem>& item);
    // A new direct dictionary with copies of the input catalog's
    // PageLayout, PageMode and ViewerPreferences, those it has.
    CObjectPtr CopyViewerSettings();
    // An embedded file of the output over the copy of file's Filespec dictionary
    // (the one made before, when there is one; the file streams written
    // at once), not yet in the output's name tree; always an object, not
    // loaded when there is nothing to copy.
    ZAZ::CObjectPtr<CEmbeddedFile> CopyEmbeddedFile(const ZAZ::CObjectPtr<CEmbeddedFile>& file);
    // Walks the input's EmbeddedFiles name tree (hiding the merge's copy of
    // the same name). registerOnly: the files a page copy brought along are
    // listed in the output's embedded files under their input names, each
    // once. Otherwise the files not copied yet are copied under the PDF/A
    // rules of the output. False at the first refusal (with a log line) or
    // a cycle; what was done before stays.
    bool CopyEmbeddedFiles(bool registerOnly);
    bool DoCopyEmbeddedFiles(CObject* node, bool registerOnly);

protected:
    COutputDocument* m_pGtlOutput;
    CInputDocument* m_pGtlInput;

private:
    // The steps of OnDoCopyGroup over the input page source and the form.
    void CopyGroupContent(const CObjectPtr& source, const CObjectPtr& form);
    void CopyGroupAttributes(const CObjectPtr& source, const CObjectPtr& form);
    void CopyGroupAnnotations(const CObjectPtr& source, CGroup& group);
    CObjectPtr CopyGroupAnnotation(const CObjectPtr& annotation);
    void FlattenGroupAnnotations(const CObjectPtr& source, CGroup& group);
    void ApplyPDFAGroupRule(const CObjectPtr& form);

    // One pair of a name-tree leaf; false when it is refused.
    bool CopyEmbeddedFileName(const CObjectPtr& name, const CObjectPtr& value, bool registerOnly,
                              std::unordered_set<int>& registered);
    // Whether a PDF/A-2 output may take the embedded file value.
    bool AdmitsIntoPDFA2(const CObjectPtr& value);
};

// Redirects the structure a page's content tags to the form of the group
// made from the page, while the page's parent-tree entries are copied: a
// marked-content identifier becomes a marked-content reference into the
// form's stream, and every output element that owns content of the form is
// listed by the group, once per copy. Current for copier from construction
// to destruction.
class CCopyGroupCICopier : public CContentItemCopier {
public:
    CCopyGroupCICopier(CSplMrgCopier* copier, CGroup* group) : CContentItemCopier(copier), m_pGroup(group) {}

    void SetStructElem(CObjectPtr inElem) override;
    CObjectPtr Copy(CObjectPtr item) override;
    CObjectPtr CopyMCID(int mcid) override;

private:
    bool IsOnForm(const CObjectPtr& dictionary) const;
    void TakePending();

    CGroup* m_pGroup;
    // An output element whose own Pg is not the form, some of whose
    // content items may lie in it.
    CObjectPtr m_pPending;
};

}  // namespace PDF::GTL
