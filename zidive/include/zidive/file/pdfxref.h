// The cross-reference table of a file: for every object number whether the
// object is free, in use at a byte position or held in an object stream, and
// the one numbered object that stands for it in memory.
//
// Every lookup by number goes through the table, so each numbered object of a
// file exists at most once. The table holds one reference to each object it
// handed out; an object drops its value again when that reference is the last
// (pdfindirect.h). Entries live in blocks of 256 numbers, allocated only for
// the ranges of numbers in use. The table takes no lock.
#pragma once

#include <cstdint>

#include "zidive/object/pdfobject.h"

namespace PDF {

class CIndirectObject;

class CXRefTable {
public:
    enum TEntryKind : std::uint8_t { eFree = 0, eInUse = 1, eCompressed = 2 };

    // All fields 0 read as a free entry without object.
    struct CEntry {
        // Free: the next free number; in use: the byte position; compressed:
        // the number of the object stream.
        long long nFirst;
        // Free and in use: the generation; compressed: the index in the stream.
        int nSecond;
        CIndirectObject* pObject;  // holds one reference, or null
        TEntryKind kind;
        // Free: the number was in use in a section read or written before
        // and was freed since, so the next section must list it as free.
        bool bFreed;
        // Free because a section listed it so, not for want of an entry.
        bool bListedFree;

        // A number deleted, by a section or since, rather than never known:
        // it stands for the null object.
        bool IsDeleted() const { return kind == eFree && (bFreed || bListedFree); }
    };

    static constexpr int kBlockSize = 256;

    explicit CXRefTable(CFile* file) : m_pFile(file) {}
    CXRefTable(const CXRefTable&) = delete;
    CXRefTable& operator=(const CXRefTable&) = delete;
    virtual ~CXRefTable() { Clear(); }

    // The entry of number; a number without entry reads as a cleared scratch
    // entry, valid until the next such lookup (and shared between threads).
    CEntry& GetEntry(int number);
    // The numbered object of number, created on first use; empty for a free
    // entry or a number without entry.
    CObjectPtr GetEntry(int number, int generation);
    // Compressed entries only; -1 for every other entry.
    int GetObjStreamNumber(int number);
    int GetObjIndex(int number);
    // Sets the index of a compressed entry whose stream number is above 0.
    bool UpdateObjectIndex(int number, int index);
    // Releases and empties the entry's object and frees the entry
    // (0 <= number < size). A number that was in use at a position or in an
    // object stream keeps its generation raised by one, for the free entry
    // of the next section.
    void DeleteEntry(int number);
    // Makes room for numbers below size; never shrinks. Throws the
    // out-of-memory error when the block array cannot grow.
    bool SetSize(int size);
    // The entry of number, growing the table; the scratch entry for a
    // negative number. Throws the out-of-memory error.
    CEntry& CreateEntry(int number);
    // In use (streamNumber < 0) or compressed (streamNumber >= 0). A
    // compressed entry naming itself as its stream is ignored.
    void AddNewEntry(int number, int generation, long long offset, int streamNumber, int index);
    // Releases and empties the entry's object, if any.
    void AddFreeEntry(int number, int generation, int nextFree);
    // Empties every object it holds (they may live on elsewhere, and other
    // threads may release them meanwhile) and forgets all entries.
    void Clear();

    // One more than the highest number with an entry.
    int GetSize() const { return m_nSize; }
    // Calls visit(number, entry) for the numbers from 1 on, stepping over
    // whole blocks of numbers without entries, so that a pass stays short
    // when a few huge numbers stretched the table. Entries that visit adds
    // above number are visited too.
    template <typename Visit>
    void ForEachEntry(Visit&& visit) {
        for (int number = SkipUnused(1); number < m_nSize; number = SkipUnused(number + 1))
            visit(number, *FindEntry(number));
    }
    // Whether a section listed object 0 as free.
    bool IsHeadFree() const { return m_bHeadFree; }
    CFile* GetFile() const { return m_pFile; }

private:
    CEntry* FindEntry(int number) const;
    // The first number from number on whose block is allocated, or the size.
    int SkipUnused(int number) const;
    static CEntry& ScratchEntry();
    // A new object for the entry holding one reference (the table's), or null
    // when memory is exhausted.
    CIndirectObject* NewObject(int number, const CEntry& entry) const;
    // Drops the entry's reference to its object, emptying the object under
    // its lock.
    static void ReleaseObject(CEntry& entry);
    // The same for every entry of a block, with one hold of the lock tracker
    // for all of them.
    static void ReleaseBlock(CEntry* entries);
    // Gives the entry's object the new offset and generation; a clean,
    // unlocked object loses its value, since it no longer matches them.
    static void MoveObject(CEntry& entry, long long offset, int generation);

    int m_nSize = 0;
    CEntry** m_ppBlocks = nullptr;
    int m_nBlockCount = 0;
    CFile* m_pFile;
    bool m_bHeadFree = false;
};

}  // namespace PDF
