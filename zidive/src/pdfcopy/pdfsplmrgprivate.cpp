#include "zidive/pdfcopy/pdfsplmrgprivate.h"

#include "object/pdfvalueaccess.h"
#include "radeze/bselog.h"
#include "zidive/object/pdfcontainers.h"
#include "zidive/object/pdfvaluetypes.h"

namespace PDF {

namespace {

// The entry key of holder, made by make and added when holder has none;
// null, with a log line, when the entry there is no dictionary, so that
// nothing is written into a damaged level.
template <class TMake>
CObjectPtr FindOrAdd(const CObjectPtr& holder, const char* key, TMake make) {
    CObjectPtr entry = holder->GetEntry(key);
    if (entry == nullptr) {
        entry = make();
        if (entry != nullptr) holder->AddEntry(key, entry);
        return entry;
    }
    if (IsDictionary(entry)) return entry;
    CVRN_LOG_WARN(ZAZ::Logging::sz_Zidive, "The library's private data is damaged: /{} is no dictionary.",
                  key);
    return CObjectPtr();
}

// A new numbered empty dictionary of file, locked; null when none can be
// made.
CObjectPtr NewLockedDictionary(CFile* file) {
    const CObjectPtr object = file->CreateObject(0, 0, kNoObjectStream);
    if (object == nullptr) return object;
    object->SetValueObject(CObjectPtr(new CDictionaryObject()));
    object->Lock();
    return object;
}

}  // namespace

void GetPrivate(CDocument* document, CObjectPtr& privateData, CObjectPtr& stamps, CObjectPtr& fonts) {
    const CObjectPtr catalog = document != nullptr ? document->GetCatalog() : CObjectPtr();
    privateData = Entry(Entry(Entry(catalog, "PieceInfo"), kPrivatePieceInfo), "Private");
    stamps = Entry(privateData, "Stamps");
    fonts = Entry(privateData, "Fonts");
}

void CreatePrivate(CFile* file, CObjectPtr& privateData, CObjectPtr& stamps, CObjectPtr& fonts) {
    privateData = stamps = fonts = nullptr;
    const CObjectPtr catalog = file != nullptr ? file->GetRoot() : CObjectPtr();
    if (!IsDictionary(catalog)) return;
    const auto direct = [] { return CObjectPtr(new CDictionaryObject()); };
    const CObjectPtr pieces = FindOrAdd(catalog, "PieceInfo", direct);
    const CObjectPtr data = pieces != nullptr
                                ? FindOrAdd(pieces, kPrivatePieceInfo,
                                            [file] { return file->CreateObject(0, 0, kNoObjectStream); })
                                : CObjectPtr();
    const CObjectPtr found = data != nullptr ? FindOrAdd(data, "Private", direct) : CObjectPtr();
    if (found == nullptr) return;
    // Entries added below a direct dictionary change the object holding it.
    catalog->SetDirty(true);
    data->SetDirty(true);
    privateData = found;
    bool made = false;
    stamps = FindOrAdd(privateData, "Stamps", [file, &made] {
        made = true;
        return NewLockedDictionary(file);
    });
    if (made && stamps != nullptr) {
        CDate now;
        now.SetLocalTime(nullptr, ZAZ::CDate::eAllButMillisecond);
        data->AddEntry("LastModified", static_cast<CObjectPtr>(now));
    }
    fonts = FindOrAdd(privateData, "Fonts", [file] { return NewLockedDictionary(file); });
}

}  // namespace PDF
