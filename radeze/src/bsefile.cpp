/*
 * Holds a file path as text and runs POSIX file operations on it. Editing methods change just the
 * text, mostly through Store, which normalises a trailing slash. File-system methods leave their
 * outcome in the shared IError::s_lastError, code 0 for success, and report failures to the
 * context as well. Copying, recursive deletion and the search for a free name are built from these
 * methods, and MoveToUnique reads the stored error to decide whether to go on, so its value
 * matters between calls. An empty path means no file: changing operations return false for it
 * without an error.
 */
#include "radeze/bsefile.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "radeze/bsecrtl.h"
#include "radeze/bsefilefinder.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsethread.h"

namespace ZAZ {

namespace {

using TText = CBasicString<char>;

// Every mkdir leaves the permissions to the process umask (no sticky or
// set-id bits on new folders).
constexpr mode_t kAllPermissions = 0777;
// Buffers of the system calls that fill caller memory.
constexpr size_t kCurrentDirectorySize = 1024;
// An account entry that does not fit makes the lookup fail, and the home folder path is then
// empty.
constexpr size_t kPasswordBufferSize = 1024;
// Environment values naming the temporary folder must be shorter than this.
constexpr size_t kTempDirectorySize = 400;

const char* TextOrEmpty(const char* text) {
    return text ? text : "";
}

// Position of the extension dot in path, or null. The first character of the
// path and of its last segment never count: .profile has no extension.
const char* FindExtensionDot(const char* path) {
    // Stops before index 0, so a leading dot is not found.
    for (size_t i = std::strlen(path); i-- > 1;) {
        // Tested before the dot, so that a dot at the start of the last segment ends the search:
        // "/x/.profile" and "a.b/c" give null, while "/x/b.txt" gives ".txt".
        if (path[i] == '/' || path[i - 1] == '/') return nullptr;
        if (path[i] == '.') return path + i;
    }
    return nullptr;
}

const char* FindName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Logs "<call> failed with error N (path)" for the operation, then reports
// and stores the file error.
bool FailCall(IErrorContext* context, const char* function, const char* call, int code, const char* path,
              CFileError::TAction action) {
    // The code is passed in, having been read from errno before logging, which might change errno.
    // The result is false so that callers can return it directly.
    detail::LogFileError(function, "{} failed with error {:d} ({})", call, code, path);
    detail::ReportFileFailure(context, new CFileError(code, path, action));
    return false;
}

}  // namespace

namespace detail {

void StoreLastError(IError* error) {
    IError::s_lastError.Replace(error);
}

// Replaces an earlier failure, so a caller interested in an error must read it before the next
// operation.
void StoreLastSuccess() {
    StoreLastError(new CError(0));
}

void ReportFileFailure(IErrorContext* context, CContextError* error) {
    // The context takes ownership of what it is given and may delete it, so it gets a clone and
    // the original becomes the last error.
    if (IsValidPointer(context)) IErrorContext::ReportError(context, error->Clone());
    StoreLastError(error);
}

void WriteFileError(const char* function, std::string_view format, Logging::TLogArgs args) {
    const auto logger = Logging::CLogger::GetInstance().GetByName(Logging::sz_Radeze);
    // The file and line logged are those of this function; the function name passed in is what
    // identifies the failing operation.
    if (logger->ShouldLog(Logging::Level::Error))
        logger->Write(Logging::Level::Error, {__FILE__, __LINE__, function}, format, args);
}

}  // namespace detail

CFileError::CFileError(TPDFErrorCode code, const char* path, TAction action) : CErrnoError(code) {
    // An error without a path is taken to concern a standard stream: input when inspecting, output
    // otherwise.
    const char* shown = path && *path ? path : (action == kInspect ? "stdin" : "stdout");
    GetProperties().Add(CError::g_szFile, shown);
}

// ---------------------------------------------------------------------------
// Construction and the stored text

CFile::CFile(const char* path, IErrorContext* context) : m_pContext(context) {
    *this = path;
}

// A null or empty name yields the parent's own path, as the slash added for it is stripped again
// by Store.
CFile::CFile(const CFile& parent, const char* name, IErrorContext* context) : m_pContext(context) {
    SetChildOf(parent, name);
}

// Each longer constructor builds on the shorter one and appends a segment: parent "/x" with "a"
// and "b" gives "/x/a/b".
CFile::CFile(const CFile& parent, const char* name1, const char* name2, IErrorContext* context)
    : CFile(parent, name1, context) {
    SetChild(name2);
}

CFile::CFile(const CFile& parent, const char* name1, const char* name2, const char* name3,
             IErrorContext* context)
    : CFile(parent, name1, name2, context) {
    SetChild(name3);
}

CFile& CFile::operator=(const char* path) {
    const char* text = TextOrEmpty(path);
    Store(text, std::strlen(text));
    return *this;
}

CFile& CFile::operator=(const CFile& other) {
    // Copies the path alone; this object keeps its own error context.
    if (this != &other) m_path = other.m_path;
    return *this;
}

CFile& CFile::Set(const char* text, size_t length) {
    Store(text ? text : "", text ? length : 0);
    return *this;
}

void CFile::Store(const char* text, size_t length) {
    // Drops one trailing slash but leaves the root: "dir/" becomes "dir", "dir//" becomes "dir/",
    // and "/" stays. SetChildOf and CombineWith add a slash when the path has none at its end.
    if (length >= 2 && text[length - 1] == '/') --length;
    if (length == 0)
        m_path.Clear();
    else
        m_path.Set(text, length);
}

// ---------------------------------------------------------------------------
// Queries of the text

const char* CFile::GetName() const {
    const char* path = GetPath();
    return path ? FindName(path) : nullptr;
}

// Points into the stored path, so it is valid until the path changes. "a.txt" gives "txt", "a."
// gives an empty text, and a name without a dot gives null.
const char* CFile::GetExtension() const {
    const char* dot = FindExtensionDot(m_path);
    return dot ? dot + 1 : nullptr;
}

bool CFile::HasExtension(const char* extension, bool ignoreCase) const {
    const char* own = GetExtension();
    // A null argument asks for a file without extension, which differs from an empty one: "a."
    // matches "" but not null.
    if (!own) return extension == nullptr;
    if (!extension) return false;
    return (ignoreCase ? stricmp(own, extension) : std::strcmp(own, extension)) == 0;
}

const char* CFile::GetSubpathFrom(const CFile& base) const {
    const size_t baseLength = base.m_path.size();
    if (baseLength == 0 || !m_path.StartsWith(base.m_path)) return nullptr;
    const char* rest = static_cast<const char*>(m_path) + baseLength;
    if (*rest == '\0') return rest;
    // The match must end at a segment border: with base "/a/b", "/a/b/c" gives "c", but "/a/bc"
    // gives null. Equal paths give an empty text.
    return *rest == '/' ? rest + 1 : nullptr;
}

char* CFile::ShortenToBufferSize(char* buffer, size_t size) const {
    if (!buffer || size == 0) return nullptr;
    // One unit is reserved for the terminator. When room is short, the folder is sacrificed before
    // the name, and the name before its extension.
    const size_t room = size - 1;
    const char* path = m_path;
    const char* name = FindName(path);
    const size_t nameLength = std::strlen(name);
    const size_t dirLength = static_cast<size_t>(name - path);
    TText result;
    if (nameLength > room) {
        const char* dot = FindExtensionDot(name);
        const size_t tail = dot ? std::strlen(dot) : 0;  // "." and the extension
        if (room >= tail + 3) {
            // "longfilename.txt" with room for 10 keeps 3 characters and becomes "lon....txt":
            // three dots for the cut and then the extension with its own dot.
            result.Set(name, room - tail - 3);
            result += "...";
            result += dot;
        } else {
            result.Set(name, room);
        }
    } else if (room - nameLength >= dirLength) {
        result = path;
    } else if (room - nameLength >= 4) {
        // The 4 units are for ".../". "/home/user/docs/a.txt" with room for 15 keeps 15 - 5 - 4 =
        // 6 units of the folder and gives "/home/.../a.txt". The subtraction cannot wrap, since
        // the name is known to fit.
        result.Set(path, room - nameLength - 4);
        result += ".../";
        result += name;
    } else {
        result = name;
    }
    result.CopyTo(buffer, static_cast<unsigned long>(size));
    return buffer;
}

// ---------------------------------------------------------------------------
// Path editing

CFile& CFile::SetChildOf(const CFile& parent, const char* name) {
    // Works on a copy, so the parent may be this very file.
    TText text = parent.m_path;
    // An empty parent gets no slash, which would turn a relative name into an absolute one.
    if (!text.empty() && !text.EndsWith("/")) text += '/';
    text += TextOrEmpty(name);
    Store(text);
    return *this;
}

CFile& CFile::SetParentOf(const CFile& other) {
    const TText text = other.m_path;  // other may be this file
    const char* start = text;
    const char* slash = std::strrchr(start, '/');
    // A single relative name has no parent in its text, so the result is empty and not ".".
    if (!slash) {
        m_path.Clear();
        return *this;
    }
    size_t length = static_cast<size_t>(slash - start);
    // "/a" and "/" both give "/". Otherwise a doubled slash is dropped as well, so "a//b" gives
    // "a"; Store alone would strip just one.
    if (length == 0)
        length = 1;  // the root itself
    else if (start[length - 1] == '/')
        --length;
    Store(start, length);
    return *this;
}

CFile& CFile::SetBaseOf(const CFile& other) {
    const TText text = other.m_path;
    const char* start = text;
    const char* dot = FindExtensionDot(start);
    // Removes the last extension only: "b.tar.gz" becomes "b.tar".
    Store(start, dot ? static_cast<size_t>(dot - start) : text.size());
    return *this;
}

CFile& CFile::AddExtension(const char* extension) {
    // An empty path stays empty, as a lone extension would name a hidden file. A null extension
    // still adds the dot.
    if (m_path.empty()) return *this;
    TText text = m_path;
    text += '.';
    text += TextOrEmpty(extension);
    Store(text);
    return *this;
}

CFile& CFile::AddNamePrefix(const char* prefix) {
    // The new name must be complete before SetParent, which removes the old one from the path.
    // Prefix "x_" turns "/a/b" into "/a/x_b".
    TText name = TextOrEmpty(prefix);
    name += FindName(m_path);
    SetParent();
    return SetChild(name);
}

bool CFile::RemoveNamePrefix(const char* pattern) {
    const char* name = FindName(m_path);
    size_t matched = 0;
    for (const char* p = TextOrEmpty(pattern); *p; ++p, ++matched) {
        if (name[matched] == '\0' || (*p != '?' && *p != name[matched])) return false;
    }
    // The name points into the stored path, which SetParent changes, so the rest is copied first.
    const TText rest = name + matched;
    SetParent();
    SetChild(rest);
    // A pattern that covers the whole name leaves the parent folder as the path; the result is
    // false only if there is none.
    return !m_path.empty();
}

CFile& CFile::ShortenName(size_t maxLength, bool /*flag*/) {
    const char* path = m_path;
    const char* name = FindName(path);
    const size_t nameLength = std::strlen(name);
    if (nameLength <= maxLength) return *this;
    const char* dot = FindExtensionDot(name);
    const size_t tail = dot ? std::strlen(dot) : 0;
    // A limit below the extension's own length cuts the name without it.
    const bool keepExtension = dot && maxLength >= tail;
    TText text(path,
               static_cast<unsigned long>(name - path) + (keepExtension ? maxLength - tail : maxLength));
    if (keepExtension) text += dot;
    Store(text);
    return *this;
}

CFile& CFile::CombineWith(const char* text) {
    const char* added = TextOrEmpty(text);
    // An absolute text replaces the path and is stored as given, without removing dot segments.
    if (*added == '/') return *this = added;
    TText combined = m_path;
    if (!combined.empty() && !combined.EndsWith("/")) combined += '/';
    combined += added;
    RemoveDotSegments(combined);
    // The segments were removed directly in the character buffer, so the string's length has to be
    // brought in line with the shorter text.
    combined.AdjustLength(TText::npos);
    Store(combined);
    return *this;
}

CFile& CFile::MakeAbsolute() {
    // An absolute path is left as it is, dot segments included. A relative one is joined to the
    // current folder and cleaned: "../c" in "/a/b" gives "/a/c".
    if (m_path.empty() || m_path[0ul] == '/') return *this;
    CFile absolute(m_pContext);
    absolute.SetCurrentDirectory();
    // SetCurrentDirectory has already reported its failure. The path is cleared so that a relative
    // one is not mistaken for an absolute result.
    if (!absolute) {
        m_path.Clear();
        return *this;
    }
    absolute.CombineWith(m_path);
    m_path = absolute.m_path;
    return *this;
}

namespace detail {

// Resolves "." and ".." in place and returns the new length without the terminator. "a/b/../c"
// becomes "a/c": "b" starts at position 2, and ".." moves the write position back there. "/../a"
// becomes "/a", while "../a" stays. An empty segment between two slashes counts as a segment that
// ".." can cancel.
template <class T>
size_t RemoveDotSegmentsInPlace(T* text, T separator, bool roomForSlash) {
    const T dotUnit = '.';
    const bool absolute = text[0] == separator;
    size_t read = absolute ? 1 : 0;
    size_t write = read;
    // Output positions where the segments that a ".." may cancel begin.
    std::vector<size_t> starts;
    while (text[read] != 0) {
        size_t end = read;
        while (text[end] != 0 && text[end] != separator) ++end;
        const size_t length = end - read;
        // Noted before anything is written, because the separator put out below may overwrite the
        // terminator at this position.
        const bool separated = text[end] == separator;
        const bool dot = length == 1 && text[read] == dotUnit;
        const bool dotDot = length == 2 && text[read] == dotUnit && text[read + 1] == dotUnit;
        if (dotDot && !starts.empty()) {
            write = starts.back();
            starts.pop_back();
        } else if (!dot && !(dotDot && absolute)) {
            // Ordinary segments, and the ".." that climb above a relative
            // start; nothing lies above the root of an absolute text.
            if (!dotDot) starts.push_back(write);
            // Source and destination may overlap. Writing does not overtake reading, so unread
            // text is not damaged.
            std::memmove(text + write, text + read, length * sizeof(T));
            write += length;
            // With roomForSlash, a final ".." also gets a separator. If nothing was shortened
            // before it, this needs one unit beyond the original terminator, which the caller's
            // buffer must provide.
            if (separated || (dotDot && roomForSlash)) text[write++] = separator;  // may cover the terminator
        }
        // The end is judged by the saved flag, as the terminator itself may be gone.
        if (!separated) break;
        read = end + 1;
    }
    text[write] = 0;
    return write;
}

// The template's body is in this source file, so the types used elsewhere have to be instantiated
// here.
template size_t RemoveDotSegmentsInPlace<char>(char*, char, bool);
template size_t RemoveDotSegmentsInPlace<unsigned short>(unsigned short*, unsigned short, bool);

}  // namespace detail

void RemoveDotSegments(char* path) {
    // Must be read before the text is edited: "a/.." ends up empty and becomes ".", whereas an
    // empty text stays empty. One original character and its terminator are room enough for the
    // dot.
    const bool hadText = path[0] != '\0';
    // A relative text that cancelled out is the folder itself.
    if (detail::RemoveDotSegmentsInPlace(path, '/', false) == 0 && hadText && path[0] != '/')
        std::strcpy(path, ".");
}

// ---------------------------------------------------------------------------
// Paths from the environment

CFile& CFile::SetCurrentDirectory() {
    char buffer[kCurrentDirectorySize];
    if (!getcwd(buffer, sizeof buffer)) {
        // Saved at once, since logging may change errno.
        const int code = errno;
        detail::LogFileError("SetCurrentDirectory", "getcwd failed with error {:d}", code);
        detail::ReportFileFailure(m_pContext, new CErrnoError(static_cast<TPDFErrorCode>(code)));
        m_path.Clear();
        return *this;
    }
    detail::StoreLastSuccess();
    return *this = buffer;
}

CFile& CFile::SetUserHomeDirectory() {
    // HOME is used as it is, even if empty; the account entry is asked for only when the variable
    // is unset.
    if (const char* home = std::getenv("HOME")) return *this = home;
    char buffer[kPasswordBufferSize];
    passwd entry{};
    passwd* found = nullptr;
    // The call also returns 0 when the user has no entry, with a null result, so both have to be
    // checked. A failure shows as an empty path and stores no error.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found)
        m_path.Clear();
    else
        *this = found->pw_dir;
    return *this;
}

const char* detail::GetTempDirectoryText() {
    // The order is the priority: PDFTMPDIR wins over TMP.
    for (const char* name : {"PDFTMPDIR", "TMP"}) {
        // An empty value names no folder: joined with a file name it would
        // put temporary files into the root folder.
        if (const char* folder = std::getenv(name); folder != nullptr && *folder != '\0') return folder;
    }
    return "/tmp";
}

CFile& CFile::SetTempDirectory() {
    const char* folder = detail::GetTempDirectoryText();
    // A value of 400 characters or more gives an empty path and does not fall back to "/tmp".
    return *this = std::strlen(folder) < kTempDirectorySize ? folder : "";
}

// ---------------------------------------------------------------------------
// File-system queries

bool CFile::Stat(struct stat& info, const char* function) const {
    if (stat(m_path, &info) != 0)
        return FailCall(m_pContext, function, "stat", errno, m_path, CFileError::kInspect);
    detail::StoreLastSuccess();
    return true;
}

bool CFile::Exists() const {
    struct stat info;
    const bool found = !m_path.empty() && stat(m_path, &info) == 0;
    // A file that is missing is a normal answer and counts as success, while other codes, such as
    // a denied folder, are reported. The path is tested before errno, which means nothing when
    // stat was not called.
    if (!found && !m_path.empty() && errno != ENOENT)
        return FailCall(m_pContext, "Exists", "stat", errno, m_path, CFileError::kInspect);
    detail::StoreLastSuccess();
    return found;
}

bool CFile::IsDirectory() const {
    struct stat info;
    // False can mean a failed query or something other than a folder; the last error tells them
    // apart.
    return Stat(info, "IsDirectory") && S_ISDIR(info.st_mode);
}

time_t CFile::GetLastWriteTime() const {
    struct stat info;
    // Zero is also a possible time, so the last error has to be consulted to recognise a failure.
    return Stat(info, "GetLastWriteTime") ? info.st_mtime : 0;
}

time_t CFile::GetLastAccessTime() const {
    struct stat info;
    return Stat(info, "GetLastAccessTime") ? info.st_atime : 0;
}

// ---------------------------------------------------------------------------
// File-system changes

bool CFile::CreateDirectory(bool withParents) {
    if (m_path.empty()) {
        detail::StoreLastSuccess();
        return false;
    }
    if (mkdir(m_path, kAllPermissions) == 0) {
        detail::StoreLastSuccess();
        return true;
    }
    // Saved because IsDirectory makes a system call of its own before the code is used again.
    const int code = errno;
    // With parents requested, an existing folder counts as success; without, it is an error. A
    // file of that name is an error either way.
    if (withParents && code == EEXIST) {
        if (IsDirectory()) return true;
        return FailCall(m_pContext, "CreateDirectory", "mkdir", EEXIST, m_path, CFileError::kChange);
    }
    // ENOENT here means that a folder above is missing, so those are made first.
    if (withParents && code == ENOENT) return CreateDirectoryWithParents();
    return FailCall(m_pContext, "CreateDirectory", "mkdir", code, m_path, CFileError::kChange);
}

bool CFile::CreateDirectoryWithParents() {
    if (!CreateParentDirectoryPath()) return false;
    // The parents exist by now, but the last segment itself is left out by
    // CreateParentDirectoryPath and is made here.
    if (mkdir(m_path, kAllPermissions) != 0)
        return FailCall(m_pContext, "CreateDirectory", "mkdir", errno, m_path, CFileError::kChange);
    detail::StoreLastSuccess();
    return true;
}

bool CFile::CreateParentDirectoryPath() {
    if (m_path.empty()) {
        detail::StoreLastSuccess();
        return false;
    }
    TText cut = m_path;
    // Points into the local copy. Each slash is replaced in turn by a terminator, so that mkdir
    // sees just the folders up to it.
    char* text = cut;
    const size_t length = cut.size();
    // Backward: find the deepest folder above the path that can be made.
    size_t forward = 1;
    // For "/a/b/c/f" with just "/a" present, making "/a/b/c" fails with ENOENT, then "/a/b"
    // succeeds at index 4. The forward loop starts at 5 and makes "/a/b/c". The last segment is
    // not made.
    for (size_t i = length; i-- > 1;) {
        if (text[i] != '/') continue;
        text[i] = '\0';
        const int result = mkdir(text, kAllPermissions);
        const int code = result == 0 ? 0 : errno;
        // The slash is put back before the result is judged, so the next round works on the whole
        // text again.
        text[i] = '/';
        if (result == 0 || code == 0) {
            forward = i + 1;
            break;
        }
        // ENOENT says that the folder above is missing too, so the search goes one level up;
        // another code ends it with a failure.
        if (code != ENOENT) {
            detail::ReportFileFailure(m_pContext, new CFileError(code, m_path, CFileError::kChange));
            return false;
        }
    }
    // Forward: make the folders below it one by one.
    for (size_t i = forward; i < length; ++i) {
        if (text[i] != '/') continue;
        text[i] = '\0';
        const int result = mkdir(text, kAllPermissions);
        const int code = result == 0 ? 0 : errno;
        if (result != 0) {
            detail::LogFileError("CreateParentDirectoryPath", "mkdir failed with error {:d} ({})", code,
                                 text);
            if (code != 0) {
                detail::ReportFileFailure(m_pContext, new CFileError(code, m_path, CFileError::kChange));
                return false;
            }
        }
        text[i] = '/';
    }
    detail::StoreLastSuccess();
    return true;
}

// Shared frame for calls that take a path and return 0 on success. The two names are used for the
// log.
bool CFile::Change(int (*call)(const char*), const char* function, const char* callName) {
    if (m_path.empty()) {
        detail::StoreLastSuccess();
        return false;
    }
    if (call(m_path) != 0)
        return FailCall(m_pContext, function, callName, errno, m_path, CFileError::kChange);
    detail::StoreLastSuccess();
    return true;
}

bool CFile::RemoveDirectory() {
    return Change(rmdir, "RemoveDirectory", "rmdir");
}

bool CFile::Delete(bool /*flag*/) {
    // The standard remove takes files and empty folders; a filled folder needs DeleteRecursive.
    return Change(std::remove, "Delete", "remove");
}

bool CFile::RefuseExisting(const CFile& target) const {
    // Nothing was attempted on the disk; the code EEXIST is what MoveToUnique looks for to try
    // another name.
    detail::ReportFileFailure(m_pContext, new CFileError(EEXIST, target.m_path, CFileError::kChange));
    return false;
}

bool CFile::MoveTo(const CFile& target, bool overwrite, bool flag) {
    if (m_path.empty() || target.m_path.empty()) {
        detail::StoreLastSuccess();
        return false;
    }
    if (target.Exists()) {
        if (!overwrite) return RefuseExisting(target);
        // A target folder that still has entries cannot be deleted this way and stops the move.
        if (!CFile(target).Delete(flag)) return false;
    }
    // A rename works within one file system; across two it fails, and the error is reported rather
    // than replaced by a copy.
    if (std::rename(m_path, target.m_path) != 0) {
        const int code = errno;
        detail::LogFileError("MoveTo", "rename failed with error {:d} ({} --> {})", code,
                             static_cast<const char*>(m_path), static_cast<const char*>(target.m_path));
        detail::ReportFileFailure(m_pContext, new CFileError(code, target.m_path, CFileError::kChange));
        return false;
    }
    detail::StoreLastSuccess();
    return true;
}

// ---------------------------------------------------------------------------
// Compound operations

namespace {

// What a path itself is, a symbolic link not followed.
enum class TEntry { eMissing, eFolder, eLink, eOther };

TEntry GetEntryKind(const char* path) {
    struct stat info;
    // A failure of lstat for whatever reason counts as missing.
    if (!path || lstat(path, &info) != 0) return TEntry::eMissing;
    if (S_ISDIR(info.st_mode)) return TEntry::eFolder;
    return S_ISLNK(info.st_mode) ? TEntry::eLink : TEntry::eOther;
}

bool IsLinkToFolder(const char* path) {
    struct stat info;
    return GetEntryKind(path) == TEntry::eLink && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsSameFile(const char* first, const char* second) {
    struct stat a;
    struct stat b;
    // Device and inode together identify a file, so links and different spellings of one path are
    // recognised. A file that cannot be queried gives false.
    return stat(first, &a) == 0 && stat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool CFile::DeleteRecursive(bool flag) {
    if (m_path.empty()) {
        detail::StoreLastSuccess();
        return false;
    }
    // The kind is taken without following links, so a link to a folder is removed itself and the
    // folder behind it stays.
    if (GetEntryKind(m_path) != TEntry::eFolder) return Delete(flag);
    for (CFileFinder finder(*this, false, nullptr); finder.WasFound(); finder.FindNextFile()) {
        // Stops at the first failure; entries deleted until then are gone.
        if (!CFile(finder.GetFile()).DeleteRecursive(flag)) return false;
    }
    return RemoveDirectory();
}

bool CFile::CopyTo(const CFile& target, bool overwrite, bool /*flag*/) {
    if (m_path.empty() || target.m_path.empty()) {
        detail::StoreLastSuccess();
        return false;
    }
    if (!overwrite && target.Exists()) return RefuseExisting(target);
    if (IsSameFile(m_path, target.m_path)) {
        // Truncating the target would destroy the source.
        detail::ReportFileFailure(m_pContext, new CFileError(EINVAL, target.m_path, CFileError::kChange));
        return false;
    }
    // The source is opened first, so one that cannot be read leaves the target untouched.
    CObjectPtr<CFileStream> source = new CFileStream(m_path, CFileStream::eRead, m_pContext);
    if (!source->IsValid()) return false;
    CObjectPtr<CFileStream> copy = new CFileStream(target.m_path, CFileStream::eWrite, m_pContext);
    return copy->IsValid() && copy->Copy(source, kCopyAll, false);
}

bool CFile::CopyRecursiveTo(const CFile& target, bool overwrite, bool merge) {
    // A link to a folder is recreated as a link and not descended into, which also keeps a link to
    // a folder above from causing endless recursion. A link to a file goes on to CopyTo, which
    // copies the contents.
    if (IsLinkToFolder(m_path)) return CopySymbolicLink(target, overwrite);
    const TEntry targetKind = GetEntryKind(target.m_path);
    if (GetEntryKind(m_path) != TEntry::eFolder) {
        if (overwrite && targetKind == TEntry::eFolder && !CFile(target).DeleteRecursive(false)) return false;
        return CopyTo(target, overwrite, false);
    }
    CFile folder(target);
    // An existing target may stay only if it is a real folder and merging is wanted. Anything else
    // is refused or, with overwrite, deleted and made anew.
    if (targetKind != TEntry::eMissing && !(merge && targetKind == TEntry::eFolder)) {
        if (!overwrite) return RefuseExisting(target);
        if (!folder.DeleteRecursive(false)) return false;
    }
    if (targetKind != TEntry::eFolder || !merge) {
        // Called without parents, so the folder above the target must already exist.
        if (!folder.CreateDirectory(false)) return false;
    }
    return CopyDirectoryInto(folder, overwrite, merge);
}

bool CFile::CopyDirectoryInto(const CFile& target, bool overwrite, bool merge) {
    for (CFileFinder finder(*this, false, nullptr); finder.WasFound(); finder.FindNextFile()) {
        CFile entry(finder.GetFile());
        const CFile child(target, entry.GetName(), target.m_pContext);
        // When merging without overwrite, a file already present in the target is refused here and
        // ends the copy; what was copied before stays.
        if (!entry.CopyRecursiveTo(child, overwrite, merge)) return false;
    }
    detail::StoreLastSuccess();
    return true;
}

bool CFile::CopySymbolicLink(const CFile& target, bool overwrite) {
    char destination[PATH_MAX];
    // One byte is kept free because readlink does not terminate the text. The link is read before
    // the target is deleted, so a failed read costs nothing.
    const ssize_t length = readlink(m_path, destination, sizeof destination - 1);
    if (length < 0)
        return FailCall(m_pContext, "CopyRecursiveTo", "readlink", errno, m_path, CFileError::kInspect);
    destination[length] = '\0';
    if (GetEntryKind(target.m_path) != TEntry::eMissing) {
        if (!overwrite) return RefuseExisting(target);
        if (!CFile(target).DeleteRecursive(false)) return false;
    }
    // The link text is taken over unchanged, so a relative one is resolved from its new place.
    if (symlink(destination, target.m_path) != 0)
        return FailCall(m_pContext, "CopyRecursiveTo", "symlink", errno, target.m_path, CFileError::kChange);
    detail::StoreLastSuccess();
    return true;
}

CFile& CFile::MakeUnique(const char* pattern, bool keepExtension, int start) {
    // A free path is kept as it is. Otherwise candidates are tried until one does not exist, and
    // the path is cleared if they run out. This picks a name and creates nothing.
    if (!Exists()) return *this;
    CFileUniqueIterator candidates(*this, pattern, keepExtension, start);
    bool free = static_cast<bool>(candidates.GetFile());
    while (free && candidates.GetFile().Exists()) free = candidates.Next();
    if (free)
        m_path = candidates.GetFile().m_path;
    else
        m_path.Clear();
    return *this;
}

bool CFile::MoveToUnique(CFile& target, const char* pattern, bool keepExtension, int start) {
    if (MoveTo(target, false, false)) return true;
    // Relies on MoveTo storing its outcome: a name already taken leads to the next candidate,
    // while other failures, and empty paths with their code 0, end the attempt.
    if (IError::s_lastError.GetErrorCode() != EEXIST) return false;
    CFileUniqueIterator candidates(target, pattern, keepExtension, start);
    bool moved = false;
    for (bool more = static_cast<bool>(candidates.GetFile()); more; more = candidates.Next()) {
        moved = MoveTo(candidates.GetFile(), false, false);
        if (moved || IError::s_lastError.GetErrorCode() != EEXIST) break;
    }
    // Tells the caller which name was used, or which candidate the search ended at when the move
    // failed.
    target = candidates.GetFile();
    return moved;
}

}  // namespace ZAZ
