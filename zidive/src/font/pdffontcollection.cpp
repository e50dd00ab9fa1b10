/*
 * Finds the fonts installed on the machine and picks one of them for a name, a code-page mask, a
 * set of characteristics or a PDF font. The first lookup scans the default and queued folders,
 * takes font records from a cache file or reads the font files, and enters the fonts into an
 * owning list and a name map. Adding folders writes both under the write lock, while lookups run
 * Initialize first and then search under the read lock. For a PDF font the search goes from names
 * through substitution tables and code pages to the lowest penalty.
 */
#include "zidive/object/pdffontcollection.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "font/pdfinstalledfontcache.h"
#include "radeze/bsecharset.h"
#include "radeze/bsefilefinder.h"
#include "radeze/bsefilestream.h"
#include "radeze/bselog.h"
#include "radeze/bsethread.h"
#include "zidive/font/pdffont.h"
#include "zidive/font/pdffonttables.h"
#include "zidive/font/pdfinstalledfont.h"
#include "zidive/object/pdfencoding.h"
#include "zidive/object/pdflibrary.h"

namespace PDF {

namespace {

using ZAZ::Logging::sz_Zidive;
using TText = ZAZ::CBasicString<unsigned short>;

// Guards the installed-font collection: written by start-up and added
// folders, read by every lookup. Not the settings lock; taken before it.
ZAZ::CReadWriteSection g_fontsSection;

// Holds the section for reading until the scope ends. Initialize() has to run before one of these
// is made, because it may take the write lock and could then wait for its own thread's read lock.
class CReadLock {
public:
    CReadLock() { g_fontsSection.EnterRead(); }
    ~CReadLock() { g_fontsSection.LeaveRead(); }
    CReadLock(const CReadLock&) = delete;
    CReadLock& operator=(const CReadLock&) = delete;
};

// Held by Initialize and AddCustomFontDirectory while folders load, so the helpers they call must
// neither lock again nor use a lookup such as GetFont, which starts with Initialize.
class CWriteLock {
public:
    CWriteLock() { g_fontsSection.EnterWrite(); }
    ~CWriteLock() { g_fontsSection.LeaveWrite(); }
    CWriteLock(const CWriteLock&) = delete;
    CWriteLock& operator=(const CWriteLock&) = delete;
};

constexpr const char* kFontExtensions[] = {"ttf", "ttc", "otf", "otc", "pfb", "pfa"};
constexpr unsigned long kFontFileBuffer = 8192;
// Keys and values of the fonts ini are cut like the names they map.
constexpr unsigned long kMaxIniName = 79;
constexpr unsigned long kMaxWorkingName = 255;
// Upper bound for the penalty search: a font whose penalty is 1000000 or more is not returned,
// even when it is the only one.
constexpr double kNoFit = 1000000;

const unsigned short* Units(const char16_t* text) {
    return reinterpret_cast<const unsigned short*>(text);
}

// text without spaces, at most limit units.
TText WithoutSpaces(const unsigned short* text, unsigned long limit) {
    TText result;
    // The limit counts the units kept, not those read: "A B C" with a limit of 2 gives "AB". A
    // null text gives an empty string, and blanks other than 0x20 stay.
    for (; text != nullptr && *text != 0 && result.size() < limit; ++text) {
        if (*text != 0x20) result += TText(text, 1);
    }
    return result;
}

std::int64_t Nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The folders of a scan, by device and inode, so that a link back into a
// folder being scanned cannot repeat its files.
using TVisited = std::set<std::pair<dev_t, ino_t>>;

void ScanFolder(const ZAZ::CFile& folder, CInstalledFontCollection::TFontFiles& files, TVisited& visited,
                bool (*isFontFile)(const ZAZ::CFile&)) {
    struct stat info;
    // stat follows links, so a linked folder is scanned like a real one. The insertion stands
    // last: it records only a folder that exists, and finding the pair already there ends the
    // recursion.
    if (stat(folder.GetPath(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        !visited.emplace(info.st_dev, info.st_ino).second)
        return;
    // The entries are listed first and the listing closed before descending,
    // so a deep tree holds one open folder at a time.
    std::vector<ZAZ::CFile> entries;
    for (ZAZ::CFileFinder finder(folder, false, nullptr); finder.WasFound(); finder.FindNextFile())
        entries.push_back(finder.GetFile());
    for (const ZAZ::CFile& entry : entries) {
        if (stat(entry.GetPath(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            ScanFolder(entry, files, visited, isFontFile);
        } else if (S_ISREG(info.st_mode) && isFontFile(entry)) {
            files.push_back(
                {entry.GetPath(), static_cast<std::int64_t>(info.st_size), Nanoseconds(info.st_mtim)});
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The font list

CFontCollection::~CFontCollection() {
    Clear();
}

// Takes ownership at the call, even when the list cannot grow: the font is then deleted here
// before the exception goes on, so a caller must not delete it again.
void CFontCollection::Add(CInstalledFont* font) {
    try {
        m_fonts.push_back(font);
    } catch (...) {
        delete font;
        throw;
    }
}

void CFontCollection::Clear() {
    for (CInstalledFont* font : m_fonts) delete font;
    m_fonts.clear();
}

// ---------------------------------------------------------------------------
// Start-up and folders

CInstalledFontCollection::CInstalledFontCollection() = default;

CInstalledFontCollection::~CInstalledFontCollection() = default;

void CInstalledFontCollection::Initialize() {
    // Cheap path for later calls. The acquire load pairs with the release store at the end, so a
    // thread that reads true here also sees the finished list and name map.
    if (m_bInitialized.load(std::memory_order_acquire)) return;
    CWriteLock lock;
    if (m_bInitialized.load(std::memory_order_relaxed)) return;
    AddDefaultDirectories();
    for (const char* folder : m_aPendingFolders) AddFontDirectory(folder);
    m_aPendingFolders.Clear();
    // Set last: other threads keep going to the lock until the folders are loaded, and if loading
    // throws, the flag stays false and the next call tries again.
    m_bInitialized.store(true, std::memory_order_release);
}

#ifndef __APPLE__
void CInstalledFontCollection::AddDefaultDirectories() {
    for (const std::string& folder : ListDefaultDirectories(kLinuxFontFolders))
        AddFontDirectory(folder.c_str());
}
#endif

std::vector<std::string> CInstalledFontCollection::ListDefaultDirectories(
    const TDefaultFontFolders& platform) {
    std::vector<std::string> folders(platform.fixed.begin(), platform.fixed.end());
    if (!platform.userFolders) return folders;
    ZAZ::CFile home;
    home.SetUserHomeDirectory();
    if (home) folders.emplace_back(ZAZ::CFile(home, ".fonts", nullptr).GetPath());
    // PDFFONTDIR takes the place of the fixed Type1 folder and does not add to it. If it is set
    // but empty, an empty path goes into the list, which AddFontDirectory ignores.
    const char* extra = std::getenv("PDFFONTDIR");
    folders.emplace_back(extra != nullptr ? extra : "/usr/lib/X11/fonts/Type1");
    return folders;
}

void CInstalledFontCollection::AddCustomFontDirectory(const char* path) {
    if (path == nullptr) return;
    // The flag is tested under the lock, so a folder cannot slip into the queue after Initialize
    // has walked it but before the flag is set; it would then never be scanned.
    CWriteLock lock;
    if (m_bInitialized.load(std::memory_order_relaxed)) {
        AddFontDirectory(path);
    } else {
        m_aPendingFolders.Add(path);
    }
}

int CInstalledFontCollection::AddFontDirectory(const char* path) {
    // Find gives size() for a path that is not in the list. Null, empty and already scanned paths
    // return 0; the path is looked up as given, before it is made absolute.
    if (path == nullptr || *path == 0 || m_aScannedFolders.Find(path) != m_aScannedFolders.size()) return 0;
    m_aScannedFolders.Add(path);
    ZAZ::CFile folder(path, nullptr);
    folder.MakeAbsolute();
    TFontFiles files;
    ScanDirectory(folder, files);
    return LoadFonts(files, folder.GetPath());
}

void CInstalledFontCollection::ScanDirectory(const ZAZ::CFile& folder, TFontFiles& files) {
    TVisited visited;
    if (folder) ScanFolder(folder, files, visited, &IsFontFile);
}

bool CInstalledFontCollection::IsFontFile(const ZAZ::CFile& file) {
    return std::any_of(std::begin(kFontExtensions), std::end(kFontExtensions),
                       [&file](const char* extension) { return file.HasExtension(extension, true); });
}

// Files whose size and time the cache knows take its records; the others
// are read, and then the cache is written anew.
int CInstalledFontCollection::LoadFonts(const TFontFiles& files, const char* folder) {
    ZAZ::CFile cacheFile;
    GetCacheFilename(cacheFile, folder);
    const std::unique_ptr<CInstalledFontCache> cache = CInstalledFontCache::Read(cacheFile);
    unsigned char digest[20];
    // The digest decides whether the cache is rewritten, not whether it is used. Records are still
    // taken file by file from an outdated cache: if one of three files changed, two come from the
    // cache and one is read.
    const bool current = cache != nullptr && ComputeDigest(files, digest) &&
                         std::memcmp(digest, cache->GetDigest(), sizeof digest) == 0;
    if (cache != nullptr && !current) CVRN_LOG_INFO(sz_Zidive, "Font cache is outdated (different digest).");
    std::vector<std::vector<const CInstalledFont*>> fonts(files.size());
    int added = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (auto* cached = cache != nullptr ? cache->Find(files[i]) : nullptr) {
            for (std::unique_ptr<CInstalledFont>& font : *cached) {
                fonts[i].push_back(font.get());
                AddFont(font.release());
                ++added;
            }
            continue;
        }
        const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>> stream(
            new ZAZ::CFileStream(files[i].path.c_str(), ZAZ::CFileStream::eRead, nullptr));
        // AddFontFile returns -1 for a file that cannot be opened; it counts as 0 here, so that it
        // does not cancel a font from another file.
        added += std::max(0, AddFontFile(stream, &fonts[i]));
    }
    if (!current) CInstalledFontCache::Write(cacheFile, files, fonts);
    // The ini entries refer to installed fonts, so they are applied again once new ones are in the
    // map; an entry whose target comes with a later folder takes effect then.
    if (added > 0) ApplyFontsIni();
    return added;
}

// Returns the number of fonts added, or -1 when the stream cannot be read; 0 means that it held no
// usable font. added may be null and otherwise receives pointers without ownership.
int CInstalledFontCollection::AddFontFile(const ZAZ::CObjectPtr<ZAZ::IBasicStream<unsigned char>>& stream,
                                          std::vector<const CInstalledFont*>* added) {
    const ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> buffered(
        new ZAZ::CBufferedInputStream(stream, true, kFontFileBuffer));
    const char* fileName = stream ? stream->GetFileName() : nullptr;
    if (!buffered->IsValid()) {
        if (fileName != nullptr) {
            CVRN_LOG_ERROR(sz_Zidive, "Font file could not be opened: {}", fileName);
        } else {
            CVRN_LOG_ERROR(sz_Zidive, "Font file stream could not be read.");
        }
        return -1;
    }
    const char* shownName = fileName != nullptr ? fileName : "stream";
    const auto keep = [this, added](std::unique_ptr<CInstalledFont>& font) {
        if (added != nullptr) added->push_back(font.get());
        AddFont(font.release());
    };
    const CTrueTypeCollection collection(buffered.Get());
    if (collection.GetEntries().empty()) {
        // No collection entries: the file is tried as a single font. The cast gives the null a
        // type, which selects this constructor over the one that takes an offset.
        auto font = std::make_unique<CInstalledFont>(buffered, static_cast<const unsigned short*>(nullptr));
        if (!font->IsUsable()) {
            CVRN_LOG_ERROR(sz_Zidive, "Error reading font file {}", shownName);
            return 0;
        }
        keep(font);
        return 1;
    }
    int count = 0;
    for (const CTrueTypeCollection::SEntry& entry : collection.GetEntries()) {
        // The fonts of a collection share one buffered stream and differ by their offset. An
        // unusable one is skipped, so four entries with one bad font return 3.
        auto font = std::make_unique<CInstalledFont>(buffered, entry.offset);
        if (!font->IsUsable()) {
            CVRN_LOG_ERROR(sz_Zidive, "Error reading font family '{}' from font file {}",
                           FontNameToUtf8(entry.name), shownName);
            continue;
        }
        keep(font);
        ++count;
    }
    return count;
}

void CInstalledFontCollection::AddFont(CInstalledFont* font) {
    m_fonts.Add(font);
    if (!font->m_name.empty()) m_names.AddEntry(font->m_name, font);
    for (const unsigned short* name : font->m_aFurtherNames) {
        if (name != nullptr) m_names.AddEntry(name, font);
    }
}

void CInstalledFontCollection::ApplyFontsIni() {
    CLibrary* library = CLibrary::GetInstance();
    ZAZ::CIniFile* ini = library != nullptr ? library->GetFontsIni() : nullptr;
    const ZAZ::CIniFile::CSection* section = ini != nullptr ? ini->GetSection(Units(u"replace")) : nullptr;
    if (section == nullptr) return;
    const auto& entries = section->GetEntries();
    for (int i = entries.GetBegin(); i != entries.GetEnd(); i = entries.GetNext(i)) {
        const TText key = WithoutSpaces(entries.GetKey(i), kMaxIniName);
        const TText value = WithoutSpaces(entries.GetValue(i), kMaxIniName);
        // The key becomes one more name of the font found under the value; without such a font the
        // entry has no effect. An entry "My Font" with the value "Arial Bold" makes MyFont find
        // the font named ArialBold.
        if (CInstalledFont* font = m_names[value]) m_names.AddEntry(key, font);
    }
}

// ---------------------------------------------------------------------------
// Lookups

CInstalledFont* CInstalledFontCollection::FindName(const unsigned short* name) {
    Initialize();
    CReadLock lock;
    return m_names[name];
}

CInstalledFont* CInstalledFontCollection::GetFont(const unsigned short* name) {
    return name != nullptr ? FindName(name) : nullptr;
}

namespace {

struct TCodePageNames {
    unsigned int bits;  // of the first word; 0 for always
    std::initializer_list<const char16_t*> names;
};

// Fonts tried for a code-page mask, in order; a row applies when the first
// word has any of its bits.
const TCodePageNames kCodePageNames[] = {
    {1u << 22, {u"Symbol"}},
    {1u << 23, {u"ZapfDingbats"}},
    {1u << 17,
     {u"MSMincho", u"MSPMincho", u"MSGothic", u"MSPGothic", u"NotoSansCJKjp-Regular",
      u"NotoSerifCJKjp-Regular"}},
    {1u << 19 | 1u << 21,
     {u"Batang", u"BatangChe", u"ArialUnicodeMS", u"MalgunGothic", u"NotoSansCJKkr-Regular",
      u"NotoSerifCJKkr-Regular"}},
    {1u << 18, {u"SimSun", u"NSimsun", u"NotoSansCJKsc-Regular", u"NotoSerifCJKsc-Regular"}},
    {1u << 20,
     {u"MingLiU", u"PMingLiU", u"ArialUnicodeMS", u"MicrosoftJhengHei", u"NotoSansCJKtc-Regular",
      u"NotoSerifCJKtc-Regular"}},
    {1u << 16, {u"AngsanaNew", u"AngsanaUPC", u"NotoSansThai-Regular", u"NotoSerifThai-Regular"}},
    {1u << 2 | 1u << 3 | 1u << 4 | 1u << 7, {u"Sylfaen"}},
    {1u << 2 | 1u << 3 | 1u << 5, {u"LucidaSansUnicode"}},
    {1u << 2 | 1u << 3, {u"NotoSans-Regular", u"NotoSerif-Regular"}},
    {0, {u"ArialUnicodeMS"}},
};

// All wanted bits must be present, so a mask of 0 is covered by every font.
bool Covers(const CInstalledFont& font, std::uint64_t wanted) {
    return (font.GetCharacteristics().m_codePages & wanted) == wanted;
}

}  // namespace

CInstalledFont* CInstalledFontCollection::GetFont(const unsigned int* codePages) {
    Initialize();
    CReadLock lock;
    const unsigned int first = codePages != nullptr ? codePages[0] : 0;
    // The second word supplies the upper half: {0x20000, 1} becomes 0x100020000. The rows of the
    // table are matched against the first word only.
    const std::uint64_t wanted =
        codePages != nullptr ? std::uint64_t{codePages[1]} << 32 | codePages[0] : std::uint64_t{0};
    for (const TCodePageNames& row : kCodePageNames) {
        if (row.bits != 0 && (first & row.bits) == 0) continue;
        for (const char16_t* name : row.names) {
            // A font found by name is taken without checking its code pages. The map is used
            // directly, since FindName would take the read lock a second time.
            if (CInstalledFont* font = m_names[Units(name)]) return font;
        }
    }
    CInstalledFont* arial = m_names[Units(u"Arial")];
    if (arial != nullptr && Covers(*arial, wanted)) return arial;
    // With no bits wanted every font would match below, and the first in the list would be
    // returned, whatever it is.
    if (wanted == 0) return nullptr;
    const auto found = std::find_if(m_fonts.begin(), m_fonts.end(),
                                    [wanted](const CInstalledFont* font) { return Covers(*font, wanted); });
    return found != m_fonts.end() ? *found : nullptr;
}

CInstalledFont* CInstalledFontCollection::GetNearestStandardFont(int index) {
    // The range test also serves the overload below, which passes on -1 when no standard font has
    // the name.
    if (index < 0 || index >= g_nStandardFonts) return nullptr;
    if (CInstalledFont* font = FindName(Units(g_StandardFont[index].m_synonym))) return font;
    for (const char16_t* const* name = g_StandardFontSubstitutions[index]; *name != nullptr; ++name) {
        if (CInstalledFont* font = FindName(Units(*name))) return font;
    }
    return nullptr;
}

namespace {

// The standard font for fixed pitch * 8 + serif * 4 + bold * 2 + italic.
constexpr const char16_t* kStandardByStyle[16] = {
    u"Helvetica",   u"Helvetica-Oblique", u"Helvetica-Bold", u"Helvetica-BoldOblique",
    u"Times-Roman", u"Times-Italic",      u"Times-Bold",     u"Times-BoldItalic",
    u"Courier",     u"Courier-Oblique",   u"Courier-Bold",   u"Courier-BoldOblique",
    u"Courier",     u"Courier-Oblique",   u"Courier-Bold",   u"Courier-BoldOblique",
};

int StandardFontIndex(const char16_t* name) {
    for (int i = 0; i < g_nStandardFonts; ++i) {
        if (std::u16string_view(g_StandardFont[i].m_name) == name) return i;
    }
    return -1;
}

}  // namespace

CInstalledFont* CInstalledFontCollection::GetNearestStandardFont(CFont* font) {
    if (font == nullptr || font->IsCID()) return nullptr;
    CFontCharacteristics wanted;
    wanted.GetFromFont(font);
    // The sum stays within the 16 entries only while the four fields are 0 or 1. Serif and bold
    // give 0 + 4 + 2 + 0 = 6, Times-Bold; fixed pitch outweighs serif, as 8 and 12 both name
    // Courier.
    const int style = wanted.m_fixedPitch * 8 + wanted.m_serif * 4 + wanted.m_bold * 2 + wanted.m_italic;
    return GetNearestStandardFont(StandardFontIndex(kStandardByStyle[style]));
}

CInstalledFont* CInstalledFontCollection::GetNearestFont(const CFontCharacteristics* wanted) {
    if (wanted == nullptr) return nullptr;
    Initialize();
    CReadLock lock;
    CInstalledFont* best = nullptr;
    double bestPenalty = kNoFit;
    for (CInstalledFont* font : m_fonts) {
        const double penalty = font->GetPenalty(wanted);
        // The strict comparison gives a tie to the font that comes first in the list.
        if (penalty < bestPenalty) {
            best = font;
            bestPenalty = penalty;
        }
    }
    return best;
}

namespace {

const ZAZ::CIniFile::CSection* FontsIniSection(const char16_t* name) {
    CLibrary* library = CLibrary::GetInstance();
    ZAZ::CIniFile* ini = library != nullptr ? library->GetFontsIni() : nullptr;
    return ini != nullptr ? ini->GetSection(Units(name)) : nullptr;
}

// Replaces name by its entry in the fonts ini's section; true when there is
// one.
bool MapThroughIni(const char16_t* section, TText& name) {
    const ZAZ::CIniFile::CSection* entries = FontsIniSection(section);
    const unsigned short* value = entries != nullptr ? (*entries)[name] : nullptr;
    if (value == nullptr) return false;
    name = WithoutSpaces(value, kMaxWorkingName);
    return true;
}

const CStandardFontSynonym* FindSynonym(const TText& name) {
    const std::u16string_view wanted(
        reinterpret_cast<const char16_t*>(static_cast<const unsigned short*>(name)), name.size());
    const CStandardFontSynonym* end = g_StandardFontSynonym + g_nStandardFontSynonyms;
    // Binary search, which needs g_StandardFontSynonym sorted by m_name in code-unit order; an
    // entry out of place may not be found. It yields the first name not below the wanted one,
    // hence the test for equality.
    const CStandardFontSynonym* found = std::lower_bound(
        g_StandardFontSynonym, end, wanted,
        [](const CStandardFontSynonym& entry, std::u16string_view key) { return entry.m_name < key; });
    return found != end && found->m_name == wanted ? found : nullptr;
}

struct TStyleSuffix {
    const char16_t* text;
    int flags;
};

// A style the name asks for and the found font may lack: the caller makes
// the text bold (4) or italic (8).
constexpr TStyleSuffix kStyleSuffixes[] = {
    {u",BoldItalic", 1 | 4 | 8}, {u",Bold", 1 | 4}, {u",Italic", 1 | 8}};

std::uint64_t OrderingCodePages(CFont& font) {
    CEncoding* encoding = font.GetEncoding();
    const char* ordering = encoding != nullptr ? encoding->GetOrdering() : nullptr;
    if (ordering == nullptr || std::strcmp(ordering, "Identity") == 0) return 0;
    const std::pair<const char*, int> bits[] = {{"Japan1", 17}, {"Korea1", 19}, {"CNS1", 20}, {"GB1", 18}};
    // Bit 0 is set for any ordering other than Identity: "Japan1" gives 1 + 131072 = 131073, an
    // ordering not in the list gives 1. A result of 0 makes the caller skip the code-page step.
    std::uint64_t mask = 1;
    for (const auto& [name, bit] : bits) {
        if (std::strcmp(ordering, name) == 0) mask |= std::uint64_t{1} << bit;
    }
    return mask;
}

}  // namespace

// Name steps, then code pages, then the penalty search. Each name look-up
// takes the read lock on its own.
CInstalledFont* CInstalledFontCollection::GetNearestFont(CFont* font, CFontCollection* /*synthesized*/,
                                                         int& flags, const bool* /*used*/,
                                                         int /*usedCount*/) {
    flags = 0;
    if (font == nullptr) return nullptr;
    const TText& baseFont = font->GetBaseFont();
    const unsigned short* start = baseFont;
    // Skips a subset tag of six characters and a plus sign: "ABCDEF+Arial" goes on as "Arial". The
    // minimum of eight units makes sure that a name remains after the tag.
    if (baseFont.size() >= 8 && baseFont[6] == '+') start += 7;
    TText name = WithoutSpaces(start, kMaxWorkingName);
    // Comes before the synonym look-up, so that a replacement may itself be a synonym of a
    // standard font. Without an entry, name stays as it is.
    MapThroughIni(u"Replace", name);
    const CStandardFontSynonym* synonym = FindSynonym(name);
    if (synonym != nullptr) {
        name = Units(g_StandardFont[synonym->m_font].m_synonym);
        if (CInstalledFont* found = FindName(name)) return found;
    }
    MapThroughIni(u"Fonts", name);
    if (CInstalledFont* found = FindName(name)) return found;
    IToUnicode* toUnicode = font->GetToUnicode();
    // Simple, non-symbolic fonts with Unicode values skip the suffix search, so a name such as
    // "Arial,Bold" goes on to the later steps uncut.
    const bool keepsSuffix =
        !font->IsCID() && !font->IsSymbolic() && toUnicode != nullptr && toUnicode->HasUnicodes();
    for (const TStyleSuffix& suffix : kStyleSuffixes) {
        if (keepsSuffix) break;
        const std::u16string_view text(
            reinterpret_cast<const char16_t*>(static_cast<const unsigned short*>(name)), name.size());
        // ",BoldItalic" is tried before ",Bold", which it contains: "Arial,BoldItalic" is cut at 5
        // to "Arial" with flags 1 + 4 + 8 = 13. If the cut name is not installed, no further
        // suffix is tried.
        const std::size_t at = text.find(suffix.text);
        if (at == std::u16string_view::npos) continue;
        TText cut(name, static_cast<unsigned long>(at));
        if (CInstalledFont* found = FindName(cut)) {
            flags = suffix.flags;
            return found;
        }
        break;
    }
    if (synonym != nullptr) {
        for (const char16_t* const* other = g_StandardFontSubstitutions[synonym->m_font]; *other != nullptr;
             ++other) {
            if (CInstalledFont* found = FindName(Units(*other))) return found;
        }
    }
    if (const std::uint64_t mask = OrderingCodePages(*font)) {
        const unsigned int words[2] = {static_cast<unsigned int>(mask),
                                       static_cast<unsigned int>(mask >> 32)};
        if (CInstalledFont* found = GetFont(words)) {
            flags = 1;
            return found;
        }
    }
    // Last resort: compares the characteristics of the font with those of the installed ones, and
    // fails only if no penalty is below kNoFit.
    CFontCharacteristics wanted;
    wanted.GetFromFont(font);
    if (CInstalledFont* found = GetNearestFont(&wanted)) {
        flags = 1;
        return found;
    }
    CVRN_LOG_ERROR(sz_Zidive, "No substition found for font {}.", FontNameToUtf8(baseFont));
    return nullptr;
}

}  // namespace PDF
