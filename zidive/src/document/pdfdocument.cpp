#include "zidive/document/pdfdocument.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "cvrndoc/doccms.h"
#include "document/pdfbtree.h"
#include "file/pdfgenerator.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bsecharset.h"
#include "radeze/bselog.h"
#include "radeze/bsestreams.h"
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

// Arrays of content streams nest no deeper than this; real files do not nest
// at all.
constexpr int kMaxContentNesting = 32;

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

CDocument::CDocument(ZAZ::IErrorContext* context) : m_pFile(nullptr), m_pOwnedFile(new CFile(context)) {
    SetObjStmMapping(false);
    m_pFile = m_pOwnedFile.get();
}

CDocument::CDocument(CFile* file) : m_pFile(file) {
    SetObjStmMapping(false);
    if (file != nullptr) DoOpen(nullptr, CTextString(), false);
}

CDocument::~CDocument() {
    m_bDummyCollectionCover = false;
    if (m_pFile != nullptr && m_pFile->IsOpen()) {
        CloseDocument();
    } else {
        ReleaseOpenState();
        if (m_pOwnedFile != nullptr) m_pOwnedFile->Close();
    }
}

bool CDocument::IsEncrypted() const {
    return m_pFile != nullptr && m_pFile->IsEncrypted();
}

CObjectPtr CDocument::GetCatalog() const {
    if (m_pCatalog != nullptr) return m_pCatalog;
    return m_pFile != nullptr ? m_pFile->GetRoot() : CObjectPtr();
}

int CDocument::GetPageCount() const {
    return m_pPageTree != nullptr ? m_pPageTree->GetPageCount() : 0;
}

bool CDocument::Open(IByteStream* stream, const CTextString& password, bool forUpdate) {
    return DoOpen(stream, password, forUpdate);
}

bool CDocument::OnOpenPdfFile(IByteStream* stream, bool forUpdate) {
    return m_pFile->Open(stream, forUpdate);
}

bool CDocument::DoOpen(IByteStream* stream, const CTextString& password, bool forUpdate) {
    Close();
    m_bComplianceDetermined = false;
    if (m_pFile == nullptr) return false;
    if (stream != nullptr) {
        // Annotation files naming their PDF are not opened in its place yet:
        // a stream that is no PDF fails.
        if (!OnOpenPdfFile(stream, forUpdate)) return false;
        m_pCatalog = m_pFile->GetRoot();
        if (!m_pFile->Authenticate(password)) {
            Close();
            return false;
        }
        m_pCatalog = m_pFile->GetRoot();
        if (!OpenCollection(password)) return false;
    } else {
        m_pCatalog = m_pFile->GetRoot();
    }
    LoadOptionalContent();
    CreatePageTree(forUpdate);
    if (forUpdate) {
        const CObjectPtr files = Entry(Entry(m_pCatalog, "Names"), "EmbeddedFiles");
        m_embeddedFilesTree.Load(files.Get());
    }
    return m_pCatalog != nullptr || stream == nullptr;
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
    return m_pOwnedFile != nullptr ? m_pFile->Close() : true;
}

// A non-empty form is written by its own owner.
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
    const CObjectPtr form = Entry(catalog, "AcroForm");
    if (catalog != nullptr && form != nullptr && form->IsDictionary() && form->GetBegin() == form->GetEnd())
        catalog->DeleteEntry("AcroForm");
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
    ClearEmbeddedFiles();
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

void CDocument::ReleaseOpenState() {
    ReleaseColorSpaces();
    m_pCatalog = nullptr;
    m_pMetadata = nullptr;
    UnlockStructTreeRoot();
    ClearOptionalContent();
    m_pOutlines = nullptr;
    // Fields belong to the file that closes: a document opened again reads
    // its own.
    m_pFormFields = nullptr;
    DetachSemanticObjects();
    m_pPageTree.reset();
    ClearEmbeddedFiles();
}

void CDocument::ReleaseColorSpaces() {
    m_mapColorSpacesByKey.clear();
    m_mapColorSpacesByObject.clear();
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
    if (m_pOwnedFile == nullptr) return true;
    const bool closed = m_pFile->Close();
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

// --------------------------------------------------------------------- page

CPage::CPage(const CObjectPtr& page) : CTypedObject(page) {}

CPage& CPage::operator=(const CObjectPtr& page) {
    m_pContent = nullptr;
    CObjectPtr::operator=(page);
    return *this;
}

const CRect& CPage::GetDefaultMediaBox() {
    static const CRect letter(0, 0, 612, 792);
    return letter;
}

// Along "Parent", each node once and no further than a page tree may reach.
CObjectPtr CPage::GetAttribute(const CObjectPtr& page, const char* key) {
    std::unordered_set<CObject*> seen;
    CObjectPtr node = page;
    for (int depth = 0; node != nullptr && depth <= CBTree::kMaxDepth && seen.insert(node.Get()).second;
         ++depth) {
        CObjectPtr value = node->GetEntry(key);
        if (value != nullptr) return value;
        node = node->GetEntry("Parent");
    }
    return CObjectPtr();
}

namespace {

bool ReadBox(const CObjectPtr& value, CRect& r) {
    if (!IsArray(value) || value->GetSize() != 4) return false;
    r = value;
    return true;
}

}  // namespace

bool CPage::GetMediaBox(CRect& r) const {
    if (!ReadBox(GetAttribute("MediaBox"), r)) r = GetDefaultMediaBox();
    return true;
}

bool CPage::GetCropBox(CRect& r) const {
    CRect media;
    GetMediaBox(media);
    CRect crop;
    if (!ReadBox(GetAttribute("CropBox"), crop)) {
        r = media;
        return true;
    }
    r = ZAZ::CRect(std::max(crop.left, media.left), std::max(crop.bottom, media.bottom),
                   std::min(crop.right, media.right), std::min(crop.top, media.top));
    return true;
}

bool CPage::GetBox(const char* key, CRect& r) const {
    const CObjectPtr value = GetAttribute(key);
    if (value == nullptr) return GetCropBox(r);
    r = value;
    return true;
}

void CPage::SetEntry(const char* key, const CObjectPtr& value) {
    if (*this != nullptr) (*this)->AddEntry(key, value);
}

void CPage::SetCropBox(const CRect& r) {
    SetEntry("CropBox", r);
    CRect media;
    GetMediaBox(media);
    SetEntry("MediaBox", CRect(std::min(media.left, r.left), std::min(media.bottom, r.bottom),
                               std::max(media.right, r.right), std::max(media.top, r.top)));
}

int CPage::GetRotate() const {
    const CObjectPtr rotate = GetAttribute("Rotate");
    return rotate != nullptr ? rotate->GetIntegerValue() : 0;
}

void CPage::SetRotate(int rotate) {
    SetEntry("Rotate", new CIntegerObject(rotate));
}

CObjectPtr CPage::GetGroup() const {
    return Entry(*this, "Group");
}

bool CPage::SetResources(const CObjectPtr& resources) {
    if (*this == nullptr) return false;
    SetEntry("Resources", resources);
    return true;
}

CObjectPtr CPage::CreateResources() {
    CObjectPtr resources = GetResources();
    if (resources != nullptr || *this == nullptr) return resources;
    resources = new CDictionaryObject();
    SetEntry("Resources", resources);
    return resources;
}

CObjectPtr CPage::GetContents() const {
    return Entry(*this, "Contents");
}

// Arrays are flattened with an explicit stack: an array that contains itself,
// or nests deeper than real files do, ends there.
CByteStreamPtr CPage::GetContent(const CObjectPtr& contents) {
    if (contents == nullptr) return CByteStreamPtr();
    if (!contents->IsArray()) return contents->IsStream() ? contents->GetDecodedStream() : CByteStreamPtr();
    ZAZ::CObjectPtr<ZAZ::CCompoundStream> compound = new ZAZ::CCompoundStream(" ");
    struct CLevel {
        CObjectPtr array;
        int next;
    };
    std::vector<CLevel> path{{contents, 0}};
    std::unordered_set<CObject*> open{contents.Get()};
    while (!path.empty()) {
        CLevel& level = path.back();
        if (level.next >= level.array->GetSize()) {
            open.erase(level.array.Get());
            path.pop_back();
            continue;
        }
        const CObjectPtr element = level.array->GetAt(level.next++);
        if (element == nullptr) continue;
        if (element->IsArray()) {
            if (static_cast<int>(path.size()) < kMaxContentNesting && open.insert(element.Get()).second)
                path.push_back({element, 0});
        } else if (element->IsStream()) {
            compound->OnAddStream(element->GetDecodedStream());
        }
    }
    return CByteStreamPtr(compound.Get());
}

CByteStreamPtr CPage::GetContent() {
    if (m_pContent == nullptr) m_pContent = GetContent(GetContents());
    return m_pContent;
}

namespace {

// A new numbered stream in the page's file holding data, encoded with filter
// (none: as it is).
CObjectPtr NewContentStream(const CObjectPtr& page, IByteStream* data, const char* filter) {
    CFile* file = page->GetFile();
    if (file == nullptr || data == nullptr) return CObjectPtr();
    CObjectPtr stream = file->CreateObject(0, 0, kNoObjectStream);
    if (stream == nullptr || !stream->Encode(data, filter, CObjectPtr())) return CObjectPtr();
    return stream;
}

// The elements of an array of streams, or the single stream.
void AppendParts(const CObjectPtr& parts, const CObjectPtr& contents) {
    if (!contents->IsArray()) {
        parts->Add(contents);
        return;
    }
    for (int index = 0; index < contents->GetSize(); ++index) parts->Add(contents->GetAt(index));
}

}  // namespace

bool CPage::AddHeader(IByteStream* header) {
    if (*this == nullptr) return false;
    const CObjectPtr contents = GetContents();
    if (contents != nullptr) {
        const CObjectPtr stream = NewContentStream(*this, header, nullptr);
        if (stream == nullptr) return false;
        const CObjectPtr parts = new CArrayObject();
        parts->Add(stream);
        AppendParts(parts, contents);
        SetEntry("Contents", parts);
    }
    m_pContent = nullptr;
    return true;
}

// A numbered "Contents" array may be shared by other pages: it is copied into
// a new array of this page's own before the content is added.
bool CPage::AddContent(IByteStream* content) {
    if (*this == nullptr) return false;
    const CObjectPtr stream = NewContentStream(*this, content, "FlateDecode");
    if (stream == nullptr) return false;
    stream->Store(true);
    const CObjectPtr contents = GetContents();
    if (contents == nullptr) {
        SetEntry("Contents", stream);
    } else if (contents->IsArray() && !contents->IsReference()) {
        contents->Add(stream);
    } else {
        const CObjectPtr parts = new CArrayObject();
        AppendParts(parts, contents);
        parts->Add(stream);
        SetEntry("Contents", parts);
    }
    (*this)->SetDirty(true);
    m_pContent = nullptr;
    return true;
}

// ------------------------------------------------------ page-piece data

namespace {

// The copied units, then 0 behind them and at index size.
void CopyUnits(const unsigned short* text, unsigned short* buffer, int size) {
    int copied = 0;
    for (; text != nullptr && copied < size && text[copied] != 0; ++copied) buffer[copied] = text[copied];
    buffer[copied] = 0;
    buffer[size] = 0;
}

}  // namespace

CObjectPtr CPage::GetPieceInfo(const char* key) const {
    if (key == nullptr) return CObjectPtr();
    return Entry(Entry(Entry(*this, "PieceInfo"), key), "Private");
}

// A "PieceInfo" or data dictionary that is no dictionary cannot hold the
// value: it is replaced like a missing one.
void CPage::SetPieceInfo(const char* key, const CObjectPtr& value) {
    if (*this == nullptr || key == nullptr) return;
    CObjectPtr pieces = Entry(*this, "PieceInfo");
    if (!IsDictionary(pieces)) {
        pieces = new CDictionaryObject();
        SetEntry("PieceInfo", pieces);
    }
    CObjectPtr data = pieces->GetEntry(key);
    if (!IsDictionary(data)) {
        CFile* file = (*this)->GetFile();
        // Pages the tree has visited carry their document, whose category
        // for such data is the same with and without object streams.
        const TObjStmCategory category = (*this)->GetUserData() != nullptr
                                             ? CDocument::DefaultObjStmCategory(CDocument::eObjStmEmbedded)
                                             : kNoObjectStream;
        data = file != nullptr ? file->CreateObject(0, 0, category) : CObjectPtr(new CDictionaryObject());
        if (data == nullptr) return;
        pieces->AddEntry(key, data);
    }
    CDate now;
    now.SetLocalTime(nullptr, ZAZ::CDate::eAllButMillisecondAndDayOfWeek);
    data->AddEntry("LastModified", static_cast<CObjectPtr>(now));
    data->AddEntry("Private", value);
    // A direct "PieceInfo" changes the page without going through it.
    (*this)->SetDirty(true);
}

bool CPage::GetDeviceColorant(unsigned short* buffer, int size) const {
    if (buffer == nullptr || size <= 0) return false;
    const CObjectPtr separation = Entry(*this, "SeparationInfo");
    if (!IsDictionary(separation)) return false;
    const CObjectPtr colorant = separation->GetEntry("DeviceColorant");
    if (colorant == nullptr) return false;
    if (colorant->IsName()) {
        const char* name = colorant->GetName();
        std::vector<unsigned short> wide(zaz_a2w(nullptr, 0, name));
        if (wide.empty() || zaz_a2w(wide.data(), static_cast<unsigned long>(wide.size()), name) == 0)
            return false;
        CopyUnits(wide.data(), buffer, size);
        return true;
    }
    if (!colorant->IsString()) return false;
    const CTextString text(CString(colorant->GetStringValue()));
    CopyUnits(text, buffer, size);
    return true;
}

// The companion goes with the value: it is made again on next use.
void CPage::Unload() {
    if (*this == nullptr || (*this)->IsLocked() || (*this)->IsDirty()) return;
    if (CPage_new* companion = GetCompanion())
        static_cast<CDocument*>((*this)->GetUserData())->ReleasePageCompanion(companion);
    (*this)->Unload();
}

// ---------------------------------------------------------------- geometry

namespace {

int NormalizeAngle(int angle) {
    const int turned = angle % 360;
    return turned < 0 ? turned + 360 : turned;
}

}  // namespace

int RotateRectangle(const CRect& frame, const CRect& in, CRect& out, int angle) {
    const int normalized = NormalizeAngle(angle);
    const double x2 = frame.right;
    const double y2 = frame.top;
    switch (normalized) {
        case 0:
            out = static_cast<const ZAZ::CRect&>(in);
            break;
        case 90:
            out = ZAZ::CRect(in.bottom, x2 - in.right, in.top, x2 - in.left);
            break;
        case 180:
            out = ZAZ::CRect(x2 - in.right, y2 - in.top, x2 - in.left, y2 - in.bottom);
            break;
        case 270:
            out = ZAZ::CRect(y2 - in.top, in.left, y2 - in.bottom, in.right);
            break;
        default:
            break;
    }
    out.Normalize();
    return normalized;
}

void RotatePoint(const CRect& frame, const CVector& in, CVector& out, int angle) {
    const double x2 = frame.right;
    const double y2 = frame.top;
    switch (NormalizeAngle(angle)) {
        case 0:
            out = in;
            break;
        case 90:
            out = CVector(in.y, x2 - in.x);
            break;
        case 180:
            out = CVector(x2 - in.x, y2 - in.y);
            break;
        case 270:
            out = CVector(y2 - in.y, in.x);
            break;
        default:
            break;
    }
}

int CPage::Geometry(const CRect* box, int rotation, CRect& visible) const {
    if (box != nullptr)
        visible = *box;
    else
        GetCropBox(visible);
    return NormalizeAngle(GetRotate() + rotation);
}

namespace {

// The frame of a rotation by angle inside a box of width w and height h.
CRect Frame(const CRect& box, int angle) {
    const double w = box.right - box.left;
    const double h = box.top - box.bottom;
    return angle == 90 || angle == 270 ? CRect(0, 0, h, w) : CRect(0, 0, w, h);
}

}  // namespace

int CPage::ConvertRect(const CRect& in, CRect& out, bool inverse, const CRect* box, int rotation) const {
    CRect visible;
    const int angle = Geometry(box, rotation, visible);
    if (!inverse) {
        const ZAZ::CRect shifted(in.left - visible.left, in.bottom - visible.bottom, in.right - visible.left,
                                 in.top - visible.bottom);
        CRect moved;
        moved = shifted;
        return RotateRectangle(Frame(visible, 0), moved, out, angle);
    }
    const int back = NormalizeAngle(360 - angle);
    CRect turned = in;
    RotateRectangle(Frame(visible, back), in, turned, back);
    out = ZAZ::CRect(turned.left + visible.left, turned.bottom + visible.bottom, turned.right + visible.left,
                     turned.top + visible.bottom);
    return back;
}

void CPage::ConvertPoint(const CVector& in, CVector& out, bool inverse, const CRect* box,
                         int rotation) const {
    CRect visible;
    const int angle = Geometry(box, rotation, visible);
    if (!inverse) {
        RotatePoint(Frame(visible, 0), CVector(in.x - visible.left, in.y - visible.bottom), out, angle);
        return;
    }
    const int back = NormalizeAngle(360 - angle);
    CVector turned = in;
    RotatePoint(Frame(visible, back), in, turned, back);
    out = CVector(turned.x + visible.left, turned.y + visible.bottom);
}

// ---------------------------------------------------------------- resources

namespace {

// Resource names this long and longer are replaced by a digest.
constexpr std::size_t kMaxResourceNameLength = 128;

std::string FormatName(const char* format, int number) {
    const int length = std::snprintf(nullptr, 0, format, number);
    if (length <= 0) return {};
    std::string name(static_cast<std::size_t>(length), '\0');
    std::snprintf(name.data(), name.size() + 1, format, number);
    return name;
}

// The shortest text that reads back as value.
std::string NumberText(double value) {
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ec == std::errc() ? result.ptr : text);
}

// An alpha as written: -1 (left out) as it is, others within 0..1.
double AlphaValue(double alpha) {
    if (alpha == -1.0) return alpha;
    return alpha > 0.0 ? std::min(alpha, 1.0) : 0.0;
}

}  // namespace

CResources& CResources::operator=(const CObjectPtr& resources) {
    m_mapGraphicsStates.clear();
    m_mapColorSpaces.clear();
    CObjectPtr::operator=(resources);
    return *this;
}

CObjectPtr CResources::GetResource(const char* category, const char* name) const {
    if (category == nullptr || !HasDictionary()) return CObjectPtr();
    return GetProxy()[category].GetProxy()[name != nullptr ? name : ""];
}

CObjectPtr CResources::GetXObject(CDocument*, const char* name) const {
    CObjectPtr xobject = GetResource("XObject", name);
    if (xobject == nullptr) CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "XObject resource not found {}", name);
    return xobject;
}

CFont* CResources::GetFont(CDocument*, const char* name) const {
    if (name != nullptr && GetResource("Font", name) == nullptr)
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Font resource not found {}", name);
    return nullptr;
}

const char* CResources::GetDefaultCS(const char* name) {
    if (name == nullptr) return nullptr;
    if (std::strcmp(name, "DeviceGray") == 0) return "DefaultGray";
    if (std::strcmp(name, "DeviceRGB") == 0) return "DefaultRGB";
    if (std::strcmp(name, "DeviceCMYK") == 0) return "DefaultCMYK";
    return nullptr;
}

bool CResources::GetResourceName2(std::string& out, const char* name) {
    const std::size_t length = name != nullptr ? std::strlen(name) : 0;
    // The strict conversion counts nothing for text that is no UTF-8.
    if (length < kMaxResourceNameLength && (length == 0 || UTF8_to_UTF16(name, length, nullptr, 0) != 0))
        return false;
    out.clear();
    unsigned char digest[20];
    ZAZ::CHashSHA1 sha1;
    if (sha1.GetHashSize() != sizeof digest || !sha1.Hash(name, length, digest)) return true;
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < 4; ++i) {
        out += kDigits[digest[i] >> 4];
        out += kDigits[digest[i] & 15];
    }
    return true;
}

CObjectPtr CResources::CreateCategory(const char* category) {
    CObjectPtr entries = Get()->GetEntry(category);
    if (entries == nullptr) {
        entries = new CDictionaryObject();
        Get()->AddEntry(category, entries);
    }
    return entries;
}

const char* CResources::AddResource(CDocument* document, const char* category, const char* format,
                                    const CObjectPtr& object) {
    if (category == nullptr || format == nullptr || object == nullptr || !HasDictionary()) return nullptr;
    CObjectPtr entries = Get()->GetEntry(category);
    if (entries != nullptr) {
        const int end = entries->GetEnd();
        for (int position = entries->GetBegin(); position != end; position = entries->GetNext(position))
            if (entries->GetValue(position).Get() == object.Get()) return entries->GetKey(position);
        // A category held inline changes the resources themselves.
        if (entries->GetType() != eIndirect) Get()->SetDirty(true);
    } else {
        entries = CreateCategory(category);
    }
    if (!entries->IsDictionary()) return nullptr;
    // Each taken name is an entry, so a free one is found within size + 1
    // tries unless the format makes equal names of different numbers.
    const int size = entries->GetSize();
    int number = document != nullptr ? document->TakeResourceNumber() : size;
    for (int tries = 0; tries <= size; ++tries) {
        const std::string name = FormatName(format, number);
        if (!name.empty() && entries->GetIndex(name.c_str()) < 0)
            return entries->GetKey(entries->AddEntry(name.c_str(), object));
        number = document != nullptr ? document->TakeResourceNumber() : number + 1;
    }
    return nullptr;
}

void CResources::AddResource(const char* category, const char* name, const CObjectPtr& object) {
    if (category == nullptr || name == nullptr || !HasDictionary()) return;
    const CObjectPtr entries = CreateCategory(category);
    if (entries->GetIndex(name) < 0) entries->AddEntry(name, object);
}

const char* CResources::FindState(const std::string& settings) const {
    const auto known = m_mapGraphicsStates.find(settings);
    return known != m_mapGraphicsStates.end() ? known->second.c_str() : nullptr;
}

const char* CResources::RememberState(const std::string& settings, const char* name) {
    if (name != nullptr) m_mapGraphicsStates.emplace(settings, name);
    return name;
}

const char* CResources::AddOverprintGraphicsState(CDocument* document, bool fillOverprint,
                                                  bool strokeOverprint, int overprintMode) {
    const std::string settings = std::string("op=") + (fillOverprint ? "1" : "0") +
                                 ";OP=" + (strokeOverprint ? "1" : "0") +
                                 ";OPM=" + std::to_string(overprintMode);
    if (const char* known = FindState(settings)) return known;
    CObjectPtr state = new CDictionaryObject();
    // A missing "op" takes the value of "OP".
    if (fillOverprint != strokeOverprint) state->AddEntry("op", new CBooleanObject(fillOverprint));
    state->AddEntry("OP", new CBooleanObject(strokeOverprint));
    if (overprintMode != -1) state->AddEntry("OPM", CIntegerObject::Shared(overprintMode));
    return RememberState(settings, AddGraphicsState(document, state));
}

const char* CResources::AddTransparencyGraphicsState(CDocument* document, double fillAlpha,
                                                     double strokeAlpha, const char* blendMode,
                                                     bool alphaIsShape, const CObjectPtr& softMask) {
    if (!std::isfinite(fillAlpha) || !std::isfinite(strokeAlpha)) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Alpha is not a finite number.");
        return nullptr;
    }
    fillAlpha = AlphaValue(fillAlpha);
    strokeAlpha = AlphaValue(strokeAlpha);
    // A direct soft mask has no number that would tell two of them apart.
    const bool reusable = softMask == nullptr || softMask->GetType() == eIndirect;
    // The blend mode last, so that no name can imitate the other fields.
    const int softMaskNumber = softMask != nullptr ? softMask->GetObjNumber() : 0;
    std::string settings = "ca=" + NumberText(fillAlpha) + ";CA=" + NumberText(strokeAlpha) +
                           ";AIS=" + (alphaIsShape ? "1" : "0") + ";SMask=" + std::to_string(softMaskNumber);
    if (blendMode != nullptr) settings.append(";BM=").append(blendMode);
    if (const char* known = reusable ? FindState(settings) : nullptr) return known;
    CObjectPtr state = new CDictionaryObject();
    if (fillAlpha != -1.0) state->AddEntry("ca", new CRealObject(fillAlpha));
    if (strokeAlpha != -1.0) state->AddEntry("CA", new CRealObject(strokeAlpha));
    if (blendMode != nullptr) state->AddEntry("BM", new CNameObject(blendMode));
    state->AddEntry("AIS", new CBooleanObject(alphaIsShape));
    state->AddEntry("SMask", softMask != nullptr ? softMask : CNameObject::Shared("None"));
    const char* name = AddGraphicsState(document, state);
    return reusable ? RememberState(settings, name) : name;
}

// ------------------------------------------------------------ object hasher

CObjectHasher::CObjectHasher() : m_bHashing(m_md5.BeginHash()) {}

void CObjectHasher::Add(const void* data, std::size_t length) {
    if (m_bHashing && length != 0) m_bHashing = m_md5.ContinueHash(data, length);
}

void CObjectHasher::AddTag(const char* tag) {
    Add(tag, std::strlen(tag));
}

void CObjectHasher::AddNumber(unsigned long long value, int bytes) {
    unsigned char littleEndian[8];
    for (int i = 0; i < bytes; ++i) littleEndian[i] = static_cast<unsigned char>(value >> (8 * i));
    Add(littleEndian, bytes);
}

void CObjectHasher::AddText(const void* data, std::size_t length) {
    AddNumber(length, 4);
    Add(data, length);
}

const char* CObjectHasher::GetHash() {
    if (!m_bEnded) {
        m_bEnded = true;
        unsigned char digest[16] = {};
        m_bHashing = m_bHashing && m_md5.GetHashSize() == sizeof digest && m_md5.EndHash(digest);
        static constexpr char kDigits[] = "0123456789ABCDEF";
        for (const unsigned char byte : digest) {
            m_hash += kDigits[byte >> 4];
            m_hash += kDigits[byte & 15];
        }
    }
    return m_bHashing ? m_hash.c_str() : nullptr;
}

CObjectPtr CObjectHasher::OnNullObject(const CObjectPtr& value) {
    AddTag("null");
    return value;
}

CObjectPtr CObjectHasher::OnBooleanObject(const CObjectPtr& value) {
    AddTag("bool");
    AddTag(value->GetBooleanValue() ? "t" : "f");
    return value;
}

CObjectPtr CObjectHasher::OnIntegerObject(const CObjectPtr& value) {
    AddTag("int");
    AddNumber(static_cast<unsigned long long>(value->Tell()), 8);
    return value;
}

CObjectPtr CObjectHasher::OnRealObject(const CObjectPtr& value) {
    AddTag("real");
    AddNumber(std::bit_cast<unsigned long long>(value->GetRealValue()), 8);
    return value;
}

CObjectPtr CObjectHasher::OnStringObject(const CObjectPtr& value) {
    const CString& bytes = value->GetStringValue();
    AddTag("str");
    AddText(bytes.GetData(), static_cast<std::size_t>(bytes.GetLength()));
    return value;
}

CObjectPtr CObjectHasher::OnNameObject(const CObjectPtr& value) {
    const char* name = value->GetName();
    AddTag("name");
    AddText(name, name != nullptr ? std::strlen(name) : 0);
    return value;
}

CObjectPtr CObjectHasher::OnDictionaryObject(const CObjectPtr& value) {
    const int end = value->GetEnd();
    unsigned count = 0;
    for (int position = value->GetBegin(); position != end; position = value->GetNext(position)) ++count;
    AddTag("dict");
    AddNumber(count, 4);
    for (int position = value->GetBegin(); position != end; position = value->GetNext(position)) {
        const char* key = value->GetKey(position);
        AddText(key, std::strlen(key));
        OnDictionaryElement(key, value->GetValue(position));
    }
    AddTag("end");
    return value;
}

CObjectPtr CObjectHasher::OnArrayObject(const CObjectPtr& value) {
    const int size = value->GetSize();
    AddTag("arr");
    AddNumber(static_cast<unsigned>(size), 4);
    for (int index = 0; index < size; ++index) OnArrayElement(index, value->GetAt(index));
    AddTag("end");
    return value;
}

CObjectPtr CObjectHasher::OnStreamObject(const CObjectPtr& value) {
    AddTag("stm");
    return value;
}

CObjectPtr CObjectHasher::OnIndirectObject(const CObjectPtr& value) {
    AddTag("ind");
    AddNumber(static_cast<unsigned>(value->GetObjNumber()), 4);
    return value;
}

}  // namespace PDF
