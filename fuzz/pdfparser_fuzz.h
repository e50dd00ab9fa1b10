// The value-parser path that pdfparser_fuzzer feeds. The first byte says
// whether the parser has a file (so that references resolve to its numbered
// objects), whether the input is first loaded as object 1 0 at position 0,
// and whether the file validates PDF/A (bit 2; bit 3 chooses PDF/A-2b over
// PDF/A-1b), which turns on the conformance checks; the rest is PDF syntax,
// then parsed value after value to its end.
// A token that starts no value is stepped over. More values than bytes (a
// parse that consumes nothing) aborts; so does anything the sanitizers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "file/pdfparser.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "zidive/file/pdffile.h"

namespace PDF::Fuzzing {

inline int FuzzPDFParser(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::unique_ptr<CFile> file;
    if (data[0] & 1) file = std::make_unique<CFile>(nullptr);
    if (file && (data[0] & 4)) file->SetValidateCompliance((data[0] & 8) ? ePDFA2b : ePDFA1b, false);
    ++data;
    --size;
    ZAZ::CObjectPtr<ZAZ::CMemoryStream> memory =
        new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size));
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> input =
        new ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(memory.Get()), false, 8192);
    CParser parser(file.get(), input);
    if (file && (data[-1] & 2)) {
        file->GetXRefTable().AddNewEntry(1, 0, 0, -1, -1);
        parser.ParseObject(file->GetObject(1, 0));
        parser.Seek(0);
    }
    CScanner& scanner = parser.GetScanner();
    scanner.GetToken();
    std::size_t count = 0;
    while (scanner.m_token != CScanner::eTokenEOF) {
        if (++count > size + 1) std::abort();
        const CScanner::TToken token = scanner.m_token;
        if ((token >= CScanner::eTokenNull && token <= CScanner::eTokenArrayBegin) ||
            token == CScanner::eTokenDictBegin)
            parser.ParseValue();
        else
            scanner.GetToken();
    }
    return 0;
}

}  // namespace PDF::Fuzzing
