// The installed-font cache: one file per font folder in a cache folder of the
// user's own, holding for each font file its path, size and modification time
// and the records read from it. All integers little-endian:
//
//   1   format version (CInstalledFontCollection::g_iVersion)
//   4   size of the characteristics record (72)
//   4   digest length n (20)
//   n   SHA-1 of the font files' paths, sizes and times in scan order
//   4   number of font files
//   per font file: 4 path length L, L + 1 path bytes with a 0 byte, 8 size,
//   8 modification time (ns), 4 number of records, the records.
//
// A record: the 72-byte characteristics, the font file path as above (nothing
// after the length when it is 0), family, style and font name as strings, the
// number of further names and the further names. A string is a 32-bit length
// m in UTF-16 units, then, when m is above 0, m units and a 0 unit.
//
// Every length is checked against the bytes left before anything is
// allocated for it. A cache is written under a temporary name and renamed
// over the old one, so a reader never sees a half-written file.
#include "font/pdfinstalledfontcache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "radeze/bsebufferedstream.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsehashopenssl.h"
#include "radeze/bselog.h"
#include "zidive/font/pdfinstalledfont.h"

namespace PDF {

namespace {

using ZAZ::CBufferedInputStream;
using ZAZ::CBufferedOutputStream;
using ZAZ::Logging::sz_Zidive;

constexpr std::int32_t kCharacteristicsSize = sizeof(CFontCharacteristics);
constexpr std::int32_t kDigestSize = 20;
// The file name keeps the digest of the first format's version, so that a
// newer format replaces an older cache of the same folder instead of leaving
// it beside.
constexpr std::int32_t kFileNameVersion = 7;
constexpr int kCacheBufferSize = 8192;
// The characteristics image: eight doubles, then eight flags.
constexpr int kCharacteristicsNumbers = 64;

const char* const kWriteError = "Error writing to font cache.";
const char* const kReadError = "Error reading from font cache";
const char* const kCountError = "Invalid number of fonts in cache.";

// Bytes between the stream's position and its end.
std::uint64_t BytesLeft(CBufferedInputStream& stream) {
    const long long length = stream.GetLength();
    const long long position = stream.Tell();
    return length > position && position >= 0 ? static_cast<std::uint64_t>(length - position) : 0;
}

bool ReadInt32(CBufferedInputStream& stream, std::int32_t& value) {
    unsigned char bytes[4];
    if (stream.ReadAll(bytes, 4) != 4) return false;
    value = static_cast<std::int32_t>(std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 |
                                      std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24);
    return true;
}

bool ReadInt64(CBufferedInputStream& stream, std::int64_t& value) {
    unsigned char bytes[8];
    if (stream.ReadAll(bytes, 8) != 8) return false;
    std::uint64_t result = 0;
    for (int i = 7; i >= 0; --i) result = result << 8 | bytes[i];
    value = static_cast<std::int64_t>(result);
    return true;
}

// A count of items of at least itemSize bytes each that the rest of the data
// can hold; false for a negative or larger count.
bool ReadCount(CBufferedInputStream& stream, std::uint64_t itemSize, std::int32_t& count) {
    return ReadInt32(stream, count) && count >= 0 &&
           static_cast<std::uint64_t>(count) <= BytesLeft(stream) / itemSize;
}

// A length-prefixed 8-bit path with its 0 byte; empty for length 0.
bool ReadPath(CBufferedInputStream& stream, ZAZ::CBasicString<char>& path) {
    std::int32_t length;
    if (!ReadCount(stream, 1, length)) return false;
    path.Clear();
    if (length == 0) return true;
    std::string bytes(static_cast<std::size_t>(length) + 1, '\0');
    if (stream.ReadAll(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size()) != bytes.size() ||
        bytes.back() != 0)
        return false;
    path.Set(bytes.data(), static_cast<unsigned long>(length));
    return true;
}

bool WritePath(CBufferedOutputStream& stream, const char* path, std::size_t length) {
    if (!stream.WriteLong(static_cast<unsigned int>(length))) return false;
    return length == 0 || stream.WriteAll(reinterpret_cast<const unsigned char*>(path), length + 1);
}

}  // namespace

bool writeString(CBufferedOutputStream* stream, const unsigned short* text) {
    const std::size_t length =
        text != nullptr ? std::char_traits<char16_t>::length(reinterpret_cast<const char16_t*>(text)) : 0;
    bool written = stream->WriteLong(static_cast<unsigned int>(length));
    for (std::size_t i = 0; written && length != 0 && i <= length; ++i) written = stream->WriteShort(text[i]);
    if (!written) CVRN_LOG_ERROR(sz_Zidive, kWriteError);
    return written;
}

bool readString(CBufferedInputStream* stream, ZAZ::CBasicString<unsigned short>& text) {
    std::int32_t length;
    text.Clear();
    if (!ReadCount(*stream, 2, length)) return false;
    if (length == 0) return true;
    text.EnsureCapacity(static_cast<unsigned long>(length));
    unsigned short* units = text;
    for (std::int32_t i = 0; i <= length; ++i) {
        const int unit = stream->ReadShort();
        if (unit < 0) return false;
        units[i] = static_cast<unsigned short>(unit);
    }
    units[length] = 0;
    text.AdjustLength(static_cast<unsigned long>(length));
    return true;
}

// ---------------------------------------------------------------------------
// Records

bool CInstalledFont::SaveToCache(CBufferedOutputStream* stream) const {
    const CFontCharacteristics& characteristics = *this;
    bool written =
        stream->WriteAll(reinterpret_cast<const unsigned char*>(&characteristics), kCharacteristicsSize) &&
        WritePath(*stream, m_path, m_path.size());
    if (!written) {
        CVRN_LOG_ERROR(sz_Zidive, kWriteError);
        return false;
    }
    if (!writeString(stream, m_family) || !writeString(stream, m_style) || !writeString(stream, m_name))
        return false;
    written = stream->WriteLong(static_cast<unsigned int>(m_aFurtherNames.size()));
    if (!written) CVRN_LOG_ERROR(sz_Zidive, kWriteError);
    for (int i = 0; written && i < m_aFurtherNames.size(); ++i)
        written = writeString(stream, m_aFurtherNames[i]);
    return written;
}

// The flags are stored as bytes; any byte but 0 reads as set, so that no
// other value reaches a bool.
bool CInstalledFont::LoadFromCache(CBufferedInputStream* stream) {
    unsigned char image[kCharacteristicsSize];
    if (stream->ReadAll(image, sizeof image) != sizeof image) return false;
    double numbers[kCharacteristicsNumbers / sizeof(double)];
    std::memcpy(numbers, image, sizeof numbers);
    m_codePages = 0;
    std::memcpy(&m_codePages, image, sizeof m_codePages);
    double* fields[] = {&m_ascent,   &m_descent, &m_xHeight,    &m_capHeight,
                        &m_avgWidth, &m_weight,  &m_italicAngle};
    for (int i = 0; i < 7; ++i) *fields[i] = numbers[i + 1];
    bool* flags[] = {&m_bold,   &m_italic,   &m_fixedPitch, &m_serif,
                     &m_script, &m_symbolic, &m_oldStyle,   &m_unclassified};
    for (int i = 0; i < 8; ++i) *flags[i] = image[kCharacteristicsNumbers + i] != 0;
    if (!ReadPath(*stream, m_path) || !readString(stream, m_family) || !readString(stream, m_style) ||
        !readString(stream, m_name))
        return false;
    m_aFurtherNames.Clear();
    std::int32_t count;
    if (!ReadInt32(*stream, count)) return true;
    if (count < 0 || static_cast<std::uint64_t>(count) > BytesLeft(*stream) / 4) return false;
    ZAZ::CBasicString<unsigned short> name;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!readString(stream, name)) return false;
        m_aFurtherNames.Add(name);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Where the cache lives

namespace {

// The folders from the home or temporary folder down to the cache folder.
constexpr int kCacheLevels = 3;

// Only a folder of this user's that nobody else may write to keeps a cache:
// elsewhere another user could plant records naming devices or FIFOs, or
// swap the file under a reader.
bool IsOwnFolder(const char* path) {
    struct stat info;
    return lstat(path, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The cache folder's levels, top first; with create, the missing ones are
// made 0700. False when one is missing or not the user's own.
bool SecureCacheDirectory(const ZAZ::CFile& folder, bool create) {
    ZAZ::CFile levels[kCacheLevels] = {folder, folder, folder};
    for (int i = kCacheLevels - 2; i >= 0; --i) levels[i].SetParentOf(levels[i + 1]);
    for (const ZAZ::CFile& level : levels) {
        if (!level) return false;
        if (create && mkdir(level.GetPath(), 0700) != 0 && errno != EEXIST) return false;
        if (!IsOwnFolder(level.GetPath())) {
            if (create)
                CVRN_LOG_ERROR(sz_Zidive, "Font cache folder {} is not the user's own.", level.GetPath());
            return false;
        }
    }
    return true;
}

// A stream on the cache file when it is a regular file of the user's; never
// a link, a device or a FIFO (opening does not wait for a writer).
ZAZ::CObjectPtr<ZAZ::CFileStream> OpenCacheFile(const char* path) {
    const int descriptor = open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
        close(descriptor);
        return nullptr;
    }
    return ZAZ::CObjectPtr<ZAZ::CFileStream>(new ZAZ::CFileStream(descriptor, ZAZ::CFileStream::eRead, true));
}

void AppendLittleEndian(unsigned char* out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

ZAZ::CFile& CInstalledFontCollection::GetCacheDirectory(ZAZ::CFile& file) {
    ZAZ::CFile home;
    home.SetUserHomeDirectory();
    if (home) return file = ZAZ::CFile(home, ".calvorin", "Caches", "Installed Fonts", nullptr);
    ZAZ::CFile temporary;
    temporary.SetTempDirectory();
    const std::string own = "calvorin-" + std::to_string(geteuid());
    return file = ZAZ::CFile(temporary, own.c_str(), "Caches", "Installed Fonts", nullptr);
}

ZAZ::CFile& CInstalledFontCollection::GetCacheFilename(ZAZ::CFile& file, const char* folder) {
    unsigned char prefix[12];
    AppendLittleEndian(prefix, kFileNameVersion, 4);
    AppendLittleEndian(prefix + 4, kCharacteristicsSize, 8);
    unsigned char digest[kDigestSize];
    ZAZ::CHashSHA1 hash;
    const bool hashed = hash.BeginHash() && hash.ContinueHash(prefix, sizeof prefix) &&
                        hash.ContinueHash(folder, std::strlen(folder)) && hash.EndHash(digest);
    if (!hashed) return file = ZAZ::CFile();
    char name[2 * kDigestSize + 5];
    for (int i = 0; i < kDigestSize; ++i) std::snprintf(name + 2 * i, 3, "%02X", digest[i]);
    std::strcpy(name + 2 * kDigestSize, ".dat");
    ZAZ::CFile directory;
    GetCacheDirectory(directory);
    return file = ZAZ::CFile(directory, name, nullptr);
}

bool CInstalledFontCollection::ComputeDigest(const TFontFiles& files, unsigned char digest[20]) {
    ZAZ::CHashSHA1 hash;
    bool hashed = hash.BeginHash();
    for (const TFontFile& file : files) {
        unsigned char numbers[20];
        AppendLittleEndian(numbers, file.path.size(), 4);
        AppendLittleEndian(numbers + 4, static_cast<std::uint64_t>(file.size), 8);
        AppendLittleEndian(numbers + 12, static_cast<std::uint64_t>(file.modified), 8);
        hashed = hashed && hash.ContinueHash(numbers, 4) &&
                 hash.ContinueHash(file.path.data(), file.path.size()) && hash.ContinueHash(numbers + 4, 16);
    }
    return hashed && hash.EndHash(digest);
}

// ---------------------------------------------------------------------------
// Reading and writing a cache file

std::unique_ptr<CInstalledFontCache> CInstalledFontCache::Read(const ZAZ::CFile& cacheFile) {
    if (!cacheFile || !SecureCacheDirectory(ZAZ::CFile().SetParentOf(cacheFile), false)) return nullptr;
    const ZAZ::CObjectPtr<ZAZ::CFileStream> file = OpenCacheFile(cacheFile.GetPath());
    if (!file) return nullptr;
    const ZAZ::CObjectPtr<CBufferedInputStream> stream(
        new CBufferedInputStream(file, false, kCacheBufferSize));
    return Read(*stream);
}

std::unique_ptr<CInstalledFontCache> CInstalledFontCache::Read(CBufferedInputStream& stream) {
    stream.SetBigEndian(false);
    const int version = stream.ReadChar();
    if (version != CInstalledFontCollection::g_iVersion) {
        CVRN_LOG_ERROR(sz_Zidive, "Font cache has incompatible version.");
        return nullptr;
    }
    std::int32_t value;
    if (!ReadInt32(stream, value) || value != kCharacteristicsSize) {
        CVRN_LOG_ERROR(sz_Zidive, "Font cache has incompatible size of font characteristics structure.");
        return nullptr;
    }
    if (!ReadInt32(stream, value) || value != kDigestSize) {
        CVRN_LOG_ERROR(sz_Zidive, "Font cache has incompatible digest length.");
        return nullptr;
    }
    auto cache = std::make_unique<CInstalledFontCache>();
    if (stream.ReadAll(cache->m_digest, kDigestSize) != kDigestSize || !ReadInt32(stream, value) ||
        value == -1) {
        CVRN_LOG_ERROR(sz_Zidive, kReadError);
        return nullptr;
    }
    // A path, size, time and record count at least.
    constexpr std::uint64_t kMinFileEntry = 4 + 8 + 8 + 4;
    if (value < 0 || static_cast<std::uint64_t>(value) > BytesLeft(stream) / kMinFileEntry ||
        !cache->ReadFiles(stream, value) || stream.ReadChar() != -1) {
        CVRN_LOG_ERROR(sz_Zidive, kCountError);
        return nullptr;
    }
    return cache;
}

// Each record must name the file it is cached under.
bool CInstalledFontCache::ReadFiles(CBufferedInputStream& stream, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) {
        ZAZ::CBasicString<char> path;
        TFile file;
        std::int32_t records;
        if (!ReadPath(stream, path) || path.empty() || !ReadInt64(stream, file.size) ||
            !ReadInt64(stream, file.modified) || !ReadCount(stream, kCharacteristicsSize, records))
            return false;
        for (std::int32_t j = 0; j < records; ++j) {
            auto font = std::make_unique<CInstalledFont>();
            if (!font->LoadFromCache(&stream) || std::strcmp(font->m_path, path) != 0) return false;
            file.fonts.push_back(std::move(font));
        }
        m_files.emplace(std::string(path, path.size()), std::move(file));
    }
    return true;
}

std::vector<std::unique_ptr<CInstalledFont>>* CInstalledFontCache::Find(
    const CInstalledFontCollection::TFontFile& file) {
    const auto found = m_files.find(file.path);
    if (found == m_files.end() || found->second.size != file.size || found->second.modified != file.modified)
        return nullptr;
    return &found->second.fonts;
}

bool CInstalledFontCache::Write(CBufferedOutputStream& stream,
                                const CInstalledFontCollection::TFontFiles& files,
                                const std::vector<std::vector<const CInstalledFont*>>& fonts) {
    unsigned char digest[kDigestSize];
    stream.SetBigEndian(false);
    if (!CInstalledFontCollection::ComputeDigest(files, digest) ||
        !stream.WriteChar(CInstalledFontCollection::g_iVersion) || !stream.WriteLong(kCharacteristicsSize) ||
        !stream.WriteLong(kDigestSize) || !stream.WriteAll(digest, kDigestSize) ||
        !stream.WriteLong(static_cast<unsigned int>(files.size())))
        return false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const CInstalledFontCollection::TFontFile& file = files[i];
        if (!WritePath(stream, file.path.c_str(), file.path.size()) || !stream.WriteInt64(file.size) ||
            !stream.WriteInt64(file.modified) ||
            !stream.WriteLong(static_cast<unsigned int>(fonts[i].size())))
            return false;
        for (const CInstalledFont* font : fonts[i]) {
            if (!font->SaveToCache(&stream)) return false;
        }
    }
    return stream.Flush();
}

bool CInstalledFontCache::Write(const ZAZ::CFile& cacheFile,
                                const CInstalledFontCollection::TFontFiles& files,
                                const std::vector<std::vector<const CInstalledFont*>>& fonts) {
    ZAZ::CFile folder;
    folder.SetParentOf(cacheFile);
    if (!cacheFile || !SecureCacheDirectory(folder, true)) {
        CVRN_LOG_ERROR(sz_Zidive, "Error creating font cache {}.", cacheFile ? cacheFile.GetPath() : "");
        return false;
    }
    std::string temporary = std::string(cacheFile.GetPath()) + ".XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) {
        CVRN_LOG_ERROR(sz_Zidive, "Error creating font cache {}.", cacheFile.GetPath());
        return false;
    }
    bool written;
    {
        const ZAZ::CObjectPtr<ZAZ::CFileStream> file(
            new ZAZ::CFileStream(descriptor, ZAZ::CFileStream::eWrite, true));
        const ZAZ::CObjectPtr<CBufferedOutputStream> stream(
            new CBufferedOutputStream(file, false, kCacheBufferSize));
        written = Write(*stream, files, fonts);
    }
    if (!written) {
        CVRN_LOG_ERROR(sz_Zidive, kWriteError);
    } else if (std::rename(temporary.c_str(), cacheFile.GetPath()) == 0) {
        return true;
    } else {
        CVRN_LOG_ERROR(sz_Zidive, "Error creating font cache {}.", cacheFile.GetPath());
    }
    unlink(temporary.c_str());
    return false;
}

}  // namespace PDF
