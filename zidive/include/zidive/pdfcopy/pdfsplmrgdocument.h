// The documents pages are copied between: input documents, opened from a
// caller's stream and only read, and output documents, which receive pages
// and document-level parts of any number of inputs and are written when they
// close.
//
// An input and an output are linked by a sibling lock the first time a
// copier binds them (LinkDocuments). Either may close or be destroyed first,
// each on its own thread: an input that goes while linked leaves one clean-up
// task on the output, which the output runs on its own thread at its next
// binding or at its close. Apart from the link, each document is used by one
// thread at a time.
#pragma once

#include <vector>

#include "cvrndoc/doccms.h"
#include "radeze/bsecoll.h"
#include "radeze/bseobjectmap.h"
#include "radeze/bsethread.h"
#include "radeze/bsethreadsafequeue.h"
#include "zidive/document/pdfembeddedfile.h"
#include "zidive/document/pdfnametree.h"
#include "zidive/pdfcopy/pdfdigests.h"
#include "zidive/pdfcopy/pdfoutparenttree.h"
#include "zidive/pdfcopy/pdfsplmrgdest.h"
#include "zidive/pdfcopy/pdfsplmrgfields.h"
#include "zidive/pdfcopy/pdfsplmrgoutline.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDF {

class CSplMrgCopier;
class CSplMrgInputDocument;
class CSplMrgOutputDocument;

// What a merge does for private data of the documents that the generic copy
// knows nothing about, called at fixed points: when an input is first linked
// with an output, at the end of every page range and when the output closes.
// The interface's own operations do nothing.
class ISplMrgMergerHelper {
public:
    virtual ~ISplMrgMergerHelper() = default;
    virtual void AssociateDocuments(CSplMrgInputDocument*, CSplMrgOutputDocument*) {}
    virtual void OnTeardownCopyPages(CSplMrgCopier*, int /*first*/, int /*last*/) {}
    virtual void CloseOutputDocument(CSplMrgOutputDocument*) {}
};
// The registered helper, the stamp merger (pdfsplmrgstampmerger.h); never
// null.
extern ISplMrgMergerHelper* g_mergeHelpers;

// What a document of either side adds to the adapter document.
class CSplMrgDocument : public PDFDOC::CDocument {
public:
    explicit CSplMrgDocument(ZAZ::CErrorContextPlug* plug) : PDFDOC::CDocument(plug) {}

    // The plain embedded files: those of the EmbeddedFiles tree that are
    // neither associated files of some object nor used by a file-attachment
    // annotation. Read at the first query; later changes of the tree other
    // than AddEmbeddedOrAssociatedFile are not seen. Null outside 0 to
    // count - 1.
    int GetPlainEmbeddedFilesCount();
    ZAZ::CObjectPtr<CEmbeddedFile> GetPlainEmbeddedFile(int index);
    void LoadPlainEmbeddedFiles();
    // Stores file, lists it in the catalog's AF when it is associated with
    // the document (associate 0) and adds it to the EmbeddedFiles tree
    // under its file name, made unique with " (n)"; its identifier is the
    // name without the suffix. True when the tree entry was added; an AF
    // entry made before a name that cannot be made unique stays.
    bool AddEmbeddedOrAssociatedFile(const ZAZ::CObjectPtr<CEmbeddedFile>& file);

protected:
    bool m_bPlainEmbeddedFilesLoaded = false;
    ZAZ::CObjectArray<CEmbeddedFile*> m_plainEmbeddedFiles;
};

// The link between one input and one output document. Each side's sibling
// map holds a reference; a side that unlinks clears its pointer under the
// lock's section, so the other side never reaches a document that is gone.
class CSiblingLock : public ZAZ::CThreadSafeObject {
public:
    CSiblingLock(CSplMrgInputDocument* input, CSplMrgOutputDocument* output)
        : m_pInput(input), m_pOutput(output) {}

    ZAZ::CCriticalSection* GetCriticalSection() { return &m_section; }
    CSplMrgInputDocument* GetInput() const { return m_pInput; }
    CSplMrgOutputDocument* GetOutput() const { return m_pOutput; }
    void ClearInput() { m_pInput = nullptr; }
    void ClearOutput() { m_pOutput = nullptr; }

private:
    ZAZ::CCriticalSection m_section;
    CSplMrgInputDocument* m_pInput;
    CSplMrgOutputDocument* m_pOutput;
};

class CTask {
public:
    virtual ~CTask() = default;
    virtual void Execute() = 0;
};

// Finishes the part of a closed input in its output. Made while the input is
// still open; afterwards the input and its file serve only as identities
// (keys of the output's maps), so the task stays valid when the input is
// destroyed before the output runs it.
class CClanupInputFileTask : public CTask {
public:
    CClanupInputFileTask(CSplMrgInputDocument* input, CSplMrgOutputDocument* output);
    void Execute() override;

private:
    void UnlockCopiedStructElems();
    void StoreCopiedOutlineItems();

    CSplMrgInputDocument* m_pInput;
    CSplMrgOutputDocument* m_pOutput;
    CFile* m_pInputFile;
    CFile* m_pOutputFile;
    // Object numbers of the input's top-level structure elements (0 for a
    // direct one) and of its top-level outline items.
    std::vector<int> m_structElems;
    std::vector<int> m_outlineItems;
};

// The output's queue of tasks, which it owns. Inputs push on their threads,
// the output pops on its own; each push and pop holds the queue's section.
class CCleanupTasks : public ZAZ::CThreadSafeQueue<CTask*> {
public:
    CCleanupTasks() = default;
    CCleanupTasks(const CCleanupTasks&) = delete;
    CCleanupTasks& operator=(const CCleanupTasks&) = delete;
    ~CCleanupTasks() override { Clear(); }

    void Push(CTask* task);
    // Runs and deletes the tasks first in, first out, until the queue is
    // empty; each runs outside the section.
    void Execute();
    // Deletes the tasks without running them.
    void Clear();

private:
    CTask* PopTask();
};

// A document opened for copying from.
class CSplMrgInputDocument : public CSplMrgDocument {
public:
    explicit CSplMrgInputDocument(ZAZ::CErrorContextPlug* plug);
    ~CSplMrgInputDocument() override;

    // Opens pdf with password (for update in place with forUpdate); with
    // fdf, an FDF or XFDF stream, its annotations are merged into a copy
    // that opens read-only.
    // A form whose XFA still needs rendering is refused (0x80410117) and the
    // document closed, unless allowUnrenderedXfa. A default optional-content
    // configuration with base state OFF is rewritten over base state ON, and
    // the first PDF/A or PDF/X output intent with a gray, RGB or CMYK profile
    // becomes the document's, its N corrected.
    bool Open(IByteStream* pdf, IByteStream* fdf, const CTextString& password, bool forUpdate,
              bool allowUnrenderedXfa);
    // True at once when not open; otherwise unlinks (leaving a clean-up task
    // on each live output), empties the digests, releases the output intent
    // and closes: true when what was held back is written and the file
    // closes.
    bool Close() override;

    // The output intent chosen at open, empty when there is none.
    const CObjectPtr& GetOutputIntent() const { return m_pOutputIntent; }
    // The digests of the input's objects, emptied at close.
    CInputDigests& GetDigests() { return m_digests; }

    // Cuts every link, queueing a clean-up task on each output still linked.
    void RemoveSiblingData();

protected:
    bool FinalizesFonts() const override { return false; }

private:
    friend bool LinkDocuments(CSplMrgInputDocument& input, CSplMrgOutputDocument& output);

    void NormalizeOptionalContent();
    void SelectOutputIntent();

    // Sibling locks by the address of their output; one reference each.
    ZAZ::CBasicMap m_siblings;
    CObjectPtr m_pOutputIntent;
    CInputDigests m_digests;
};

// A document pages are copied into.
class CSplMrgOutputDocument : public CSplMrgDocument {
public:
    explicit CSplMrgOutputDocument(ZAZ::CErrorContextPlug* plug);
    // An output never closed runs its queued tasks first, while its
    // destinations and file are still there; then it unlinks and deletes
    // what is still queued without running it.
    ~CSplMrgOutputDocument() override;

    // True at once when not open (a second Close). Otherwise writes what the
    // copies collected, in a fixed order: the pending destinations are
    // finished, the tasks of inputs closed before run, the merge helpers
    // finish, then the Dests tree, the outline, the form's default
    // resources, the structure tree and MarkInfo are written and a Collection that no
    // longer fits is dropped; last the links are cut and the document is
    // closed, which writes the file. Every step runs whatever the steps
    // before it gave: only the final close decides the result.
    bool Close() override;
    // The content stream "q\n" put before copied page content, made and
    // written on first use and shared by every later call; null when no
    // object can be made.
    CObjectPtr CreateSaveOp();

    // The destinations of the copies, and the Dests tree named destinations
    // enter.
    CDestinationManger& GetDestinationManager() { return m_destinationManager; }
    COutputNameTree& GetDestsTree() { return m_destsTree; }
    // A new destination array on the page pageNo (from 1), its coordinates
    // given in the page as shown; type is a code from 0 to 7: XYZ, Fit, FitH,
    // FitV, FitR, FitB, FitBH, FitBV. Null for a page that is not there or
    // another code.
    CObjectPtr MakeDestination(int pageNo, double left, double bottom, double right, double top, double zoom,
                               int type);
    // Makes that destination the catalog's OpenAction; false, leaving
    // OpenAction as it was, when there is none.
    bool SetOpenAction(int pageNo, double left, double bottom, double right, double top, double zoom,
                       int type);
    // Appends an item titled title (terminated UTF-16) below the last item
    // at level of the outline (0: the root), open or closed, with the
    // destination MakeDestination makes of the other arguments; a catalog
    // without PageMode gets UseOutlines. False, reporting 0x80300052 with
    // the argument named ("text", "level", "destination"), when the title is
    // empty, the level names no item or there is no such destination.
    bool AddOutlineItem(const unsigned short* title, int pageNo, double left, double bottom, double right,
                        double top, double zoom, int type, int level, bool open);
    // Where the copied outline items went.
    COutlinePlacement& GetOutlinePlacement() { return m_outlinePlacement; }

    CCleanupTasks& GetCleanupTasks() { return m_cleanupTasks; }
    // The shared objects made for the inputs, by digest; emptied at close.
    COutputDigests& GetDigests() { return m_digests; }
    // The output intent the copies take, empty when there is none.
    const CObjectPtr& GetOutputIntent() const { return m_pOutputIntent; }
    // Output intents. From an output-intent dictionary whose profile has that
    // ICC version and colour space, entered in the catalog by the document;
    // from an ICC profile, which is read again when the file is written; or
    // from the profile file at path. False when the document refuses it and,
    // for a profile, when an output intent is set already (logged).
    bool SetOutputIntent(const CObjectPtr& intent, unsigned int profileVersion,
                         DOC::CCMS::TColorSpace family);
    bool SetOutputIntent(IByteStream* profile);
    bool SetOutputIntent(const char* path);
    // Separation colour-space arrays by the colorant name in their element 1
    // (the empty name when it has none); a later one replaces an earlier one.
    // Null for a name not registered, and for a null name.
    void AddColorant(const CObjectPtr& separation);
    CObjectPtr GetColorant(const char* name) const;
    // The calibrated or ICC-based gray that DeviceGray content of an input
    // made for another output intent becomes, made once; null when none can
    // be made.
    CObjectPtr GetSuitableGray();
    // Sets PageMode or PageLayout in the catalog, or the viewer preference
    // name to value read as the preference's type (a boolean true for
    // "true", "TRUE" and "1"; a decimal number; a page-range array split at
    // "," and ";"; else a name). A null value removes it. True.
    bool SetViewerPreference(const char* name, const char* value);
    // Objects of the copier by a number of its own (the second copies of
    // images needed in another use); emptied at close.
    ZAZ::CValueKeyObjectMap<int, PDF::CObject>& GetObjectMap() { return m_objectMap; }
    // Logical structure: the output root (null before the first structure
    // copy), the kids its close sets as /K, the parent tree and the marked
    // flag.
    const CObjectPtr& GetStructTreeRoot() const { return m_pStructTreeRoot; }
    void SetStructTreeRoot(const CObjectPtr& root) { m_pStructTreeRoot = root; }
    const CObjectPtr& GetStructKids() const { return m_pStructKids; }
    COutParentTree& GetParentTree() { return m_parentTree; }
    void SetMarked() { m_bMarked = true; }
    // The form being assembled: its dictionary, the default resources the
    // copies merge into (empty before the first) and the root level of its
    // field tree, written at close.
    const CObjectPtr& GetAcroForm() const { return m_pAcroForm; }
    const CObjectPtr& GetFormResources() const { return m_pFormResources; }
    void SetFormResources(const CObjectPtr& resources) { m_pFormResources = resources; }
    CFormFieldArray& GetFormFields() { return *m_pFormFields; }
    // A page copy added to the fields: the next request for the document's
    // field tree reads them (see OnGetFormFields).
    void NoteFormFieldsCopied() { m_bFormFieldsCopied = true; }
    // Whether the field tree holds fields created or copied on their own,
    // not with pages.
    bool HasOwnFormFields();
    // Queues a clean-up task for input.
    void ScheduleInputDocumentCleanup(CSplMrgInputDocument* input);
    // Cuts every link and forgets every input file.
    void RemoveSiblingData();

private:
    friend bool LinkDocuments(CSplMrgInputDocument& input, CSplMrgOutputDocument& output);
    friend class CClanupInputFileTask;

    // Removes input's link (the task of a closed input runs this last).
    void ForgetSibling(CSplMrgInputDocument* input);
    // The steps of Close that write what the copies collected.
    void StoreDestsTree();
    void StoreOutline();
    void StoreForm();
    // Whether the catalog's AcroForm is the form the page copies assemble.
    bool IsFormOfCopies() const;
    void StoreStructTree();
    void StoreMarkInfo();
    void FitCollection();

    ZAZ::CValueKeyObjectMap<int, PDF::CObject> m_objectMap;

protected:
    // The fields copied with pages become the catalog's form, linked as the
    // close will write them, so that a host can look them up and fill them
    // before the close; a tree loaded before is committed and read again.
    void OnGetFormFields() override;

    // What the copies assemble, written at close. The form fields, digests of shared objects and the parent
    // tree join these with the copier parts that fill them.
    // The form being assembled and its merged default resources.
    CObjectPtr m_pAcroForm;
    CObjectPtr m_pFormResources;
    ZAZ::CObjectPtr<CFormFieldArray> m_pFormFields{new CFormFieldArray()};
    CObjectPtr m_pOutputIntent;
    // Separation colorants by name.
    CObjectPtr m_pColorants;
    CObjectPtr m_pSuitableGray;
    // The content stream "q\n" copied content is preceded by.
    CObjectPtr m_pSaveOp;
    bool m_bMarked = false;
    bool m_bFormFieldsCopied = false;
    CObjectPtr m_pStructTreeRoot;
    CObjectPtr m_pStructKids;
    COutParentTree m_parentTree{this, 7};

private:
    // Sibling locks by the address of their input; one reference each.
    ZAZ::CBasicMap m_siblings;
    CCleanupTasks m_cleanupTasks;
    CDestinationManger m_destinationManager;
    COutputNameTree m_destsTree;
    COutlinePlacement m_outlinePlacement;
    COutputDigests m_digests;
};

// Finishes every locked output structure element reachable from obj along
// /K: unlocked, written and unloaded. True.
bool UnlockStructElems(CObject* obj);
// Binds input to output before a copy: runs the output's queued tasks, then,
// unless a live link exists, links the two with a new sibling lock and
// associates them (AssociateDocuments). False when the input file cannot be
// registered.
bool LinkDocuments(CSplMrgInputDocument& input, CSplMrgOutputDocument& output);
// Registers the input file with the output file, then lets the merge helpers
// associate the documents; false when the file cannot be registered.
bool AssociateDocuments(CSplMrgInputDocument& input, CSplMrgOutputDocument& output);

}  // namespace PDF
