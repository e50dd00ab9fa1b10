// The fonts installed on the machine, which stand in for fonts that a document
// uses but does not embed: one process-wide collection, made empty by
// CLibrary::GetInstalledFontCollection and filled on its first lookup from
// the default font folders and the folders the host application adds.
//
// Each font folder has one cache file in a folder of the user's own (created
// 0700 and used only while the user owns it and nobody else may write to it),
// so that later processes read the records instead of the font files; a font
// file whose size or modification time changed is read again.
//
// Threads: every public operation may be called from any thread. Start-up and
// added folders take the collection's lock for writing, lookups for reading;
// the collection's lock is taken before the PDF layer's settings lock, never
// after it. Fonts are never removed, so a returned pointer stays valid while
// the collection lives; it is not reference-counted.
//
// The operations are defined with the fonts they read (zidive/src/font).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "radeze/bsecoll.h"
#include "radeze/bsefile.h"
#include "radeze/bsestream.h"

namespace ZAZ {
class CBufferedInputStream;
}  // namespace ZAZ

namespace PDF {

class CFont;
class CFontCharacteristics;
class CInstalledFont;

// An ordered list of installed fonts that owns them.
class CFontCollection {
public:
    CFontCollection() = default;
    CFontCollection(const CFontCollection&) = delete;
    CFontCollection& operator=(const CFontCollection&) = delete;
    ~CFontCollection();

    // Takes ownership of font.
    void Add(CInstalledFont* font);
    // Destroys every font.
    void Clear();
    int size() const { return static_cast<int>(m_fonts.size()); }
    CInstalledFont* operator[](int i) const { return m_fonts[i]; }
    CInstalledFont* const* begin() const { return m_fonts.data(); }
    CInstalledFont* const* end() const { return m_fonts.data() + m_fonts.size(); }

private:
    std::vector<CInstalledFont*> m_fonts;
};

// Where a platform keeps its fonts: fixed folders, in order, then, where it
// has them, the user's own folders (".fonts" in the home folder, and the one
// PDFFONTDIR names, else the X11 Type 1 folder).
struct TDefaultFontFolders {
    std::span<const char* const> fixed;
    bool userFolders;
};

inline constexpr const char* kLinuxFontFolderList[] = {"/usr/share/fonts", "/usr/local/share/fonts"};
inline constexpr const char* kMacFontFolderList[] = {"/System/Library/Fonts", "/Library/Fonts"};
inline constexpr TDefaultFontFolders kLinuxFontFolders{kLinuxFontFolderList, true};
inline constexpr TDefaultFontFolders kMacFontFolders{kMacFontFolderList, false};

class CInstalledFontCollection {
public:
    // A font file found below a font folder, with what tells a changed file.
    struct TFontFile {
        std::string path;
        std::int64_t size = 0;
        // Nanoseconds since 1970.
        std::int64_t modified = 0;
    };
    using TFontFiles = std::vector<TFontFile>;

    // The cache format; older or newer files are rebuilt. Raised whenever
    // reading gives other records for the same font file, since a cached
    // file of unchanged size and time is not read again (9: Type 1 files,
    // which earlier caches list without records).
    static constexpr std::int32_t g_iVersion = 9;

    CInstalledFontCollection();
    CInstalledFontCollection(const CInstalledFontCollection&) = delete;
    CInstalledFontCollection& operator=(const CInstalledFontCollection&) = delete;
    virtual ~CInstalledFontCollection();

    // Completes start-up once: the default folders, then the folders added
    // before. Every lookup calls it first.
    void Initialize();
    // Adds a folder (the caller made sure it is one): scanned at once after
    // start-up, else at start-up. A path given before, byte for byte, is not
    // scanned again.
    void AddCustomFontDirectory(const char* path);

    // The font entered under name (case ignored, spaces not), or null.
    CInstalledFont* GetFont(const unsigned short* name);
    // A font for the two code-page words (OS/2 ulCodePageRange1 and 2; bit 22
    // asks for Symbol, bit 23 for ZapfDingbats), or null.
    CInstalledFont* GetFont(const unsigned int* codePages);
    // The installed font for the standard font at index of g_StandardFont,
    // or null.
    CInstalledFont* GetNearestStandardFont(int index);
    // The same for the standard font that best matches a simple font; null
    // for a null or CID-keyed font.
    CInstalledFont* GetNearestStandardFont(CFont* font);
    // The font of smallest penalty below 1,000,000 (the earlier on equal
    // penalties), or null.
    CInstalledFont* GetNearestFont(const CFontCharacteristics* wanted);
    // The installed font that should show a PDF font whose program is not
    // embedded, or null (logged). flags: 1 a replacement found by style
    // suffix, code pages or penalty; 4 and 8 the caller must make the text
    // bold or italic. Fonts are not synthesized yet: synthesized, used and
    // usedCount change nothing.
    CInstalledFont* GetNearestFont(CFont* font, CFontCollection* synthesized, int& flags, const bool* used,
                                   int usedCount);

    // The default folders of a platform, in the order start-up adds them,
    // whichever platform the build is for.
    static std::vector<std::string> ListDefaultDirectories(const TDefaultFontFolders& platform);

    // The cache folder: ".calvorin/Caches/Installed Fonts" in the home
    // directory, else "calvorin-<user id>/Caches/Installed Fonts" in the
    // temporary folder. Returns file.
    static ZAZ::CFile& GetCacheDirectory(ZAZ::CFile& file);
    // The cache file of an absolute folder path in the cache folder.
    static ZAZ::CFile& GetCacheFilename(ZAZ::CFile& file, const char* folder);
    // The SHA-1 digest of the files' paths, sizes and times, in order.
    // False when the digest cannot be computed.
    static bool ComputeDigest(const TFontFiles& files, unsigned char digest[20]);

protected:
    // Folder loading, in the order start-up runs it: the default folders of
    // the build's platform (kLinuxFontFolders, kMacFontFolders), then those
    // added before start-up.
    void AddDefaultDirectories();
    // The number of fonts added.
    int AddFontDirectory(const char* path);
    // Appends the font files below folder, depth first in listing order;
    // folders already visited (by device and inode) and files that are not
    // regular are skipped.
    static void ScanDirectory(const ZAZ::CFile& folder, TFontFiles& files);
    static bool IsFontFile(const ZAZ::CFile& file);
    // The fonts of the files, from the cache when it holds them unchanged,
    // else read (the cache then written anew); the number added.
    int LoadFonts(const TFontFiles& files, const char* folder);
    // Adds the fonts of one font file and appends them to added when given;
    // the number added, -1 when the stream cannot be read.
    int AddFontFile(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>& stream,
                    std::vector<const CInstalledFont*>* added);
    // Takes ownership; the font's names enter the name map, a later font
    // winning a name.
    void AddFont(CInstalledFont* font);
    void ApplyFontsIni();

    std::atomic<bool> m_bInitialized{false};

private:
    // Initialize, then the name map under the read lock.
    CInstalledFont* FindName(const unsigned short* name);

    CFontCollection m_fonts;
    ZAZ::CCIPtrMap<unsigned short*, CInstalledFont*> m_names;
    ZAZ::CStringArray<char*> m_aScannedFolders;
    ZAZ::CStringArray<char*> m_aPendingFolders;
};

}  // namespace PDF
