#include "zidive/pdfcopy/pdfdocumentcopier.h"

#include <cstring>
#include <unordered_set>
#include <utility>

#include "cvrnxmp/xmprepair.h"
#include "cvrnxmp/xmpschemaconstant.h"
#include "document/pdfbtree.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bseerror.h"
#include "radeze/bsefilestream.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfsecurity.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/pdfcopy/pdftreecopiers.h"

namespace PDF {

namespace {

// The kind of object whose entry of the output's table the copies of pages
// take their object-stream category from.
constexpr int kPageKind = CDocument::eObjStmPage;
// Input objects kept in an object stream go into this one of the output
// when the output's table keeps the copier's category out of them.
constexpr TObjStmCategory kCompressedCategory = 8;

bool KeyIs(const char* key, const char* name) {
    return key != nullptr && std::strcmp(key, name) == 0;
}

// Page rotations are multiples of 90; any other value counts as none.
long long QuarterTurns(long long degrees) {
    return degrees % 90 == 0 ? degrees : 0;
}

void ReportArgument(ZAZ::IErrorContext* context, TPDFErrorCode code, const char* argument) {
    ZAZ::IErrorContext::ReportError(context, new ZAZ::CError(code, "argument", argument));
}

// Closes a document when it goes out of scope, whatever leaves the scope.
class CClosingGuard {
public:
    explicit CClosingGuard(CDocument* document) : m_pDocument(document) {}
    CClosingGuard(const CClosingGuard&) = delete;
    CClosingGuard& operator=(const CClosingGuard&) = delete;
    ~CClosingGuard() {
        if (m_pDocument != nullptr) m_pDocument->Close();
    }
    bool Close() { return std::exchange(m_pDocument, nullptr)->Close(); }

private:
    CDocument* m_pDocument;
};

}  // namespace

// ------------------------------------------------------------ construction

template <class TObjectCopier>
CDocumentCopierT<TObjectCopier>::CDocumentCopierT(ZAZ::IErrorContext* context)
    : TObjectCopier(nullptr, nullptr, kNoObjectStream),
      m_pErrorContext(context),
      m_ownInput(context),
      m_ownOutput(context),
      m_pInputDocument(&m_ownInput),
      m_pOutputDocument(&m_ownOutput) {}

template <class TObjectCopier>
CDocumentCopierT<TObjectCopier>::CDocumentCopierT(CDocument* input, CDocument* output)
    : TObjectCopier(nullptr, nullptr, kNoObjectStream),
      m_pErrorContext(input != nullptr ? input->GetFile() : nullptr),
      m_ownInput(m_pErrorContext),
      m_ownOutput(m_pErrorContext),
      m_pInputDocument(input != nullptr ? input : &m_ownInput),
      m_pOutputDocument(output != nullptr ? output : &m_ownOutput) {
    this->m_pInput = GetInputFile();
}

template <class TObjectCopier>
CDocumentCopierT<TObjectCopier>::CDocumentCopierT(const CDocumentCopierT& other)
    : CDocumentCopierT(other.m_pErrorContext) {
    m_bObjectStreams = other.m_bObjectStreams;
}

template <class TObjectCopier>
CDocumentCopierT<TObjectCopier>::~CDocumentCopierT() {
    m_pSchemaPool = nullptr;
    m_ownOutput.Close();
    m_ownInput.Close();
}

template <class TObjectCopier>
void CDocumentCopierT<TObjectCopier>::Bind() {
    if (m_bBound) return;
    this->Init(GetInputFile(), GetOutputFile());
    m_bBound = true;
}

// ------------------------------------------------------------ the objects

template <class TObjectCopier>
CObjectPtr CDocumentCopierT<TObjectCopier>::OnIndirectObject(const CObjectPtr& value) {
    CFile* output = this->m_pOutput;
    if (output == nullptr || value == nullptr) return CObjectPtr();
    TObjStmCategory category = m_pOutputDocument->GetObjStmCategory(this->m_category);
    if (category == kNoObjectStream && value->GetObjStmCategory() != kNoObjectStream)
        category = this->m_category != kNoObjectStream ? this->m_category : kCompressedCategory;
    bool created = false;
    CObjectPtr copy = output->CreateOutputObject(value->GetFile(), value->GetObjNumber(), created, category);
    // An object met again, or locked because it is being filled further up,
    // is taken as it is: that ends every cycle. Objects nested too deep
    // are filled once the object at the top is done; locked from here on,
    // none is written empty meanwhile with an object that refers to it.
    if (copy != nullptr && created && !copy->IsLocked()) {
        copy->Lock();
        this->EnterObject(value, copy);
    }
    return copy;
}

template <class TObjectCopier>
void CDocumentCopierT<TObjectCopier>::OnEnterObject(const CObjectPtr& source, const CObjectPtr& target) {
    TObjectCopier::OnEnterObject(source, target);
    // The lock taken when the object was met: stored once it is free.
    target->Unlock();
    if (this->m_bStore) target->Store(true);
}

// ------------------------------------------------------------------ opening

template <class TObjectCopier>
bool CDocumentCopierT<TObjectCopier>::Open(IByteStream* stream, const CTextString& password) {
    Close();
    const bool opened = m_pInputDocument->Open(stream, password, false);
    if (opened) {
        this->m_pInput = GetInputFile();
        m_pOutputDocument->MergeCompliance(m_pInputDocument->GetClaimedCompliance());
    }
    m_bBound = false;
    return opened;
}

template <class TObjectCopier>
bool CDocumentCopierT<TObjectCopier>::Close() {
    m_bBound = false;
    m_copiedPages.clear();
    m_pSchemaPool = nullptr;
    return m_pInputDocument->Close();
}

// ------------------------------------------------------------------- pages

template <class TObjectCopier>
int CDocumentCopierT<TObjectCopier>::EffectiveLast(int last) const {
    const int count = m_pInputDocument->GetPageCount();
    return last >= 1 && last <= count ? last : count;
}

template <class TObjectCopier>
bool CDocumentCopierT<TObjectCopier>::PrepareCopyPages(int first, int last) {
    Bind();
    const int count = m_pInputDocument->GetPageCount();
    if (count == 0) {
        ZAZ::IErrorContext::ReportError(m_pErrorContext, new ZAZ::CError(kNoPages));
        return false;
    }
    if (first < 1 || first > count) {
        ReportArgument(m_pErrorContext, kInvalidArgument, "firstPage");
        return false;
    }
    if (last >= 1 && last <= count && last < first) {
        ReportArgument(m_pErrorContext, kInvalidArgument, "lastPage");
        return false;
    }
    const int end = EffectiveLast(last);
    CBTree* tree = m_pInputDocument->GetPageTree();
    CFile* input = GetInputFile();
    CFile* output = GetOutputFile();
    const TObjStmCategory category = m_pOutputDocument->GetObjStmCategory(kPageKind);
    m_copiedPages.clear();
    std::unordered_set<int> prepared;
    for (int page = first; page <= end; ++page) {
        const CObjectPtr source = tree->GetPage(page);
        // The copy stops at this page: a tree that claims more pages than it
        // has is not searched for each one it lacks.
        if (source == nullptr) break;
        // Nothing can refer to a page written into its parent's Kids, and a
        // page listed again takes the output object made when first met.
        if (!source->IsReference() || !prepared.insert(source->GetObjNumber()).second) continue;
        // Every run makes new page objects.
        output->RemoveAssociation(input, source);
        const TObjStmCategory own =
            category == kNoObjectStream && source->GetObjStmCategory() != kNoObjectStream ? kPageKind
                                                                                          : category;
        bool created = false;
        const CObjectPtr copy = output->CreateOutputObject(input, source->GetObjNumber(), created, own);
        // Filled when its turn comes; until then references to it (links,
        // beads, destinations) take it as it is.
        if (copy != nullptr) copy->Lock();
    }
    return true;
}

template <class TObjectCopier>
bool CDocumentCopierT<TObjectCopier>::CopyPages(int first, int last) {
    if (!PrepareCopyPages(first, last)) return false;
    const int end = EffectiveLast(last);
    for (int page = first; page <= end; ++page) {
        if (!OnCopyPage(page)) return false;
    }
    return true;
}

template <class TObjectCopier>
int CDocumentCopierT<TObjectCopier>::Rotation(const CObjectPtr& page) const {
    const CObjectPtr rotate = CPage::GetAttribute(page, "Rotate");
    const long long own = rotate != nullptr && rotate->IsInteger() ? QuarterTurns(rotate->Tell()) : 0;
    // Remainders first: neither value may be added as it stands.
    long long degrees = (own % 360 + QuarterTurns(m_nRotate) % 360) % 360;
    if (degrees < 0) degrees += 360;
    return static_cast<int>(degrees);
}

template <class TObjectCopier>
bool CDocumentCopierT<TObjectCopier>::OnCopyPage(int page) {
    Bind();
    CBTree* inputTree = m_pInputDocument->GetPageTree();
    CBTree* outputTree = m_pOutputDocument->GetPageTree();
    if (inputTree == nullptr || outputTree == nullptr) return false;
    const CObjectPtr input = inputTree->GetPage(page);
    if (input == nullptr) return false;
    // A page listed again in the tree becomes another page sharing what it
    // draws, as does a page written into its parent's Kids: references to
    // the input page keep naming its first copy.
    const bool another = !input->IsReference() || !m_copiedPages.insert(input->GetObjNumber()).second;
    CObjectPtr output = another ? outputTree->CreatePage() : outputTree->CreatePage(input);
    if (output == nullptr) return false;
    for (const char* key : {"CropBox", "MediaBox"}) {
        const CObjectPtr box = CPage::GetAttribute(input, key);
        if (const CObjectPtr copy = box != nullptr ? this->OnDictionaryElement(key, box) : CObjectPtr();
            copy != nullptr)
            output->AddEntry(key, copy);
    }
    CObjectPtr resources = CPage::GetAttribute(input, "Resources");
    // The page gets a dictionary of its own; what it lists is copied as usual.
    if (resources != nullptr && resources->IsReference()) resources = resources->GetValueObject();
    if (resources != nullptr)
        output->AddEntry("Resources", this->OnDictionaryElement("Resources", resources));
    if (const int degrees = Rotation(input); degrees != 0)
        output->AddEntry("Rotate", CIntegerObject::Shared(degrees));
    CopyPageEntries(input, output);
    const int added = outputTree->AddPage(output, -1);
    input->Unload();
    output->Unload();
    return added > 0;
}

template <class TObjectCopier>
void CDocumentCopierT<TObjectCopier>::CopyPageEntries(const CObjectPtr& input, const CObjectPtr& output) {
    // A page written into Kids is its own value.
    const CObjectPtr value = input->IsReference() ? input->GetValueObject() : input;
    if (!IsDictionary(value)) return;
    for (int position = value->GetBegin(); position != value->GetEnd(); position = value->GetNext(position)) {
        const char* key = value->GetKey(position);
        if (KeyIs(key, "CropBox") || KeyIs(key, "MediaBox") || KeyIs(key, "Parent") ||
            KeyIs(key, "Resources") || KeyIs(key, "Rotate") || KeyIs(key, "Type"))
            continue;
        const CObjectPtr entry = value->GetValue(position);
        if (!KeyIs(key, "B")) {
            if (const CObjectPtr copy = this->OnDictionaryElement(key, entry); copy != nullptr)
                output->AddEntry(key, copy);
            continue;
        }
        // The beads with their rings and threads; a thread is copied at the
        // first page that holds one of its beads.
        const CObjectPtr beads = new CArrayObject();
        CListCopier list(GetInputFile(), GetOutputFile(), kNoObjectStream);
        for (int index = 0; IsArray(entry) && index < entry->GetSize(); ++index) {
            if (const CObjectPtr bead = list.CopyBeads(entry->GetAt(index)); bead != nullptr)
                beads->Add(bead);
        }
        output->AddEntry("B", beads);
    }
}

// ----------------------------------------------------------------- catalog

template <class TObjectCopier>
bool CDocumentCopierT<TObjectCopier>::CopyCatalog() {
    Bind();
    return OnCopyCatalog();
}

template <class TObjectCopier>
bool CDocumentCopierT<TObjectCopier>::CopyOutline() {
    Bind();
    return true;
}

template <class TObjectCopier>
bool CDocumentCopierT<TObjectCopier>::CopyNamedDestinations() {
    Bind();
    return true;
}

template <class TObjectCopier>
bool CDocumentCopierT<TObjectCopier>::OnCopyCatalog() {
    Bind();
    CFile* input = GetInputFile();
    CFile* output = GetOutputFile();
    const CObjectPtr catalog = m_pOutputDocument->GetCatalog();
    CObjectPtr source = input->GetRoot();
    if (source != nullptr && source->IsReference()) source = source->GetValueObject();
    if (catalog == nullptr || !IsDictionary(source)) return catalog != nullptr;
    CObjectPtr outlines;
    for (int position = source->GetBegin(); position != source->GetEnd();
         position = source->GetNext(position)) {
        const char* key = source->GetKey(position);
        const CObjectPtr entry = source->GetValue(position);
        CObjectPtr copy;
        if (KeyIs(key, "Outlines")) {
            outlines = entry;
        } else if (KeyIs(key, "Metadata") || KeyIs(key, "Type") || KeyIs(key, "Pages")) {
            continue;
        } else if (KeyIs(key, "StructTreeRoot")) {
            copy = CopyStructTree(entry);
        } else if (KeyIs(key, "Threads")) {
            copy = output->CreateObject(0, 0, kNoObjectStream);
            const CObjectPtr threads = new CArrayObject();
            CListCopier list(input, output, kNoObjectStream);
            for (int index = 0; IsArray(entry) && index < entry->GetSize(); ++index) {
                if (const CObjectPtr thread = list.CopyThread(entry->GetAt(index)); thread != nullptr)
                    threads->Add(thread);
            }
            copy->SetValueObject(threads);
        } else {
            copy = this->OnDictionaryElement(key, entry);
        }
        if (copy != nullptr) catalog->AddEntry(key, copy);
    }
    if (outlines != nullptr) {
        if (const CObjectPtr copy = CopyOutlineTree(outlines); copy != nullptr)
            catalog->AddEntry("Outlines", copy);
    }
    return true;
}

template <class TObjectCopier>
CObjectPtr CDocumentCopierT<TObjectCopier>::CopyStructTree(const CObjectPtr& root) {
    CStructTreeCopier structure(GetInputFile(), GetOutputFile());
    return structure.OnStructTreeRoot(root);
}

template <class TObjectCopier>
CObjectPtr CDocumentCopierT<TObjectCopier>::CopyOutlineTree(const CObjectPtr& outlines) {
    CTreeCopier tree(GetInputFile(), GetOutputFile(), kNoObjectStream);
    return tree.CopyOutline(outlines);
}

// ---------------------------------------------------------------- metadata

template <class TObjectCopier>
bool CDocumentCopierT<TObjectCopier>::CopyDocumentMetadata() {
    Bind();
    return OnCopyDocumentMetadata();
}

namespace {

const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// A copy of the packet's tree on the output's environment, claiming no
// PDF/A conformance: whether the copy conforms is the output's to say.
ZAZ::CObjectPtr<XMP::CPacket> CopyPacket(XMP::CPacket* packet, CXMPEnvironment* environment) {
    if (packet == nullptr || packet->GetMetadata() == nullptr || environment == nullptr) return nullptr;
    ZAZ::CObjectPtr<XMP::CPacket> copy(environment->CreatePacket());
    XMP::CCopier copier;
    const ZAZ::CObjectPtr<XMP::CMeta> tree =
        copier.Copy(*packet->GetMetadata(), environment->GetContext(), environment->GetUriPool());
    if (tree == nullptr) return nullptr;
    XML::CUri* pdfaid = tree->GetPredefinedSchema(XMP::eSchemaPDFAid);
    tree->RemoveProperty(pdfaid, Units(u"part"));
    tree->RemoveProperty(pdfaid, Units(u"conformance"));
    copy->SetMetadata(tree.Get());
    return copy;
}

int SchemaSet(int part) {
    switch (part) {
        case 1:
            return CXMPEnvironment::ePDFA_1;
        case 2:
            return CXMPEnvironment::ePDFA_2;
        case 3:
            return CXMPEnvironment::ePDFA_3;
        default:
            return CXMPEnvironment::eXMP_2005_06;
    }
}

}  // namespace

template <class TObjectCopier>
bool CDocumentCopierT<TObjectCopier>::OnCopyDocumentMetadata() {
    Bind();
    CFile* input = GetInputFile();
    ZAZ::CObjectPtr<CMetadata> source;
    if (m_pReplacementPacket != nullptr)
        source = new CMetadata(m_pInputDocument, input->GetInfo().Get(), m_pReplacementPacket.Get());
    else
        source = m_pInputDocument->GetMetadata();
    if (source == nullptr) return false;
    source->SetModDate(nullptr, CMetadata::eSetDefault);
    source->SetProducer(nullptr, CMetadata::eSetDefault);
    source->Repair();
    CObjectPtr info;
    if (const CObjectPtr sourceInfo = source->GetInfo(false); sourceInfo != nullptr) {
        info = GetOutputFile()->CreateObject(0, 0, kNoObjectStream);
        info->SetValueObject(
            this->OnTraverse(sourceInfo->IsReference() ? sourceInfo->GetValueObject() : sourceInfo));
    }
    const CCompliance compliance = m_pOutputDocument->GetCompliance();
    CXMPEnvironment* environment = m_pOutputDocument->GetXMPEnvironment();
    const ZAZ::CObjectPtr<XMP::CPacket> packet = CopyPacket(source->GetXmp(compliance.IsPDFA()), environment);
    const ZAZ::CObjectPtr<CMetadata> metadata(new CMetadata(m_pOutputDocument, info.Get(), packet.Get()));
    metadata->Repair();
    if (compliance.IsPDFA() && compliance.GetLevel() > CCompliance::eLevelB && packet != nullptr &&
        packet->GetMetadata() != nullptr) {
        m_pSchemaPool = new XMP::CSchemaDescriptionPool(
            environment->GetXMPSchemas(SchemaSet(compliance.GetPart())), false);
        XMP::CSchemaParser parser;
        parser.ExtractSchemas(*packet->GetMetadata(), m_pSchemaPool.Get());
    }
    for (int index = m_infoEntries.GetBegin(); index != m_infoEntries.GetEnd();
         index = m_infoEntries.GetNext(index))
        metadata->SetInfoEntry(m_infoEntries.GetKey(index), m_infoEntries.GetValue(index));
    return m_pOutputDocument->SetMetadata(metadata.Get());
}

template <class TObjectCopier>
bool CDocumentCopierT<TObjectCopier>::SetMetadata(IByteStream* stream) {
    m_pReplacementPacket = nullptr;
    if (!ZAZ::IsValidPointer(stream) || !stream->IsValid() || stream->GetLength() == 0) return false;
    stream->Reset();
    ZAZ::CObjectPtr<XMP::CPacket> packet =
        m_pInputDocument->GetXMPEnvironment()->ParsePacket(stream, ZAZ::CByteEncoding(), 1, false, nullptr);
    if (packet == nullptr || !packet->IsValid()) return false;
    m_pReplacementPacket = packet;
    return true;
}

template <class TObjectCopier>
bool CDocumentCopierT<TObjectCopier>::SetMetadata(const char* path) {
    // A file stream without a path reads standard input.
    if (path == nullptr || *path == '\0') return false;
    const ZAZ::CObjectPtr<ZAZ::CFileStream> stream(
        new ZAZ::CFileStream(path, ZAZ::CFileStream::eRead, GetOutputFile()));
    return stream->IsValid() && SetMetadata(stream.Get());
}

template <class TObjectCopier>
bool CDocumentCopierT<TObjectCopier>::SetInfoEntry(const unsigned short* key, const unsigned short* value) {
    if (key == nullptr || value == nullptr) return false;
    m_infoEntries.AddEntry(key, value);
    return true;
}

template <class TObjectCopier>
const unsigned short* CDocumentCopierT<TObjectCopier>::GetInfoEntry(const unsigned short* key) const {
    return key != nullptr ? m_infoEntries[key] : nullptr;
}

// ------------------------------------------------------------- whole copy

template <class TObjectCopier>
void CDocumentCopierT<TObjectCopier>::CopyEncryptionParamsFromInput(int& permissions, int& keyBits,
                                                                    std::string& stringMethod,
                                                                    std::string& streamMethod) const {
    if (permissions != -2) return;
    const auto* handler = dynamic_cast<const CStandardSecurityHandler*>(GetInputFile()->GetHandler());
    if (handler == nullptr) {
        permissions = -1;
        return;
    }
    // The parameters only: the input's passwords are never taken over.
    permissions = handler->GetP();
    keyBits = handler->GetKeyLength() * 8;
    stringMethod = handler->GetStringAlgorithm() != nullptr ? handler->GetStringAlgorithm()->GetName() : "";
    streamMethod = handler->GetStreamAlgorithm() != nullptr ? handler->GetStreamAlgorithm()->GetName() : "";
}

template <class TObjectCopier>
bool CDocumentCopierT<TObjectCopier>::SaveAs(const CByteStreamPtr& stream, const CTextString& userPassword,
                                             const CTextString& ownerPassword, int permissions, int keyBits,
                                             const char* stringMethod, const char* streamMethod) {
    if (!m_pInputDocument->IsOpen()) return false;
    std::string strings = stringMethod != nullptr ? stringMethod : "";
    std::string streams = streamMethod != nullptr ? streamMethod : "";
    CopyEncryptionParamsFromInput(permissions, keyBits, strings, streams);
    CClosingGuard output(m_pOutputDocument);
    if (!m_pOutputDocument->Create(stream, userPassword, ownerPassword, permissions, keyBits, strings.c_str(),
                                   streams.c_str(), CString(), m_bObjectStreams))
        return false;
    m_bBound = false;
    const bool copied =
        CopyDocumentMetadata() && CopyPages(1, m_pInputDocument->GetPageCount()) && CopyCatalog();
    return output.Close() && copied;
}

template <>
CObjectPtr CDocumentCopierT<CObjectCopierNonRec>::OnIndirectObject(const CObjectPtr& value) {
    return CObjectCopierNonRec::OnIndirectObject(value);
}

// The structure tree goes into the structure objects' object stream.
template <>
CObjectPtr CDocumentCopierT<CObjectCopierNonRec>::CopyStructTree(const CObjectPtr& root) {
    const TObjStmCategory category = std::exchange(m_category, CStructTreeCopier::kCategory);
    CObjectPtr copy = OnDictionaryElement("StructTreeRoot", root);
    m_category = category;
    return copy;
}

// The items' links are the tree copier's to rebuild; everything they name is
// copied on this copier's queue.
template <>
CObjectPtr CDocumentCopierT<CObjectCopierNonRec>::CopyOutlineTree(const CObjectPtr& outlines) {
    CTreeCopier tree(GetInputFile(), GetOutputFile(), kNoObjectStream, this);
    return tree.CopyOutline(outlines);
}

template class CDocumentCopierT<CObjectCopier>;
template class CDocumentCopierT<CObjectCopierNonRec>;

}  // namespace PDF
