// Viewer settings of the C interface: page layout, navigation pane, full
// screen and three viewer preferences, read and written as entries of the
// catalog (or of a copied dictionary), and their copy between documents.
#include "calvorin_gantrel_viewersettings.h"

#include <cstring>
#include <iterator>

#include "calvorin_gantrel_copy.h"
#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_factories.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_text.h"
#include "zidive/gtl/gtldocument.h"
#include "zidive/object/pdfcontainers.h"

namespace {

constexpr CWideLiteral kSettingsOfOtherDocument(
    "The viewer settings object belongs to a different document.");

constexpr const char* kPageLayout = "PageLayout";
constexpr const char* kPageMode = "PageMode";
constexpr const char* kPreferences = "ViewerPreferences";
constexpr const char* kNonFullScreenPageMode = "NonFullScreenPageMode";
constexpr const char* kFullScreen = "FullScreen";

// The PageLayout names by layout, not continuous and continuous.
struct TLayoutName {
    TQlxPdfNav_PageLayout layout;
    bool continuous;
    const char* name;
};
constexpr TLayoutName kLayouts[] = {
    {0, true, "OneColumn"},    {0, false, "SinglePage"},    {1, true, "TwoColumnLeft"},
    {1, false, "TwoPageLeft"}, {2, true, "TwoColumnRight"}, {2, false, "TwoPageRight"},
};

bool IsName(const PDF::CObjectPtr& value, const char* name) {
    return value != nullptr && value->IsName() && value->NameIs(name);
}

const char* NameOf(const PDF::CObjectPtr& value) {
    return value != nullptr && value->IsName() ? value->GetName() : nullptr;
}

PDF::CObjectPtr NewName(const char* name) {
    return PDF::CObjectPtr(new PDF::CNameObject(name));
}

// The viewer preferences when they are a dictionary.
PDF::CObjectPtr Preferences(const PDF::CObjectPtr& settings) {
    PDF::CObjectPtr preferences = settings->GetEntry(kPreferences);
    return preferences != nullptr && preferences->IsDictionary() ? preferences : PDF::CObjectPtr();
}

// The viewer preferences, added as a new empty dictionary when absent.
PDF::CObjectPtr MadePreferences(const PDF::CObjectPtr& settings) {
    PDF::CObjectPtr preferences = Preferences(settings);
    if (preferences != nullptr) return preferences;
    settings->AddEntry(kPreferences, PDF::CObjectPtr(new PDF::CDictionaryObject()));
    return settings->GetEntry(kPreferences);
}

// Removes key from the viewer preferences, and the preferences once they
// are empty.
void RemovePreference(const PDF::CObjectPtr& settings, const char* key) {
    const PDF::CObjectPtr preferences = Preferences(settings);
    if (preferences == nullptr) return;
    preferences->DeleteEntry(key);
    if (preferences->GetSize() == 0) settings->DeleteEntry(kPreferences);
}

// The settings dictionary of a usable handle, else null with code 2; a
// document without catalog has no settings to read.
PDF::CObjectPtr Readable(TQlxPdfNav_ViewerSettings* settings, ZAZ::CLastErrorSetter& lastError) {
    if (!IsUsableHandle(settings)) return Refused<PDF::CObjectPtr>(lastError, QLX_ERROR_ILLEGAL_STATE);
    return settings->GetDictionary();
}

// The same for a setter, which needs a document being created (code 1),
// whether or not the handle holds its own dictionary.
PDF::CObjectPtr Writable(TQlxPdfNav_ViewerSettings* settings, ZAZ::CLastErrorSetter& lastError) {
    if (!IsUsableHandle(settings)) return Refused<PDF::CObjectPtr>(lastError, QLX_ERROR_ILLEGAL_STATE);
    if (settings->m_pDocument->GetOutputDocument() == nullptr)
        return Refused<PDF::CObjectPtr>(lastError, QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
    PDF::CObjectPtr dictionary = settings->GetDictionary();
    if (dictionary == nullptr) return Refused<PDF::CObjectPtr>(lastError, QLX_ERROR_ILLEGAL_STATE);
    return dictionary;
}

bool ReadPreference(TQlxPdfNav_ViewerSettings* settings, const char* key) {
    ZAZ::CLastErrorSetter lastError;
    const PDF::CObjectPtr dictionary = Readable(settings, lastError);
    if (dictionary == nullptr) return false;
    const PDF::CObjectPtr preferences = Preferences(dictionary);
    const PDF::CObjectPtr value = preferences != nullptr ? preferences->GetEntry(key) : PDF::CObjectPtr();
    return value != nullptr && value->IsBoolean() && value->GetBooleanValue();
}

// On writes true; off removes the entry, as false is the default.
bool WritePreference(TQlxPdfNav_ViewerSettings* settings, const char* key, std::int32_t on) {
    ZAZ::CLastErrorSetter lastError;
    const PDF::CObjectPtr dictionary = Writable(settings, lastError);
    if (dictionary == nullptr) return false;
    if (on == 1)
        MadePreferences(dictionary)->AddEntry(key, PDF::CObjectPtr(new PDF::CBooleanObject(true)));
    else
        RemovePreference(dictionary, key);
    return true;
}

}  // namespace

// ---- Handle ----------------------------------------------------------------------------

std::uint32_t TQlxPdfNav_ViewerSettings::GetHashCode() const {
    if (m_pOwn == nullptr) return m_pDocument->GetHashCode();
    const PDF::CObject* own = m_pOwn.Get();
    return Crc32(0, &own, sizeof own);
}

bool TQlxPdfNav_ViewerSettings::IsEqualTo(TQlxPdfNav_ViewerSettings* other) {
    if (m_pOwn != nullptr || other->m_pOwn != nullptr) return m_pOwn.Get() == other->m_pOwn.Get();
    return m_pDocument == other->m_pDocument;
}

PDF::CObjectPtr TQlxPdfNav_ViewerSettings::GetDictionary() const {
    if (m_pOwn != nullptr) return m_pOwn;
    const PDFDOC::CDocument* document = m_pDocument->GetDocument();
    PDF::CObjectPtr catalog = document != nullptr ? document->GetCatalog() : PDF::CObjectPtr();
    return catalog != nullptr && catalog->IsDictionary() ? catalog : PDF::CObjectPtr();
}

QLX_EXPORT TQlxPdfNav_ViewerSettings* QlxPdf_Document_GetViewerSettings(TQlxPdf_Document* document) {
    return Barrier([&]() -> TQlxPdfNav_ViewerSettings* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document))
            return Refused<TQlxPdfNav_ViewerSettings*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return HandedOut(new TQlxPdfNav_ViewerSettings(document, PDF::CObjectPtr()));
    });
}

// Writing the copied dictionary leaves the handle a view of the catalog it
// went into.
QLX_EXPORT bool QlxPdf_Document_SetViewerSettings(TQlxPdf_Document* document,
                                                  TQlxPdfNav_ViewerSettings* settings) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document)) return Refused<bool>(lastError, QLX_ERROR_ILLEGAL_STATE);
        PDF::GTL::COutputDocument* output = document->GetOutputDocument();
        if (output == nullptr) return Refused<bool>(lastError, QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
        if (!IsUsableHandle(settings)) return Refused<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        if (settings->m_pDocument != document)
            return Refused<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, kSettingsOfOtherDocument.units);
        if (settings->m_pOwn == nullptr) return Refused<bool>(lastError, QLX_ERROR_ILLEGAL_STATE);
        output->SetViewerSettings(settings->m_pOwn.Get());
        settings->m_pOwn = PDF::CObjectPtr();
        return true;
    });
}

// ---- Page display ----------------------------------------------------------------------

QLX_EXPORT bool QlxPdfNav_ViewerSettings_GetPageDisplay(TQlxPdfNav_ViewerSettings* settings,
                                                        TQlxPdfNav_PageDisplay* display) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        const PDF::CObjectPtr dictionary = Readable(settings, lastError);
        if (!IsUsableHandle(settings)) return false;
        if (display == nullptr) return Refused<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        const char* name = dictionary != nullptr ? NameOf(dictionary->GetEntry(kPageLayout)) : nullptr;
        if (name == nullptr) return false;
        *display = {0, 0};
        for (const TLayoutName& layout : kLayouts)
            if (std::strcmp(layout.name, name) == 0) *display = {layout.layout, layout.continuous ? 1 : 0};
        return true;
    });
}

QLX_EXPORT bool QlxPdfNav_ViewerSettings_SetPageDisplay(TQlxPdfNav_ViewerSettings* settings,
                                                        const TQlxPdfNav_PageDisplay* display) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        const PDF::CObjectPtr dictionary = Writable(settings, lastError);
        if (dictionary == nullptr) return false;
        if (display == nullptr) {
            dictionary->DeleteEntry(kPageLayout);
            return true;
        }
        for (const TLayoutName& layout : kLayouts)
            if (layout.layout == display->layout && layout.continuous == (display->continuous != 0))
                dictionary->AddEntry(kPageLayout, NewName(layout.name));
        return true;
    });
}

// ---- Navigation pane and full screen -----------------------------------------------------

QLX_EXPORT bool QlxPdfNav_ViewerSettings_GetActivePane(TQlxPdfNav_ViewerSettings* settings,
                                                       TQlxPdfNav_ViewerNavigationPane* pane) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        const PDF::CObjectPtr dictionary = Readable(settings, lastError);
        if (!IsUsableHandle(settings)) return false;
        if (pane == nullptr) return Refused<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        if (dictionary == nullptr) return false;
        const PDF::CObjectPtr mode = dictionary->GetEntry(kPageMode);
        const char* name = NameOf(mode);
        if (IsName(mode, kFullScreen)) {
            const PDF::CObjectPtr preferences = Preferences(dictionary);
            name = preferences != nullptr ? NameOf(preferences->GetEntry(kNonFullScreenPageMode)) : nullptr;
        }
        if (name == nullptr) return false;
        *pane = GetViewerNavigationPane(name);
        return true;
    });
}

QLX_EXPORT bool QlxPdfNav_ViewerSettings_SetActivePane(TQlxPdfNav_ViewerSettings* settings,
                                                       const TQlxPdfNav_ViewerNavigationPane* pane) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        const PDF::CObjectPtr dictionary = Writable(settings, lastError);
        if (dictionary == nullptr) return false;
        // In full screen the pane is the one shown once full screen is left.
        if (IsName(dictionary->GetEntry(kPageMode), kFullScreen)) {
            if (pane == nullptr)
                RemovePreference(dictionary, kNonFullScreenPageMode);
            else
                MadePreferences(dictionary)->AddEntry(kNonFullScreenPageMode, NewName(GetPageMode(*pane)));
        } else if (pane == nullptr) {
            dictionary->DeleteEntry(kPageMode);
        } else {
            dictionary->AddEntry(kPageMode, NewName(GetPageMode(*pane)));
        }
        return true;
    });
}

QLX_EXPORT bool QlxPdfNav_ViewerSettings_GetFullScreen(TQlxPdfNav_ViewerSettings* settings) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        const PDF::CObjectPtr dictionary = Readable(settings, lastError);
        return dictionary != nullptr && IsName(dictionary->GetEntry(kPageMode), kFullScreen);
    });
}

// Off without a pane to return to stays in full screen: no pane is made up
// for the viewer.
QLX_EXPORT bool QlxPdfNav_ViewerSettings_SetFullScreen(TQlxPdfNav_ViewerSettings* settings,
                                                       std::int32_t fullScreen) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        const PDF::CObjectPtr dictionary = Writable(settings, lastError);
        if (dictionary == nullptr) return false;
        const PDF::CObjectPtr mode = dictionary->GetEntry(kPageMode);
        const bool isFullScreen = IsName(mode, kFullScreen);
        if (fullScreen == 1) {
            if (isFullScreen) return true;
            if (const char* name = NameOf(mode))
                MadePreferences(dictionary)->AddEntry(kNonFullScreenPageMode, NewName(name));
            dictionary->AddEntry(kPageMode, NewName(kFullScreen));
            return true;
        }
        const PDF::CObjectPtr preferences = Preferences(dictionary);
        const PDF::CObjectPtr back =
            preferences != nullptr ? preferences->GetEntry(kNonFullScreenPageMode) : PDF::CObjectPtr();
        if (isFullScreen && NameOf(back) != nullptr) {
            dictionary->AddEntry(kPageMode, NewName(NameOf(back)));
            RemovePreference(dictionary, kNonFullScreenPageMode);
        }
        return true;
    });
}

// ---- Viewer preferences ------------------------------------------------------------------

QLX_EXPORT bool QlxPdfNav_ViewerSettings_GetHideToolbar(TQlxPdfNav_ViewerSettings* settings) {
    return Barrier([&]() -> bool { return ReadPreference(settings, "HideToolbar"); });
}

QLX_EXPORT bool QlxPdfNav_ViewerSettings_SetHideToolbar(TQlxPdfNav_ViewerSettings* settings,
                                                        std::int32_t hide) {
    return Barrier([&]() -> bool { return WritePreference(settings, "HideToolbar", hide); });
}

QLX_EXPORT bool QlxPdfNav_ViewerSettings_GetHideMenubar(TQlxPdfNav_ViewerSettings* settings) {
    return Barrier([&]() -> bool { return ReadPreference(settings, "HideMenubar"); });
}

QLX_EXPORT bool QlxPdfNav_ViewerSettings_SetHideMenubar(TQlxPdfNav_ViewerSettings* settings,
                                                        std::int32_t hide) {
    return Barrier([&]() -> bool { return WritePreference(settings, "HideMenubar", hide); });
}

QLX_EXPORT bool QlxPdfNav_ViewerSettings_GetDisplayDocumentTitle(TQlxPdfNav_ViewerSettings* settings) {
    return Barrier([&]() -> bool { return ReadPreference(settings, "DisplayDocTitle"); });
}

QLX_EXPORT bool QlxPdfNav_ViewerSettings_SetDisplayDocumentTitle(TQlxPdfNav_ViewerSettings* settings,
                                                                 std::int32_t display) {
    return Barrier([&]() -> bool { return WritePreference(settings, "DisplayDocTitle", display); });
}

// ---- Copy --------------------------------------------------------------------------------

QLX_EXPORT TQlxPdfNav_ViewerSettings* QlxPdfNav_ViewerSettings_Copy(TQlxPdf_Document* document,
                                                                    TQlxPdfNav_ViewerSettings* settings) {
    return Barrier([&]() -> TQlxPdfNav_ViewerSettings* {
        ZAZ::CLastErrorSetter lastError;
        PDF::GTL::COutputDocument* output = CopyTarget(lastError, document, settings);
        if (output == nullptr) return nullptr;
        PDF::CObjectPtr copy = output->CopyViewerSettings(settings->m_pDocument->GetInputDocument());
        if (copy == nullptr) return Refused<TQlxPdfNav_ViewerSettings*>(lastError, QLX_ERROR_IO);
        return HandedOut(new TQlxPdfNav_ViewerSettings(document, std::move(copy)));
    });
}
