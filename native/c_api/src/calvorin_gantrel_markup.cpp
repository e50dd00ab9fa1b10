// Markup information of the C interface: who wrote a markup annotation or
// its replies and when, the replies of an annotation, and its pop-up.
#include <cstdint>
#include <vector>

#include "calvorin_gantrel_annotations.h"
#include "calvorin_gantrel_date.h"
#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_text.h"
#include "zidive/annotation/pdfmarkupannotation.h"

using PDF::CAnnotation;
using PDF::CMarkupAnnotation;

// A markup annotation, or a reply, with the page it was on when the handle
// was made.
struct TQlxPdfAnnots_MarkupInfo : TComparedModelChild<TQlxPdfAnnots_MarkupInfo> {
    TQlxPdfAnnots_MarkupInfo(TQlxPdf_Document* document, CMarkupAnnotation* annotation)
        : TComparedModelChild(document), m_pAnnotation(annotation), m_pPage(annotation->GetPage()) {}

    bool IsWritable() const { return m_pDocument->GetOutputDocument() != nullptr; }

    ZAZ::CObjectPtr<CMarkupAnnotation> m_pAnnotation;
    ZAZ::CObjectPtr<PDF::CPage_new> m_pPage;
    static constexpr std::tuple kHeld{&TQlxPdfAnnots_MarkupInfo::m_pAnnotation,
                                      &TQlxPdfAnnots_MarkupInfo::m_pPage};
};

// The replies an annotation had when the list was made.
struct TQlxPdfAnnots_MarkupInfoList : TModelChild<TQlxPdfAnnots_MarkupInfoList> {
    TQlxPdfAnnots_MarkupInfoList(TQlxPdf_Document* document, CAnnotation* annotation, PDF::CPage_new* page)
        : TModelChild(document), m_pAnnotation(annotation), m_pPage(page) {}

    bool DoClose() override {
        m_replies.clear();
        return TModelChild::DoClose();
    }

    ZAZ::CObjectPtr<CAnnotation> m_pAnnotation;
    ZAZ::CObjectPtr<PDF::CPage_new> m_pPage;
    std::vector<ZAZ::CObjectPtr<CMarkupAnnotation>> m_replies;
    static constexpr std::tuple kHeld{&TQlxPdfAnnots_MarkupInfoList::m_pAnnotation,
                                      &TQlxPdfAnnots_MarkupInfoList::m_pPage};
};

namespace {

// Annotation flags the annotation layer has no names for: locked (no
// moving or deleting) and locked contents.
constexpr int kFlagLocked = 128;
constexpr int kFlagLockedContents = 512;

template <class H>
H* Handed(H* handle) {
    handle->OnAddRef();
    return handle;
}

template <class R>
R Refuse(ZAZ::CLastErrorSetter& lastError, TQlx_ErrorCode code, const unsigned short* text = nullptr) {
    lastError = new CAPIError(code, text);
    return R();
}

// Every markup annotation of the page that replies to annotation (RT "R");
// members of a group are no replies.
void CollectReplies(TQlxPdfAnnots_MarkupInfoList& list) {
    if (list.m_pPage == nullptr) return;
    PDF::CPage_new& page = *list.m_pPage;
    const int count = page.GetAnnotCount();
    for (int index = 0; index < count; ++index) {
        auto* markup = dynamic_cast<CMarkupAnnotation*>(page.GetAnnot(index));
        if (markup != nullptr && markup->GetIrtAnnot() == list.m_pAnnotation.Get() &&
            markup->GetReplyType() == PDF::ePDFAnnotReplyR)
            list.m_replies.emplace_back(markup);
    }
}

// Whether the annotation is on a page that has gone to the output file: a
// page is kept locked in memory until it is appended, and its annotations
// are written with it.
bool IsOnWrittenPage(const CAnnotation& annotation) {
    PDF::CPage_new* page = annotation.GetPage();
    PDF::CObject* dictionary = page != nullptr ? page->GetObject() : nullptr;
    return dictionary != nullptr && !dictionary->IsLocked();
}

// The value read from a usable info, else R() with code 2.
template <class R, class Read>
R ReadInfo(TQlxPdfAnnots_MarkupInfo* info, Read&& read) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(info)) return Refuse<R>(lastError, QLX_ERROR_ILLEGAL_STATE);
    return read(*info->m_pAnnotation, lastError);
}

// Changes a usable info of a writable document: code 2, else 1. An
// annotation already on a page of the output was stored when it was added:
// it is stored again, so that the change reaches its dictionary; once the
// page has been appended its dictionary is in the file, and a change that
// could no longer reach it is refused with code 3.
template <class Write>
bool WriteInfo(TQlxPdfAnnots_MarkupInfo* info, Write&& write) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(info)) return Refuse<bool>(lastError, QLX_ERROR_ILLEGAL_STATE);
    if (!info->IsWritable()) return Refuse<bool>(lastError, QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
    CMarkupAnnotation& annotation = *info->m_pAnnotation;
    PDF::CDocument* output = info->m_pDocument->GetOutputDocument();
    const bool ofOutput = annotation.GetDocument() == output;
    if (ofOutput && IsOnWrittenPage(annotation)) return Refuse<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    if (!write(annotation, lastError)) return false;
    if (annotation.GetPage() != nullptr && ofOutput) annotation.Store(output);
    return true;
}

// An absent field is the empty text.
constexpr unsigned short kEmpty[1] = {0};

const unsigned short* OrEmpty(const unsigned short* text) {
    return text != nullptr ? text : kEmpty;
}

PDF::CTextString AsText(const PDF::CString& bytes) {
    PDF::CTextString text;
    text = bytes;
    return text;
}

PDF::CTextString AuthorOf(const CMarkupAnnotation& a) {
    return AsText(a.GetTextLabel());
}
PDF::CTextString SubjectOf(const CMarkupAnnotation& a) {
    return AsText(a.GetSubject());
}
PDF::CTextString ContentOf(const CMarkupAnnotation& a) {
    return a.GetContents();
}

using TTextOf = PDF::CTextString (*)(const CMarkupAnnotation&);

// Too small a buffer is an error here, unlike most W getters.
size_t GetTextW(TQlxPdfAnnots_MarkupInfo* info, TTextOf textOf, unsigned short* buffer, size_t size) {
    return ReadInfo<size_t>(info, [&](const CMarkupAnnotation& a, ZAZ::CLastErrorSetter& lastError) {
        const PDF::CTextString text = textOf(a);
        const size_t length = WriteTextW(OrEmpty(text), buffer, size);
        return length != 0 ? length : Refuse<size_t>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
    });
}

size_t GetTextA(TQlxPdfAnnots_MarkupInfo* info, TTextOf textOf, char* buffer, size_t size) {
    return ReadInfo<size_t>(info, [&](const CMarkupAnnotation& a, ZAZ::CLastErrorSetter&) {
        const PDF::CTextString text = textOf(a);
        return WriteTextA(OrEmpty(text), buffer, size);
    });
}

enum class TField { eAuthor, eSubject, eContent };

bool SetText(TQlxPdfAnnots_MarkupInfo* info, TField field, const unsigned short* text) {
    return WriteInfo(info, [&](CMarkupAnnotation& a, ZAZ::CLastErrorSetter&) {
        const PDF::CTextString value(OrEmpty(text));
        if (field == TField::eAuthor)
            a.SetTextLabel(value);
        else if (field == TField::eSubject)
            a.SetSubject(value);
        else
            a.SetContents(value);
        return true;
    });
}

bool GetDate(TQlxPdfAnnots_MarkupInfo* info, const ZAZ::CDate* (*dateOf)(const CMarkupAnnotation&),
             TQlxSys_Date* date) {
    return ReadInfo<bool>(info, [&](const CMarkupAnnotation& a, ZAZ::CLastErrorSetter&) {
        const ZAZ::CDate* value = dateOf(a);
        if (value == nullptr || !value->IsValid()) return false;
        if (date != nullptr) *date = CApiDate(*value);
        return true;
    });
}

const ZAZ::CDate* CreationDateOf(const CMarkupAnnotation& a) {
    return a.GetCreationDate();
}
const ZAZ::CDate* ModificationDateOf(const CMarkupAnnotation& a) {
    return &a.GetDate();
}

// The date goes through CApiDate so that a field out of range is refused
// rather than written as a string no reader takes, and -00:01 stays an
// offset rather than reading as "absent". A null date stores an invalid
// date, which reads as absent.
bool SetDate(TQlxPdfAnnots_MarkupInfo* info, bool creation, const TQlxSys_Date* date) {
    return WriteInfo(info, [&](CMarkupAnnotation& a, ZAZ::CLastErrorSetter& lastError) {
        CApiDate value;
        if (date != nullptr && !value.Set(*date)) return Refuse<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        const PDF::CDate stored(value.GetDate());
        if (creation)
            a.SetCreationDate(stored);
        else
            a.SetDate(stored);
        return true;
    });
}

}  // namespace

// ---- Markup annotations -------------------------------------------------------------------

QLX_EXPORT TQlxPdfAnnots_MarkupAnnotationType
QlxPdfAnnots_MarkupAnnotation_GetType(TQlxPdfAnnots_MarkupAnnotation* annotation) {
    return Barrier([&]() -> TQlxPdfAnnots_MarkupAnnotationType {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(annotation)) return Refuse<int32_t>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return annotation->GetMarkupAnnotationType();
    });
}

QLX_EXPORT bool QlxPdfAnnots_MarkupAnnotation_GetLocked(TQlxPdfAnnots_MarkupAnnotation* annotation) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(annotation)) return Refuse<bool>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return (annotation->m_pAnnotation->GetFlags() & kFlagLocked) != 0;
    });
}

QLX_EXPORT TQlxPdfAnnots_MarkupInfo* QlxPdfAnnots_MarkupAnnotation_GetInfo(
    TQlxPdfAnnots_MarkupAnnotation* annotation) {
    return Barrier([&]() -> TQlxPdfAnnots_MarkupInfo* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(annotation))
            return Refuse<TQlxPdfAnnots_MarkupInfo*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        // A kind the annotation layer does not model as markup has no information.
        auto* markup = dynamic_cast<CMarkupAnnotation*>(annotation->m_pAnnotation.Get());
        if (markup == nullptr) return Refuse<TQlxPdfAnnots_MarkupInfo*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return Handed(new TQlxPdfAnnots_MarkupInfo(annotation->m_pDocument, markup));
    });
}

// The page recorded in the handle decides: a created annotation's handle
// records none, so its list stays empty.
QLX_EXPORT TQlxPdfAnnots_MarkupInfoList* QlxPdfAnnots_MarkupAnnotation_GetReplies(
    TQlxPdfAnnots_MarkupAnnotation* annotation) {
    return Barrier([&]() -> TQlxPdfAnnots_MarkupInfoList* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(annotation))
            return Refuse<TQlxPdfAnnots_MarkupInfoList*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        auto* list = new TQlxPdfAnnots_MarkupInfoList(
            annotation->m_pDocument, annotation->m_pAnnotation.Get(), annotation->m_pPage.Get());
        CollectReplies(*list);
        return Handed(list);
    });
}

// ---- Markup information -------------------------------------------------------------------

#define CVRN_MARKUP_TEXT(Field, Of)                                                                       \
    QLX_EXPORT size_t QlxPdfAnnots_MarkupInfo_Get##Field##W(TQlxPdfAnnots_MarkupInfo* info,               \
                                                            unsigned short* buffer, size_t size) {        \
        return Barrier([&] { return GetTextW(info, Of, buffer, size); });                                 \
    }                                                                                                     \
    QLX_EXPORT size_t QlxPdfAnnots_MarkupInfo_Get##Field##A(TQlxPdfAnnots_MarkupInfo* info, char* buffer, \
                                                            size_t size) {                                \
        return Barrier([&] { return GetTextA(info, Of, buffer, size); });                                 \
    }                                                                                                     \
    QLX_EXPORT bool QlxPdfAnnots_MarkupInfo_Set##Field##W(TQlxPdfAnnots_MarkupInfo* info,                 \
                                                          const unsigned short* text) {                   \
        return Barrier([&] { return SetText(info, TField::e##Field, text); });                            \
    }                                                                                                     \
    QLX_EXPORT bool QlxPdfAnnots_MarkupInfo_Set##Field##A(TQlxPdfAnnots_MarkupInfo* info,                 \
                                                          const char* text) {                             \
        return Barrier([&] { return SetText(info, TField::e##Field, CWideArgument(text)); });             \
    }
CVRN_MARKUP_TEXT(Author, AuthorOf)
CVRN_MARKUP_TEXT(Subject, SubjectOf)
CVRN_MARKUP_TEXT(Content, ContentOf)
#undef CVRN_MARKUP_TEXT

QLX_EXPORT bool QlxPdfAnnots_MarkupInfo_GetCreationDate(TQlxPdfAnnots_MarkupInfo* info, TQlxSys_Date* date) {
    return Barrier([&]() -> bool { return GetDate(info, CreationDateOf, date); });
}

QLX_EXPORT bool QlxPdfAnnots_MarkupInfo_SetCreationDate(TQlxPdfAnnots_MarkupInfo* info,
                                                        const TQlxSys_Date* date) {
    return Barrier([&]() -> bool { return SetDate(info, true, date); });
}

QLX_EXPORT bool QlxPdfAnnots_MarkupInfo_GetModificationDate(TQlxPdfAnnots_MarkupInfo* info,
                                                            TQlxSys_Date* date) {
    return Barrier([&]() -> bool { return GetDate(info, ModificationDateOf, date); });
}

QLX_EXPORT bool QlxPdfAnnots_MarkupInfo_SetModificationDate(TQlxPdfAnnots_MarkupInfo* info,
                                                            const TQlxSys_Date* date) {
    return Barrier([&]() -> bool { return SetDate(info, false, date); });
}

QLX_EXPORT bool QlxPdfAnnots_MarkupInfo_GetLocked(TQlxPdfAnnots_MarkupInfo* info) {
    return Barrier([&]() -> bool {
        return ReadInfo<bool>(info, [](const CMarkupAnnotation& a, ZAZ::CLastErrorSetter&) {
            return (a.GetFlags() & kFlagLockedContents) != 0;
        });
    });
}

// The other flags stay as they are.
QLX_EXPORT bool QlxPdfAnnots_MarkupInfo_SetLocked(TQlxPdfAnnots_MarkupInfo* info, bool locked) {
    return Barrier([&]() -> bool {
        return WriteInfo(info, [locked](CMarkupAnnotation& a, ZAZ::CLastErrorSetter&) {
            const int others = a.GetFlags() & ~kFlagLockedContents;
            a.SetFlags(locked ? others | kFlagLockedContents : others);
            return true;
        });
    });
}

// ---- Reply lists ----------------------------------------------------------------------------

QLX_EXPORT int QlxPdfAnnots_MarkupInfoList_GetCount(TQlxPdfAnnots_MarkupInfoList* list) {
    return Barrier([&]() -> int {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return -1;
        }
        return static_cast<int>(list->m_replies.size());
    });
}

QLX_EXPORT TQlxPdfAnnots_MarkupInfo* QlxPdfAnnots_MarkupInfoList_Get(TQlxPdfAnnots_MarkupInfoList* list,
                                                                     int index) {
    return Barrier([&]() -> TQlxPdfAnnots_MarkupInfo* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list))
            return Refuse<TQlxPdfAnnots_MarkupInfo*>(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (index < 0 || static_cast<std::size_t>(index) >= list->m_replies.size())
            return Refuse<TQlxPdfAnnots_MarkupInfo*>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorIndex);
        return Handed(new TQlxPdfAnnots_MarkupInfo(list->m_pDocument,
                                                   list->m_replies[static_cast<std::size_t>(index)].Get()));
    });
}

// ---- Pop-ups --------------------------------------------------------------------------------

QLX_EXPORT bool QlxPdfAnnots_Popup_IsOpen(TQlxPdfAnnots_Popup* popup) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(popup)) return Refuse<bool>(lastError, QLX_ERROR_ILLEGAL_STATE);
        return static_cast<PDF::CPopupAnnotation&>(*popup->m_pPopup).IsOpen();
    });
}

QLX_EXPORT bool QlxPdfAnnots_Popup_GetBoundingBox(TQlxPdfAnnots_Popup* popup, TQlxGeomReal_Rectangle* box) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(popup)) return Refuse<bool>(lastError, QLX_ERROR_ILLEGAL_STATE);
        if (box == nullptr) return Refuse<bool>(lastError, QLX_ERROR_ILLEGAL_ARGUMENT);
        PDF::CRect rect = popup->m_pPopup->GetRect();
        if (popup->m_pPage != nullptr && !ToLogical(*popup->m_pPage, rect))
            return Refuse<bool>(lastError, QLX_ERROR_CORRUPT);
        *box = {rect.left, rect.bottom, rect.right, rect.top};
        return true;
    });
}
