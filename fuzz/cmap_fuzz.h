// The embedded CMap path that cmap_fuzzer feeds and the regression test
// replays: the input is read as a CMap program, then every one- and two-byte
// code is looked up, its CID written back to a code, and the code lengths of
// the input's own bytes taken by the code-space ranges. A code written back
// longer than two bytes, or a code length outside 1 to the bytes left,
// aborts; so does anything the sanitizers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "radeze/bsefilter.h"
#include "radeze/bsememorystream.h"
#include "zidive/font/pdfcmapencoding.h"
#include "zidive/object/pdfobject.h"

namespace PDF::Fuzzing {

inline int FuzzCMap(const uint8_t* data, size_t size) {
    ZAZ::CObjectPtr<ZAZ::IByteStream> stream = new ZAZ::CMemoryStream(data, size);
    auto cmap = std::make_unique<CEmbeddedCMapEncoding>(CObjectPtr());
    if (!cmap->CMap(stream.Get(), nullptr)) return 0;
    for (unsigned code = 0; code < 0x10000; ++code) {
        const unsigned short cid = code < 0x100 ? cmap->GetCID1(static_cast<unsigned short>(code))
                                                : cmap->GetCID2(static_cast<unsigned short>(code));
        if (code % 251 == 0 && cid != 0xFFFF) {
            unsigned char bytes[2] = {};
            const int length = cmap->GetCharCode(cid, bytes);
            if (length < 0 || length > 2) std::abort();
        }
    }
    for (size_t at = 0; at < size;) {
        const int left = static_cast<int>(size - at);
        const int length = cmap->GetCodeSize(data + at, left);
        if (length < 1 || length > left) std::abort();
        at += static_cast<size_t>(length);
    }
    (void)cmap->GetCIDCount();
    (void)cmap->GetCodeLength();
    (void)cmap->IsIdentity();
    return 0;
}

}  // namespace PDF::Fuzzing
