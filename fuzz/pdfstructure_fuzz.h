// The file-structure path that pdfstructure_fuzzer feeds: the first byte
// chooses the validation (bit 0 PDF/A-1b, else bit 1 PDF/A-2b) and an FDF
// header (bit 2); the rest is the file. Its header and last startxref are
// read, then the chain of revisions is walked as opening walks it: each
// revision's trailer, its table or cross-reference stream, the stream of a
// hybrid file and the previous revision, each position once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include "file/pdfparser.h"
#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"

namespace PDF::Fuzzing {

// A position written as an integer in the trailer; -1 for anything else.
inline long long TrailerPosition(const CObjectPtr& trailer, const char* key) {
    const CObjectPtr value = trailer->GetEntry(key);
    return value != nullptr && value->GetType() == eInteger ? value->Tell() : -1;
}

// Reads the section whose trailer stands at position.
inline void LoadSection(CParser& parser, CFile& file, CObjectPtr& trailer, long long position) {
    if (trailer->IsStream())
        parser.ParseXRefStm(trailer, file.GetXRefTable());
    else
        parser.ParseXRef(position, file.GetXRefTable(), nullptr);
}

inline int FuzzPDFStructure(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    CFile file(nullptr);
    if (flags & 1)
        file.SetValidateCompliance(ePDFA1b, false);
    else if (flags & 2)
        file.SetValidateCompliance(ePDFA2b, false);
    file.SetStream(CByteStreamPtr(new ZAZ::CMemoryStream(data + 1, static_cast<unsigned long>(size - 1))),
                   false);
    CParser parser(&file);
    parser.ParseHeader((flags & 4) != 0);
    long long position = -1;
    parser.ParseTrailer(position);
    std::unordered_set<long long> visited;
    while (position >= 0 && visited.insert(position).second) {
        CObjectPtr trailer = parser.GetTrailerDictionary(position);
        if (trailer == nullptr) break;
        LoadSection(parser, file, trailer, position);
        const long long hybrid = TrailerPosition(trailer, "XRefStm");
        if (hybrid > 0 && visited.insert(hybrid).second) {
            CObjectPtr stream = parser.GetTrailerDictionary(hybrid);
            if (stream != nullptr) LoadSection(parser, file, stream, hybrid);
        }
        position = TrailerPosition(trailer, "Prev");
    }
    return 0;
}

}  // namespace PDF::Fuzzing
