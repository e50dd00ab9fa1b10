// File-system paths and the operations on the files and folders they name.
//
// A CFile is a plain value: an owned 8-bit path with "/" as separator (bytes in
// the process locale), never ending in "/" unless it is exactly "/", plus an
// error context that is not owned. Editing the path touches no file system.
//
// Every operation that asks or changes the file system replaces the calling
// thread's last error (IError::s_lastError): with a success error (code 0), or
// with the error of the failure. A failure is also logged on the "radeze"
// logger and a clone of its error is reported to the file's context when there
// is one. Missing files are not failures of Exists. Refusals decided here (an
// existing target) carry code 17 (EEXIST) and are not logged.
//
// Recursive delete and copy never descend through a symbolic link: a link is
// removed itself, a link to a folder is copied as a link, and a link in the
// target tree is not merged into.
#pragma once

#include <sys/stat.h>

#include <ctime>
#include <utility>

#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bselog.h"
#include "radeze/bsestring.h"

namespace ZAZ {

// The error of a failed file-system call: the errno value as code and the path
// concerned as the property "File" ("stdin" for an empty path of an operation
// that only inspects, "stdout" for one that changes the file system). Clones
// are plain CErrnoError objects with the same code and properties.
class CFileError : public CErrnoError {
public:
    enum TAction { kInspect, kChange };

    CFileError(TPDFErrorCode code, const char* path, TAction action = kInspect);
    ~CFileError() override = default;
};

class CFile {
public:
    explicit CFile(IErrorContext* context = nullptr) : m_pContext(context) {}
    CFile(const char* path, IErrorContext* context);
    CFile(const CFile& other) = default;
    CFile(const CFile& other, IErrorContext* context) : m_path(other.m_path), m_pContext(context) {}
    // parent/name, parent/name1/name2, parent/name1/name2/name3.
    CFile(const CFile& parent, const char* name, IErrorContext* context);
    CFile(const CFile& parent, const char* name1, const char* name2, IErrorContext* context);
    CFile(const CFile& parent, const char* name1, const char* name2, const char* name3,
          IErrorContext* context);
    virtual ~CFile() = default;

    // Replace the path only; the own context stays.
    CFile& operator=(const char* path);
    CFile& operator=(const CFile& other);
    // Stores the first `length` characters of `text`.
    CFile& Set(const char* text, size_t length);

    explicit operator bool() const { return !m_path.empty(); }
    // Null when there is no path.
    const char* GetPath() const { return m_path.empty() ? nullptr : static_cast<const char*>(m_path); }
    IErrorContext* GetErrorContext() const { return m_pContext; }

    // Queries of the text. Results point into this file's path.
    // Text after the last "/" (the whole text without one); null without path.
    const char* GetName() const;
    // Text after the extension dot: the last "." of the last segment that is
    // not the segment's first character (.profile has none). Null without one.
    const char* GetExtension() const;
    // Without an extension: true exactly for a null `extension`.
    bool HasExtension(const char* extension, bool ignoreCase) const;
    // The rest of this path below `base`, the empty text when both are equal,
    // null when this path is not inside `base`.
    const char* GetSubpathFrom(const CFile& base) const;
    // A form of the path of at most size-1 characters, shortened with "..."
    // in the name or the folder part; returns buffer (null for a null buffer
    // or a size of 0).
    char* ShortenToBufferSize(char* buffer, size_t size) const;

    // Editing; each returns this file.
    CFile& SetChildOf(const CFile& parent, const char* name);
    CFile& SetChild(const char* name) { return SetChildOf(*this, name); }
    // The text before the last "/": "/" for a file in the root, empty for a
    // text without "/".
    CFile& SetParentOf(const CFile& other);
    CFile& SetParent() { return SetParentOf(*this); }
    // The other path without its extension dot and extension.
    CFile& SetBaseOf(const CFile& other);
    CFile& SetBase() { return SetBaseOf(*this); }
    CFile& AddExtension(const char* extension);
    CFile& SetExtension(const char* extension) { return SetBase().AddExtension(extension); }
    CFile& AddNamePrefix(const char* prefix);
    // Removes the start of the last segment that matches `pattern` ("?" matches
    // any one character). False and no change when it does not match; else
    // whether the path is not empty.
    bool RemoveNamePrefix(const char* pattern);
    // Cuts the last segment to maxLength characters, keeping its extension.
    // The flag has no effect.
    CFile& ShortenName(size_t maxLength, bool flag);
    // An absolute text replaces the path; a relative one is appended and the
    // "." and ".." segments are resolved.
    CFile& CombineWith(const char* text);
    // Places a relative path below the current working directory.
    CFile& MakeAbsolute();

    // Paths from the process and the environment.
    CFile& SetCurrentDirectory();
    // HOME when set (even empty), else the password database's entry.
    CFile& SetUserHomeDirectory();
    // PDFTMPDIR, else TMP, else "/tmp", an empty value counting as unset; a
    // value of 400 or more characters gives an empty path.
    CFile& SetTempDirectory();

    // File-system queries (follow symbolic links).
    bool Exists() const;
    bool IsDirectory() const;
    // Seconds since 1970-01-01 UTC; 0 after a failure.
    time_t GetLastWriteTime() const;
    time_t GetLastAccessTime() const;

    // File-system changes; true on success. Flags documented as without
    // effect are kept for callers that pass them.
    bool CreateDirectory(bool withParents);
    // Creates the missing folders above the path, not the path itself.
    bool CreateParentDirectoryPath();
    bool RemoveDirectory();
    bool Delete(bool flag);
    // Renames this file to target. Without overwrite an existing target is a
    // refusal (17); with it the target is deleted first.
    bool MoveTo(const CFile& target, bool overwrite, bool flag);

    // Compound operations.
    // A folder is emptied entry by entry and then removed, anything else
    // (a symbolic link included) deleted.
    bool DeleteRecursive(bool flag);
    // Copies the content of this file into target (created or truncated).
    // A missing source leaves the target alone, and a file is not copied
    // onto itself (22, EINVAL).
    bool CopyTo(const CFile& target, bool overwrite, bool flag);
    // Copies a file or a folder tree. An existing target folder is merged into
    // with `merge`, else replaced with `overwrite`, else a refusal (17).
    bool CopyRecursiveTo(const CFile& target, bool overwrite, bool merge);
    // When the path exists, numbers it with `pattern` (one integer conversion,
    // e.g. "-%d") from `start` on until the name is free. The path becomes
    // empty when the names run out (too long, or not such a pattern).
    CFile& MakeUnique(const char* pattern, bool keepExtension, int start);
    // Moves to target, or to the first free numbered variant of it when target
    // exists; target then holds the name tried last.
    bool MoveToUnique(CFile& target, const char* pattern, bool keepExtension, int start);

private:
    // Stores text under the trailing "/" rule.
    void Store(const char* text, size_t length);
    void Store(const CBasicString<char>& text) { Store(text, text.size()); }
    bool Stat(struct stat& info, const char* function) const;
    bool CreateDirectoryWithParents();
    // Runs a call that changes the file system on the path.
    bool Change(int (*call)(const char*), const char* function, const char* callName);
    bool RefuseExisting(const CFile& target) const;
    bool CopyDirectoryInto(const CFile& target, bool overwrite, bool merge);
    bool CopySymbolicLink(const CFile& target, bool overwrite);

    CBasicString<char> m_path;
    IErrorContext* m_pContext = nullptr;
};

// Removes "." and ".." segments of a path text in place. An absolute text
// never climbs above "/"; a relative one keeps the ".." segments that climb
// above its start and never gains a leading "/". A text whose last segment was
// removed ends in "/".
void RemoveDotSegments(char* path);

namespace detail {

// PDFTMPDIR, else TMP, else "/tmp", as the environment holds it; an empty
// value counts as unset.
const char* GetTempDirectoryText();

// Removes "." and ".." segments of a terminated text in place and returns its
// new length. Leading ".." of a relative text that cannot be cancelled stay;
// with `roomForSlash` the text has room for one more unit and such a ".." at
// the very end gains its separator too.
template <class T>
size_t RemoveDotSegmentsInPlace(T* text, T separator, bool roomForSlash);

// Replaces the calling thread's last error by `error`, taken over.
void StoreLastError(IError* error);
void StoreLastSuccess();

// Takes over `error`: reports a clone to the context when there is one, then
// stores the error as the thread's last error.
void ReportFileFailure(IErrorContext* context, CContextError* error);

// An error-level record on the "radeze" logger whose source function is the
// public operation that failed.
void WriteFileError(const char* function, std::string_view format, Logging::TLogArgs args);

template <class... Args>
void LogFileError(const char* function, std::string_view format, const Args&... args) {
    WriteFileError(function, format, {Logging::LogArg(args)...});
}

}  // namespace detail

}  // namespace ZAZ
