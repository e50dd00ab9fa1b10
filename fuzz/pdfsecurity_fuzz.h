// The decryption path that pdfsecurity_fuzzer feeds: the input opened as a
// PDF file, its Encrypt dictionary read by the security handler, the
// password tried as the user's and the owner's (empty, "user", "owner"), and
// every object loaded after each accepted password: strings decrypted with
// their object's key, stream data through the decrypting window. Anything
// the sanitizers see aborts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pdffile_fuzz.h"
#include "radeze/bsememorystream.h"
#include "zidive/pdffile.h"
#include "zidive/pdfstring.h"

namespace PDF::Fuzzing {

inline int FuzzPDFSecurity(const std::uint8_t* data, std::size_t size) {
    const CByteStreamPtr input(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)));
    CFile file(nullptr);
    if (!file.Open(input, false) || !file.IsEncrypted()) return 0;
    for (const char* password : {"", "user", "owner"}) {
        if (!file.Authenticate(CTextString(password))) continue;
        LoadEveryObject(file);
        file.GetObjectStreams();
    }
    file.Close();
    return 0;
}

}  // namespace PDF::Fuzzing
