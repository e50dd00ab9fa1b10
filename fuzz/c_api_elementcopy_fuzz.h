// The path of c_api_elementcopy_fuzzer: the input opened through the C
// interface from a memory descriptor, and the elements of every page (up
// to a bound) extracted, copied into a new document
// (QlxPdfContent_ContentElement_Copy) and appended there to a page of
// their own (QlxPdfContent_ContentGenerator_AppendContentElement), which
// is then added and the document written. A copy may fail only with code
// 10 (content that cannot be read) or 4, an append only with code 10 (an
// element the writer refuses); the generator's close, the page's addition
// and the handles' closes must succeed. Anything else aborts, and so does
// an exception that crosses the interface or anything the sanitizers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "c_api_require.h"
#include "calvorin_gantrel_c.h"

namespace CApi::Fuzzing {

// Pages and elements copied per input: a small input may claim many pages
// and repeat a form without end; the bounds keep one input to milliseconds.
constexpr int kCopiedPages = 16;
constexpr int kCopiedElements = 2048;

inline bool LastCodeIs(std::initializer_list<TQlx_ErrorCode> codes) {
    const TQlx_ErrorCode code = Qlx_GetLastError();
    for (const TQlx_ErrorCode allowed : codes)
        if (code == allowed) return true;
    return false;
}

// The elements of one page of source copied into target and appended to a
// new page there in their order, the page then added to target.
inline void CopyPage(TQlxPdf_Page* page, TQlxPdf_Document* target) {
    TQlxPdfContent_Content* content = QlxPdf_Page_GetContent(page);
    TQlxPdfContent_ContentExtractor* extractor = QlxPdfContent_ContentExtractor_New(content);
    Qlx_Release(content);
    if (extractor == nullptr) return;
    // A page of the source's size; of the default size when that is one no
    // new page may have (code 3).
    const TQlxGeomReal_Size letter = {612, 792};
    TQlxGeomReal_Size size = letter;
    QlxPdf_Page_GetSize(page, &size);
    TQlxPdf_Page* copy = QlxPdf_Page_Create(target, &size);
    if (copy == nullptr) {
        Require(LastCodeIs({QLX_ERROR_ILLEGAL_ARGUMENT}));
        copy = QlxPdf_Page_Create(target, &letter);
    }
    Require(copy != nullptr);
    TQlxPdfContent_Content* written = QlxPdf_Page_GetContent(copy);
    TQlxPdfContent_ContentGenerator* generator = QlxPdfContent_ContentGenerator_New(written, false);
    Require(generator != nullptr);
    TQlxPdfContent_ContentExtractorIterator* elements = QlxPdfContent_ContentExtractor_GetIterator(extractor);
    for (int read = 0; read < kCopiedElements && QlxPdfContent_ContentExtractorIterator_MoveNext(elements);
         ++read) {
        TQlxPdfContent_ContentElement* element = QlxPdfContent_ContentExtractorIterator_GetValue(elements);
        Require(element != nullptr);
        TQlxPdfContent_ContentElement* copied = QlxPdfContent_ContentElement_Copy(target, element);
        Qlx_Release(element);
        if (copied == nullptr) {
            Require(LastCodeIs({QLX_ERROR_GENERIC, QLX_ERROR_IO}));
            continue;
        }
        if (!QlxPdfContent_ContentGenerator_AppendContentElement(generator, copied))
            Require(LastCodeIs({QLX_ERROR_GENERIC}));
        Qlx_Release(copied);
    }
    Require(LastCodeIs({QLX_ERROR_SUCCESS, QLX_ERROR_GENERIC}));
    Qlx_Release(elements);
    Qlx_Release(extractor);
    Require(QlxPdfContent_ContentGenerator_Close(generator));
    Qlx_Release(written);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(target);
    Require(QlxPdf_PageList_Add(pages, copy));
    Qlx_Release(pages);
    Qlx_Release(copy);
}

inline int FuzzElementCopy(const std::uint8_t* data, std::size_t size) {
    TQlxSys_StreamDescriptor input;
    TQlxSys_StreamDescriptor output;
    if (!QlxSys_MemoryStreamDescriptor_Create(&input)) return 0;
    if (!QlxSys_MemoryStreamDescriptor_Create(&output)) {
        QlxSys_MemoryStreamDescriptor_Close(&input);
        return 0;
    }
    if (QlxSys_StreamDescriptor_Write(&input, data, size) == static_cast<std::int64_t>(size)) {
        TQlxPdf_Document* source = QlxPdf_Document_OpenW(&input, nullptr);
        if (source != nullptr) {
            TQlxPdf_Document* target = QlxPdf_Document_Create(&output, nullptr, nullptr);
            Require(target != nullptr);
            TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(source);
            const int count = QlxPdf_PageList_GetCount(pages);
            for (int index = 0; index < count && index < kCopiedPages; ++index) {
                TQlxPdf_Page* page = QlxPdf_PageList_Get(pages, index);
                if (page == nullptr) continue;
                CopyPage(page, target);
                Qlx_Release(page);
            }
            Qlx_Release(pages);
            Require(QlxPdf_Document_Close(target));
            Require(QlxPdf_Document_Close(source));
        }
    }
    QlxSys_MemoryStreamDescriptor_Close(&output);
    QlxSys_MemoryStreamDescriptor_Close(&input);
    return 0;
}

}  // namespace CApi::Fuzzing
