/*
 * Stores byte blocks as files in a private folder of the user, one file per key, and returns them
 * only if their checksum still matches. A file holds an optional UTC time stamp, a SHA-1 digest
 * and then the data. Adding and fetching first check the key and every folder level below the base
 * directory; adding then writes a temporary file and renames it, while fetching reads the whole
 * entry and verifies it. One read-write lock per cache object covers the file work of both. The
 * template flag decides whether entries carry a stamp and can be refused for age.
 */
#include "radeze/bsecache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "radeze/bsehashopenssl.h"
#include "radeze/bsememorystream.h"

namespace ZAZ {

namespace {

// Four digits for the year, two each for month, day, hour, minute and second, and the "Z": 4 + 10
// + 1.
constexpr std::size_t kStampBytes = 15;
constexpr std::size_t kDigestBytes = 20;
// Name pattern of an entry being written, renamed to its key once complete.
constexpr const char* kPendingEntry = "/.entry-XXXXXX";

// A key names one file of the folder: never a path, the folder itself or its
// parent. Dots elsewhere are fine ("a.der").
bool IsEntryName(const char* key) {
    return key && *key && std::strcmp(key, ".") != 0 && std::strcmp(key, "..") != 0 && !std::strchr(key, '/');
}

// A folder of the user that no one else can prepare, replace or read.
bool IsPrivateDirectory(const char* path) {
    // lstat looks at a link itself, so a link to a folder fails the directory test. Any permission
    // for group or others disqualifies the folder: 0750 & 077 leaves 050.
    struct stat info;
    return ::lstat(path, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 077) == 0;
}

// Creates the missing levels of folder below base (mode 0700) and checks
// every level, so that no link or foreign folder is followed.
bool PreparePrivateFolder(const CFile& base, const CFile& folder) {
    // The folder's path must begin with the base's path. For "/home/u" and
    // "/home/u/.calvorin/Caches/x" the search starts behind the slash at index 7 and finds the
    // next at 17, so ".calvorin" is made and checked first, then "Caches", then "x". The base
    // itself is not checked.
    const char* basePath = base.GetPath();
    const char* folderPath = folder.GetPath();
    if (!basePath || !folderPath) return false;
    const std::string path(folderPath);
    std::size_t end = std::strlen(basePath);
    while (end < path.size()) {
        end = path.find('/', end + 1);
        if (end == std::string::npos) end = path.size();
        const std::string level = path.substr(0, end);
        // An existing level is no error, as another process may have just made it; the check that
        // follows decides.
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (!IsPrivateDirectory(level.c_str())) return false;
    }
    return true;
}

// write may take only part of the bytes or be interrupted by a signal, so it is repeated until
// everything is out. A result of 0 counts as failure, which keeps the loop from running forever.
bool WriteAll(int fd, const void* data, std::size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

bool ReadAll(int fd, void* data, std::size_t length) {
    auto* bytes = static_cast<unsigned char*>(data);
    while (length > 0) {
        const ssize_t got = ::read(fd, bytes, length);
        if (got < 0 && errno == EINTR) continue;
        // End of file before `length` bytes is a failure, so a shortened entry is not accepted.
        if (got <= 0) return false;
        bytes += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

// Owns a file descriptor and closes it at the end of the scope; a negative one is left alone.
// Copying is disabled because two owners would close the same number twice.
class CDescriptor {
public:
    explicit CDescriptor(int fd) : m_fd(fd) {}
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;
    ~CDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Opens an entry without following a link; only regular files count.
int OpenEntry(const char* path, int flags) {
    // The mode matters only if the flags ask for creation.
    const int fd = ::open(path, flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat info;
    // The test runs on the opened descriptor, so it concerns the very file that will be read.
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void FormatStamp(char (&stamp)[kStampBytes + 1]) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof(stamp), "%Y%m%d%H%M%SZ", &utc);
}

bool IsWithinAge(const char (&stamp)[kStampBytes + 1], const CTimeDiff& maxAge) {
    std::tm written{};
    if (std::sscanf(stamp, "%4d%2d%2d%2d%2d%2dZ", &written.tm_year, &written.tm_mon, &written.tm_mday,
                    &written.tm_hour, &written.tm_min, &written.tm_sec) != 6)
        return false;
    // tm counts years from 1900 and months from 0.
    written.tm_year -= 1900;
    written.tm_mon -= 1;
    const std::int64_t age =
        static_cast<std::int64_t>(std::time(nullptr)) - static_cast<std::int64_t>(::timegm(&written));
    // The distance counts in both directions: a stamp 90 seconds in the future fails a limit of
    // 60.
    return (age < 0 ? -age : age) <= maxAge.GetSeconds();
}

bool Sha1(const void* data, std::size_t length, unsigned char (&digest)[kDigestBytes]) {
    return CHashSHA1().Hash(data, length, digest);
}

}  // namespace

// Prefers a hidden folder in the home directory and falls back to the temporary directory. If
// neither is found, m_folder stays unset and Add and Get refuse to work.
template <bool bStamped>
CFileCache<bStamped>::CFileCache(const char* name) {
    m_base.SetUserHomeDirectory();
    const char* top = ".calvorin";
    if (!m_base) {
        m_base.SetTempDirectory();
        top = "calvorin";
    }
    if (m_base) m_folder = CFile(m_base, top, "Caches", name, nullptr);
}

// The entry is written under a temporary name and renamed over the key, so
// that readers (in any process) see the older entry or the whole new one,
// and a failed write leaves the older entry alone.
template <bool bStamped>
bool CFileCache<bStamped>::Add(const char* key, const void* data, std::size_t length) {
    if (!IsEntryName(key) || !PreparePrivateFolder(m_base, m_folder)) return false;
    char stamp[kStampBytes + 1] = {};
    if constexpr (bStamped) FormatStamp(stamp);
    unsigned char digest[kDigestBytes];
    // The digest covers the data alone, not the stamp.
    if (!Sha1(data, length, digest)) return false;

    const CFile entry(m_folder, key, nullptr);
    // mkostemp replaces the X's in place, hence a writable string. The temporary file lies in the
    // entry's own folder, because rename cannot cross file systems.
    std::string pending = std::string(m_folder.GetPath()) + kPendingEntry;
    m_section.EnterWrite();
    bool written = false;
    {
        CDescriptor fd(::mkostemp(pending.data(), O_CLOEXEC));
        if (fd.Get() < 0) {
            detail::LogFileError("Add", "Unable to add data to cache: {}", entry.GetPath());
        } else {
            // The chain stops at the first failure, so the rename happens only after all parts are
            // written.
            written = (!bStamped || WriteAll(fd.Get(), stamp, kStampBytes)) &&
                      WriteAll(fd.Get(), digest, kDigestBytes) && WriteAll(fd.Get(), data, length) &&
                      ::rename(pending.c_str(), entry.GetPath()) == 0;
            if (!written) ::unlink(pending.c_str());
        }
    }
    m_section.LeaveWrite();
    return written;
}

template <bool bStamped>
CObjectPtr<IBasicStream<unsigned char>> CFileCache<bStamped>::Get(const char* key, const CTimeDiff* maxAge) {
    if (!IsEntryName(key) || !PreparePrivateFolder(m_base, m_folder)) return nullptr;
    const CFile entry(m_folder, key, nullptr);
    constexpr std::size_t kHeaderBytes = (bStamped ? kStampBytes : 0) + kDigestBytes;
    char stamp[kStampBytes + 1] = {};
    unsigned char stored[kDigestBytes];
    CBufferStream::TBuffer data;

    m_section.EnterRead();
    bool read = false;
    {
        CDescriptor fd(OpenEntry(entry.GetPath(), O_RDONLY));
        struct stat info;
        // The size must cover the header, 35 bytes with a stamp or 20 without, or the subtraction
        // below would wrap around.
        if (fd.Get() >= 0 && ::fstat(fd.Get(), &info) == 0 &&
            static_cast<std::size_t>(info.st_size) >= kHeaderBytes &&
            (!bStamped || ReadAll(fd.Get(), stamp, kStampBytes)) && ReadAll(fd.Get(), stored, kDigestBytes)) {
            data.SetSize(static_cast<std::size_t>(info.st_size) - kHeaderBytes);
            read = ReadAll(fd.Get(), data.data(), data.size());
        }
    }
    m_section.LeaveRead();
    if (!read) return nullptr;

    if constexpr (bStamped) {
        // A null maxAge accepts any age, and a cache without stamps ignores the limit.
        if (maxAge && !IsWithinAge(stamp, *maxAge)) return nullptr;
    }
    unsigned char digest[kDigestBytes];
    // The check works on the copy in memory, so it needs no lock.
    if (!Sha1(data.data(), data.size(), digest) || std::memcmp(digest, stored, kDigestBytes) != 0)
        return nullptr;
    return CObjectPtr<IBasicStream<unsigned char>>(new CBufferStream(std::move(data)));
}

// Removes everything in the folder except subdirectories, including temporary files left behind.
// An unset or missing folder counts as cleared.
template <bool bStamped>
bool CFileCache<bStamped>::Clear() {
    const char* path = m_folder.GetPath();
    if (!path) return true;
    struct stat info;
    if (::lstat(path, &info) != 0) return errno == ENOENT;
    if (!IsPrivateDirectory(path)) return false;
    DIR* folder = ::opendir(path);
    if (!folder) return false;
    bool all = true;
    const int dirFd = ::dirfd(folder);
    while (const dirent* item = ::readdir(folder)) {
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) continue;
        struct stat entry;
        if (::fstatat(dirFd, item->d_name, &entry, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(entry.st_mode))
            continue;
        // A failed removal is remembered in the result, but the remaining entries are still tried.
        if (::unlinkat(dirFd, item->d_name, 0) != 0) all = false;
    }
    ::closedir(folder);
    return all;
}

// The members are defined only here, so both variants must be instantiated for other sources to
// link.
template class CFileCache<true>;
template class CFileCache<false>;

}  // namespace ZAZ
