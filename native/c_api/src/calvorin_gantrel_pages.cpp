// Page lists and pages of the C interface.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <tuple>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_content.h"
#include "calvorin_gantrel_copy.h"
#include "calvorin_gantrel_error.h"
#include "calvorin_gantrel_failures.h"
#include "calvorin_gantrel_forms.h"
#include "calvorin_gantrel_handles.h"
#include "calvorin_gantrel_stream_adapter.h"
#include "calvorin_gantrel_text.h"
#include "radeze/bselibrary.h"
#include "radeze/bselog.h"
#include "zidive/file/pdffile.h"
#include "zidive/pdfcopy/pdfsplmrgcopier.h"

// ---- Page lists --------------------------------------------------------------------

namespace {

constexpr CWideLiteral kNotInputList("The list's document is not an input document.");
constexpr CWideLiteral kPageOfOtherDocument("The page object belongs to a different document.");
constexpr CWideLiteral kPageAdded("The page has already been added.");
constexpr CWideLiteral kObjectOfOtherDocument("The object belongs to a different document.");
constexpr CWideLiteral kPagesAppended("Pages have already been appended.");
constexpr CWideLiteral kAttachmentRefused(
    "Cannot copy file attachment annotations without copying associated files in PDF/A-3.");

// A range of a document's pages; valid while the range fits the document.
struct TPageSubList : TQlxPdf_PageList {
    TPageSubList(TQlxPdf_Document* document, int first, int count)
        : TQlxPdf_PageList(document), m_first(first), m_count(count) {}

    bool OnIsValid() const override {
        if (!TQlxPdf_PageList::OnIsValid()) return false;
        const long long pages = m_pDocument->GetDocument()->GetPageCount();
        return m_first >= 0 && m_first < pages && m_count >= 0 &&
               m_first + static_cast<long long>(m_count) <= pages;
    }
    TQlxPdf_PageList* CreateSubList(int first, int count) override {
        return new TPageSubList(m_pDocument, m_first + first, count);
    }
    int GetCount() override { return m_count; }
    ZAZ::CObjectPtr<PDF::GTL::CPage> GetPage(int index) override {
        if (index < 0 || index >= m_count) return nullptr;
        return TQlxPdf_PageList::GetPage(m_first + index);
    }

    const int m_first;
    const int m_count;

protected:
    int GetFirst() const override { return m_first; }
};

// Pages copied into an output document, in copy order, that wait to be
// appended to its page tree; a child of the output's document handle.
struct TCopiedPageSubList : TQlxPdf_PageList {
    using TQlxPdf_PageList::TQlxPdf_PageList;

    bool DoClose() override {
        m_pages.Clear();
        return TQlxPdf_PageList::DoClose();
    }
    TQlxPdf_PageList* CreateSubList(int first, int count) override {
        auto* list = new TCopiedPageSubList(m_pDocument);
        for (long long at = first; at < first + static_cast<long long>(count); ++at)
            list->m_pages.Add(at >= 0 && at < m_pages.size() ? m_pages[static_cast<int>(at)] : nullptr);
        return list;
    }
    TQlxPdf_PageList* CreateCopy(TQlxPdf_Document*, unsigned) override { return nullptr; }
    int GetCount() override { return m_pages.size(); }
    ZAZ::CObjectPtr<PDF::GTL::CPage> GetPage(int index) override;
    bool AddPagesToDocument() override;

    ZAZ::CObjectArray<PDF::CObject*> m_pages;
};

// Whether a copied page's content begins with the output's shared save
// stream, so that what is added to it is enclosed already.
bool StartsWithSaveOp(PDF::CObject* page, const PDF::GTL::COutputDocument& output) {
    const PDF::CObjectPtr contents = page->GetEntry("Contents");
    if (contents == nullptr || !contents->IsArray() || contents->GetSize() == 0) return false;
    const PDF::CObjectPtr& saveOp = output.PeekSaveOp();
    return saveOp != nullptr && contents->GetAt(0).Get() == saveOp.Get();
}

ZAZ::CObjectPtr<PDF::GTL::CPage> TCopiedPageSubList::GetPage(int index) {
    if (index < 0 || index >= m_pages.size() || m_pages[index] == nullptr) return nullptr;
    PDF::GTL::COutputDocument& output = *m_pDocument->GetOutputDocument();
    const PDF::CObjectPtr object(m_pages[index]);
    const ZAZ::CObjectPtr<PDFDOC::CPage> page(new PDFDOC::CPage(&output, PDF::CPage(object)));
    const int state =
        StartsWithSaveOp(object.Get(), output) ? PDF::GTL::eContentOpen : PDF::GTL::eContentEnclose;
    return ZAZ::CObjectPtr<PDF::GTL::CPage>(new PDF::GTL::CPage(page, &output, state));
}

// A page object that is no longer locked is in the page tree already. With
// an FDF file, each page's annotations go there first, as the page it
// becomes; a failure there leaves the pages appended so far.
bool TCopiedPageSubList::AddPagesToDocument() {
    for (int index = 0; index < m_pages.size(); ++index)
        if (m_pages[index] == nullptr || !m_pages[index]->IsLocked()) return false;
    PDF::GTL::COutputDocument& output = *m_pDocument->GetOutputDocument();
    const ZAZ::CObjectPtr<FDF::CFdfFile>& fdf = m_pDocument->GetFdfFile();
    for (int index = 0; index < m_pages.size(); ++index) {
        const PDF::CObjectPtr page(m_pages[index]);
        if (fdf != nullptr && !fdf->SeparateAnnotationsFromPage(page, output.GetPageCount() + 1, nullptr))
            return false;
        output.AddPage(PDF::CPage(page));
    }
    return true;
}

}  // namespace

TQlxPdf_PageList* TQlxPdf_PageList::CreateCopy(TQlxPdf_Document* target, unsigned word) {
    ZAZ::CObjectPtr<TCopiedPageSubList> copy(new TCopiedPageSubList(target));
    const int count = GetCount();
    if (count > 0 && !target->GetOutputDocument()->CopyPages(m_pDocument->GetInputDocument(), GetFirst() + 1,
                                                             GetFirst() + count, word, copy->m_pages)) {
        copy->DoClose();
        return nullptr;
    }
    copy->OnAddRef();
    return copy.Get();
}

TQlxPdf_PageList* TQlxPdf_PageList::CreateSubList(int first, int count) {
    return new TPageSubList(m_pDocument, first, count);
}

int TQlxPdf_PageList::GetCount() {
    return m_pDocument->GetDocument()->GetPageCount();
}

// Pages of the list are read-only: content goes into pages created or copied.
// Each knows its position, which copies of it go by.
ZAZ::CObjectPtr<PDF::GTL::CPage> TQlxPdf_PageList::GetPage(int index) {
    PDFDOC::CDocument& document = *m_pDocument->GetDocument();
    if (index < 0 || index >= document.GetPageCount()) return nullptr;
    ZAZ::CObjectPtr<PDFDOC::CPage> page = document.GetPage(index + 1);
    if (page == nullptr || page->Get() == nullptr) return nullptr;
    return ZAZ::CObjectPtr<PDF::GTL::CPage>(
        new PDF::GTL::CPage(page, &document, PDF::GTL::eContentClosed, index + 1));
}

QLX_EXPORT TQlxPdf_PageList* QlxPdf_Document_GetPages(TQlxPdf_Document* document) {
    return Barrier([&]() -> TQlxPdf_PageList* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return nullptr;
        }
        auto* list = new TQlxPdf_PageList(document);
        list->OnAddRef();
        return list;
    });
}

QLX_EXPORT int QlxPdf_PageList_GetCount(TQlxPdf_PageList* list) {
    return Barrier([&]() -> int {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return -1;
        }
        return list->GetCount();
    });
}

QLX_EXPORT TQlxPdf_Page* QlxPdf_PageList_Get(TQlxPdf_PageList* list, int index) {
    return Barrier([&]() -> TQlxPdf_Page* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return nullptr;
        }
        list->m_pDocument->CleanupChildren(false);
        ZAZ::CObjectPtr<PDF::GTL::CPage> page = list->GetPage(index);
        if (page == nullptr) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return nullptr;
        }
        auto* handle = new TQlxPdf_Page(list->m_pDocument);
        handle->m_pPage = std::move(page);
        handle->OnAddRef();
        return handle;
    });
}

QLX_EXPORT TQlxPdf_PageList* QlxPdf_PageList_GetRange(TQlxPdf_PageList* list, int index, int count) {
    return Barrier([&]() -> TQlxPdf_PageList* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return nullptr;
        }
        if (list->m_pDocument->GetInputDocument() == nullptr) {
            lastError = new CAPIError(QLX_ERROR_NOT_SUPPORTED, kNotInputList.units);
            return nullptr;
        }
        if (count < 0) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return nullptr;
        }
        if (count == 0) index = 0;
        const long long pages = list->GetCount();
        if (count != 0 && (index < 0 || index >= pages || index + static_cast<long long>(count) > pages)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return nullptr;
        }
        TQlxPdf_PageList* range = list->CreateSubList(index, count);
        range->OnAddRef();
        return range;
    });
}

QLX_EXPORT bool QlxPdf_PageList_Add(TQlxPdf_PageList* list, TQlxPdf_Page* page) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return false;
        }
        PDF::GTL::COutputDocument* output = list->m_pDocument->GetOutputDocument();
        if (output == nullptr) {
            lastError = new CAPIError(QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
            return false;
        }
        if (!IsUsableHandle(page)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return false;
        }
        if (page->m_pDocument != list->m_pDocument) {
            lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, kPageOfOtherDocument.units);
            return false;
        }
        list->m_pDocument->CleanupChildren(false);
        if (!page->m_pPage->IsOpen()) {
            lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, kPageAdded.units);
            return false;
        }
        // Whether the annotations went is not looked at: the page is appended.
        if (const ZAZ::CObjectPtr<FDF::CFdfFile>& fdf = list->m_pDocument->GetFdfFile(); fdf != nullptr)
            page->m_pPage->SeparateAnnotations(fdf);
        output->AppendPage(*page->m_pPage);
        return true;
    });
}

QLX_EXPORT bool QlxPdf_PageList_AddRange(TQlxPdf_PageList* list, TQlxPdf_PageList* pages) {
    return Barrier([&]() -> bool {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(list) || !IsUsableHandle(pages)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return false;
        }
        PDF::GTL::COutputDocument* output = list->m_pDocument->GetOutputDocument();
        if (output == nullptr) {
            lastError = Failure(QLX_ERROR_NOT_SUPPORTED);
            return false;
        }
        if (pages->m_pDocument->GetOutputDocument() != output) {
            lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, kObjectOfOtherDocument.units);
            return false;
        }
        if (!pages->AddPagesToDocument()) {
            lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, kPagesAppended.units);
            return false;
        }
        return true;
    });
}

QLX_EXPORT TQlxPdf_PageList* QlxPdf_PageList_Copy(TQlxPdf_Document* target, TQlxPdf_PageList* list,
                                                  TQlxPdf_PageCopyOptions* options) {
    return Barrier([&]() -> TQlxPdf_PageList* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(target)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return nullptr;
        }
        if (!IsUsableHandle(list)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return nullptr;
        }
        PDF::GTL::CInputDocument* source = list->m_pDocument->GetInputDocument();
        if (source == nullptr) {
            lastError = Failure(QLX_ERROR_NOT_SUPPORTED);
            return nullptr;
        }
        PDF::GTL::COutputDocument* output = target->GetOutputDocument();
        if (output == nullptr) {
            lastError = new CAPIError(QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
            return nullptr;
        }
        const unsigned word = CreateCopyOptions(options);
        if (CAPIError* refusal = AdmitCopy(word, *output, *source)) {
            lastError = refusal;
            return nullptr;
        }
        TQlxPdf_PageList* copy = list->CreateCopy(target, word);
        if (copy == nullptr) lastError = Failure(QLX_ERROR_IO);
        return copy;
    });
}

// ---- Pages ---------------------------------------------------------------------------

namespace {

// The page sizes a PDF reader must support, in units of a page without a
// user unit: a created page has none.
constexpr double kMinPageSize = 3;
constexpr double kMaxPageSize = 14400;

// False for NaN as well.
bool IsPageSize(double length) {
    return length >= kMinPageSize && length <= kMaxPageSize;
}

}  // namespace

QLX_EXPORT TQlxPdf_Page* QlxPdf_Page_Create(TQlxPdf_Document* document, const TQlxGeomReal_Size* size) {
    return Barrier([&]() -> TQlxPdf_Page* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(document) || size == nullptr) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return nullptr;
        }
        PDF::GTL::COutputDocument* output = document->GetOutputDocument();
        if (output == nullptr) {
            lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorDocReadOnly);
            return nullptr;
        }
        if (!IsPageSize(size->width) || !IsPageSize(size->height)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return nullptr;
        }
        ZAZ::CObjectPtr<PDF::GTL::CPage> page =
            output->CreatePage(PDF::CRect(0, 0, size->width, size->height));
        // A handle without page would be dead from the start.
        if (page == nullptr) {
            lastError = Failure(QLX_ERROR_IO);
            return nullptr;
        }
        auto* handle = new TQlxPdf_Page(document);
        handle->m_pPage = std::move(page);
        handle->OnAddRef();
        return handle;
    });
}

QLX_EXPORT TQlxPdf_Page* QlxPdf_Page_Copy(TQlxPdf_Document* target, TQlxPdf_Page* page,
                                          TQlxPdf_PageCopyOptions* options) {
    return Barrier([&]() -> TQlxPdf_Page* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(target) || !IsUsableHandle(page)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return nullptr;
        }
        PDF::GTL::CInputDocument* source = page->m_pDocument->GetInputDocument();
        if (source == nullptr) {
            lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
            return nullptr;
        }
        PDF::GTL::COutputDocument* output = target->GetOutputDocument();
        if (output == nullptr) {
            lastError = new CAPIError(QLX_ERROR_ILLEGAL_ARGUMENT, g_szErrorDocReadOnly);
            return nullptr;
        }
        const unsigned word = CreateCopyOptions(options);
        if (CAPIError* refusal = AdmitCopy(word, *output, *source)) {
            lastError = refusal;
            return nullptr;
        }
        // Only a refusal of this copy may decide the code of its failure.
        target->GetErrorHandler().ResetLastCode();
        ZAZ::CObjectPtr<PDF::GTL::CPage> copy = output->CopyPage(*page->m_pPage, word);
        if (copy == nullptr) {
            const bool attachment =
                target->GetErrorHandler().GetLastCode() == PDF::CSplMrgCopier::kFileAttachmentRefused;
            lastError = attachment ? new CAPIError(QLX_ERROR_CONFORMANCE, kAttachmentRefused.units)
                                   : Failure(QLX_ERROR_IO);
            return nullptr;
        }
        auto* handle = new TQlxPdf_Page(target);
        handle->m_pPage = std::move(copy);
        handle->OnAddRef();
        return handle;
    });
}

namespace {

TQlxGeomReal_Rectangle ToRectangle(const PDF::CRect& rect) {
    return {rect.left, rect.bottom, rect.right, rect.top};
}

// Reads from a usable page into a given structure: code 2 for an unusable
// page, 3 without structure; what read answers otherwise (false with code 0
// for a value the page does not have).
template <class Out, class Read>
bool ReadPage(TQlxPdf_Page* page, Out* out, Read&& read) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(page)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    if (out == nullptr) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return false;
    }
    return read(*page->m_pPage, *out);
}

// A box of the page, written only when the page has it.
template <class Read>
bool GetBox(TQlxPdf_Page* page, TQlxGeomReal_Rectangle* rectangle, Read&& read) {
    return ReadPage(page, rectangle, [&read](const PDF::GTL::CPage& p, TQlxGeomReal_Rectangle& out) {
        PDF::CRect box;
        if (!read(p, box)) return false;
        out = ToRectangle(box);
        return true;
    });
}

// Changes a page that is still open in an output document: code 2 for an
// unusable page, 1 for a read-only document, 3 for a missing argument, a
// page already appended or a change the page refuses.
template <class Change>
bool ChangePage(TQlxPdf_Page* page, bool hasArgument, Change&& change) {
    ZAZ::CLastErrorSetter lastError;
    if (!IsUsableHandle(page)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
        return false;
    }
    if (page->m_pDocument->GetOutputDocument() == nullptr) {
        lastError = new CAPIError(QLX_ERROR_NOT_SUPPORTED, g_szErrorDocReadOnly);
        return false;
    }
    if (!hasArgument || !page->m_pPage->IsOpen()) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return false;
    }
    if (!change(*page->m_pPage)) {
        lastError = Failure(QLX_ERROR_ILLEGAL_ARGUMENT);
        return false;
    }
    return true;
}

}  // namespace

QLX_EXPORT bool QlxPdf_Page_GetSize(TQlxPdf_Page* page, TQlxGeomReal_Size* size) {
    return Barrier([&]() -> bool {
        return ReadPage(page, size, [](const PDF::GTL::CPage& p, TQlxGeomReal_Size& out) {
            PDF::CRect crop;
            p.GetCropBox(crop);
            out = {crop.right - crop.left, crop.top - crop.bottom};
            return true;
        });
    });
}

QLX_EXPORT bool QlxPdf_Page_GetMediaBox(TQlxPdf_Page* page, TQlxGeomReal_Rectangle* box) {
    return Barrier([&]() -> bool {
        return GetBox(page, box, [](const PDF::GTL::CPage& p, PDF::CRect& r) {
            p.GetMediaBox(r);
            return true;
        });
    });
}

QLX_EXPORT bool QlxPdf_Page_GetBleedBox(TQlxPdf_Page* page, TQlxGeomReal_Rectangle* box) {
    return Barrier([&]() -> bool {
        return GetBox(page, box, [](const PDF::GTL::CPage& p, PDF::CRect& r) { return p.GetBleedBox(r); });
    });
}

QLX_EXPORT bool QlxPdf_Page_GetTrimBox(TQlxPdf_Page* page, TQlxGeomReal_Rectangle* box) {
    return Barrier([&]() -> bool {
        return GetBox(page, box, [](const PDF::GTL::CPage& p, PDF::CRect& r) { return p.GetTrimBox(r); });
    });
}

QLX_EXPORT bool QlxPdf_Page_GetArtBox(TQlxPdf_Page* page, TQlxGeomReal_Rectangle* box) {
    return Barrier([&]() -> bool {
        return GetBox(page, box, [](const PDF::GTL::CPage& p, PDF::CRect& r) { return p.GetArtBox(r); });
    });
}

QLX_EXPORT bool QlxPdf_Page_UpdateSize(TQlxPdf_Page* page, const TQlxGeomReal_Rectangle* box) {
    return Barrier([&]() -> bool {
        return ChangePage(page, box != nullptr, [box](PDF::GTL::CPage& p) {
            PDF::CRect crop;
            crop = ZAZ::CRect(box->left, box->bottom, box->right, box->top);
            return p.SetCropBox(crop);
        });
    });
}

QLX_EXPORT bool QlxPdf_Page_Rotate(TQlxPdf_Page* page, TQlxPdf_Rotation rotation) {
    return Barrier([&]() -> bool {
        return ChangePage(page, true, [rotation](PDF::GTL::CPage& p) { return p.Rotate(rotation); });
    });
}

QLX_EXPORT TQlxPdf_Rotation QlxPdf_Page_GetRotation(TQlxPdf_Page* page) {
    return Barrier([&]() -> TQlxPdf_Rotation {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(page)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return 0;
        }
        const int rotate = page->m_pPage->GetRotate();
        return rotate == 90 || rotate == 180 || rotate == 270 ? rotate : 0;
    });
}

QLX_EXPORT TQlxPdfContent_Content* QlxPdf_Page_GetContent(TQlxPdf_Page* page) {
    return Barrier([&]() -> TQlxPdfContent_Content* {
        ZAZ::CLastErrorSetter lastError;
        if (!IsUsableHandle(page)) {
            lastError = Failure(QLX_ERROR_ILLEGAL_STATE);
            return nullptr;
        }
        TQlxPdf_Document* document = page->m_pDocument;
        auto* content = new TQlxPdfContent_Content(document, page->m_pPage.Get());
        // Only content being created is tagged; every handle on the page shares
        // the page's one tagger, so identifiers stay unique on it.
        if (PDF::GTL::COutputDocument* output = document->GetOutputDocument())
            content->m_pTagger =
                cvrn::ContentGenerator::taggerOf(document->GetParentTreeTracker(), *output, *page->m_pPage);
        content->OnAddRef();
        return content;
    });
}

QLX_EXPORT TQlxPdfForms_WidgetList* QlxPdf_Page_GetWidgets(TQlxPdf_Page* page) {
    return Barrier([&]() -> TQlxPdfForms_WidgetList* { return PageWidgets(page); });
}
