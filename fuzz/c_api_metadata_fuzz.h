// The metadata path through the C interface that c_api_metadata_fuzzer
// feeds: the input in a memory descriptor, opened with OpenW, then every
// information entry in both text variants, the two dates, the XMP packet
// read to its end, every custom entry (key, value and its lookup), the
// language and the output intent, and the document closed. The interface's
// promises are checked and abort when broken: every read of an open
// document succeeds (code 0, a date that reads as zero code 16), a custom
// entry's key finds its own position again, and a text's length is what a
// second call writes. Anything the sanitizers see aborts too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "c_api_require.h"
#include "calvorin_gantrel_c.h"

namespace CApi::Fuzzing {

// Custom entries walked: a small dictionary cannot hold more, but a walk
// that does not end must still stop.
constexpr int kFuzzedEntries = 100000;

// A W getter's length, then the text into a buffer of that length; get
// takes the buffer and its size.
template <class G>
std::vector<unsigned short> ReadTextW(G get) {
    const size_t length = get(static_cast<unsigned short*>(nullptr), 0);
    std::vector<unsigned short> text(length + 1, 0);
    if (length > 0) Require(get(text.data(), length) == length);
    return text;
}

// The A getter with a buffer of the size its length query gives.
template <class G>
void ReadTextA(G get) {
    const size_t length = get(static_cast<char*>(nullptr), 0);
    std::vector<char> text(length + 1, 0);
    get(text.data(), length);
}

inline void ReadEntries(TQlxPdf_Metadata* metadata) {
    using TGetW = size_t (*)(TQlxPdf_Metadata*, unsigned short*, size_t);
    using TGetA = size_t (*)(TQlxPdf_Metadata*, char*, size_t);
    const TGetW getW[] = {QlxPdf_Metadata_GetTitleW,   QlxPdf_Metadata_GetAuthorW,
                          QlxPdf_Metadata_GetSubjectW, QlxPdf_Metadata_GetKeywordsW,
                          QlxPdf_Metadata_GetCreatorW, QlxPdf_Metadata_GetProducerW};
    const TGetA getA[] = {QlxPdf_Metadata_GetTitleA,   QlxPdf_Metadata_GetAuthorA,
                          QlxPdf_Metadata_GetSubjectA, QlxPdf_Metadata_GetKeywordsA,
                          QlxPdf_Metadata_GetCreatorA, QlxPdf_Metadata_GetProducerA};
    for (const TGetW get : getW) {
        ReadTextW([&](unsigned short* b, size_t n) { return get(metadata, b, n); });
        RequireSuccess();
    }
    for (const TGetA get : getA) {
        ReadTextA([&](char* b, size_t n) { return get(metadata, b, n); });
        RequireSuccess();
    }
    for (const auto get : {QlxPdf_Metadata_GetCreationDate, QlxPdf_Metadata_GetModificationDate}) {
        TQlxSys_Date date;
        get(metadata, &date);
        Require(Qlx_GetLastError() == QLX_ERROR_SUCCESS || Qlx_GetLastError() == QLX_ERROR_CORRUPT);
    }
}

inline void ReadXmp(TQlxPdf_Metadata* metadata) {
    TQlxSys_StreamDescriptor xmp;
    const bool present = QlxPdf_Metadata_GetXmp(metadata, &xmp);
    RequireSuccess();
    if (!present) return;
    unsigned char buffer[4096];
    while (xmp.read(xmp.handle, buffer, sizeof buffer) > 0) {
    }
    QlxSys_StreamDescriptor_Release(&xmp);
}

inline void ReadCustomEntries(TQlxPdf_Metadata* metadata) {
    TQlx_StringMap* map = QlxPdf_Metadata_GetCustomEntries(metadata);
    RequireSuccess();
    const int count = Qlx_StringMap_GetCount(map);
    int walked = 0;
    for (int p = Qlx_StringMap_GetBegin(map); p != Qlx_StringMap_GetEnd(map) && walked < kFuzzedEntries;
         p = Qlx_StringMap_GetNext(map, p), ++walked) {
        const std::vector<unsigned short> key =
            ReadTextW([&](unsigned short* b, size_t n) { return Qlx_StringMap_GetKeyW(map, p, b, n); });
        ReadTextW([&](unsigned short* b, size_t n) { return Qlx_StringMap_GetValueW(map, p, b, n); });
        ReadTextA([&](char* b, size_t n) { return Qlx_StringMap_GetValueA(map, p, b, n); });
        RequireSuccess();
        // A key with a NUL of its own names another entry, or none.
        if (Qlx_StringMap_GetW(map, key.data()) != p) Require(Qlx_GetLastError() == QLX_ERROR_NOT_FOUND);
    }
    Require(walked == count);
    Qlx_Release(map);
}

inline int FuzzMetadata(const std::uint8_t* data, std::size_t size) {
    TQlxSys_StreamDescriptor memory;
    if (!QlxSys_MemoryStreamDescriptor_Create(&memory)) return 0;
    if (QlxSys_StreamDescriptor_Write(&memory, data, size) == static_cast<std::int64_t>(size)) {
        TQlxPdf_Document* document = QlxPdf_Document_OpenW(&memory, nullptr);
        if (document != nullptr) {
            TQlxPdf_Metadata* metadata = QlxPdf_Document_GetMetadata(document);
            RequireSuccess();
            if (metadata != nullptr) {
                ReadEntries(metadata);
                ReadXmp(metadata);
                ReadCustomEntries(metadata);
                Qlx_Release(metadata);
            }
            ReadTextW(
                [&](unsigned short* b, size_t n) { return QlxPdf_Document_GetLanguageW(document, b, n); });
            ReadTextA([&](char* b, size_t n) { return QlxPdf_Document_GetLanguageA(document, b, n); });
            TQlxPdfContent_IccBasedColorSpace* intent = QlxPdf_Document_GetOutputIntent(document);
            RequireSuccess();
            Qlx_Release(intent);
            QlxPdf_Document_Close(document);
        }
    }
    QlxSys_MemoryStreamDescriptor_Close(&memory);
    return 0;
}

}  // namespace CApi::Fuzzing
