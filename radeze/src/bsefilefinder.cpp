/*
 * Walks folders, generates numbered sibling names and edits paths as plain text. A CFileFinder
 * built on a folder holds an open listing and stands on its first match at once; built on a single
 * file it has that one result and no listing. CFileUniqueIterator checks its pattern once, in the
 * constructor, and then formats one candidate per Next() call until a name no longer fits. The
 * CSingleRootPath methods touch no file: RemoveSegment and ResolveAgainst split the text at
 * GetLastSegment, and ResolveAgainst ends in Normalize so that dot segments are folded after the
 * join.
 */
#include "radeze/bsefilefinder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ZAZ {

namespace {

// Whether snprintf's result fitted a name buffer without being cut.
bool FitsName(int written) {
    // snprintf answers the full length without the terminator, so a result equal to kNameSize
    // already means a cut name.
    return written >= 0 && static_cast<size_t>(written) < CFileUniqueIterator::kNameSize;
}

// True when the pattern holds exactly one integer conversion and no other
// conversion than "%%": anything else would read arguments that are not there.
bool HasOneCounter(const char* pattern) {
    int counters = 0;
    for (const char* p = pattern; *p; ++p) {
        // The increment steps past the '%' even for "%%", so the second sign is not taken for the
        // start of a conversion.
        if (*p != '%' || *++p == '%') continue;
        // Flags, width and precision are skipped in printf order: "%03d" passes "0", then "3", and
        // stops on 'd'. A '*' or a length modifier such as 'l' is not skipped and is refused
        // below.
        p += std::strspn(p, "-+ #0");
        p += std::strspn(p, "0123456789");
        if (*p == '.') p += 1 + std::strspn(p + 1, "0123456789");
        // The end of the text needs its own test, because strchr also finds the terminating zero
        // and would accept a pattern that ends in '%'.
        if (*p == '\0' || !std::strchr("diouxX", *p)) return false;
        ++counters;
    }
    return counters == 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// CFileFinder

CFileFinder::CFileFinder(const CFile& directory, bool filesOnly, const char* extension)
    : m_file(directory.GetErrorContext()),
      m_directory(directory),
      m_bFilesOnly(filesOnly),
      m_extension(extension) {
    // The path may be null; an empty one makes opendir fail and takes the ordinary error route.
    const char* path = m_directory.GetPath();
    m_pListing = opendir(path ? path : "");
    if (!m_pListing) {
        // errno is saved first, since logging may change it.
        const int code = errno;
        detail::LogFileError("CFileFinder", "opendir failed with error {:d} ({})", code, path ? path : "");
        detail::StoreLastError(new CFileError(code, path));
        return;
    }
    // The first match is fetched here, so a folder without any match is reported as ENOENT
    // although it was opened.
    if (MoveToNext())
        detail::StoreLastSuccess();
    else
        detail::StoreLastError(new CFileError(ENOENT, path));
}

// The stat call is just a test of existence. Without a listing, the first FindNextFile() ends the
// search.
CFileFinder::CFileFinder(const CFile& file) : m_file(file) {
    m_directory.SetParentOf(file);
    const char* path = file.GetPath();
    struct stat info;
    if (stat(path ? path : "", &info) != 0) {
        const int code = errno;
        detail::LogFileError("CFileFinder", "stat failed with error {:d} ({})", code, path ? path : "");
        detail::StoreLastError(new CFileError(code, path));
        return;
    }
    m_bFound = true;
    detail::StoreLastSuccess();
}

CFileFinder::~CFileFinder() {
    if (m_pListing) closedir(m_pListing);
}

bool CFileFinder::FindNextFile() {
    // The end of the search is no error: success is stored either way and the result alone tells
    // the caller to stop.
    const bool found = m_pListing ? MoveToNext() : (m_bFound = false);
    detail::StoreLastSuccess();
    return found;
}

bool CFileFinder::Matches(const char* name) const {
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    const size_t wanted = m_extension.size();
    if (wanted == 0) return true;
    const size_t length = std::strlen(name);
    // The two extra characters are the dot and at least one character before it: for "pdf",
    // "a.pdf" (5 characters) matches and ".pdf" (4) does not. The comparison is case-sensitive.
    return length >= wanted + 2 && name[length - wanted - 1] == '.' &&
           std::strcmp(name + length - wanted, m_extension) == 0;
}

// m_file is set before the folder test, which needs the full path. After a false result it may
// still hold a rejected entry, so it counts only while m_bFound is true.
bool CFileFinder::MoveToNext() {
    while (const dirent* entry = readdir(m_pListing)) {
        if (!Matches(entry->d_name)) continue;
        m_file.SetChildOf(m_directory, entry->d_name);
        if (m_bFilesOnly && m_file.IsDirectory()) continue;
        return m_bFound = true;
    }
    return m_bFound = false;
}

// ---------------------------------------------------------------------------
// CFileUniqueIterator

CFileUniqueIterator::CFileUniqueIterator(const CFile& file, const char* pattern, bool keepExtension,
                                         int start)
    : m_file(file), m_counter(start) {
    m_directory.SetParentOf(file);
    const char* extension = file.GetExtension();
    // An extension too long for its buffer is not split off; it stays in the name and the counter
    // follows it.
    if (keepExtension && extension && std::strlen(extension) < kExtensionSize) {
        std::strcpy(m_extension, extension);
        m_file.SetBase();
    }
    const char* name = m_file.GetName();
    const int base = std::snprintf(m_name, kNameSize, "%s", name ? name : "");
    m_baseLength = std::strlen(m_name);
    const char* format = pattern ? pattern : "";
    // The extension becomes an argument of the format instead of part of it, so a '%' inside it is
    // not read as a conversion. Pattern "(%d)" turns into "(%d).%s", and "report" with counter 1
    // and extension "txt" gives "report(1).txt".
    const int formatted = m_extension[0] != '\0' ? std::snprintf(m_format, kNameSize, "%s.%%s", format)
                                                 : std::snprintf(m_format, kNameSize, "%s", format);
    // Settled before the first Next(), which passes the format to snprintf. The pattern is checked
    // as the caller gave it, without the added "%s".
    m_bExhausted = !FitsName(base) || !FitsName(formatted) || !HasOneCounter(format);
    Next();
}

// Overwrites the tail after the base name, which stays in m_name between calls. Without a kept
// extension the format has no "%s" and the surplus argument is ignored. Once exhausted, the
// iterator stays so and m_file stays empty.
bool CFileUniqueIterator::Next() {
    if (!m_bExhausted) {
        const size_t room = kNameSize - m_baseLength;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // The caller's pattern is the format by contract.
        const int written = std::snprintf(m_name + m_baseLength, room, m_format, m_counter++, m_extension);
#pragma GCC diagnostic pop
        m_bExhausted = written < 0 || static_cast<size_t>(written) >= room;
    }
    if (m_bExhausted)
        m_file = static_cast<const char*>(nullptr);
    else
        m_file.SetChildOf(m_directory, m_name);
    return static_cast<bool>(m_file);
}

// ---------------------------------------------------------------------------
// CSingleRootPath

template <class T, T Separator>
const T* CSingleRootPath<T, Separator>::GetLastSegment() const {
    // Returns a pointer into m_text, valid until the text changes. "a/b" gives "b", a text ending
    // in a separator gives the empty end, and one without separators gives the whole text.
    const T* text = m_text;
    const unsigned long size = m_text.size();
    for (unsigned long i = size; i-- > 0;) {
        if (text[i] == Separator) return text + i + 1;
    }
    return text;
}

template <class T, T Separator>
bool CSingleRootPath<T, Separator>::RemoveSegment(bool dropSeparator) {
    const T* text = m_text;
    // Offset just behind the last separator. For "/a/b" it is 3, which leaves "/a" when the
    // separator is dropped and "/a/" when it is kept.
    const unsigned long slash = static_cast<unsigned long>(GetLastSegment() - text);
    if (slash == 0) {
        m_text.Clear();  // no separator at all
    } else if (slash == 1) {
        m_text.Trim(0, 1);  // the root stays
    } else {
        m_text.Trim(0, dropSeparator ? slash - 1 : slash);
    }
    return true;
}

template <class T, T Separator>
bool CSingleRootPath<T, Separator>::Normalize() {
    if (m_text.empty()) return true;
    // Room for the separator that a final ".." of a relative path gains.
    m_text.EnsureCapacity(m_text.size() + 1);
    m_text.AdjustLength(detail::RemoveDotSegmentsInPlace<T>(m_text, Separator, true));
    // A path whose segments cancel out must not become empty, because ResolveAgainst reads an
    // empty path as the base itself.
    if (m_text.empty()) {
        m_text += static_cast<T>('.');
        m_text += Separator;
    }
    return true;
}

template <class T, T Separator>
bool CSingleRootPath<T, Separator>::ResolveAgainst(const CSingleRootPath& base) {
    // An empty path takes the whole base, last segment included. A relative one replaces that
    // segment: "c" against "/a/b" gives "/a/c". An absolute one is just normalised.
    if (m_text.empty()) {
        m_text = base.m_text;
    } else if (IsRelative()) {
        const unsigned long folder = static_cast<unsigned long>(base.GetLastSegment() - base.m_text);
        m_text.Insert(0, base.m_text, folder);
    }
    return Normalize();
}

template <class T, T Separator>
bool CSingleRootPath<T, Separator>::UnresolveAgainst(const CSingleRootPath& base) {
    // Between a relative and an absolute path no relative step exists, so the path stays as it is
    // and that counts as success.
    if (IsRelative() != base.IsRelative()) return true;
    const T* own = m_text;
    const T* other = base.m_text;
    const unsigned long ownSize = m_text.size();
    const unsigned long otherSize = base.m_text.size();
    unsigned long i = 0;
    unsigned long shared = 0;  // just after the last separator both share
    for (; i < ownSize && i < otherSize && own[i] == other[i]; ++i) {
        if (own[i] == Separator) shared = i + 1;
    }
    // Where the base ends at a separator of this path, the base's last segment
    // is a file beside this path's segments, not a folder above them: the
    // result must climb from the base's folder, or resolving it would not
    // give this path back.
    if (i == ownSize && i == otherSize) shared = i;
    // One ".." for each folder of the base below the shared part. From base "/a/d/e" to "/a/b/c",
    // shared is 3, the rest "d/e" has one separator, and the result is "../b/c".
    unsigned long climbs = 0;
    for (unsigned long j = shared; j < otherSize; ++j) climbs += other[j] == Separator ? 1 : 0;
    const bool baseHasRest = shared < otherSize;
    CBasicString<T> result;
    for (unsigned long k = 0; k < climbs; ++k) {
        result += static_cast<T>('.');
        result += static_cast<T>('.');
        result += Separator;
    }
    result += own + shared;
    if (result[0ul] == Separator) {
        // An empty first segment: behind "./" it reads neither as the root
        // nor as a separator that normalising would fold away.
        result.Prepend(Separator);
        result.Prepend(static_cast<T>('.'));
    } else if (result.empty() && baseHasRest) {
        // An empty result would resolve to the base itself. "/a/" against "/a/b" therefore becomes
        // ".", which leads to the base's folder.
        result.Prepend(static_cast<T>('.'));
    }
    m_text = std::move(result);
    return true;
}

template <class T, T Separator>
bool CSingleRootPath<T, Separator>::AppendSegment(const T* segment, bool asFolder, T replacement) {
    // Work is done on a copy because the segment may contain the separator. With replacement '_',
    // "a/b" is added as "a_b"; with replacement 0 such a segment is refused.
    if (IsFile()) m_text += Separator;
    CBasicString<T> copy(segment);
    const unsigned long size = copy.size();
    T* units = copy;
    for (unsigned long i = 0; i < size; ++i) {
        if (units[i] != Separator) continue;
        if (replacement == 0) return false;
        units[i] = replacement;
    }
    m_text += copy;
    if (asFolder) m_text += Separator;
    return true;
}

template <class T, T Separator>
bool CSingleRootPath<T, Separator>::AppendSubpath(const CSingleRootPath& subpath) {
    if (!subpath.IsRelative()) return false;
    // The base is copied before m_text is overwritten. Its closing separator makes ResolveAgainst
    // keep the last segment: "/a/b" plus "c" gives "/a/b/c", where without it "b" would be
    // replaced.
    CSingleRootPath base(*this);
    if (base.IsFile()) base.m_text += Separator;
    m_text = subpath.m_text;
    return ResolveAgainst(base);
}

// The member bodies are in this source file, so other units can link just against the character
// types instantiated here.
template class CSingleRootPath<char, '/'>;
template class CSingleRootPath<unsigned short, static_cast<unsigned short>('/')>;

}  // namespace ZAZ
