#include "zidive/document/pdfdocument.h"

#include <initializer_list>
#include <limits>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "cvrndoc/doccms.h"
#include "document/pdfbtree.h"
#include "file/pdfgenerator.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bsecharset.h"
#include "radeze/bselog.h"
#include "radeze/bsestreams.h"
#include "zidive/document/pdffilereference.h"
#include "zidive/document/pdfoutline.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfsecurity.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfevents.h"
#include "zidive/object/pdflibrary.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

namespace {

// Object-stream categories of new objects without object streams, by kind.
constexpr TObjStmCategory kDefaultCategories[CDocument::kObjStmKinds] = {9, 1, 9, 9, 9, 9, 9, 7, 8, 9};

constexpr TPDFErrorCode kUnknownPayloadFilter = 0x8041011D;
constexpr TPDFErrorCode kBadEncryptionParameters = 0x8041011C;
constexpr TPDFErrorCode kEncryptedPDFA = 0x0341860D;

// Marks the first numbered object of a chain of containers, innermost first,
// as changed: a direct dictionary is written with the object holding it.
void SetNearestDirty(std::initializer_list<CObjectPtr> containers) {
    for (const CObjectPtr& container : containers) {
        if (container != nullptr && container->IsReference()) {
            container->SetDirty(true);
            return;
        }
    }
}

}  // namespace

// ----------------------------------------------------------------- document

TObjStmCategory CDocument::DefaultObjStmCategory(int kind) {
    return kind >= 0 && kind < kObjStmKinds ? kDefaultCategories[kind] : kNoObjectStream;
}

CDocument::CDocument(ZAZ::IErrorContext* context)
    : m_pFile(nullptr), m_pErrorContext(context), m_pOwnedFile(new CFile(context)) {
    SetObjStmMapping(false);
    m_pFile = m_pOwnedFile.get();
}

CDocument::CDocument(CFile* file) : m_pFile(file), m_pErrorContext(file) {
    SetObjStmMapping(false);
    if (file != nullptr) DoOpen(nullptr, {}, CTextString(), false);
}

CDocument::~CDocument() {
    m_bDummyCollectionCover = false;
    if (m_pFile != nullptr && m_pFile->IsOpen()) {
        CloseDocument();
    } else {
        ReleaseOpenState();
        if (m_pOwnedFile != nullptr) m_pOwnedFile->Close();
        ReleaseColorSpaces();
    }
}

bool CDocument::IsEncrypted() const {
    return m_pFile != nullptr && m_pFile->IsEncrypted();
}

bool CDocument::IsCollection() const {
    return Entry(GetCatalog(), "Collection") != nullptr;
}

CObjectPtr CDocument::GetCatalog() const {
    if (m_pCatalog != nullptr) return m_pCatalog;
    return m_pFile != nullptr ? m_pFile->GetRoot() : CObjectPtr();
}

int CDocument::GetPageCount() const {
    return m_pPageTree != nullptr ? m_pPageTree->GetPageCount() : 0;
}

bool CDocument::Open(IByteStream* stream, const CTextString& password, bool forUpdate) {
    return DoOpen(stream, {}, password, forUpdate);
}

bool CDocument::Open(IByteStream* stream, const ZAZ::CObjectArray<IByteStream*>& annotationStreams,
                     const CTextString& password, bool forUpdate) {
    return DoOpen(stream, annotationStreams, password, forUpdate);
}

bool CDocument::OnOpenPdfFile(IByteStream* stream, bool forUpdate) {
    return m_pFile->Open(stream, forUpdate);
}

bool CDocument::DoOpen(IByteStream* stream, const ZAZ::CObjectArray<IByteStream*>& annotationStreams,
                       const CTextString& password, bool forUpdate) {
    Close();
    m_bComplianceDetermined = false;
    // The image verdicts outlive a close, but a new file's numbers name other
    // images.
    m_mapImageColorResults.clear();
    if (m_pFile == nullptr) return false;
    if (stream != nullptr) {
        if (!OpenFileOn(stream, annotationStreams, password, forUpdate)) return false;
        m_pCatalog = m_pFile->GetRoot();
        if (!m_pFile->Authenticate(password)) {
            Close();
            return false;
        }
        m_pCatalog = m_pFile->GetRoot();
        if (!OpenCollection(password)) return false;
    } else {
        // Without a stream the file must already be open: a file that is not
        // has no catalog, and the document stays unopened.
        m_pCatalog = m_pFile->GetRoot();
        if (m_pCatalog == nullptr) return false;
    }
    LoadOptionalContent();
    CreatePageTree(forUpdate);
    if (forUpdate) {
        const CObjectPtr files = Entry(Entry(m_pCatalog, "Names"), "EmbeddedFiles");
        m_embeddedFilesTree.Load(files.Get());
    }
    return m_pCatalog != nullptr;
}

bool CDocument::OpenFileOn(IByteStream* stream, const ZAZ::CObjectArray<IByteStream*>& annotationStreams,
                           const CTextString& password, bool forUpdate) {
    if (annotationStreams.size() > 0) return OpenMerged(GetMergedPdf(stream, annotationStreams, password));
    if (OnOpenPdfFile(stream, forUpdate)) return true;
    return OpenMerged(GetMergedPdf(stream, password));
}

// A merged copy is the document's own temporary file: changes could reach
// none of the files it came from, so it is only read. It is a change of the
// document all the same.
bool CDocument::OpenMerged(const CByteStreamPtr& merged) {
    if (merged == nullptr || !m_pFile->Open(merged.Get(), false)) return false;
    m_bModified = true;
    return true;
}

// A portable collection whose view is not the hidden one shows its files,
// not its own pages. Its embedded documents are not opened in place of the
// cover: the cover stays the document, read or updated as it stands, so
// changes always reach the file the caller opened. An unencrypted wrapper
// whose payload cannot be opened fails.
bool CDocument::OpenCollection(const CTextString&) {
    m_bDummyCollectionCover = false;
    const CObjectPtr collection = Entry(m_pCatalog, "Collection");
    if (collection == nullptr || !collection->IsDictionary()) return true;
    const CObjectPtr view = collection->GetEntry("View");
    const char* name = view != nullptr ? view->GetName() : nullptr;
    const bool hidden = name != nullptr && name[0] == 'H';
    // An initial document embedded as a stream makes the document a cover,
    // whatever the view.
    const CObjectPtr initial = GetEmbeddedFile(collection->GetEntry("D"));
    const CObjectPtr initialData(CFileSpec(initial).GetEmbeddedFile(nullptr));
    if (initialData != nullptr && initialData->IsStream()) m_bDummyCollectionCover = true;
    if (!hidden) {
        m_bDummyCollectionCover = true;
        return true;
    }
    const CObjectPtr attached = Entry(m_pCatalog, "AF").GetProxy()[0];
    const CObjectPtr relationship = Entry(attached, "AFRelationship");
    if (relationship == nullptr || !relationship->NameIs("EncryptedPayload")) return true;
    ZAZ::IErrorContext::ReportError(m_pFile, new CError(kUnknownPayloadFilter, 0));
    Close();
    return false;
}

// A document opened for update gives its pages its conformance (tabs order
// of PDF/A levels that want it); one only read needs none.
void CDocument::CreatePageTree(bool forUpdate) {
    if (m_pPageTree != nullptr || m_pFile == nullptr) return;
    m_pPageTree = std::make_unique<CBTree>(m_pFile, this, this, forUpdate ? &GetCompliance() : nullptr);
}

bool CDocument::Flush() {
    if (!m_bModified) return true;
    const bool ended = EndDocument();
    // The file is flushed even when a document-level part failed, so that
    // what could be written is.
    const bool flushed = m_pFile != nullptr && m_pFile->Flush();
    m_bModified = false;
    return ended && flushed;
}

bool CDocument::Close() {
    m_bDummyCollectionCover = false;
    if (m_pFile == nullptr) return true;
    if (m_pFile->IsOpen() || m_pCatalog != nullptr) return CloseDocument();
    ReleaseOpenState();
    const bool closed = m_pOwnedFile != nullptr ? m_pFile->Close() : true;
    ReleaseColorSpaces();
    return closed;
}

// A field tree that was read and has fields writes the form; otherwise an
// empty AcroForm is dropped.
bool CDocument::EndDocument() {
    if (!m_bComplianceDetermined) DetermineCompliance();
    StoreMetadata();
    m_standardExtensions.Store();
    StoreEmbeddedFiles();
    const CObjectPtr catalog = GetCatalog();
    // Only a root this document created holds a lock of its own.
    UnlockStructTreeRoot();
    const CObjectPtr structure = Entry(catalog, "StructTreeRoot");
    if (structure != nullptr) structure->Store(true);
    if (!StoreFormFields()) {
        const CObjectPtr form = Entry(catalog, "AcroForm");
        if (catalog != nullptr && form != nullptr && form->IsDictionary() &&
            form->GetBegin() == form->GetEnd())
            catalog->DeleteEntry("AcroForm");
    }
    if (m_pPageTree != nullptr) m_pPageTree->Store();
    // A catalog changed above (entries removed, or added to its direct
    // dictionaries) is written now: the file writes only what is stored.
    if (catalog != nullptr && catalog->IsDirty() && !catalog->IsLocked()) catalog->Store(true);
    const CObjectPtr info = m_pFile != nullptr ? m_pFile->GetInfo() : CObjectPtr();
    if (info != nullptr) info->Store(true);
    return true;
}

// The metadata, finished unless the caller asked otherwise, becomes the
// trailer's Info and the catalog's Metadata. PDF/A and PDF 2.x documents get
// a packet made from the Info dictionary when they have none.
void CDocument::StoreMetadata() {
    CMetadata* metadata = GetMetadata();
    if (metadata == nullptr || m_pFile == nullptr) return;
    if (m_bUpdateMetadata) {
        metadata->UpdatePdfProperties();
        metadata->Finalize();
    }
    const CObjectPtr info = metadata->GetInfo(true);
    m_pFile->SetInfo(info);
    if (info != nullptr) info->SetObjStmCategory(m_aObjStmCategory[eObjStmNode]);
    const CCompliance& compliance = GetCompliance();
    const bool create = m_bUpdateMetadata && (compliance.IsPDFA() || compliance.GetVersion().m_nMajor >= 2);
    const CObjectPtr stream = metadata->StoreXmp(create);
    const CObjectPtr catalog = GetCatalog();
    if (catalog == nullptr) return;
    const CObjectPtr stored = catalog->GetEntry("Metadata");
    if (stream == nullptr && stored != nullptr)
        catalog->DeleteEntry("Metadata");
    else if (stream != nullptr && stream.Get() != stored.Get())
        catalog->AddEntry("Metadata", stream);
}

// A tree that lost its last entry leaves Names without EmbeddedFiles but
// keeps Names itself.
void CDocument::StoreEmbeddedFiles() {
    if (!m_embeddedFilesTree.IsModified()) return;
    const CObjectPtr catalog = GetCatalog();
    const CObjectPtr root(m_embeddedFilesTree.Store(this));
    CObjectPtr names = Entry(catalog, "Names");
    if (root != nullptr && catalog != nullptr) {
        if (names == nullptr || !names->IsDictionary()) {
            names = new CDictionaryObject();
            catalog->AddEntry("Names", names);
        }
        names->AddEntry("EmbeddedFiles", root);
        SetNearestDirty({names, catalog});
        if (names->IsReference()) names->Store(true);
    } else if (root == nullptr && names != nullptr && names->GetEntry("EmbeddedFiles") != nullptr) {
        names->DeleteEntry("EmbeddedFiles");
        SetNearestDirty({names, catalog});
    }
    // The entries stay: files added after this store join them, instead of
    // a tree of the new files alone replacing the one written.
    m_embeddedFilesTree.SetModified(false);
}

void CDocument::ClearEmbeddedFiles() {
    m_embeddedFilesTree.Clear();
    // Cleared counts as unchanged: a later end of the document must not
    // remove what was written.
    m_embeddedFilesTree.SetModified(false);
}

void CDocument::TellListeners() {
    // A listener may detach itself or others while being told.
    for (std::size_t index = 0; index < GetEventListeners().size(); ++index)
        GetEventListeners()[index]->CDocumentEvent_OnClose(this);
}

void CDocument::UnlockStructTreeRoot() {
    if (m_pLockedStructTreeRoot != nullptr) m_pLockedStructTreeRoot->Unlock();
    m_pLockedStructTreeRoot = nullptr;
}

void CDocument::CFontObjects::Clear() {
    fontsByObject.clear();
    fontsByDigest.clear();
    fontsByName.Clear();
    encodings.clear();
    defaultFont = nullptr;
    fonts.clear();
    descriptors.clear();
    fontFiles.clear();
}

// The colour spaces are let go of after the file closed (ReleaseColorSpaces):
// the data of an image rewritten through a conversion filter read them, and
// an updated file writes such data when it closes.
void CDocument::ReleaseOpenState() {
    m_mapAppearanceObjects.Clear();
    m_fontObjects.Clear();
    m_pCatalog = nullptr;
    m_pMetadata = nullptr;
    m_bOutputIntentDetermined = false;
    UnlockStructTreeRoot();
    ClearOptionalContent();
    m_pOutlines = nullptr;
    // Parts of the file that closes would point into its objects.
    m_pDPartRoot = nullptr;
    {
        const std::lock_guard<std::mutex> lock(m_destinationNames.lock);
        m_destinationNames.root = nullptr;
        m_destinationNames.index.Clear();
    }
    // Fields belong to the file that closes: a document opened again reads
    // its own.
    m_pFormFields = nullptr;
    DetachSemanticObjects();
    m_pPageTree.reset();
    ClearEmbeddedFiles();
    ReleaseEmbeddedFileList();
}

void CDocument::ReleaseColorSpaces() {
    m_mapColorSpacesByKey.clear();
    m_mapColorSpacesByObject.clear();
    m_apColorSpacesByKind.fill(nullptr);
    m_apColorSpaces.Clear();
    m_aCreatedColorSpaces.Clear();
}

bool CDocument::CloseDocument() {
    TellListeners();
    if (m_pOwnedFile != nullptr && m_bModified) {
        if (m_pFile->GetOutputStream() != nullptr) EndDocument();
        m_bModified = false;
    }
    ReleaseOpenState();
    const bool closed = m_pOwnedFile == nullptr || m_pFile->Close();
    ReleaseColorSpaces();
    if (m_pOwnedFile == nullptr) return true;
    m_pXMPEnvironment = nullptr;
    m_bUpdateMetadata = true;
    return closed;
}

// ----------------------------------------------------------------- colour management

DOC::CCMS* CDocument::GetCMS(bool take) {
    if (m_pCMS == nullptr) m_pCMS.reset(CLibrary::GetInstance()->CreateCMS(nullptr, true));
    return take ? m_pCMS.release() : m_pCMS.get();
}

void CDocument::SetCMS(DOC::CCMS* cms) {
    ReplaceCMS(cms);
}

DOC::CCMS* CDocument::SetCMSEngine(const char* engine) {
    const bool compensate = m_pCMS != nullptr && m_pCMS->GetBlackPointCompensation();
    ReplaceCMS(CLibrary::GetInstance()->CreateCMS(engine, compensate));
    return m_pCMS.get();
}

// Colour spaces keep the engine they were made with: deleting it under them
// would leave them converting through freed memory.
void CDocument::ReplaceCMS(DOC::CCMS* cms) {
    const bool inUse = m_aCreatedColorSpaces.size() > 0 || m_pDefaultDevGray != nullptr;
    if (inUse && m_pCMS != nullptr) m_aReplacedCMS.push_back(std::move(m_pCMS));
    m_pCMS.reset(cms);
}

// ----------------------------------------------------------------- creating

namespace {

// -1 and -2 (as unsigned words) ask for no restriction.
bool AsksNoRestriction(int permissions) {
    const auto word = static_cast<unsigned>(permissions);
    return word == 0xFFFFFFFFu || word == 0xFFFFFFFEu;
}

}  // namespace

bool CDocument::Create(const CByteStreamPtr& stream, const CTextString& userPassword,
                       const CTextString& ownerPassword, int permissions, int keyBits,
                       const char* stringMethod, const char* streamMethod, const CString& id,
                       bool objectStreams) {
    Close();
    m_bComplianceDetermined = true;
    m_mapImageColorResults.clear();
    if (m_pFile == nullptr || !m_pFile->Create(stream, id, objectStreams)) return false;
    if (!Encrypt(userPassword, ownerPassword, permissions, keyBits, stringMethod, streamMethod)) return false;
    m_pPageTree = std::make_unique<CBTree>(m_pFile, this, this, &m_compliance);
    return BeginDocument();
}

bool CDocument::Encrypt(const CTextString& userPassword, const CTextString& ownerPassword, int permissions,
                        int keyBits, const char* stringMethod, const char* streamMethod) {
    if (AsksNoRestriction(permissions)) {
        if (userPassword.IsEmpty() && ownerPassword.IsEmpty()) return true;
        permissions = CStandardSecurityHandler::ePermAll;
    }
    if (m_compliance.IsPDFA()) {
        m_pFile->Close();
        ZAZ::IErrorContext::ReportError(m_pFile, new CError(kEncryptedPDFA, 0));
        return false;
    }
    auto handler = std::make_unique<CStandardSecurityHandler>(
        m_pFile, userPassword, ownerPassword, permissions, keyBits, stringMethod, streamMethod);
    if (!handler->OnIsValid()) {
        ZAZ::IErrorContext::ReportError(m_pFile, new CError(kBadEncryptionParameters, 0));
        return false;
    }
    // An unknown conformance starts from the file's version, so that the
    // handler's minimum (1.2 for RC4) raises the header and never lowers it.
    if (m_compliance.IsUnset()) m_compliance = CCompliance(m_pFile->GetVersion());
    m_compliance.SetMinimalVersion(handler->GetMinimalVersion());
    ApplyComplianceVersion();
    // A handler the file could not install would leave the file in clear.
    return m_pFile->Secure(handler.release());
}

bool CDocument::BeginDocument() {
    if (m_pFile == nullptr) return false;
    const CObjectPtr catalog = m_pFile->CreateObject(0, 0, kNoObjectStream);
    const CObjectPtr root = m_pFile->CreateObject(0, 0, m_aObjStmCategory[eObjStmNode]);
    if (catalog == nullptr || root == nullptr) return false;
    m_pCatalog = catalog;
    catalog->Lock();
    catalog->AddEntry("Type", new CNameObject("Catalog"));
    root->Lock();
    root->AddEntry("Type", new CNameObject("Pages"));
    root->AddEntry("Kids", new CArrayObject());
    root->AddEntry("Count", new CIntegerObject(0));
    catalog->AddEntry("Pages", root);
    m_pFile->SetRoot(catalog);
    m_bModified = true;
    m_nNextResourceNumber = 0;
    return true;
}

// -------------------------------------------------------------- conformance

const CCompliance& CDocument::GetCompliance() {
    if (!m_bComplianceDetermined) DetermineCompliance();
    return m_compliance;
}

namespace {

// The level an XMP pdfaid:conformance names, compared exactly.
CCompliance::TPDFAConfLevel LevelOf(const unsigned short* text) {
    if (text == nullptr || text[0] == 0 || text[1] != 0) return CCompliance::eLevelNone;
    switch (text[0]) {
        case u'A':
            return CCompliance::eLevelA;
        case u'B':
            return CCompliance::eLevelB;
        case u'U':
            return CCompliance::eLevelU;
        default:
            return CCompliance::eLevelNone;
    }
}

// The PDF/A part an XMP pdfaid:part names, compared exactly; 0 for none.
int PartOf(const unsigned short* text) {
    if (text == nullptr || text[0] < u'1' || text[0] > u'3' || text[1] != 0) return 0;
    return text[0] - u'0';
}

}  // namespace

// The PDF/A claim of the catalog's XMP is trusted over the file's version.
void CDocument::DetermineCompliance() {
    m_compliance = CCompliance();
    const CObjectPtr metadata = Entry(GetCatalog(), "Metadata");
    const CByteStreamPtr stream = metadata != nullptr ? metadata->GetDecodedStream() : nullptr;
    CXMPEnvironment* environment = m_pFile != nullptr ? GetXMPEnvironment() : nullptr;
    if (stream != nullptr && stream->IsValid() && environment != nullptr) {
        stream->Reset();
        const ZAZ::CObjectPtr<XMP::CPacket> packet =
            environment->ParsePacket(stream.Get(), ZAZ::CByteEncoding(), 1, false, nullptr);
        XMP::CMeta* root = packet != nullptr && packet->IsValid() ? packet->GetMetadata() : nullptr;
        if (root != nullptr) {
            XML::CUri* pdfaid = root->GetPredefinedSchema(XMP::eSchemaPDFAid);
            const XMP::CNode* part =
                root->GetProperty(pdfaid, reinterpret_cast<const unsigned short*>(u"part"));
            const XMP::CNode* level =
                root->GetProperty(pdfaid, reinterpret_cast<const unsigned short*>(u"conformance"));
            const CCompliance claimed(PartOf(part != nullptr ? part->GetTextContent() : nullptr),
                                      LevelOf(level != nullptr ? level->GetTextContent() : nullptr));
            if (claimed.IsPDFA()) m_compliance = claimed;
        }
    }
    if (m_compliance.IsUnset() && m_pFile != nullptr) m_compliance = CCompliance(m_pFile->GetVersion());
    m_bComplianceDetermined = true;
}

void CDocument::SetCompliance(const CCompliance& compliance) {
    m_bComplianceDetermined = true;
    m_compliance = compliance;
    ApplyComplianceVersion();
}

void CDocument::MergeCompliance(TPDFCompliance code) {
    m_bComplianceDetermined = true;
    m_compliance.MergeCompliance(CCompliance(code));
    // An encrypted document created without a version is fixed by what it
    // takes in first, and its cipher needs the version it came with.
    const CSecurityHandler* handler = m_pFile != nullptr ? m_pFile->GetHandler() : nullptr;
    if (handler != nullptr && !m_compliance.IsUnset())
        m_compliance.SetMinimalVersion(handler->GetMinimalVersion());
    ApplyComplianceVersion();
}

void CDocument::SetMinimalVersion(int major, int minor) {
    m_bComplianceDetermined = true;
    m_compliance.SetMinimalVersion(
        ZAZ::CMajorMinorVersion(static_cast<std::uint32_t>(major), static_cast<std::uint32_t>(minor)));
    ApplyComplianceVersion();
}

void CDocument::ApplyComplianceVersion() {
    if (m_compliance.GetCode() != ePDFUnknown && m_pFile != nullptr)
        m_pFile->SetVersion(m_compliance.GetVersion());
}

namespace {

// The dictionary under key, made and added as a direct one when missing (a
// null container keeps the new dictionary unattached).
CObjectPtr ChildDictionary(const CObjectPtr& container, const char* key) {
    CObjectPtr child = Entry(container, key);
    if (IsDictionary(child)) return child;
    child = new CDictionaryObject();
    if (container != nullptr) container->AddEntry(key, child);
    return child;
}

// A BaseVersion name reading "major.minor"; empty otherwise.
std::optional<ZAZ::CMajorMinorVersion> ReadBaseVersion(const CObjectPtr& name) {
    const char* text = NameOf(name);
    unsigned major = 0, minor = 0;
    if (text == nullptr || std::sscanf(text, "%u.%u", &major, &minor) != 2) return std::nullopt;
    return ZAZ::CMajorMinorVersion(major, minor);
}

}  // namespace

// An equal or higher declaration already there is left alone; a negative
// level is never written.
void CDocument::SetMinimalExtensionLevel(const char* prefix, const ZAZ::CMajorMinorVersion& baseVersion,
                                         int level) {
    SetMinimalVersion(static_cast<int>(baseVersion.m_nMajor), static_cast<int>(baseVersion.m_nMinor));
    if (prefix == nullptr) return;
    const CObjectPtr catalog = GetCatalog();
    const CObjectPtr extensions = ChildDictionary(catalog, "Extensions");
    const CObjectPtr declaration = ChildDictionary(extensions, prefix);
    bool written = false;
    const auto stored = ReadBaseVersion(declaration->GetEntry("BaseVersion"));
    if (!stored || *stored < baseVersion) {
        declaration->AddEntry("BaseVersion", new CNameObject(CGenerator::VersionText(baseVersion).c_str()));
        written = true;
    }
    const CObjectPtr storedLevel = declaration->GetEntry("ExtensionLevel");
    if (level > (storedLevel != nullptr ? storedLevel->GetIntegerValue() : -1)) {
        declaration->AddEntry("ExtensionLevel", new CIntegerObject(level));
        written = true;
    }
    if (written) SetNearestDirty({declaration, extensions, catalog});
}

// ----------------------------------------------------------------- metadata

CMetadata* CDocument::GetMetadata() {
    if (m_pMetadata == nullptr) {
        const CObjectPtr info = m_pFile != nullptr ? m_pFile->GetInfo() : CObjectPtr();
        const CObjectPtr stream = Entry(GetCatalog(), "Metadata");
        m_pMetadata = new CMetadata(this, info.Get(), stream.Get());
    }
    return m_pMetadata.Get();
}

bool CDocument::SetMetadata(CMetadata* metadata) {
    m_pMetadata = metadata;
    return true;
}

bool CDocument::DeleteMetadata() {
    m_pMetadata = nullptr;
    return true;
}

CXMPEnvironment* CDocument::GetXMPEnvironment() {
    if (m_pXMPEnvironment == nullptr) m_pXMPEnvironment = new CXMPEnvironment(nullptr, m_pFile);
    return m_pXMPEnvironment.Get();
}

bool CDocument::SetObjectMapping(int number, CSemanticObject* object) {
    if (number != 0) m_mapSemanticObjects[number] = object;
    return true;
}

bool CDocument::RemoveObjectMapping(int number) {
    return number == 0 || m_mapSemanticObjects.erase(number) > 0;
}

CSemanticObject* CDocument::GetSemanticObject(int number) const {
    const auto entry = m_mapSemanticObjects.find(number);
    return number != 0 && entry != m_mapSemanticObjects.end() ? entry->second : nullptr;
}

void CDocument::SetObjStmMapping(bool objectStreams) {
    for (int kind = 0; kind < kObjStmKinds; ++kind)
        m_aObjStmCategory[kind] = objectStreams ? kind : kDefaultCategories[kind];
}

TObjStmCategory CDocument::GetObjStmCategory(int kind) const {
    return kind >= 0 && kind < kObjStmKinds ? m_aObjStmCategory[kind] : kNoObjectStream;
}

int CDocument::TakeResourceNumber() {
    const int number = m_nNextResourceNumber;
    // Wraps rather than overflows: names already taken are skipped anyway.
    m_nNextResourceNumber = number == std::numeric_limits<int>::max() ? 0 : number + 1;
    return number;
}

}  // namespace PDF
