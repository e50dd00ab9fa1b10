// Companions of CFile: listing a folder, numbering a name until it is free,
// and the path value with one root used by URIs and file specifications.
//
// CFileFinder reports nothing to an error context of its own: a failure to
// list is logged on the "radeze" logger and stored as the calling thread's
// last error. Only the stats of a listing with files only (through
// CFile::IsDirectory) report to the folder's context.
#pragma once

#include <dirent.h>

#include <ctime>

#include "radeze/bsefile.h"
#include "radeze/bsestring.h"

namespace ZAZ {

// Lists the entries of a folder in the order the system gives them, without
// "." and "..", optionally files only and names ending in "." + extension
// (compared exactly).
class CFileFinder {
public:
    // Moves to the first matching entry. The thread's last error afterwards
    // is success when one was found, the failure of opendir, or code 2
    // (ENOENT) naming the folder when none matched.
    CFileFinder(const CFile& directory, bool filesOnly, const char* extension);
    // Asks only whether `file` exists; never lists anything.
    explicit CFileFinder(const CFile& file);
    CFileFinder(const CFileFinder&) = delete;
    CFileFinder& operator=(const CFileFinder&) = delete;
    virtual ~CFileFinder();

    // Moves to the next matching entry; stores a success error in every case.
    bool FindNextFile();
    bool WasFound() const { return m_bFound; }
    const CFile& GetFile() const { return m_file; }
    const CFile& GetDirectory() const { return m_directory; }

    bool IsDirectory() const { return m_file.IsDirectory(); }
    time_t GetLastWriteTime() const { return m_file.GetLastWriteTime(); }
    time_t GetLastAccessTime() const { return m_file.GetLastAccessTime(); }

private:
    bool MoveToNext();
    bool Matches(const char* name) const;

    CFile m_file;
    CFile m_directory;
    bool m_bFilesOnly = true;
    DIR* m_pListing = nullptr;
    CBasicString<char> m_extension;
    bool m_bFound = false;
};

// Numbered variants of a file name: for /d/report.pdf, the pattern "-%d",
// the extension kept and start 1, /d/report-1.pdf, /d/report-2.pdf, ...
// `pattern` is a printf format with exactly one integer conversion (and
// "%%"); with any other pattern every candidate is empty. A candidate whose
// name would not fit in kNameSize-1 characters is empty, and so is every one
// after it.
class CFileUniqueIterator {
public:
    static constexpr size_t kNameSize = 256;
    // Extensions of this length or more are numbered as part of the name.
    static constexpr size_t kExtensionSize = 32;

    CFileUniqueIterator(const CFile& file, const char* pattern, bool keepExtension, int start);

    // Builds the next candidate; true when it is not empty.
    bool Next();
    const CFile& GetFile() const { return m_file; }

private:
    CFile m_directory;
    CFile m_file;
    char m_extension[kExtensionSize] = {};
    char m_format[kNameSize] = {};
    char m_name[kNameSize] = {};
    size_t m_baseLength = 0;
    int m_counter = 0;
    bool m_bExhausted = false;
};

// A path with one root and "/" (the separator `Separator`) between segments,
// of 8-bit text or UTF-16 units. Absolute when it begins with the separator;
// it names a folder when it is empty or ends in the separator.
template <class T, T Separator>
class CSingleRootPath {
public:
    CSingleRootPath(const T* text = nullptr) : m_text(text) {}
    CSingleRootPath& operator=(const T* text) {
        m_text = text;
        return *this;
    }

    operator const T*() const { return m_text; }
    const CBasicString<T>& GetText() const { return m_text; }

    bool IsRelative() const { return m_text.empty() || m_text[0ul] != Separator; }
    bool IsFile() const { return !m_text.empty() && m_text[m_text.size() - 1] != Separator; }
    // The text after the last separator (the whole text without one).
    const T* GetLastSegment() const;
    // Removes the text after the last separator; the separator itself goes
    // too with dropSeparator, except a leading one. True.
    bool RemoveSegment(bool dropSeparator);
    // Removes "." and ".." segments; leading ".." of a relative path stay,
    // an absolute one never climbs above the root, and a path that cancels
    // out becomes "./". True.
    bool Normalize();
    // Completes this path from `base` (its folder part for a relative path,
    // all of it for an empty one), then normalises. True.
    bool ResolveAgainst(const CSingleRootPath& base);
    // Rewrites this path relative to `base` when both are absolute or both
    // relative. True.
    bool UnresolveAgainst(const CSingleRootPath& base);
    // Appends one segment (a folder when asFolder). Separators in it become
    // `replacement`; with a zero replacement they make the result false.
    bool AppendSegment(const T* segment, bool asFolder, T replacement);
    // Appends a relative path below this one and normalises; false and no
    // change for an absolute one.
    bool AppendSubpath(const CSingleRootPath& subpath);

private:
    CBasicString<T> m_text;
};

extern template class CSingleRootPath<char, '/'>;
extern template class CSingleRootPath<unsigned short, static_cast<unsigned short>('/')>;

}  // namespace ZAZ
