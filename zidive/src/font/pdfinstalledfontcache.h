// The contents of one installed-font cache file: for each font file its size,
// modification time and records. Used by the installed-font collection under
// its write lock; read from untrusted bytes (a damaged file is refused whole).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bsefile.h"
#include "zidive/font/pdfinstalledfont.h"
#include "zidive/object/pdffontcollection.h"

namespace PDF {

class CInstalledFontCache {
public:
    // The cache in cacheFile, which must lie in the user's own cache folder
    // and be a regular file of the user's; null when it is missing or
    // refused (logged, except a missing file).
    static std::unique_ptr<CInstalledFontCache> Read(const ZAZ::CFile& cacheFile);
    // The cache in the stream; null when it is refused (logged).
    static std::unique_ptr<CInstalledFontCache> Read(ZAZ::CBufferedInputStream& stream);

    // Writes the files with the fonts read from each (fonts[i] from
    // files[i]) under a temporary name in the cache folder, made when
    // missing, and renames it to cacheFile. False, logged, when the folder
    // is not the user's own or a write fails; no file is left then.
    static bool Write(const ZAZ::CFile& cacheFile, const CInstalledFontCollection::TFontFiles& files,
                      const std::vector<std::vector<const CInstalledFont*>>& fonts);
    static bool Write(ZAZ::CBufferedOutputStream& stream, const CInstalledFontCollection::TFontFiles& files,
                      const std::vector<std::vector<const CInstalledFont*>>& fonts);

    // The cached records of a file of unchanged size and time, for the
    // caller to take; null otherwise.
    std::vector<std::unique_ptr<CInstalledFont>>* Find(const CInstalledFontCollection::TFontFile& file);
    const unsigned char* GetDigest() const { return m_digest; }

private:
    struct TFile {
        std::int64_t size = 0;
        std::int64_t modified = 0;
        std::vector<std::unique_ptr<CInstalledFont>> fonts;
    };

    bool ReadFiles(ZAZ::CBufferedInputStream& stream, std::int32_t count);

    unsigned char m_digest[20] = {};
    std::unordered_map<std::string, TFile> m_files;
};

// One string of a cache record each way; the length read is bounded by the
// bytes left.
bool writeString(ZAZ::CBufferedOutputStream* stream, const unsigned short* text);
bool readString(ZAZ::CBufferedInputStream* stream, ZAZ::CBasicString<unsigned short>& text);

}  // namespace PDF
