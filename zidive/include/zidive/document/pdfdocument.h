// A PDF document over the file layer: opening and closing, the catalog, the
// page tree, and the wrapper through which one page is read and changed.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cvrndoc/doccms.h"
#include "cvrndoc/docgraphics.h"
#include "radeze/bsecoll.h"
#include "radeze/bsehashopenssl.h"
#include "radeze/bseobject.h"
#include "zidive/document/pdfdocumentparts.h"
#include "zidive/document/pdfextensions.h"
#include "zidive/document/pdfinvoice.h"
#include "zidive/document/pdfnametree.h"
#include "zidive/document/pdfnavigation.h"
#include "zidive/document/pdfoptionalcontent.h"
#include "zidive/document/pdfpagecompanion.h"
#include "zidive/document/pdfxmp.h"
#include "zidive/file/pdfcompliance.h"
#include "zidive/file/pdftraverser.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfsemantic.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDF {

class CBTree;
class CColor;
class CHighlightAnnotation;
class CColorSpace;
class CEmbeddedFile;
class CDeviceGrayColorSpace;
class CGraphics;
class CPage;
class CDocument;
class CFile;
class CFont;
struct CStandardFont;
class CTextString;

// Told when a document it is attached to closes, before anything is released.
class CDocumentEventListener : public ZAZ::CEventListener<CDocumentEventListener> {
public:
    ~CDocumentEventListener() override = default;
    virtual void CDocumentEvent_OnClose(CDocument*) {}

protected:
    CDocumentEventListener() = default;
};

// How the layers above treat a document's structure tree; the document only
// keeps the value.
enum StructElemTreeType : int {
    eStructElemTreeUnknown = 0,
    eStructElemTreeCopied = 1,   // pages were copied in with their structure
    eStructElemTreeCreated = 2,  // a new tree is being built
};

class CDocument : public ZAZ::CEventCaller<CDocumentEventListener> {
public:
    // Kinds of new objects, indexing the table of object-stream categories.
    enum TObjStmKind : int {
        eObjStmNode = 2,      // page-tree nodes, the Info dictionary
        eObjStmForm = 4,      // form fields
        eObjStmPage = 5,      // pages
        eObjStmResource = 6,  // fonts, colour spaces, annotations and other resources
        eObjStmEmbedded = 8,  // embedded files, collections, page-piece data
    };
    static constexpr int kObjStmKinds = 10;
    static TObjStmCategory DefaultObjStmCategory(int kind);

    // A document with a file of its own, reporting to context; nothing is
    // opened yet.
    explicit CDocument(ZAZ::IErrorContext* context);
    // A document over a file the caller lends, opened already (or null for
    // an empty document); the document never closes or deletes it.
    explicit CDocument(CFile* file);
    explicit CDocument(std::nullptr_t) : CDocument(static_cast<CFile*>(nullptr)) {}
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;
    virtual ~CDocument();

    // Closes what the document held, then opens stream; with forUpdate the
    // changes are later written into the same stream. False when the stream
    // is no PDF file, the password is wrong or the document has no file.
    bool Open(IByteStream* stream, const CTextString& password, bool forUpdate);
    // Closes what the document held, then opens stream, a PDF, with the
    // annotations of the FDF or XFDF files of annotationStreams merged in:
    // the merged copy opens read-only, whatever forUpdate says, and the
    // document counts as modified. An empty list opens as the Open above.
    bool Open(IByteStream* stream, const ZAZ::CObjectArray<IByteStream*>& annotationStreams,
              const CTextString& password, bool forUpdate);
    // Closes what the document held, then starts a new, empty document
    // written to stream, with the conformance set before. The file is
    // encrypted with the standard handler unless permissions is -1 or -2 and
    // both passwords are empty (-1 and -2 with a password allow everything);
    // id empty makes a random identifier. False, reported to the file, for
    // encryption of a PDF/A document or parameters the handler refuses.
    bool Create(const CByteStreamPtr& stream, const CTextString& userPassword,
                const CTextString& ownerPassword, int permissions, int keyBits, const char* stringMethod,
                const char* streamMethod, const CString& id, bool objectStreams);
    // Makes the catalog and the empty root of the page tree, both held in
    // memory until the document ends.
    bool BeginDocument();
    // Writes the document-level parts and the file when something changed.
    virtual bool Flush();
    // Tells the listeners, releases what belongs to the open file and closes
    // an owned file (writing it when it has an output). A lent file stays
    // open.
    virtual bool Close();
    // The copy of stream, a PDF opened with password, with the annotations of
    // the FDF or XFDF files of annotationStreams merged in, in a temporary
    // file; empty, logged and reported to the file, when an annotation stream
    // is no such file (0x80410813), the PDF does not open (0x80410101) or
    // the copy cannot be written (0x80410102). The exchange-file layer
    // defines it (fdffile/fdfopen.cpp), which the document lies below.
    virtual CByteStreamPtr GetMergedPdf(IByteStream* stream,
                                        const ZAZ::CObjectArray<IByteStream*>& annotationStreams,
                                        const CTextString& password);
    // Opens the file on stream.
    virtual bool OnOpenPdfFile(IByteStream* stream, bool forUpdate);
    // The PDF that stream, an FDF or XFDF file, names, opened with password
    // and merged with the file's annotations, in a temporary file; empty,
    // unreported, when stream is neither kind or is a merge's source (which
    // names no PDF); empty, logged and reported (0x80410101), when the PDF
    // named cannot be opened or its name is refused (see
    // SetUnconfinedFdfSources). The document's file takes the PDF's name.
    CByteStreamPtr GetMergedPdf(IByteStream* stream, const CTextString& password);
    // Whether an FDF or XFDF file opened in place of its PDF may name that
    // PDF anywhere: by an absolute path, a path leaving the exchange file's
    // folder or a link pointing out of it, a path of the process's folder,
    // or an http: address. Off by default: exchange files come from outside,
    // and following their names would read any file, or send any request,
    // for whoever wrote them. Off, the PDF must be a file inside the folder
    // of the file the exchange file was read from.
    void SetUnconfinedFdfSources(bool allow) { m_bUnconfinedFdfSources = allow; }
    bool GetUnconfinedFdfSources() const { return m_bUnconfinedFdfSources; }
    // Writes the document-level parts into the catalog; always true.
    bool EndDocument();

    bool IsOpen() const { return m_pCatalog != nullptr; }
    bool IsEncrypted() const;
    bool IsDummyCollectionCover() const { return m_bDummyCollectionCover; }
    // Whether the catalog has a "Collection" entry (of any type): a portable
    // collection, whatever its initial view.
    bool IsCollection() const;
    void SetUpdateMetadata(bool update) { m_bUpdateMetadata = update; }
    bool IsModified() const { return m_bModified; }
    void SetModified(bool modified) { m_bModified = modified; }

    CFile* GetFile() const { return m_pFile; }
    // The catalog; a lent file opened after the document was made answers
    // its own. Empty without file.
    CObjectPtr GetCatalog() const;
    // Null while no file is open.
    CBTree* GetPageTree() const { return m_pPageTree.get(); }
    int GetPageCount() const;

    // Pages with their companions. Positions are 1-based.
    // The page at position, its companion made sure of (numbered position);
    // empty outside 1 to the page count.
    CPage GetPage(int position);
    // The position of the page object, 0 when it is not in the tree.
    int GetPage(const CPage& page);
    // The companion of a page of the tree, made when missing; null for a
    // page without object number or not in the tree. The document keeps it.
    CPage_new* GetPageNew(const CObjectPtr& page);
    // A new page, or the output page standing for source (a page of another
    // document), with a companion numbered for the end of the document;
    // not in the tree until AddPage.
    CPage CreatePage();
    CPage CreatePage(const CPage& source);
    // Appends page at the end of the tree.
    bool AddPage(const CPage& page);
    // Moves the page at from to position to, or deletes the page at
    // position; the companions of the pages that change place are
    // renumbered. False, with nothing changed, for a position outside 1 to
    // the page count or a page in the range without object number.
    bool MovePage(int from, int to);
    bool DeletePage(int position);
    // Lets go of a companion the document made (the page is unloaded).
    void ReleasePageCompanion(CPage_new* companion);

    // Checks of a page's content, defined with the content parser, whose
    // layer sits above the document's.
    //
    // Balances the page's content before new content is appended: as many
    // "q" as the content has restores without a save go into a stream in
    // front of its Contents, as many "Q" as it leaves saves open into one
    // behind (a Contents array that other pages may share is first copied
    // into a direct array of the page's own). changesState tells whether the
    // content changes the graphics state outside any save, so that new
    // content needs the old one wrapped. Problems of the content are not
    // reported. True, also when nothing needed repair; false, with nothing
    // changed (logged), when the content runs more operators than one parse
    // may (its counts are not known) or the repair streams cannot be made:
    // the caller then wraps the old content instead.
    bool SanitizeContent(CPage& page, bool& changesState);
    // Whether the page at position (1-based) paints anything chromatic: a
    // colour value, shading or image that is not neutral, in its content,
    // its forms and its coloured patterns, hidden optional content included.
    // False outside 1 to the page count; empty when the page runs more
    // operators than one parse may (CContentParser::kMaxOperatorsPerPage)
    // before any colour: what it paints after them is not known.
    std::optional<bool> HasColor(int position);
    // The colour verdicts of images by object number (true: colour), kept
    // for the open file so that an image shared by many pages is scanned
    // once.
    std::unordered_map<int, bool>& GetImageColorResults() { return m_mapImageColorResults; }

    // The catalog's StructTreeRoot; empty when there is none.
    CObjectPtr GetStructTreeRoot() const;
    // The root there is, or a new empty one with an empty parent tree.
    CObjectPtr CreateStructTreeRoot();
    // Sets or removes Marked in the catalog's MarkInfo (an emptied MarkInfo
    // stays).
    void SetMarked(bool marked);
    // MarkInfo's Marked when it is the boolean true.
    bool IsMarked() const;
    // The parent-tree entry of exactly key; empty when there is none.
    CObjectPtr GetStructParent(int key) const;
    void SetStructureTreeType(StructElemTreeType type) { m_eStructureTreeType = type; }
    StructElemTreeType GetStructureTreeType() const { return m_eStructureTreeType; }

    // Optional content, read when the document opens: the groups and labels
    // in the viewer's order, their positions being the group numbers.
    int GetOCGCount() const { return static_cast<int>(m_aOCGs.size()); }
    // Null outside 0 to count - 1.
    COCG* GetOCG(int position) const;
    // The radio-button groups of the default configuration, each the sorted
    // positions of its members (at least two).
    const std::vector<std::vector<int>>& GetOCGRadioGroups() const { return m_aOCGRadioGroups; }
    // The membership of content marked with a group or a membership
    // dictionary, inside the enclosing membership parent if any. Visible
    // without groups, and for a dictionary that cannot be evaluated.
    COptionalContentMembership RetrieveOcmBlock(
        const CObjectPtr& object, const std::optional<COptionalContentMembership>& parent) const;
    bool DetermineOcVisibility(const CObjectPtr& object) const;
    enum EOcgUaEvent { eOcgUaView = 0, eOcgUaPrint = 1 };
    // Sets the groups' visibility as the default configuration's usage
    // applications for the event say.
    void ApplyOcgUaEvent(EOcgUaEvent event);

    // The outline, read once; never null.
    COutline* GetOutlines();
    // The document parts of the catalog's "DPartRoot", loaded once per open
    // file; null (logged at every call) when there are none.
    CDPartRoot* GetDPartRoot();
    // The destination array an object stands for: a string names one of the
    // Dests name tree, a name one of the catalog's Dests dictionary, a
    // dictionary stands for its D. Empty when there is none.
    CDestination GetDestination(const CObjectPtr& object) const;
    // A name of the Dests dictionary when the catalog has one, else of the
    // Dests name tree.
    CDestination GetDestination(const char* name) const;
    // The field tree, read once it loads; create first adds an AcroForm
    // with no fields when there is none. Null, logged, when it does not load.
    CSubForm* GetFormFields(bool create);
    // Whether the field tree has fields.
    bool HasFormFields();
    // Writes a field tree that was read and has fields, and makes the
    // catalog's AcroForm what it wrote; false, doing nothing, without one.
    bool StoreFormFields();
    // Whether the page (1-based) lists annotations, or a pop-up among them.
    bool HasAnnotations(int page) const;
    bool HasPopups(int page) const;
    // Whether the document is a dynamic XFA form a viewer must render.
    bool GetXFANeedsRendering() const;

    // The conformance level, determined on first request for an opened
    // document; what was set before Create for a created one.
    const CCompliance& GetCompliance();
    TPDFCompliance GetClaimedCompliance() { return GetCompliance().GetCode(); }
    // From the file: the PDF/A identification of its XMP metadata, else its
    // version.
    void DetermineCompliance();
    // Each of these counts as determining the conformance; a known level
    // sets the file's version to the one it requires.
    void SetCompliance(TPDFCompliance code) { SetCompliance(CCompliance(code)); }
    void SetCompliance(const CCompliance& compliance);
    // Combines with code as documents are combined, without determining the
    // conformance first.
    void MergeCompliance(TPDFCompliance code);
    // Raises the conformance to plain PDF of that version when it requires
    // less, dropping a PDF/A claim.
    void SetMinimalVersion(int major, int minor);
    // Raises the version to baseVersion, then declares at least level and
    // baseVersion under prefix in the catalog's Extensions dictionary.
    void SetMinimalExtensionLevel(const char* prefix, const ZAZ::CMajorMinorVersion& baseVersion, int level);
    CStandardExtensions* GetStandardExtension() { return &m_standardExtensions; }

    // The document's metadata, made from the trailer's Info and the
    // catalog's Metadata on first request and kept; no reference for the
    // caller. Set (null allowed) or deleted, the next request makes it anew.
    CMetadata* GetMetadata();
    bool SetMetadata(CMetadata* metadata);
    bool DeleteMetadata();
    // The environment the document's XMP is read in, made on first request
    // with a URI pool of its own, reporting to the file.
    CXMPEnvironment* GetXMPEnvironment();

    // The embedded files written into the catalog's Names when the document
    // ends.
    COutputNameTree& GetEmbeddedFilesTree() { return m_embeddedFilesTree; }

    // Embedded files. The Filespec dictionary under key in the EmbeddedFiles
    // tree (the one being built once it has entries); empty when there is
    // none. A key object must be a string.
    CObjectPtr GetEmbeddedFile(const CString& key) const;
    CObjectPtr GetEmbeddedFile(const CObjectPtr& key) const;
    // Whether the Filespec dictionary is the collection's initial document;
    // without collection only the empty one is (the document itself).
    bool IsInitialDocument(const CObjectPtr& fileSpec) const;
    // The list of every Filespec dictionary of the tree and of annotations
    // with an embedded file, made on first use in the collection's sort
    // order and kept; later changes of the tree are not seen.
    int GetEmbeddedFilesCount();
    // Empty outside 0 to count - 1.
    CObjectPtr GetEmbeddedFileNo(int index);
    // Adds the Filespec dictionary to the tree under name, or under name + " (n)"
    // when that is taken; name receives the key used. With addToList it also
    // joins the list. False when no key is free.
    bool AddEmbeddedFile(CTextString& name, CObject* fileSpec, bool addToList);
    // Stores file and adds it under its name, prefixed with "<folder>" for a
    // folder other than 0, and to the AF array of what it is associated
    // with (PDF 2.0 and PDF/A-3 only). True for a file added before; false
    // for a page that does not exist or a file that cannot be stored.
    bool AddEmbeddedFile(const ZAZ::CObjectPtr<CEmbeddedFile>& file, int folder);
    // 0 when the catalog's AF lists the Filespec dictionary, else the last page
    // whose AF lists it, else -1.
    int GetFileAssociation(CObject* fileSpec);
    // Whether an annotation's FS is the Filespec dictionary (known once the list
    // was made).
    bool IsAnnotationFileSpec(CObject* fileSpec) const;
    // Records that an annotation's FS is the Filespec dictionary.
    void AddAnnotationFileSpec(const CObjectPtr& fileSpec);

    // Attaches file, the XML of an invoice of one of the requested kinds, to
    // a PDF/A-3 document as its associated invoice file (relationship null:
    // the kind's), and records it in the XMP with the extension schema of
    // the kind. The file's name, MIME type, association, relationship and
    // description become those of the kind. False, with the thread's last
    // error 0x80410812 and its reason, for another conformance, XML that is
    // no invoice of a requested kind or of one kind only, and a file or
    // metadata that cannot be written; what was done before stays.
    bool SetInvoiceXml(TInvoice requested, const ZAZ::CObjectPtr<CEmbeddedFile>& file,
                       const char* relationship);

    // Semantic objects by the number of the object they are built over; no
    // reference is held. Number 0 is refused silently.
    bool SetObjectMapping(int number, CSemanticObject* object);
    bool RemoveObjectMapping(int number);
    CSemanticObject* GetSemanticObject(int number) const;

    // One object stream per kind of new object, or none for most kinds.
    void SetObjStmMapping(bool objectStreams);
    TObjStmCategory GetObjStmCategory(int kind) const;

    // The next number of the one sequence that names generated resources of
    // every category ("F0", "X1", "GS2", ...); each call advances it.
    int TakeResourceNumber();

    // Kinds of PDF/A output intent: the colour space its profile describes.
    // Other layers branch on these values.
    enum TOutputIntentColorSpace : std::int32_t {
        eOutputIntentGray = 0,
        eOutputIntentRGB = 2,
        eOutputIntentCMYK = 4,
        eOutputIntentNone = 11,  // none, or its profile is unusable
    };
    // Appends intent, an output-intent dictionary, to the catalog's
    // OutputIntents (made when missing) and makes its kind the document's.
    // False, nothing changed, for a profile version above what the PDF/A
    // conformance allows (2.x for PDF/A-1, 4.x for PDF/A-2 and PDF/A-3) or a profile
    // colour space other than gray, RGB and CMYK.
    bool DoSetOutputIntent(const CObjectPtr& intent, unsigned int profileVersion,
                           DOC::CCMS::TColorSpace colorSpace);
    // Writes a GTS_PDFA1 output intent for an RGB or CMYK ICC profile and
    // registers it; the profile stream, or empty (nothing written) for a
    // profile that does not open, of another colour space, or refused by
    // DoSetOutputIntent (its objects are then written unreferenced). The
    // stream is read again when the file is written, so it must stay
    // readable until then.
    CObjectPtr SetOutputIntent(IByteStream* profile);
    // The same for the profile file at path; empty for no path.
    CObjectPtr SetOutputIntent(const char* path);
    // Reads the kind of the catalog's first GTS_PDFA1 output intent.
    void DetermineOutputIntent();
    // Whether GetOutputIntentColorSpace is known; cleared when the document
    // closes.
    bool IsOutputIntentDetermined() const { return m_bOutputIntentDetermined; }
    TOutputIntentColorSpace GetOutputIntentColorSpace() const { return m_eOutputIntentColorSpace; }

    // The colour-management engine the document's colour spaces convert
    // with: the library's configured engine with black-point compensation,
    // made on first request. With take the caller owns it from then on and
    // the next request makes a new one. Colour spaces keep the engine they
    // were made with, so a replaced engine must outlive them.
    DOC::CCMS* GetCMS(bool take);
    // Keeps cms (null: make one on next request) in place of the current
    // engine, which lives on while colour spaces made with it do.
    void SetCMS(DOC::CCMS* cms);
    // Replaces the engine by a new one of that name, keeping the current
    // engine's black-point compensation (off without one).
    DOC::CCMS* SetCMSEngine(const char* engine);
    // A highlight annotation with a generated appearance, added to page
    // pageNumber (1-based) over rect, given in the coordinates of the page
    // as shown. Defined with the annotations.
    CHighlightAnnotation* CreateAnnotationHighlight(int pageNumber, CRect& rect, CColor& color, int flags,
                                                    const CString& contents, const CString& textLabel);
    // A new form XObject of that bounding box, for appearances and other
    // generated content: the one-byte content " " unfiltered, no Resources
    // and no Matrix, not stored yet (pdfcreatorforms.cpp).
    CObjectPtr CreateForm(const CRect& bbox);
    // The document's colour space of kind, made on first request:
    // DeviceGray, DeviceRGB, DeviceCMYK, Lab with default parameters, and
    // Pattern without underlying space; null for the other kinds. Kept until
    // the document closes. Defined with the colour spaces, whose layer sits
    // above the document's.
    CColorSpace* CreateColorSpace(DOC::IColorSpace::TType kind);
    // A DeviceGray apart from CreateColorSpace's, for the initial graphics
    // state of content; kept until the document is destroyed. Defined with
    // the colour spaces.
    CDeviceGrayColorSpace* GetDefaultDevGrayColorSpace();

    // Adds the Unicode values of an INI text to the in-memory Unicode maps of
    // the document's fonts: one section per base font name (any letter
    // case; a Type 0 font's, never its descendant's), entries code=values,
    // values separated by spaces (a ligature), each as parseInt reads it;
    // values above U+FFFF are entered as their surrogate pair. Nothing is
    // written into the file. False when the text cannot be read or any entry
    // was refused (each logged); the other entries are still applied.
    // Defined with the fonts, whose layer sits above the document's.
    bool UpdateEncodings(ZAZ::IBasicStream<unsigned char>* ini);

    // Fonts the document shows without a font program of its own, complete
    // when made and remembered by name and encoding regardless of case, so
    // that a second request gives the same font (the standard font and the
    // installed font of one name share it). Owned by the document; null when
    // the font cannot be made. Defined with the fonts.
    //
    // The installed font of that name, described from its program: a Type 0
    // font with a ToUnicode map for "Identity-H" (not for a Type 1 program),
    // else a simple font; null when no such font is installed or readable.
    CFont* CreateNonEmbeddedFont(const unsigned short* name, const char* encoding);
    // A Type 1 font of the name as given (not checked), with encoding (may
    // be null); from PDF 2.0 on a standard font's name also gets its widths
    // and a descriptor from the built-in metrics.
    CFont* CreateStandardFont(const unsigned short* name, const char* encoding);
    // Helvetica in WinAnsiEncoding, made on first use.
    CFont* GetDefaultFont();
    // The Encoding entry of a simple font without a program of its own: the
    // name of WinAnsiEncoding or MacRomanEncoding, else the encoding
    // dictionary of that name, made once and shared by such fonts; empty when no object can be made.
    CObjectPtr EncodingEntry(const char* encoding);

    // The font objects of the open file (fonts, their descriptors and font
    // files), made and shared by the font layer above the document's and
    // owned here until the file is let go of: fonts are deleted first, then
    // descriptors and font files.
    struct CFontObjects {
        // Every font made for the document.
        std::vector<std::unique_ptr<CTypedObject>> fonts;
        // Fonts of numbered dictionaries, by the dictionary's object, and of
        // direct ones, by the digest of their content; no ownership.
        std::unordered_map<const CObject*, CFont*> fontsByObject;
        std::unordered_map<std::string, CFont*> fontsByDigest;
        // Descriptors and font files by their sharing keys.
        std::unordered_map<std::string, std::unique_ptr<CTypedObject>> descriptors;
        std::unordered_map<std::string, std::unique_ptr<CTypedObject>> fontFiles;
        // The fonts made without a program of their own, by name "-"
        // encoding; the encoding dictionaries of their non-standard
        // encodings, by encoding name; and the default font.
        ZAZ::CCIPtrMap<unsigned short*, CFont*> fontsByName;
        std::unordered_map<std::string, CObjectPtr> encodings;
        CFont* defaultFont = nullptr;

        void Clear();
    };
    CFontObjects& GetFontObjects() { return m_fontObjects; }

    // Appearance streams that annotations of one look share (icons, stamps),
    // by a key their kind makes; emptied when the document closes.
    ZAZ::CIObjectMap<char*>& GetAppearanceObjects() { return m_mapAppearanceObjects; }

protected:
    bool DoOpen(IByteStream* stream, const ZAZ::CObjectArray<IByteStream*>& annotationStreams,
                const CTextString& password, bool forUpdate);
    // The context reports of merged opening go to: the document's own
    // context, or the file it was lent.
    ZAZ::IErrorContext* GetErrorContext() const { return m_pErrorContext; }
    // The outline GetOutlines loads, for the creating document's outline
    // maker, which must not load one.
    ZAZ::CObjectPtr<COutline>& OutlineSlot() { return m_pOutlines; }
    // Runs before GetFormFields answers: a document that gathers fields
    // outside its form until it is written brings them into the form here.
    virtual void OnGetFormFields() {}
    // The field tree loaded so far, or null; let go, the next request reads
    // it again from the catalog's AcroForm.
    CSemanticObject* GetLoadedFormFields() const { return m_pFormFields.Get(); }
    void ReleaseFormFields() { m_pFormFields = nullptr; }

private:
    // The colour-space factory shares colour spaces through the list and the
    // tables below.
    friend class CColorSpace;

    // One slot of CreateColorSpace per kind of colour space, YCbCr's included.
    static constexpr int kColorSpaceKinds = 13;

    bool CloseDocument();
    // The value under name in the Dests name tree at root, through the
    // index of its entries when a map can stand for the tree.
    CObjectPtr LookupDestinationName(const CObjectPtr& root, const CString& name) const;
    // Widths and a descriptor from a standard font's built-in metrics.
    void AddStandardMetrics(CFont& font, const CObjectPtr& dictionary, const unsigned short* name,
                            const CStandardFont& standard);
    // Releases the colour spaces closing lets go of, and forgets them.
    void ReleaseColorSpaces();
    // Lets go of the current engine: deleted when no colour space can use it.
    void ReplaceCMS(DOC::CCMS* cms);
    void TellListeners();
    void ReleaseOpenState();
    bool OpenCollection(const CTextString& password);
    // Opens the file on the stream to read: the PDF itself, or a merged copy
    // (read-only) when there are annotation streams or stream is an
    // exchange file naming its PDF.
    bool OpenFileOn(IByteStream* stream, const ZAZ::CObjectArray<IByteStream*>& annotationStreams,
                    const CTextString& password, bool forUpdate);
    // Opens the file read-only on a merged copy; false without one.
    bool OpenMerged(const CByteStreamPtr& merged);
    void CreatePageTree(bool forUpdate);
    // Installs the standard handler the permissions ask for, if any.
    bool Encrypt(const CTextString& userPassword, const CTextString& ownerPassword, int permissions,
                 int keyBits, const char* stringMethod, const char* streamMethod);
    // The file is written with the version the conformance requires.
    void ApplyComplianceVersion();
    void StoreMetadata();
    void StoreEmbeddedFiles();
    void ClearEmbeddedFiles();
    void ReleaseEmbeddedFileList();
    void EnumerateEmbeddedFiles(const CObjectPtr& root);
    void AddAnnotationFiles();
    void SortEmbeddedFiles();
    void MapFileAssociations();
    // The catalog (0) or page (n) an association names; empty for a page
    // that does not exist, and for -1.
    CObjectPtr AssociationTarget(int associate);
    void AddToAssociatedFiles(const CObjectPtr& target, const CObjectPtr& fileSpec);
    void NotePageTreeChange();
    void UnlockStructTreeRoot();
    void LoadOptionalContent();
    void LoadRadioGroups(const CObjectPtr& radioGroups);
    void ClearOptionalContent();
    // The positions of the entries of a group object; null when it has none.
    const std::vector<int>* FindOCGPositions(const CObjectPtr& object) const;
    // Changes every entry of the groups listed (an array, or one group).
    void SetOCGStates(const CObjectPtr& groups, const std::function<void(COCG&)>& change);
    CPage_new* FindPageCompanion(const CObjectPtr& page) const;
    CPage_new* MakePageCompanion(const CObjectPtr& page, int number);
    // Unlinks the registered companions and annotations from the document
    // and their pages, then empties the registry.
    void DetachSemanticObjects();

    TObjStmCategory m_aObjStmCategory[kObjStmKinds];
    bool m_bModified = false;
    bool m_bUpdateMetadata = true;
    bool m_bUnconfinedFdfSources = false;
    CObjectPtr m_pCatalog;
    CFile* m_pFile;
    ZAZ::IErrorContext* m_pErrorContext;
    std::unique_ptr<CFile> m_pOwnedFile;
    std::unique_ptr<CBTree> m_pPageTree;
    std::unordered_map<int, CSemanticObject*> m_mapSemanticObjects;
    // The companions made for the document's pages, one reference each.
    std::unordered_map<CPage_new*, ZAZ::CObjectPtr<CPage_new>> m_aPageCompanions;
    // The structure root this document created, locked until it ends.
    CObjectPtr m_pLockedStructTreeRoot;
    StructElemTreeType m_eStructureTreeType = eStructElemTreeUnknown;
    COCGList m_aOCGs;
    ZAZ::CObjectPtr<COutline> m_pOutlines;
    ZAZ::CObjectPtr<CDPartRoot> m_pDPartRoot;
    // The Dests name tree's entries, read at the first lookup of a name and
    // read again once the catalog names another tree: a manual's links
    // would walk the tree once each. Locked, as the lookup is a reading.
    struct CDestinationNames {
        std::mutex lock;
        CObjectPtr root;
        bool indexed = false;
        CNameTreeIndex index;
    };
    mutable CDestinationNames m_destinationNames;
    // The form-field root (a CFormFieldRoot of the forms layer).
    ZAZ::CObjectPtr<CSemanticObject> m_pFormFields;
    std::vector<std::vector<int>> m_aOCGRadioGroups;
    // Entry positions by group object (identity, not content).
    std::unordered_map<CObject*, std::vector<int>> m_mapOCGPositions;
    bool m_bDummyCollectionCover = false;
    int m_nNextResourceNumber = 0;
    CCompliance m_compliance;
    bool m_bComplianceDetermined = false;
    bool m_bOutputIntentDetermined = false;
    TOutputIntentColorSpace m_eOutputIntentColorSpace = eOutputIntentNone;
    CStandardExtensions m_standardExtensions{this};
    COutputNameTree m_embeddedFilesTree;
    // The document's Filespec dictionaries in list order; null until made.
    CObjectPtr m_pEmbeddedFileList;
    bool m_bEmbeddedFileListSorted = false;
    // Filespec dictionaries named by annotations' FS, held so that their
    // addresses stay theirs.
    std::unordered_map<const CObject*, CObjectPtr> m_mapAnnotationFileSpecs;
    // Associations by Filespec dictionary, made once on first request.
    std::optional<std::unordered_map<const CObject*, std::pair<CObjectPtr, int>>> m_mapFileAssociations;
    // Before the colour spaces, which convert with it until they are gone;
    // an engine replaced while colour spaces use it is kept here until then.
    std::unique_ptr<DOC::CCMS> m_pCMS;
    std::vector<std::unique_ptr<DOC::CCMS>> m_aReplacedCMS;
    // Every colour space handed out, one reference per definition it was
    // handed out for.
    ZAZ::CObjectArray<CColorSpace*> m_aCreatedColorSpaces;
    // Colour spaces by the resource key of their direct definition, and by
    // their numbered definition; no references.
    std::unordered_map<std::string, CColorSpace*> m_mapColorSpacesByKey;
    std::unordered_map<const CObject*, CColorSpace*> m_mapColorSpacesByObject;
    // CreateColorSpace's, by kind; one reference each.
    ZAZ::CObjectArray<CColorSpace*> m_apColorSpaces;
    // The same colour spaces, borrowed: every paint of every page asks for
    // one, and reading the array tests each object's type through its
    // virtual base.
    std::array<CColorSpace*, kColorSpaceKinds> m_apColorSpacesByKind{};
    ZAZ::CObjectPtr<ZAZ::IObject> m_pDefaultDevGray;
    CFontObjects m_fontObjects;
    ZAZ::CIObjectMap<char*> m_mapAppearanceObjects;
    std::unordered_map<int, bool> m_mapImageColorResults;
    // The metadata's packets report through the environment: it goes last.
    ZAZ::CObjectPtr<CXMPEnvironment> m_pXMPEnvironment;
    ZAZ::CObjectPtr<CMetadata> m_pMetadata;
};

// Rotates in by angle degrees (clockwise, normalised to 0..359) inside a
// frame whose lower-left corner is the origin; gives the normalised angle.
// Angles other than multiples of 90 leave out unwritten.
int RotateRectangle(const CRect& frame, const CRect& in, CRect& out, int angle);
void RotatePoint(const CRect& frame, const CVector& in, CVector& out, int angle);

// One page dictionary: boxes and attributes with inheritance, rotation,
// resources and contents. A value: copies share the page and its content.
class CPage : public CTypedObject {
public:
    explicit CPage(const CObjectPtr& page);
    CPage(const CPage& other) = default;
    CPage& operator=(const CPage& other) = default;
    CPage& operator=(const CObjectPtr& page);
    ~CPage() override = default;

    // US Letter: 0 0 612 792.
    static const CRect& GetDefaultMediaBox();
    // The entry of the page or of its nearest ancestor along "Parent".
    static CObjectPtr GetAttribute(const CObjectPtr& page, const char* key);
    CObjectPtr GetAttribute(const char* key) const { return GetAttribute(*this, key); }
    // The crop box clipped to the media box; one that misses the media box
    // altogether shows nothing of the page, and readers then show the media
    // box, so that is what it gives.
    static CRect ClipCropBox(const CRect& crop, const CRect& media);

    // Each fills r and answers true; defaults as the boxes' definitions have
    // them (media box: US Letter; crop box: the media box; the others: the
    // crop box). Media and crop box are inherited, the others only the
    // page's own.
    bool GetMediaBox(CRect& r) const;
    bool GetCropBox(CRect& r) const;
    bool GetBleedBox(CRect& r) const { return GetBox("BleedBox", r); }
    bool GetTrimBox(CRect& r) const { return GetBox("TrimBox", r); }
    bool GetArtBox(CRect& r) const { return GetBox("ArtBox", r); }
    void SetMediaBox(const CRect& r) { SetEntry("MediaBox", r); }
    // Widens the media box to contain the crop box.
    void SetCropBox(const CRect& r);
    void SetBleedBox(const CRect& r) { SetEntry("BleedBox", r); }
    void SetTrimBox(const CRect& r) { SetEntry("TrimBox", r); }
    void SetArtBox(const CRect& r) { SetEntry("ArtBox", r); }

    // As stored: any integer, not normalised.
    int GetRotate() const;
    void SetRotate(int rotate);

    // Whether the page uses transparency, read from its object graph
    // without parsing content: graphics states of its resources and of the
    // forms they list with alpha below 1, a blend mode other than Normal or
    // Compatible or a soft mask; images with a soft mask that is not plainly
    // opaque or JPEG 2000 data with its own alpha; annotations whose
    // appearance uses any of these, or that are drawn translucently without
    // one. A resource listed but never painted still counts.
    bool HasTransparency() const;

    CObjectPtr GetGroup() const;
    void SetGroup(const CObjectPtr& group) { SetEntry("Group", group); }
    void SetThumb(const CObjectPtr& thumb) { SetEntry("Thumb", thumb); }

    CObjectPtr GetResources() const { return GetAttribute("Resources"); }
    bool SetResources(const CObjectPtr& resources);
    // The inherited resources, or a new empty dictionary of the page's own.
    CObjectPtr CreateResources();

    // "Contents" as stored.
    CObjectPtr GetContents() const;
    // A stream, or an array of them (nested arrays flattened), read as one
    // stream with a space between the parts; null for anything else.
    static CByteStreamPtr GetContent(const CObjectPtr& contents);
    // The page's content, built once and kept.
    CByteStreamPtr GetContent();
    // Content before the page's content; a page without content is left so.
    bool AddHeader(IByteStream* header);
    // Content behind the page's content, compressed and written at once.
    bool AddContent(IByteStream* content);
    // A new drawing target on the page, owned by the caller. Defined with
    // the drawing targets, whose layer sits above the document's.
    CGraphics* AddGraphics(CDocument* document);

    // The "Private" value an application stored under key in the page's own
    // "PieceInfo"; empty when the entry, its data dictionary or the value is
    // missing.
    CObjectPtr GetPieceInfo(const char* key) const;
    // Stores value as the "Private" data of key, stamped "LastModified" now
    // (local time). A new data dictionary is a numbered object.
    void SetPieceInfo(const char* key, const CObjectPtr& value);
    // The "DeviceColorant" of the page's own "SeparationInfo" (a name or a
    // text string) as UTF-16: at most size units, then a 0 at the end of the
    // copied units and at index size, so buffer holds size + 1 units. False
    // when there is no such entry or nowhere to write.
    bool GetDeviceColorant(unsigned short* buffer, int size) const;

    // The page's companion in the document that handed it out: its number
    // and its annotations. 0, null or false without companion.
    int GetPageNo() const;
    int GetAnnotCount() const;
    CAnnotation* GetAnnot(int index) const;
    bool AddAnnot(CAnnotation* annotation) const;
    bool DeleteAnnot(CAnnotation* annotation) const;

    // Drops the page's value and its companion unless the page is locked or
    // changed; both are made again on next use.
    void Unload();

    // From user space to the page as shown (inverse: back), within box (the
    // crop box when null), turned by the page's rotation plus rotation.
    // Answers the angle applied.
    int ConvertRect(const CRect& in, CRect& out, bool inverse, const CRect* box, int rotation) const;
    void ConvertPoint(const CVector& in, CVector& out, bool inverse, const CRect* box, int rotation) const;

private:
    CPage_new* GetCompanion() const;
    bool GetBox(const char* key, CRect& r) const;
    void SetEntry(const char* key, const CObjectPtr& value);
    void SetEntry(const char* key, const CRect& r) { SetEntry(key, static_cast<CObjectPtr>(r)); }
    // The box and total rotation of a conversion.
    int Geometry(const CRect* box, int rotation, CRect& visible) const;

    CByteStreamPtr m_pContent;
};

// The resources of a page, form, pattern, Type 3 font or appearance: lookups
// by category and name, and insertion under generated names. Not shared
// between threads; must not outlive the document it is used with.
class CResources : public CObjectPtr {
public:
    explicit CResources(const CObjectPtr& resources) : CObjectPtr(resources) {}
    CResources(const CResources&) = default;
    CResources& operator=(const CResources&) = default;
    // Forgets the graphics states, colour spaces and fonts found over the
    // previous dictionary.
    CResources& operator=(const CObjectPtr& resources);
    virtual ~CResources() = default;

    // The entry name (null: the empty name) of the category as stored: a
    // numbered object stays numbered. Empty for a null category.
    CObjectPtr GetResource(const char* category, const char* name) const;
    CObjectPtr GetPattern(CDocument*, const char* name) const { return GetResource("Pattern", name); }
    CObjectPtr GetShading(CDocument*, const char* name) const { return GetResource("Shading", name); }
    CObjectPtr GetGraphicsState(CDocument*, const char* name) const { return GetResource("ExtGState", name); }
    CObjectPtr GetProperties(CDocument*, const char* name) const { return GetResource("Properties", name); }
    // Logs a missing XObject.
    CObjectPtr GetXObject(CDocument*, const char* name) const;
    // The document's font for the Font resource name (one font per font
    // dictionary of the document, whichever resources name it); null without
    // document, when the dictionary is of no known kind, and, logged, when
    // there is no such resource. Fonts are remembered by name while the
    // wrapper keeps its dictionary. Defined with the fonts, whose layer sits
    // above the document's.
    CFont* GetFont(CDocument* document, const char* name) const;
    // The document's colour space for the ColorSpace resource name, else for
    // the device or Pattern space of that name (the names DeviceGray,
    // DeviceRGB and DeviceCMYK are never looked up as resources); null
    // without document or when neither gives one. Resources are remembered by
    // name while the wrapper keeps its dictionary. Defined with the colour
    // spaces, whose layer sits above the document's.
    CColorSpace* GetColorSpace(CDocument* document, const char* name) const;
    // "DefaultGray", "DefaultRGB" or "DefaultCMYK": the colour space that
    // stands for a device colour space; null for other names.
    static const char* GetDefaultCS(const char* name);
    // False when name serves unchanged as a resource name (valid UTF-8,
    // shorter than 128 bytes); otherwise true with out set to eight
    // lower-case hexadecimal digits, the first four bytes of the name's
    // SHA-1 (empty when no SHA-1 can be computed).
    static bool GetResourceName2(std::string& out, const char* name);

    // Adds object to the category under a new name made from format and a
    // number, or gives the name it is already listed under (the same
    // object, not an equal one). A document numbers the names of all its
    // resources in one sequence; without one, numbering starts at the
    // category's size. Null when there is no dictionary to add to. The name
    // lives as long as the entry.
    const char* AddResource(CDocument* document, const char* category, const char* format,
                            const CObjectPtr& object);
    const char* AddFont(CDocument* document, const CObjectPtr& font) {
        return AddResource(document, "Font", "F%d", font);
    }
    const char* AddColorSpace(CDocument* document, const CObjectPtr& colorSpace) {
        return AddResource(document, "ColorSpace", "CS%d", colorSpace);
    }
    const char* AddPattern(CDocument* document, const CObjectPtr& pattern) {
        return AddResource(document, "Pattern", "P%d", pattern);
    }
    const char* AddShading(CDocument* document, const CObjectPtr& shading) {
        return AddResource(document, "Shading", "Sh%d", shading);
    }
    const char* AddXObject(CDocument* document, const CObjectPtr& xobject) {
        return AddResource(document, "XObject", "X%d", xobject);
    }
    const char* AddGraphicsState(CDocument* document, const CObjectPtr& state) {
        return AddResource(document, "ExtGState", "GS%d", state);
    }
    const char* AddProperties(CDocument* document, const CObjectPtr& properties) {
        return AddResource(document, "Properties", "P%d", properties);
    }
    // Adds object under name unless the category has that name already.
    void AddResource(const char* category, const char* name, const CObjectPtr& object);

    // The name of a graphics state with these overprint settings (mode -1:
    // none), made once per wrapper.
    const char* AddOverprintGraphicsState(CDocument* document, bool fillOverprint, bool strokeOverprint,
                                          int overprintMode);
    // The name of a graphics state with these transparency settings: alphas
    // of -1 are left out, others clamped to 0..1; no blend mode when null;
    // "SMask" /None without soft mask. Made once per wrapper unless the soft
    // mask is a direct value. Null for an alpha that is no finite number.
    const char* AddTransparencyGraphicsState(CDocument* document, double fillAlpha, double strokeAlpha,
                                             const char* blendMode, bool alphaIsShape,
                                             const CObjectPtr& softMask);

private:
    // The category dictionary, made and added when missing.
    CObjectPtr CreateCategory(const char* category);
    bool HasDictionary() const { return Get() != nullptr && Get()->IsDictionary(); }
    // The name of the graphics state made with these settings, or null.
    const char* FindState(const std::string& settings) const;
    // Remembers name (when there is one) for the settings; gives name.
    const char* RememberState(const std::string& settings, const char* name);

    // Names of the graphics states made, by their settings.
    std::unordered_map<std::string, std::string> m_mapGraphicsStates;
    // The document's colour spaces of the resources asked for, by name.
    mutable std::unordered_map<std::string, CColorSpace*> m_mapColorSpaces;
    // The document's fonts of the resources asked for, by name.
    mutable std::unordered_map<std::string, CFont*> m_mapFonts;
};

// Turns a value graph into a text that is equal for equal values: the MD5
// digest, as 32 upper-case hexadecimal digits, of this serialisation (numbers
// little-endian, lengths and counts as 4 bytes, no separators):
//   null        "null"
//   boolean     "bool", then "t" or "f"
//   integer     "int", then the 64-bit value as 8 bytes
//   real        "real", then the IEEE 754 double as 8 bytes
//   string      "str", then its length and its bytes
//   name        "name", then its length and its text
//   array       "arr", then its count, each element, then "end"
//   dictionary  "dict", then the count of entries that have a value, for
//               each of them in the dictionary's order its key (length and
//               text) and its value, then "end"
//   stream      "stm" (neither its dictionary nor its data)
//   reference   "ind", then the object number (not the generation; the
//               object itself is not entered)
// Tags, lengths and counts leave no two values the same bytes: keys decide
// which value belongs to which key, counts and end marks where a container
// ends. A direct value is thus hashed down to the numbered objects it refers
// to. One hasher serves one digest.
class CObjectHasher : public CObjectTraverser {
public:
    CObjectHasher();

    void Add(const CObjectPtr& object) { OnTraverse(object); }
    void Add(const void* data, std::size_t length);
    // Ends the digest on first call; null when no digest could be computed
    // (an MD5 the crypto library refuses). Valid while the hasher lives.
    const char* GetHash();
    const char* Hash(const CObjectPtr& object) {
        Add(object);
        return GetHash();
    }

    CObjectPtr OnNullObject(const CObjectPtr& value) override;
    CObjectPtr OnBooleanObject(const CObjectPtr& value) override;
    CObjectPtr OnIntegerObject(const CObjectPtr& value) override;
    CObjectPtr OnRealObject(const CObjectPtr& value) override;
    CObjectPtr OnStringObject(const CObjectPtr& value) override;
    CObjectPtr OnNameObject(const CObjectPtr& value) override;
    CObjectPtr OnDictionaryObject(const CObjectPtr& value) override;
    CObjectPtr OnArrayObject(const CObjectPtr& value) override;
    CObjectPtr OnStreamObject(const CObjectPtr& value) override;
    CObjectPtr OnIndirectObject(const CObjectPtr& value) override;

private:
    void AddTag(const char* tag);
    void AddNumber(unsigned long long value, int bytes);
    // Length, then the bytes.
    void AddText(const void* data, std::size_t length);

    ZAZ::CHashMD5 m_md5;
    bool m_bHashing;
    bool m_bEnded = false;
    std::string m_hash;
};

}  // namespace PDF
