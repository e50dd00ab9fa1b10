// Finding identical objects of several inputs so that an output writes them
// once: a 32-bit digest per numbered object finds candidates, and a deep
// comparison confirms each candidate before it is shared.
//
// Each input document keeps the digests of its own objects, computed when
// first asked for; the output document keeps (output number, digest) pairs
// of the objects it made the shared way, searchable once sorted (the copier
// sorts them at the end of every page range). Equality is that of the
// comparison below: reals within a relative 1e-4, the "Name" entry of a
// dictionary (a resource's own name) ignored, as the digests ignore it.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdftraverser.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

using CDigestEntry = CObjectDigestComputer::CDigestEntry;

// A table of digest entries: an object number, the number whose digest is
// held (-1 until computed) and the digest.
class CDigests {
public:
    CDigests() = default;
    CDigests(const CDigests&) = delete;
    CDigests& operator=(const CDigests&) = delete;
    virtual ~CDigests() { Clear(); }

    int GetSize() const { return m_nCount; }
    // Sets the count of the entries held one after the other. The capacity
    // is 32 entries below 32, the next power of two from 64 up to 4095, and
    // a multiple of 4096 beyond; entries that come into use are zeroed. A
    // count of 0 frees the array. Throws the memory-allocation error.
    void SetSize(int count);
    void Clear();

protected:
    CDigestEntry* m_pEntries = nullptr;
    // In entries; 64-bit so that rounding a count near INT_MAX cannot wrap.
    std::int64_t m_nCapacity = 0;
    int m_nCount = 0;
};

// The digests of an input's numbered objects, indexed by object number. The
// count covers every number of the input file, but entries live in blocks
// made when a number of the block is first asked for, as the file's
// cross-reference table keeps its own: a small file naming one huge object
// number costs one block, not an entry per number below it.
class CInputDigests : public CDigests {
public:
    // Numbers per block: 12 KiB of entries.
    static constexpr int kBlockEntries = 1024;

    ~CInputDigests() override { Close(); }

    // Covers the numbers of input's file when the table is empty; true, also
    // when there is nothing to do.
    bool Init(CDocument* input);
    // The entry of object's number, its digest computed first when not yet
    // done (the object is unloaded afterwards); null for a null object and a
    // number outside the table.
    CDigestEntry* GetDigest(const CObjectPtr& object);
    // The entry of number without computing, null outside the table.
    CDigestEntry* _GetDigest(int number);
    // Frees the table; true.
    bool Close();
    // The bytes the table holds in memory.
    std::int64_t GetReservedBytes() const;

private:
    std::vector<std::unique_ptr<CDigestEntry[]>> m_blocks;
};

// The digest computer over an input's table: referenced objects get their
// digests computed into, and reused from, the same table.
class CMSPObjectDigestComputer : public CObjectDigestComputer {
public:
    explicit CMSPObjectDigestComputer(CInputDigests& digests) : m_digests(digests) {}
    CDigestEntry* GetEntry(int objectNumber) override { return m_digests._GetDigest(objectNumber); }

private:
    CInputDigests& m_digests;
};

// The output's shared objects, by digest.
class COutputDigests : public CDigests {
public:
    // Candidates compared per lookup. Objects that share a digest without
    // being equal are chance collisions, a handful among millions, or were
    // made to collide (the digest is no cryptographic hash): without a bound
    // every later lookup of such a file would compare against all of them.
    // An object not found among the first ones is copied again, not shared.
    static constexpr int kMaxComparedCandidates = 64;

    ~COutputDigests() override { Close(); }

    // Remembers output (not owned); true.
    bool Init(CDocument* output);
    // Appends the entry of an output object; true.
    bool SetDigest(int number, unsigned digest);
    // Makes every entry searchable: sorted by digest, and by number within a
    // digest, when entries were added since the last sort; true.
    bool Sort();
    // The index of the first sorted entry with digest, -1 when none.
    int FindFirst(unsigned digest) const;
    // The number of an output object with digest equal to input, -1 when
    // there is none among the kMaxComparedCandidates lowest-numbered ones
    // with the digest. A candidate that cannot be loaded back from the
    // output file compares unequal.
    int GetSameObject(unsigned digest, const CObjectPtr& input);
    // Frees the table and forgets the document; true.
    bool Close();

private:
    CDocument* m_pDocument = nullptr;
    int m_nSortedCount = 0;
};

// Deep comparison of an input object with an output object.
// Whether both streams can be read from their start and give the same
// bytes; streams that cannot be read are never the same.
bool SameBytes(const CByteStreamPtr& a, const CByteStreamPtr& b);

class CObjectComparer {
public:
    // Nesting of values and references the comparison follows; a pair nested
    // deeper counts as unequal, which only costs sharing. Shared resources
    // nest a handful deep, while a chain of thousands of links would exhaust
    // the stack.
    static constexpr int kMaxDepth = 256;
    // Relative difference under which two numbers are the same: a number
    // written with fewer digits by another producer still matches.
    static constexpr double kRealTolerance = 1e-4;

    virtual ~CObjectComparer() = default;

    // True when input and output are equal: the same kinds (an integer
    // matching a real as numbers), values and stream data, dictionaries
    // without their "Name" entries. A direct stream is never equal, nor is a
    // stream whose data cannot be read. Numbered pairs already proven equal,
    // or being compared further up (a cycle), count as equal within the
    // call, so shared subgraphs are compared once.
    bool AreEqual(const CObjectPtr& input, const CObjectPtr& output);

private:
    bool Compare(const CObjectPtr& input, const CObjectPtr& output);
    bool CompareNumbers(const CObjectPtr& input, const CObjectPtr& output);
    bool CompareArrays(const CObjectPtr& input, const CObjectPtr& output);
    bool CompareDictionaries(const CObjectPtr& input, const CObjectPtr& output);
    bool CompareNumbered(const CObjectPtr& input, const CObjectPtr& output);
    static bool CompareStreamData(const CObjectPtr& input, const CObjectPtr& output);

    // (input number, output number) pairs proven equal or under comparison.
    std::unordered_set<std::uint64_t> m_pairs;
    int m_nDepth = 0;
};

}  // namespace PDF
