#include "zidive/document/pdfcreator.h"

#include <iterator>

#include "document/pdfbtree.h"
#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfevents.h"
#include "zidive/object/pdflibrary.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

namespace {

constexpr TPDFErrorCode kWriteFailed = 0x80300061;

// The "Subtype" of each TCollSchemaType, in the order of its values.
constexpr const char* kSchemaSubtypes[] = {
    "S", "D", "N", "F", "Desc", "ModDate", "CreationDate", "Size", "CompressedSize"};

const char* SchemaSubtype(CCreator::TCollSchemaType type) {
    const auto index = static_cast<unsigned>(type);
    return index < std::size(kSchemaSubtypes) ? kSchemaSubtypes[index] : kSchemaSubtypes[0];
}

CObjectPtr NewName(const char* name) {
    return CObjectPtr(new CNameObject(name));
}

void SetView(const CObjectPtr& collection, CCreator::TCollectionView view) {
    switch (view) {
        case CCreator::eCollectionTile:
            collection->AddEntry("View", NewName("T"));
            break;
        case CCreator::eCollectionNavigatorDetails:
        case CCreator::eCollectionNavigatorTile: {
            const CObjectPtr navigator(new CDictionaryObject());
            navigator->AddEntry("Type", NewName("Navigator"));
            navigator->AddEntry("Layout", NewName(view == CCreator::eCollectionNavigatorTile ? "T" : "D"));
            collection->AddEntry("Navigator", navigator);
            break;
        }
        default:
            break;
    }
}

// The dictionary under key, made with only its Type when missing.
CObjectPtr TypedEntry(const CObjectPtr& parent, const char* key, const char* type) {
    CObjectPtr entry = parent->GetEntry(key);
    if (IsDictionary(entry)) return entry;
    entry = new CDictionaryObject();
    entry->AddEntry("Type", NewName(type));
    parent->AddEntry(key, entry);
    return entry;
}

// Appended to the collection's sort keys, made when missing.
void AddSortKey(const CObjectPtr& collection, const char* name, bool ascending) {
    const CObjectPtr sort = TypedEntry(collection, "Sort", "CollectionSort");
    CObjectPtr keys = sort->GetEntry("S");
    CObjectPtr directions = sort->GetEntry("A");
    if (!IsArray(keys) || !IsArray(directions)) {
        keys = new CArrayObject();
        directions = new CArrayObject();
        sort->AddEntry("S", keys);
        sort->AddEntry("A", directions);
    }
    keys->Add(NewName(name));
    directions->Add(CObjectPtr(new CBooleanObject(ascending)));
}

}  // namespace

// The document's destructor would end the document without what the creator
// holds back, leaving references to objects that are never written.
CCreator::~CCreator() {
    if (!IsOpen()) return;
    const bool finalized = FinalizeDocument();
    const bool closed = CDocument::Close();
    if (finalized && closed) return;
    if (!finalized)
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "A document destroyed without being closed: what it held back could not be written.");
    if (!closed)
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive,
                       "A document destroyed without being closed: its file could not be written.");
    ZAZ::IErrorContext::ReportError(GetFile(), new CError(kWriteFailed, 0));
}

// A collection dictionary is held back (locked) while its schema may still
// grow, and fonts while text may still use more of them.
bool CCreator::FinalizeDocument() {
    const CObjectPtr catalog = GetCatalog();
    const CObjectPtr collection = catalog != nullptr ? catalog->GetEntry("Collection") : CObjectPtr();
    bool result = true;
    if (collection != nullptr && collection->IsLocked()) {
        collection->Unlock();
        result = collection->Store(true);
    }
    if (result && FinalizesFonts()) result = FinalizeFonts();
    // Emptied in any case, so that a second call does not retry them.
    m_aFontsToFinalize.clear();
    m_mapFonts.clear();
    m_mapSharedDescriptors.clear();
    return result;
}

bool CCreator::Flush() {
    const bool finalized = FinalizeDocument();
    const bool flushed = CDocument::Flush();
    return finalized && flushed;
}

bool CCreator::Close() {
    const bool finalized = FinalizeDocument();
    const bool closed = CDocument::Close();
    m_nSchemaFieldCount = 0;
    m_pDeviceGray = nullptr;
    m_pDeviceRGB = nullptr;
    m_pDeviceCMYK = nullptr;
    m_mapSubsetTags.clear();
    return finalized && closed;
}

CObjectPtr CCreator::CreateCollection(TPDFCompliance compliance, TCollectionView view,
                                      const unsigned short* coverText) {
    const CObjectPtr catalog = GetCatalog();
    if (catalog == nullptr) return {};
    if (CObjectPtr existing = catalog->GetEntry("Collection"); existing != nullptr) {
        catalog->AddEntry("PageMode", NewName("UseAttachments"));
        return existing;
    }
    SetCompliance(compliance);
    // Held in memory while its schema and sort may still grow; the creator
    // writes it when the document ends.
    const CObjectPtr collection = GetFile()->CreateObject(0, 0, GetObjStmCategory(eObjStmEmbedded));
    if (collection == nullptr) return {};
    collection->Lock();
    collection->AddEntry("Type", NewName("Collection"));
    SetView(collection, view);
    catalog->AddEntry("Collection", collection);
    SetModified(true);
    if (GetPageCount() == 0) {
        if (!AddCollectionCover(coverText)) return {};
    } else {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Creating a collection in a document that is not empty.");
    }
    catalog->AddEntry("PageMode", NewName("UseAttachments"));
    return collection;
}

// A PDF/A cover comes with the sRGB output intent, which its page needs for
// device colours. A cover text is rich text, which the library cannot lay
// out yet: it fails as a text that does not parse.
bool CCreator::AddCollectionCover(const unsigned short* coverText) {
    if (coverText != nullptr && coverText[0] != 0) return false;
    if (GetCompliance().IsPDFA()) {
        const ZAZ::CObjectPtr<ZAZ::CMemoryStream> profile(new ZAZ::CMemoryStream());
        if (CLibrary::GetInstance()->WritesRGBProfile(profile.Get())) SetOutputIntent(profile.Get());
    }
    CObjectPtr page = GetPageTree()->CreatePage();
    const CObjectPtr contents = GetFile()->CreateObject(0, 0, kNoObjectStream);
    const ZAZ::CObjectPtr<ZAZ::CMemoryStream> space(new ZAZ::CMemoryStream(" ", 1));
    if (page == nullptr || contents == nullptr || !contents->Encode(space.Get(), nullptr, CObjectPtr()))
        return false;
    contents->Store(true);
    page->AddEntry("Resources", new CDictionaryObject());
    page->AddEntry("MediaBox", static_cast<CObjectPtr>(CPage::GetDefaultMediaBox()));
    page->AddEntry("Contents", contents);
    return GetPageTree()->AddPage(page, -1) > 0;
}

bool CCreator::AddSchemaField(const unsigned short* name, TCollSchemaType type, TCollSchemaSort sort,
                              bool visible) {
    const CObjectPtr collection = Entry(GetCatalog(), "Collection");
    if (collection == nullptr || name == nullptr) return false;
    const CObjectPtr schema = TypedEntry(collection, "Schema", "CollectionSchema");
    const CObjectPtr field(new CDictionaryObject());
    field->AddEntry("Type", NewName("CollectionField"));
    field->AddEntry("Subtype", NewName(SchemaSubtype(type)));
    field->AddEntry("N", CObjectPtr(new CStringObject(CTextString(name))));
    field->AddEntry("O", CObjectPtr(new CIntegerObject(m_nSchemaFieldCount++)));
    if (!visible) field->AddEntry("V", CObjectPtr(new CBooleanObject(false)));
    // The field's key is the name in UTF-8.
    CNameObject key(name);
    schema->AddEntry(key.GetName(), field);
    if (sort != eSortNone) AddSortKey(collection, key.GetName(), sort == eSortAscending);
    // The schema and sort are direct: what holds them is written again.
    (collection->IsReference() ? collection : GetCatalog())->SetDirty(true);
    return true;
}

}  // namespace PDF
