// The copier of page ranges from one input document into one output
// document, and the copy contexts that steer it: read-only tables that say,
// for each kind of dictionary, under which keys values are followed and what
// kind of object lies there.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "radeze/bseerrorcontext.h"
#include "radeze/bsememorystream.h"
#include "radeze/bseobject.h"
#include "zidive/document/pdfnumbertreeindex.h"
#include "zidive/pdfcopy/pdfcopyoption.h"
#include "zidive/pdfcopy/pdfdigests.h"
#include "zidive/pdfcopy/pdfdocumentcopier.h"
#include "zidive/pdfcopy/pdfsplmrgdest.h"
#include "zidive/pdfcopy/pdfsplmrgdocument.h"
#include "zidive/pdfcopy/pdfsplmrgfields.h"
#include "zidive/pdfcopy/pdfsplmrgoutline.h"

namespace PDF {

// One entry of a copy-context table: under key (every key for "*"), the
// value has the context next. A table ends with a null key; a table without
// entries names a kind of object and follows no key.
struct CContext {
    const char* szKey;
    const CContext* pNext;
};

extern const CContext g_aCatalog[], g_aAcroForm[], g_aPieceInfo[], g_aCVAPieceInfo[], g_aPage[], g_aAnnot[],
    g_aWidgetAnnot[], g_aAppearances[], g_aAppearanceCharacteristics[], g_aAction[], g_aAdditionalAction[],
    g_aGoToAction[], g_aHideAction[], g_aSubmitFormAction[], g_aResetFormAction[], g_aSingleOutlineItem[],
    g_aSingleFormField[], g_aStructElem[], g_aResources[], g_aFonts[], g_aFont[], g_aCharProcs[],
    g_aXObjects[], g_aImageXObject[], g_aAlternate[], g_aFormXObject[], g_aGroupAttrs[], g_aColorSpaces[],
    g_aColorants[], g_aDeviceNAttrs[], g_aPatterns[], g_aPattern[], g_aShadings[], g_aShading[],
    g_aExtGStates[], g_aExtGState[], g_aSMaskDict[], g_aPropertiess[], g_aOutputIntent[];
// The contexts that only name a kind of object.
extern const CContext g_aXObject[], g_aMaskXObject[], g_aSMaskXObject[], g_aColorSpace[], g_aICCProfile[],
    g_aCharProc[], g_aProcSet[], g_aProperties[], g_aMetadata[], g_aDestination[], g_aOpenAction[],
    g_aCVAPrivate[], g_aSignatureWidget[], g_aParentOutlineItem[];

// The keys that belong to a widget rather than to its field, sorted.
extern const char* const g_szNecessarilyWidgetKeys[18];
bool IsNecessarilyWidgetKey(const char* key);

// The value of key in dictionary or, failing that, in the nearest ancestor
// along /Parent; null when none has it. A looping chain is walked once.
CObjectPtr GetInheritedAttr(const char* key, const CObjectPtr& dictionary);
// A new dictionary with the inheritable field attributes (DA, DV, FT, Ff,
// MaxLen, OH, Opt, Q, V) of chain's elements 1 to count - 1, a later element
// replacing an earlier one's value; element 0 (the form) is not read. The
// values are shared, not copied.
CObjectPtr GetInheritableAttributes(const ZAZ::CObjectArray<CObject*>& chain, int count);

class CAnnotation;
class CSplMrgCopier;

// Copies single content items (marked-content identifiers, /MCR and /OBJR
// dictionaries) of a structure element into its output copy. Constructed
// for a copier, it is the copier's current one until it is destroyed, so
// that copiers nest in construction order; the copier's own is the bottom.
class CContentItemCopier {
public:
    explicit CContentItemCopier(CSplMrgCopier* copier);
    ~CContentItemCopier();
    CContentItemCopier(const CContentItemCopier&) = delete;
    CContentItemCopier& operator=(const CContentItemCopier&) = delete;

    // The input element the following items belong to.
    virtual void SetStructElem(CObjectPtr inElem);
    // The output form of one item; null for an item that is none.
    virtual CObjectPtr Copy(CObjectPtr item);
    virtual CObjectPtr CopyMCID(int mcid);
    // The output value of one entry of an /MCR or /OBJR dictionary; null
    // drops it. The keys naming a page, stream or object map to that
    // object's copy, and are dropped when it was not copied.
    virtual CObjectPtr CopyMCRKey(const char* key, CObjectPtr value);
    virtual CObjectPtr CopyOBJRKey(const char* key, CObjectPtr value);

protected:
    CObjectPtr CopyReferenceKey(const char* key, const CObjectPtr& value, bool reference);

    CSplMrgCopier* m_pCopier;
    CContentItemCopier* m_pNext;
};

// Finishes the output copy of inElem and its locked descendants and forgets
// their associations, so that a later range copies them afresh. True.
bool RemovePerRangeStructElems(CObject* inElem, CFile* outFile, CFile* inFile);

class CSplMrgCopier : public CDocumentCopierT<CObjectCopier>,
                      public ZAZ::CBasicErrorContext,
                      public IDestinationCopier,
                      public IOutlineItemCopier {
public:
    // Bits of the copy-flags word that the copier reads.
    static constexpr unsigned kCopyLinks = eCopyLinks;
    static constexpr unsigned kCopyAnnotations = eCopyAnnotations;
    static constexpr unsigned kCopyFormFields = eCopyFormFields;
    static constexpr unsigned kCopyOutlineItems = eCopyOutlineItems;
    static constexpr unsigned kCopyLogicalStructure = eCopyLogicalStructure;
    static constexpr unsigned kCopyNamedDestinations = eCopyNamedDestinations;
    static constexpr unsigned kFlattenAnnotations = eFlattenAnnotations;
    static constexpr unsigned kFlattenFormFields = eFlattenFormFields;
    static constexpr unsigned kFlattenSignedSignatures = eFlattenSignedSignatures;
    static constexpr unsigned kOptimizeResources = eOptimizeResources;
    static constexpr unsigned kCopyAssociatedFiles = eCopyAssociatedFiles;
    static constexpr unsigned kCopyOptionalContent = eMergeOptionalContent;
    static constexpr unsigned kFlattenLinks = eFlattenLinks;
    static constexpr unsigned kCopyUnsignedSignatures = eCopyUnsignedSignatures;
    static constexpr unsigned kFlattenUnsignedSignatures = eFlattenUnsignedSignatures;
    static constexpr unsigned kSkipPageContent = eSkipPageContent;
    static constexpr unsigned kRenameConflictingFields = eRenameConflictingFields;
    // Reported by the annotation array for a file attachment that a PDF/A-3
    // output may not take without its associated files.
    static constexpr TPDFErrorCode kFileAttachmentRefused = 0x83410612;
    // Reported for a page range outside the input's pages.
    static constexpr TPDFErrorCode kNoSuchPage = 0x80410401;
    // Reported by the form-field copy; none stops it.
    static constexpr TPDFErrorCode kXFANotCopied = 0x0A148002;
    static constexpr TPDFErrorCode kSignatureNotCopied = 0x0A148005;
    static constexpr TPDFErrorCode kFieldValueDiscarded = 0x0A148006;
    static constexpr TPDFErrorCode kFieldRenamed = 0x8A140007;
    // Reported, once per annotation, when an annotation to be flattened
    // gets no appearance; the copy goes on without it.
    static constexpr TPDFErrorCode kAppearanceNotCreated = 0x8A140008;
    // The bits that draw annotations into the copied page.
    static constexpr unsigned kFlattenBits = kFlattenAnnotations | kFlattenFormFields |
                                             kFlattenSignedSignatures | kFlattenLinks |
                                             kFlattenUnsignedSignatures;

    // Between the caller's documents (not owned). A flatten bit clears the
    // copy bit it excludes: annotations, form fields, links and unsigned
    // signatures are either flattened or copied. Errors reported through
    // the copier travel the output file's context chain.
    CSplMrgCopier(CSplMrgInputDocument* input, CSplMrgOutputDocument* output, unsigned flags);

    // The object visitor. Each step takes an input object and returns its
    // output copy, or null when the entry is dropped; the copy contexts
    // decide what is followed, dropped, shared or deferred.
    CObjectPtr OnDictionaryObject(const CObjectPtr& value) override;
    CObjectPtr OnArrayObject(const CObjectPtr& value) override;
    // The output object of a numbered input object: shared with an identical
    // one for resources (with kOptimizeResources) and output intents, else
    // one per input object; filled once, in place or, nested too deep, once
    // the object at the top of the copy is done.
    CObjectPtr OnIndirectObject(const CObjectPtr& reference) override;
    ~CSplMrgCopier() override;
    // Copies pages first to last (a last outside the input's pages means
    // up to its last page) and appends them to the output's page tree.
    // False, reporting kNoPages or kNoSuchPage, for a range outside the
    // input; false when a page cannot be copied (the range still ends).
    bool CopyPages(int first, int last) override;
    // Pages are copied by page ranges; the whole-document single-page copy
    // copies nothing.
    bool OnCopyPage(int page) override;
    // Sets each entry of the input catalog that a merge carries over (not
    // the page tree, outline, names, form, output intents, structure or
    // language, which their own copies merge) into the output catalog,
    // replacing an entry of that key; the output's other entries stay. An
    // open action that is a destination or a GoTo action waits for its page
    // in the destination manager. False when the copier cannot be bound.
    bool OnCopyCatalog() override;
    // The base's metadata copy, once Init has bound the copier; false
    // before, as the base's own binding would make the input file name the
    // output file.
    bool OnCopyDocumentMetadata() override;
    // The output page copied from input page page (from 1), not yet in the
    // output's page tree; null when the input has no such page or its
    // annotations were refused for the output's conformance.
    virtual CObjectPtr OnDoCopyPage(int page);
    // Gives an output without an output intent the input's: false when the
    // output has one or the copied profile is refused; true, copying
    // nothing, from an input without one. A refused copy stays in the
    // output file, unreferenced.
    virtual bool OnCopyOutputIntent();
    // Carries the input's page layout, page mode, viewer preferences, open
    // action and collection settings over, merges its page-piece dictionary
    // into the output's and takes the name and list mode of its default
    // optional-content configuration. False when the copier cannot be bound.
    virtual bool OnCopyViewerProperties();
    // Adds the Filespec dictionaries of the input name-tree node node and of
    // the nodes below it to the output's embedded files, each under its
    // key made unique with " (n)": the output Filespec dictionary copied
    // before (with an annotation or the catalog's AF), else with
    // copyUncopied a new copy. A node with Kids has only its kids read.
    // Each numbered node is read once and at most kMaxNameTreeDepth levels
    // down. True.
    virtual bool OnCopyEmbeddedFiles(CObject* node, bool copyUncopied);
    // The output colour space for an input one. Under an adjustment to the
    // output intent (OnPrepareColorSpaceAdjustments) the device name of the
    // input profile's family becomes the profile's ICC-based space and
    // DeviceGray a calibrated gray; arrays are rebuilt over adjusted bases,
    // each numbered one once, and in PDF/A output Separation spaces of one
    // colorant name are shared.
    virtual CObjectPtr OnColorSpace(const CObjectPtr& value);
    // The output key for the input parent-tree entry value of holder (a
    // page, annotation or XObject): the entry's structure elements are
    // copied with the content items of holder, and the new entry is added
    // to the output parent tree. Null, with an error logged, when the entry
    // is missing or unusable.
    virtual CObjectPtr OnCopyStructParent(int value, const CObjectPtr& holder);

    // The normal appearance of annotation index of the input page, when the
    // copy-flags word flattens its kind, it is visible on screen and its
    // appearance (made first when missing, or for a variable-text widget
    // under NeedAppearances) paints anything: copied as a form XObject of
    // the output, written at once, its Matrix placing its box in the
    // annotation's rectangle; matrix (the identity on entry) is the one
    // the caller draws it with. Null otherwise; an appearance that cannot
    // be made is logged and reports kAppearanceNotCreated to the input's
    // file; an annotation of kFlattenAnnotations without one is kept for
    // the page's /Annots (KeepUnflattened). With kCopyLogicalStructure the
    // form takes the annotation's place in the structure.
    CObjectPtr FlattenAnnotation(CPage page, int index, CTransformMatrix& matrix);

    // ---- Logical structure

    // Merges the input's structure root entries, role map, /MarkInfo and
    // /Lang into the output, creating the output root on first use. True.
    bool OnCopyLogicalStructure();
    // Places outKid, the copy of inKids[index], into outKids next to the
    // nearest input neighbour whose copy is there (left neighbour first at
    // each distance), else at the end; hint is the position used. False
    // when inKids[index] is missing.
    bool InsertStructureElementKid(const CObjectPtr& inParent, int index, int& hint, const CObjectPtr& outKid,
                                   const CObjectPtr& inKids, const CObjectPtr& outKids);
    // Copies into outElem's /K the content items of inElem that belong to
    // inObject. True.
    bool CopyContentItems(const CObjectPtr& inObject, const CObjectPtr& outElem, const CObjectPtr& inElem);
    CContentItemCopier* GetContentItemCopier() const { return m_pContentItemCopier; }

    // Binds the copier to the documents once: the output's queued clean-up
    // tasks run, the two are linked (a sibling lock, the input file
    // registered with the output file) unless a live link exists, and the
    // input file's slot in the output file is taken. False when the input
    // file cannot be registered.
    bool Init(CSplMrgInputDocument* input, CSplMrgOutputDocument* output);
    // The part of Init without clean-up and sibling lock: registers the
    // input file with the output file and lets the merge helpers associate
    // the documents.
    bool AssociateDocuments(CSplMrgInputDocument* input, CSplMrgOutputDocument* output);
    // Prepares a range already checked by the caller: binds the copier,
    // merges the conformance, makes and locks an output page for each input
    // page (with its transform for the destination manager when
    // withPageTransforms), copies the named destinations, the form fields
    // of the range (with kCopyFormFields or kCopyUnsignedSignatures) and the
    // optional content. False when the documents are not open or the
    // conformance cannot be merged.
    bool OnSetupCopyPages(int first, int last, bool withPageTransforms);
    // Appends the input's optional-content groups, configurations and
    // default configuration lists to the output's, creating its properties
    // when it has none. Nothing is compared: an input copied twice brings
    // its groups twice. With a label or group, the input's Order goes into
    // a labelled collection of the output's Order (the label, else the
    // input's title, else its file name). False when a document is not open
    // or the conformance cannot be merged.
    bool CopyOC(const unsigned short* label, bool group);
    // Maps the input's optional-content groups onto the output's when the
    // two default configurations are laid out alike (the same Order shape
    // with groups of equal /Name, corresponding OFF lists); an output
    // without properties takes a copy of the input's. True when nothing
    // needs merging or the merge is done; false, changing nothing, when the
    // layouts differ (CopyOC then applies).
    bool OnMergeOCProperties();
    // True when the two Order trees correspond; appends each matched pair,
    // the input group to inGroups and the output group to outGroups. A
    // cycle or nesting deeper than kMaxOCOrderDepth answers false.
    bool CompareOCGOrder(const CObjectPtr& inOrder, const CObjectPtr& outOrder,
                         ZAZ::CObjectArray<CObject*>& inGroups, ZAZ::CObjectArray<CObject*>& outGroups);
    // Brings the output up to the input's file version, copies the input
    // catalog's AF entries into the output catalog's AF and the input's
    // embedded files (OnCopyEmbeddedFiles). False when the conformance
    // cannot be merged. The restrictions of conformance on embedded files
    // are the assembly layer's and are not applied here.
    bool CopyEmbeddedFiles(bool copyUncopied);
    // Degrees added to the rotation of every copied page.
    void SetRotate(int degrees) { m_nRotate = degrees; }

    // ---- Named destinations and outline of a merge

    // With kCopyNamedDestinations, enters the input's named destinations
    // (the catalog's Dests and the Names Dests tree) whose page is one of
    // the range's locked output pages into the output's Dests tree, each
    // under the first free variant of its name. The range is told by those
    // locks; the page numbers are not read. True.
    bool OnCopyNamedDestinations(int first, int last);
    // Walks a Dests name tree from node, each numbered node once and at
    // most kMaxNameTreeDepth levels down; true when every node and pair was
    // usable.
    bool OnCopyDestsNameTree(int first, int last, const CObjectPtr& node);
    // The pairs of one name-tree leaf's Names, as OnCopyEmbeddedFiles adds
    // them.
    void CopyEmbeddedFileNames(const CObjectPtr& names, bool copyUncopied);
    // One named destination: key a string, value a destination array whose
    // page is an input page or an index of one. False for an unusable pair.
    bool OnDestsName(int first, int last, const CObjectPtr& value, const CObjectPtr& key);
    // Copies below parent the input outline's items that point to a page
    // whose output page is locked (those of the range), the ancestors they
    // need and the URI items beside them; an ancestor or item copied before
    // is found and reused or completed, an item copied again gets a
    // numbered title. Loops are logged and cut. True.
    bool OnCopyOutlines(COutline* parent, int first, int last);
    // Copies item, at path's depth, and the ancestors on path it lacks
    // below root. True.
    bool OnCopyOutlineItem(COutlinePath& path, const CObjectPtr& item, COutline* root);
    // Copies the outline items of the already copied input pages first to
    // last (a last outside the pages means the last page) below the last
    // item at level of the output outline (0: the root). False, reporting
    // kInvalidArgument with the argument named, for a bad level or range or
    // a range none of whose pages was copied.
    bool CopyOutlines(int first, int last, int level);

    // Finishes a page range: with kCopyOutlineItems the outline items
    // pointing into it are copied below the output's root, associations of
    // page-bound objects are forgotten, so the next range copies them anew,
    // and the shared objects made in the range become searchable. True.
    bool OnTeardownCopyPages(int first, int last);

    // ---- Resources and colour of a merge

    // Reported when the input's conformance cannot join the output's.
    static constexpr TPDFErrorCode kIncompatibleCompliance = 0x83410546;
    // Colour spaces built on others are rebuilt this many bases deep; deeper
    // ones are copied as they are. Real definitions need four levels; the
    // bound keeps a hostile chain of bases off the stack.
    static constexpr int kMaxColorSpaceBases = 32;
    // Lists of the optional-content Order are compared this many levels
    // deep; a viewer shows a handful, and the bound makes a hostile nesting
    // a mismatch rather than a long walk.
    static constexpr int kMaxOCOrderDepth = 64;

    // An input resource that a merge added under a new name, because the
    // output held a different one of its name that it kept.
    struct CResourceRename {
        std::string category, name, newName;
    };
    // Folds the input resource dictionary into the output one, entry by
    // entry: a missing category or resource is copied, an equal one left,
    // an embedded font replaces one without program and a calibrated colour
    // space a device-based one. Where the output's stays though the two
    // differ, the input's is added under the first free name (the name and
    // a number), and the renames are returned so that what names it can be
    // rewritten. ProcSet arrays are joined.
    std::vector<CResourceRename> MergeResources(const CObjectPtr& input, const CObjectPtr& output);
    // Decides whether the input's device colours must be adjusted to the
    // output's intent (the two intents' profiles differ) and prepares it:
    // the input profile is copied once as the ICC-based space that stands in
    // for its family. False, with no adjustment, for an input profile of
    // another component count than 1, 3 or 4.
    bool OnPrepareColorSpaceAdjustments();
    // The input colour space copied as a value found under a colour-space
    // key; null when a document is not open.
    CObjectPtr CopyColorSpace(const CObjectPtr& value);

    // ---- Document-level settings of a merge

    // Merges the input's claimed conformance into the output's and raises
    // the output to PDF 1.4 at least. With kCopyLogicalStructure in flags, a
    // PDF/A level a input copied without structure claims level b (part 1)
    // or u. False, reporting kIncompatibleCompliance, when the two cannot be
    // combined.
    bool OnCopyFileversion(unsigned flags);
    // The input information dictionary copied; null when a document is not
    // open.
    CObjectPtr CopyInfo(const CObjectPtr& info);
    // Each merges the conformance first (OnCopyFileversion(0)) and is false
    // when that fails or a document is not open.
    bool CopyDocumentMetadata();
    bool CopyOutputIntent();
    bool CopyViewerProperties();

    unsigned GetCopyFlags() const { return m_nFlags; }
    int GetInputFileNo() const { return m_nInputFileNo; }
    // An input object the range teardown forgets the association of, so
    // that the next range copies it anew.
    void AddPerRangeAssociation(int number) { m_perRangeAssociations.push_back(number); }

    const CContext* GetPageContext() const { return g_aPage; }
    const CContext* GetAnnotationContext() const { return g_aAnnot; }
    const CContext* GetGoToActionContext() const { return g_aGoToAction; }
    const CContext* GetResourcesContext() const { return g_aResources; }
    const CContext* GetSingleOutlineItemContext() const { return g_aSingleOutlineItem; }
    // The context of the value under key in context: the first entry whose
    // key is "*" or key; null for a null context or no match.
    const CContext* GetNextContext(const CContext* context, const char* key) const;
    // The output copy of input, copied under context with the store flag
    // store; the copier's context and store flag are restored afterwards,
    // also when the copy throws. The entry by which other parts copy a graph.
    CObjectPtr Traverse(const CObjectPtr& input, const CContext* context, bool store);

protected:
    // "Page No." while a page is copied and "Input File" when the input's
    // stream has a file name.
    void OnAddContextInfo(ZAZ::CContextError* error) override;

    // While alive, the copier copies page number (for the "Page No." of its
    // reports); its end restores the context and forgets the page and its
    // holder, however the copy of the page ends.
    class CPageScope {
    public:
        CPageScope(CSplMrgCopier& copier, int number) : m_copier(copier), m_pContext(copier.m_pContext) {
            copier.m_nCurrentPage = number;
        }
        ~CPageScope() {
            m_copier.m_nCurrentPage = 0;
            m_copier.m_pContext = m_pContext;
            m_copier.m_pCurrentHolder = nullptr;
        }
        CPageScope(const CPageScope&) = delete;
        CPageScope& operator=(const CPageScope&) = delete;

    private:
        CSplMrgCopier& m_copier;
        const CContext* m_pContext;
    };

    // ---- Form fields

    // Fields nested deeper are not copied: real forms nest a handful of
    // levels, and the walk keeps its own stack whatever the depth.
    static constexpr int kMaxFieldDepth = 1000;

    // Records the page (from 1) of an input widget on that page for the
    // field copy of the range, and makes the root of a field tree that
    // hangs outside the form's /Fields a root of the walk; a root whose
    // /Parent chain loops leaves the walk instead.
    void OnSetupWidgetAnnot(const CObjectPtr& widget, int page);
    // Copies the fields whose widgets lie on pages first to last into the
    // output's field tree, joining or renaming same-named ones, and merges
    // the form's document-level entries. True.
    bool OnCopyFormFields(int first, int last);
    // The output widget the field copy prepared for an input widget,
    // completed with the widget entries it lacks; empty, with a log line,
    // when there is none (its field was not copied).
    CObjectPtr OnFinalizeWidget(const CObjectPtr& widget);
    // A new output item over a fresh copy of the input item dictionary
    // input (copied under context, numbered, held until the outline links
    // it), with open state open; null when the copy yields nothing.
    ZAZ::CObjectPtr<COutlineItem> NewOutlineItem(const CObjectPtr& input, const CContext* context, bool open);

    int m_nInputFileNo = 0;
    const CContext* m_pContext = nullptr;
    // Input objects whose association the range teardown forgets, and
    // page-bound structure elements it finishes.
    std::vector<int> m_perRangeAssociations;
    std::vector<int> m_perRangeStructElems;
    CObjectComparer m_comparer;
    int m_nCurrentPage = 0;
    bool m_bAdjustDeviceColorSpaces = false;
    bool m_bDropOverprintMode = false;
    CObjectPtr m_pCurrentHolder;
    bool m_bStoreAnnotationsAtOnce = true;
    unsigned m_nFlags;
    // The ICC-based space of the copied input profile, and the family
    // (DOC::IColorSpace gray, RGB or CMYK) it stands in for.
    CObjectPtr m_pOutputIntentColorSpace;
    int m_nDeviceFamily = 0;
    int m_nRotate = 0;
    // Set when the copy of a page's annotations was refused for the
    // output's conformance; cleared before each page's annotations.
    bool m_bAnnotationsRefused = false;
    // Set when the range copied form fields; the teardown tells the output.
    bool m_bFormFieldsCopied = false;

private:
    friend class CContentItemCopier;

    // What the destination manager asks of the copier that hands it
    // destinations (CopyItem, the structure and named destinations).
    CDocument* GetDestinationInput() const override { return GetInputDocument(); }
    int GetDestinationInputNo() const override { return m_nInputFileNo; }
    bool KeepsNamedDestinations() const override { return (m_nFlags & kCopyNamedDestinations) != 0; }
    bool CopiesLogicalStructure() const override { return (m_nFlags & kCopyLogicalStructure) != 0; }
    CObjectPtr GetOutputCopy(int number) const override;
    CObjectPtr CopyGoToAction(const CObjectPtr& action) override {
        return Traverse(action, g_aGoToAction, false);
    }
    void CopyAnewPerRange(int number) override { AddPerRangeAssociation(number); }

    // What the outline copier asks of the copier whose range it copies the
    // outline of.
    ZAZ::CObjectPtr<COutlineItem> NewItemCopy(const CObjectPtr& item, bool ancestor, bool open) override {
        return NewOutlineItem(item, ancestor ? g_aParentOutlineItem : g_aSingleOutlineItem, open);
    }
    CObjectPtr CopyItemAction(const CObjectPtr& action) override { return Traverse(action, g_aAction, true); }
    void HandItemDestination(const CObjectPtr& item, const CObjectPtr& copy, const char* key) override {
        CopyItem(item, copy, key);
    }

    // The whole-document entries bind the copier their own way, which makes
    // the input file name the output file: only Init binds this one.
    using CDocumentCopierT::CopyCatalog;
    using CDocumentCopierT::CopyNamedDestinations;
    using CDocumentCopierT::CopyOutline;
    using CDocumentCopierT::PrepareCopyPages;

    // An indirect object whose filling waits for the top of the copy, with
    // the state its copy runs under.
    struct CPendingObject {
        CObjectPtr source, target;
        // What held the reference: an indirect array is held by it.
        CObjectPtr holder;
        const CContext* context;
        CObjectPtr annotationPage;
        int page;
        bool store, storeAnnotations;
    };
    class CFillScope;

    TObjStmCategory NewObjectCategory(const CObjectPtr& reference) const;
    const CContext* XObjectContext(const CObjectPtr& reference) const;
    bool IsSharedContext(const CContext* context) const;
    CObjectPtr SharedObject(const CObjectPtr& reference, TObjStmCategory category, bool& created);
    CObjectPtr UsableCopy(const CObjectPtr& copy, const CContext* context, TObjStmCategory category,
                          bool& created);
    void FillOrDefer(const CObjectPtr& reference, const CObjectPtr& copy, const CContext* context);
    void Fill(const CPendingObject& object);
    void FillPending();
    void AbandonPending();
    // Gives each copy that the range left in memory and that still reads
    // its data from the input's file a copy of those data.
    void DetachHeldStreams();

    const CContext* DictionaryContext(const CObjectPtr& value) const;
    bool IsDroppedKey(const CContext* context, const char* key, const CObjectPtr& dictionary) const;
    // Field references of a Hide, SubmitForm or ResetForm action as the
    // fields' qualified names.
    CObjectPtr CopyFieldNames(const CObjectPtr& value);
    CObjectPtr CopyEntry(const CContext* context, const char* key, const CObjectPtr& value,
                         const CObjectPtr& holder);
    CObjectPtr CopyOutputAssociation(const CObjectPtr& value);
    bool IsDeferredEntry(const CContext* next, const CObjectPtr& value) const;
    void SettleHolder(const CObjectPtr& dictionary, CObjectPtr& inputHolder, CObjectPtr& outputHolder,
                      CObjectPtr& result);
    // Hands a destination or GoTo action entry to the output's destination
    // manager, which fills it in once its target page is copied.
    void CopyItem(const CObjectPtr& inputHolder, const CObjectPtr& outputHolder, const char* key);
    void FinishDictionary(const CContext* context, const CObjectPtr& result);
    // Structure elements.
    void LinkStructElem(const CObjectPtr& inElem, const CObjectPtr& entries);
    void CopyAncestors(const CObjectPtr& inElem);
    bool IsInputStructRoot(const CObjectPtr& element) const;
    struct CCounterpart;
    static bool Matches(const CCounterpart& counterpart, const CObjectPtr& kid);
    bool FindCounterpart(const CObjectPtr& inParent, const CObjectPtr& neighbour, CCounterpart& counterpart);
    int NeighbourPosition(const CObjectPtr& inParent, int index, int hint, const CObjectPtr& inKids,
                          const CObjectPtr& outKids, std::set<int>& placed);
    int KidIndex(const CObjectPtr& inParent, CObjectPtr& inKids, const CObjectPtr& element);
    // Forgets the placement index of the output kids of a finished element.
    void ForgetPlacedKids(int inputNumber);
    bool TakesContentItem(const CObjectPtr& kid, const CObjectPtr& inObject, const CObjectPtr& inPg);
    CObjectPtr CopyParentTreeEntry(const CObjectPtr& entry, const CObjectPtr& holder);
    void MergeRoleMap(const CObjectPtr& roleMap, const CObjectPtr& root);
    void MergeLang();

    CObjectPtr CopyAnnotations(const CObjectPtr& annotations, const CObjectPtr& holder);
    // Flattening.
    CObjectPtr FlattenedAppearance(CAnnotation& annotation, const CObjectPtr& dictionary);
    void ReportAppearanceFailure(CAnnotation& annotation, const CObjectPtr& dictionary, bool madeStream);
    // Draws the flattened annotations of input page number (dictionary
    // source) behind the copied content of page.
    void DrawFlattenedAnnotations(int number, const CObjectPtr& source, const CObjectPtr& page);
    void AppendFlattenedContent(const CObjectPtr& page, const ZAZ::CObjectPtr<ZAZ::CMemoryStream>& data);
    // Copies the annotations flattening had to keep into page's /Annots.
    void KeepUnflattened(const CObjectPtr& page);
    CObjectPtr CopyAnnotation(const CObjectPtr& annotation, bool& refused);
    CObjectPtr CopyActions(const CObjectPtr& actions);
    bool IsPDFA(int part) const;

    // The page copy.
    bool IsRangeValid(int first, int& last);
    void SetUpPage(int page, bool withPageTransform, std::unordered_set<int>& numbers);
    void CopyPageAttributes(const CObjectPtr& source, const CObjectPtr& page);
    bool CopyPageEntry(const CObjectPtr& source, const CObjectPtr& page, const char* key,
                       const CObjectPtr& value);
    CObjectPtr CopyPageValue(const CObjectPtr& source, const CObjectPtr& value, const CContext* context);
    void SetPageGroup(const CObjectPtr& page);
    bool AppendPages(std::vector<CObjectPtr>& pages);
    void AppendOCArrays(const CObjectPtr& input, const CObjectPtr& output,
                        std::initializer_list<const char*> keys);
    void AppendOCOrder(const CObjectPtr& input, const CObjectPtr& output, const unsigned short* label,
                       bool group);
    CObjectPtr OCOrderLabel(const unsigned short* label);

    // Resources and colour.
    bool BindDocuments();
    bool MergeCategory(const char* key, const CContext* category, const CObjectPtr& input,
                       const CObjectPtr& output, std::vector<CResourceRename>& renames);
    bool InputResourceWins(const CContext* context, const CObjectPtr& input, const CObjectPtr& output,
                           bool& undecided);
    bool NeedsColorSpaceAdjustment(const CObjectPtr& inputProfile, const CObjectPtr& outputProfile);
    CObjectPtr AdjustDeviceName(const CObjectPtr& name);
    CObjectPtr CopyColorSpaceArray(const CObjectPtr& value);
    CObjectPtr CopyColorSpaceElement(const char* family, int index, const CObjectPtr& element);
    void AddDefaultColorSpaces(const CContext* context, const CObjectPtr& result);
    // Document-level settings.
    void CopyCatalogEntry(const CObjectPtr& input, const CObjectPtr& output, const char* key);
    void MergePieceInfo(const CObjectPtr& input, const CObjectPtr& output);
    void CopyConfigurationNames(const CObjectPtr& input, const CObjectPtr& output);
    // The outline copier of the bound documents.
    CSplMrgOutlineCopier OutlineCopier();

    CSplMrgInputDocument* m_pSplMrgInput = nullptr;
    CSplMrgOutputDocument* m_pSplMrgOutput = nullptr;
    // The output page the annotations being copied belong to.
    CObjectPtr m_pAnnotationPage;
    std::vector<CPendingObject> m_pending;
    // Streams copied in the range and not written when their copy was done.
    std::vector<CObjectPtr> m_heldStreams;
    int m_nFilling = 0;
    // Colour spaces under way in OnColorSpace, for kMaxColorSpaceBases.
    int m_nColorSpaceDepth = 0;
    // The current content-item copier; the copier's own is the bottom.
    CContentItemCopier* m_pContentItemCopier = nullptr;
    CContentItemCopier m_contentItemCopier{this};
    // Per output kids array, the input positions of the kids placed into
    // it (the array held while it is indexed); per input parent, its kids
    // and the positions of the indirect ones.
    struct CPlacedKids {
        CObjectPtr kids;
        std::set<int> placed;
    };
    std::unordered_map<const CObject*, CPlacedKids> m_placedKids;
    // The positions, in the range being copied, of the pages that have no
    // number of their own or repeat a page object listed before in it.
    std::unordered_set<int> m_unkeyedPages;
    // The input annotations of the page being flattened for which no
    // appearance could be made: viewers draw them, so they stay annotations.
    std::vector<CObjectPtr> m_unflattened;
    // The input's structure parent tree, indexed at its first lookup: every
    // link and widget of a page asks it.
    CIndexedNumberTree m_structParents;
    struct CInputKids {
        CObjectPtr kids;
        std::unordered_map<int, int> positions;
    };
    std::unordered_map<int, CInputKids> m_inputKids;
    // A /P loop is logged once per copier.
    bool m_bLoggedParentLoop = false;

    // Form fields. The path runs from the input form (element 0) through a
    // /Fields element down to the node walked.
    using CFieldPath = std::vector<CObjectPtr>;
    void ResetFormState();
    void IndexFormRoots();
    int PageOf(const CObjectPtr& node) const;
    bool IsInnerField(const CObjectPtr& node) const;
    static int FieldDepth(const CFieldPath& path, int depth);
    CFormFieldSplMrg* NamedNodeOf(const CObjectPtr& node) const;
    void FillNamedNode(const CFieldPath& path, int fieldDepth, CFormFieldSplMrg* record);
    bool WalkFormFieldTree(int first, int last, const CFieldPath& start,
                           std::unordered_set<std::uintptr_t>& seen);
    bool CopyFormFieldLeaf(int first, int last, const CFieldPath& path, int depth);
    bool OnCopyFormFieldWidget(const CFieldPath& path, const CObjectPtr& outputForm, int depth);
    bool OnDoCopyFormFieldWidget(const CFieldPath& path, int widgetDepth, int fieldDepth, CTextString& name,
                                 CFormFieldArray* level, const CObjectPtr& outputForm);
    CFormFieldArray* FieldLevel(const CFieldPath& path, int fieldDepth);
    bool PlaceNewField(const CFieldPath& path, int widgetDepth, int fieldDepth, const CTextString& name,
                       CFormFieldArray* level, const CObjectPtr& outputForm);
    bool JoinField(const CFieldPath& path, int widgetDepth, int fieldDepth, CFormFieldSplMrg* record,
                   bool sameField, const CObjectPtr& outputForm);
    CObjectPtr CopyFieldDictionary(const CObjectPtr& node, bool perRange);
    CObjectPtr SplitOffWidget(const CFieldPath& path, int fieldDepth);
    void CopyInheritedAttributes(const CFieldPath& path, int fieldDepth, const CObjectPtr& output,
                                 bool widget);
    void SetDefaultAppearance(const CFieldPath& path, int widgetDepth, const CObjectPtr& widget,
                              const CObjectPtr& outputForm);
    void MergeFormEntries(int first, int last, const CObjectPtr& form, const CObjectPtr& outputForm);
    void CopyCalculationOrder(int first, int last, const CObjectPtr& form, const CObjectPtr& outputForm);
    void MergeFormResources(const CObjectPtr& form, const CObjectPtr& outputForm, bool formDACopied);
    void ReportFieldName(TPDFErrorCode code, const CObjectPtr& node, const CTextString* newName);

    // Per range: the page of each input widget on it by object number, the
    // roots of the walk (the /Fields elements, those missing from it and
    // those leaving it), and the output fields and widgets made from the
    // input, whose /DA follows the fonts a /DR merge renames.
    std::unordered_map<int, int> m_widgetPages;
    // The records made in the range for named input nodes above other
    // fields, by the node's object number.
    std::unordered_map<int, CFormFieldSplMrg*> m_namedNodes;
    struct CFormRoots {
        bool indexed = false;
        std::unordered_set<std::uintptr_t> listed, removed;
        std::vector<CObjectPtr> added;
    } m_formRoots;
    std::vector<CObjectPtr> m_rangeFields, m_rangeWidgets;
    // The input widgets that no field reaches, copied as annotations without
    // their Parent (by FieldNodeKey); kept for the copier's life, as their
    // entries may be copied after the range that found them.
    std::unordered_set<std::uintptr_t> m_fieldlessWidgets;
};

}  // namespace PDF
