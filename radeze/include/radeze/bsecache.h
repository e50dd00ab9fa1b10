// Small blobs kept across processes in a private folder of the user, one file
// per key, each checked by a SHA-1 digest when read back. The stamped cache
// also records the UTC time of writing so that readers can refuse old
// entries.
//
// The folder is <home>/.calvorin/Caches/<name>, or <temp>/calvorin/Caches/<name>
// without a home directory. Every level must be a real directory (no link)
// owned by the user and closed to others (mode 0700); where that cannot be
// had there is no cache: Add fails and Get finds nothing. Entries are opened
// without following links, and written whole under a temporary name before
// they replace the older entry. A key must be a plain file name: empty keys,
// "." and "..", and keys holding "/" are refused (Add fails, Get finds
// nothing).
#pragma once

#include <cstddef>

#include "radeze/bsedate.h"
#include "radeze/bsefile.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"
#include "radeze/bsethread.h"

namespace ZAZ {

template <bool bStamped>
class CFileCache {
public:
    // Computes the folder; creates nothing.
    explicit CFileCache(const char* name);
    CFileCache(const CFileCache&) = delete;
    CFileCache& operator=(const CFileCache&) = delete;
    virtual ~CFileCache() = default;

    // Stores data under key, replacing an older entry. True when the whole
    // entry was written; on failure the older entry stays.
    bool Add(const char* key, const void* data, std::size_t length);
    // A new memory stream at position 0 with the data of a valid entry, or
    // empty. Stamped entries further than maxAge from now (either way) are
    // refused; the plain cache ignores maxAge.
    CObjectPtr<IBasicStream<unsigned char>> Get(const char* key, const CTimeDiff* maxAge);
    // Deletes the plain files of the folder (not sub-folders); true when all
    // deletions succeeded, also for an empty or missing folder.
    bool Clear();

    const CFile& GetFolder() const { return m_folder; }

private:
    CFile m_base;  // home or temporary directory; the levels below it are checked
    CFile m_folder;
    CReadWriteSection m_section;
};

extern template class CFileCache<true>;
extern template class CFileCache<false>;

}  // namespace ZAZ
