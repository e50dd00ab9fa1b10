// The installed-font path that fontcache_fuzzer feeds and the regression test
// replays: the data read as an installed-font cache file (every record of an
// accepted cache must name the file it is kept under), then as a font file
// of the font folders: its collection header, each listed font at its offset,
// the first one found by name, and the file as one font. A font is usable
// exactly when it got a name; anything else aborts, and so does anything the
// sanitizers see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "font/pdfinstalledfontcache.h"
#include "radeze/bsememorystream.h"
#include "zidive/font/pdfinstalledfont.h"

namespace PDF::Fuzzing {

inline ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> FontCacheInput(const std::uint8_t* data, std::size_t size,
                                                                 bool bigEndian) {
    return new ZAZ::CBufferedInputStream(new ZAZ::CMemoryStream(data, static_cast<unsigned long>(size)),
                                         bigEndian, 8192);
}

inline void CheckInstalledFont(const CInstalledFont& font) {
    if (font.IsUsable() != !font.m_name.empty()) std::abort();
}

inline int FuzzFontCache(const std::uint8_t* data, std::size_t size) {
    CInstalledFontCache::Read(*FontCacheInput(data, size, false));
    const auto stream = FontCacheInput(data, size, true);
    const CTrueTypeCollection collection(stream.Get());
    for (const CTrueTypeCollection::SEntry& entry : collection.GetEntries()) {
        CheckInstalledFont(CInstalledFont(stream, entry.offset));
    }
    if (const CTrueTypeCollection::SEntry* first = collection.GetEntry(nullptr)) {
        CheckInstalledFont(CInstalledFont(stream, static_cast<const unsigned short*>(first->name)));
    }
    CheckInstalledFont(CInstalledFont(stream, static_cast<const unsigned short*>(nullptr)));
    return 0;
}

}  // namespace PDF::Fuzzing
