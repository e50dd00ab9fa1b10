// The document path through the C interface that c_api_documents_fuzzer
// feeds: the input in a memory descriptor, opened with OpenW, its conformance
// read, every page (up to a bound) fetched from the page list with its size,
// boxes and rotation, then every page copied with the first host's options
// into a new document in memory, appended, written and reopened, and the
// document closed. The interface's promises are checked and abort when
// broken: a null document exactly when the code is not 0, and only the codes
// an open or a copy may give (0, 1, 3, 4, 16 to 19). Anything
// the sanitizers see aborts too. Page boxes are all a document's reading
// through the interface offers so far: its outline, embedded files and form
// fields fail as not supported, and join this path once they are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "c_api_copy_options.h"
#include "calvorin_gantrel_c.h"

namespace CApi::Fuzzing {

// Pages read: a small input may claim many pages, and each one missing from
// the tree costs a walk.
constexpr int kFuzzedPages = 2000;

inline bool IsOpenCode(TQlx_ErrorCode code) {
    return code == QLX_ERROR_SUCCESS || code == QLX_ERROR_NOT_SUPPORTED ||
           code == QLX_ERROR_ILLEGAL_ARGUMENT || code == QLX_ERROR_IO ||
           (code >= QLX_ERROR_CORRUPT && code <= QLX_ERROR_UNSUPPORTED_FEATURE);
}

inline void ReadPage(TQlxPdf_PageList* pages, int index) {
    TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, index);
    if (page == nullptr) return;
    TQlxGeomReal_Size size;
    TQlxGeomReal_Rectangle box;
    QlxPdf_Page_GetSize(page, &size);
    QlxPdf_Page_GetMediaBox(page, &box);
    QlxPdf_Page_GetBleedBox(page, &box);
    QlxPdf_Page_GetTrimBox(page, &box);
    QlxPdf_Page_GetArtBox(page, &box);
    QlxPdf_Page_GetRotation(page);
    Qlx_Release(page);
}

inline void CheckCode() {
    if (!IsOpenCode(Qlx_GetLastError())) std::abort();
}

// Copies every page of the list into a new document in memory, appends
// them, closes it and opens what it wrote.
inline void CopyPages(TQlxPdf_PageList* pages) {
    TQlxSys_StreamDescriptor memory;
    if (!QlxSys_MemoryStreamDescriptor_Create(&memory)) return;
    TQlxPdf_Document* output = QlxPdf_Document_Create(&memory, nullptr, nullptr);
    TQlxPdf_PageCopyOptions* options = HostCopyOptions();
    TQlxPdf_PageList* copied = QlxPdf_PageList_Copy(output, pages, options);
    CheckCode();
    if (copied != nullptr) {
        TQlxPdf_PageList* target = QlxPdf_Document_GetPages(output);
        QlxPdf_PageList_AddRange(target, copied);
        CheckCode();
        Qlx_Release(target);
        Qlx_Release(copied);
    }
    Qlx_Release(options);
    QlxPdf_Document_Close(output);
    CheckCode();
    TQlxPdf_Document* reopened = QlxPdf_Document_OpenW(&memory, nullptr);
    CheckCode();
    if (reopened != nullptr) QlxPdf_Document_Close(reopened);
    QlxSys_MemoryStreamDescriptor_Close(&memory);
}

inline int FuzzDocuments(const std::uint8_t* data, std::size_t size) {
    TQlxSys_StreamDescriptor memory;
    if (!QlxSys_MemoryStreamDescriptor_Create(&memory)) return 0;
    if (QlxSys_StreamDescriptor_Write(&memory, data, size) == static_cast<std::int64_t>(size)) {
        TQlxPdf_Document* document = QlxPdf_Document_OpenW(&memory, nullptr);
        const TQlx_ErrorCode code = Qlx_GetLastError();
        if ((document == nullptr) != (code != QLX_ERROR_SUCCESS) || !IsOpenCode(code)) std::abort();
        if (document != nullptr) {
            QlxPdf_Document_GetConformance(document);
            TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
            const int count = QlxPdf_PageList_GetCount(pages);
            for (int index = 0; index < count && index < kFuzzedPages; ++index) ReadPage(pages, index);
            if (count <= kFuzzedPages) CopyPages(pages);
            Qlx_Release(pages);
            QlxPdf_Document_Close(document);
        }
    }
    QlxSys_MemoryStreamDescriptor_Close(&memory);
    return 0;
}

}  // namespace CApi::Fuzzing
