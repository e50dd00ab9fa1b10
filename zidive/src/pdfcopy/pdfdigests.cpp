#include "zidive/pdfcopy/pdfdigests.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "radeze/bseerror.h"
#include "zidive/file/pdffile.h"

namespace PDF {

namespace {

// The capacity that holds count entries.
std::int64_t CapacityFor(int count) {
    if (count < 32) return 32;
    if (count < 4096) {
        std::int64_t capacity = 64;
        while (capacity < count) capacity *= 2;
        return capacity;
    }
    constexpr std::int64_t kStep = 4096;
    return (static_cast<std::int64_t>(count) + kStep - 1) / kStep * kStep;
}

// The kind of a value, eNull for the empty pointer.
TObjectType TypeOf(const CObjectPtr& value) {
    return value != nullptr ? value->GetType() : eNull;
}

bool IsNumber(const CObjectPtr& value) {
    const TObjectType type = TypeOf(value);
    return type == eInteger || type == eReal;
}

// Over output entries: by digest, then by output number, so that the
// candidates of a digest are tried in the order they were made, whatever
// the order the C library's qsort leaves equal elements in.
int CompareDigestThenNumber(const void* a, const void* b) {
    if (const int order = CObjectDigestComputer::compare_digest(a, b); order != 0) return order;
    const int first = static_cast<const CDigestEntry*>(a)->nKey;
    const int second = static_cast<const CDigestEntry*>(b)->nKey;
    return (first > second) - (first < second);
}

}  // namespace

// ----------------------------------------------------------------- tables

void CDigests::SetSize(int count) {
    if (count <= 0) {
        Clear();
        return;
    }
    const std::int64_t capacity = CapacityFor(count);
    if (capacity != m_nCapacity) {
        const auto bytes = static_cast<std::size_t>(capacity) * sizeof(CDigestEntry);
        void* grown = std::realloc(m_pEntries, bytes);
        if (grown == nullptr) throw ZAZ::CError::GetMemoryAllocateError();
        m_pEntries = static_cast<CDigestEntry*>(grown);
        m_nCapacity = capacity;
    }
    // A cycle reads an entry while it is being computed: none may hold
    // what the memory held before.
    if (count > m_nCount)
        std::memset(m_pEntries + m_nCount, 0,
                    static_cast<std::size_t>(count - m_nCount) * sizeof(CDigestEntry));
    m_nCount = count;
}

void CDigests::Clear() {
    std::free(m_pEntries);
    m_pEntries = nullptr;
    m_nCapacity = 0;
    m_nCount = 0;
}

bool CInputDigests::Init(CDocument* input) {
    CFile* file = input != nullptr ? input->GetFile() : nullptr;
    if (m_nCount == 0 && file != nullptr) m_nCount = file->GetXRefTable().GetSize();
    return true;
}

CDigestEntry* CInputDigests::GetDigest(const CObjectPtr& object) {
    if (object == nullptr) return nullptr;
    CDigestEntry* entry = _GetDigest(object->GetObjNumber());
    if (entry != nullptr && entry->nObjNumber == -1) {
        CMSPObjectDigestComputer computer(*this);
        computer.OnIndirectObject(object);
    }
    return entry;
}

CDigestEntry* CInputDigests::_GetDigest(int number) {
    if (number <= 0 || number >= m_nCount) return nullptr;
    const auto block = static_cast<std::size_t>(number / kBlockEntries);
    try {
        if (block >= m_blocks.size()) m_blocks.resize(block + 1);
    } catch (const std::bad_alloc&) {
        throw ZAZ::CError::GetMemoryAllocateError();
    }
    std::unique_ptr<CDigestEntry[]>& entries = m_blocks[block];
    if (entries == nullptr) {
        entries.reset(new (std::nothrow) CDigestEntry[kBlockEntries]);
        if (entries == nullptr) throw ZAZ::CError::GetMemoryAllocateError();
        const int first = static_cast<int>(block) * kBlockEntries;
        for (int index = 0; index < kBlockEntries; ++index) entries[index] = {first + index, -1, 0};
    }
    return &entries[number % kBlockEntries];
}

bool CInputDigests::Close() {
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    Clear();
    return true;
}

std::int64_t CInputDigests::GetReservedBytes() const {
    std::int64_t bytes = static_cast<std::int64_t>(m_blocks.capacity() * sizeof(m_blocks[0]));
    for (const auto& entries : m_blocks)
        if (entries != nullptr) bytes += kBlockEntries * static_cast<std::int64_t>(sizeof(CDigestEntry));
    return bytes;
}

bool COutputDigests::Init(CDocument* output) {
    m_pDocument = output;
    return true;
}

bool COutputDigests::SetDigest(int number, unsigned digest) {
    SetSize(m_nCount + 1);
    m_pEntries[m_nCount - 1] = {number, number, digest};
    return true;
}

bool COutputDigests::Sort() {
    if (m_nCount != m_nSortedCount) {
        std::qsort(m_pEntries, static_cast<std::size_t>(m_nCount), sizeof(CDigestEntry),
                   CompareDigestThenNumber);
        m_nSortedCount = m_nCount;
    }
    return true;
}

int COutputDigests::FindFirst(unsigned digest) const {
    int low = 0, high = m_nSortedCount - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const unsigned found = m_pEntries[middle].nDigest;
        if (digest < found) {
            high = middle - 1;
        } else if (digest > found) {
            low = middle + 1;
        } else {
            int first = middle;
            while (first > 0 && m_pEntries[first - 1].nDigest == digest) --first;
            return first;
        }
    }
    return -1;
}

int COutputDigests::GetSameObject(unsigned digest, const CObjectPtr& input) {
    CFile* file = m_pDocument != nullptr ? m_pDocument->GetFile() : nullptr;
    if (m_nSortedCount == 0 || file == nullptr) return -1;
    // Entries appended since the last sort are reached only when they follow
    // a sorted entry of the same digest; the next sort makes them findable.
    const int first = FindFirst(digest);
    const int end = first < 0 ? first : std::min(m_nCount, first + kMaxComparedCandidates);
    for (int index = first; index < end && m_pEntries[index].nDigest == digest; ++index) {
        const int number = m_pEntries[index].nKey;
        const CObjectPtr candidate = file->GetObject(number, 0);
        // One that cannot be loaded back is not equal.
        if (candidate == nullptr || candidate->GetValueObject() == nullptr) continue;
        CObjectComparer comparer;
        if (comparer.AreEqual(input, candidate)) return number;
    }
    return -1;
}

bool COutputDigests::Close() {
    Clear();
    m_pDocument = nullptr;
    m_nSortedCount = 0;
    return true;
}

// ------------------------------------------------------------- comparison

bool CObjectComparer::AreEqual(const CObjectPtr& input, const CObjectPtr& output) {
    m_pairs.clear();
    m_nDepth = 0;
    const bool equal = Compare(input, output);
    m_pairs.clear();
    return equal;
}

bool CObjectComparer::Compare(const CObjectPtr& input, const CObjectPtr& output) {
    if (m_nDepth >= kMaxDepth) return false;
    ++m_nDepth;
    const TObjectType type = TypeOf(input), outputType = TypeOf(output);
    bool equal = false;
    switch (type) {
        case eNull:
            equal = outputType == eNull;
            break;
        case eBoolean:
            equal = outputType == eBoolean && input->GetBooleanValue() == output->GetBooleanValue();
            break;
        case eInteger:
            equal = outputType == eInteger ? input->GetIntegerValue() == output->GetIntegerValue()
                                           : CompareNumbers(input, output);
            break;
        case eReal:
            equal = CompareNumbers(input, output);
            break;
        case eString:
            equal = outputType == eString && input->GetStringValue() == output->GetStringValue();
            break;
        case eName: {
            const char* name = input->GetName();
            const char* other = outputType == eName ? output->GetName() : nullptr;
            equal = name != nullptr && other != nullptr && std::strcmp(name, other) == 0;
            break;
        }
        case eArray:
            equal = outputType == eArray && CompareArrays(input, output);
            break;
        case eDictionary:
            equal = outputType == eDictionary && CompareDictionaries(input, output);
            break;
        case eStream:
            // Data without a numbered object to compare them by.
            break;
        case eIndirect:
            equal = output != nullptr && CompareNumbered(input, output);
            break;
    }
    --m_nDepth;
    return equal;
}

bool CObjectComparer::CompareNumbers(const CObjectPtr& input, const CObjectPtr& output) {
    if (!IsNumber(output)) return false;
    const double a = input->GetRealValue(), b = output->GetRealValue();
    if (a == 0.0 && b == 0.0) return true;
    // Relative, so that a value rounded to fewer digits still matches.
    return std::fabs(a - b) / (std::fabs(a) + std::fabs(b)) < kRealTolerance;
}

bool CObjectComparer::CompareArrays(const CObjectPtr& input, const CObjectPtr& output) {
    const int size = input->GetSize();
    if (output->GetSize() != size) return false;
    for (int index = 0; index < size; ++index)
        if (!Compare(input->GetAt(index), output->GetAt(index))) return false;
    return true;
}

bool CObjectComparer::CompareDictionaries(const CObjectPtr& input, const CObjectPtr& output) {
    // Keys are unique: when every key of the input is in the output and both
    // hold as many, the output holds no other.
    int keys = 0;
    const int end = input->GetEnd();
    for (int position = input->GetBegin(); position != end; position = input->GetNext(position)) {
        const char* key = input->GetKey(position);
        if (key == nullptr || std::strcmp(key, "Name") == 0) continue;
        const CObjectPtr other = output->GetEntry(key);
        if (other == nullptr || !Compare(input->GetValue(position), other)) return false;
        ++keys;
    }
    int outputKeys = 0;
    const int outputEnd = output->GetEnd();
    for (int position = output->GetBegin(); position != outputEnd; position = output->GetNext(position)) {
        const char* key = output->GetKey(position);
        if (key != nullptr && std::strcmp(key, "Name") != 0) ++outputKeys;
    }
    return keys == outputKeys;
}

bool CObjectComparer::CompareNumbered(const CObjectPtr& input, const CObjectPtr& output) {
    const int number = input->GetObjNumber();
    const bool outputNumbered = output->GetType() == eIndirect;
    if (number > 0 && outputNumbered) {
        const std::uint64_t pair = static_cast<std::uint64_t>(static_cast<std::uint32_t>(number)) << 32 |
                                   static_cast<std::uint32_t>(output->GetObjNumber());
        // Proven equal, or a cycle back to a pair compared further up.
        if (!m_pairs.insert(pair).second) return true;
    }
    const CObjectPtr outputValue = outputNumbered ? output->GetValueObject() : output;
    if (!Compare(input->GetValueObject(), outputValue)) return false;
    // A dictionary does not match a stream with the same entries.
    const bool inputStream = input->IsStream();
    if (inputStream != (outputNumbered && output->IsStream())) return false;
    return !inputStream || CompareStreamData(input, output);
}

// Data that cannot be read never match: two broken images with the same
// dictionary may hold different data, and sharing one would replace the
// other.
bool CObjectComparer::CompareStreamData(const CObjectPtr& input, const CObjectPtr& output) {
    return SameBytes(CByteStreamPtr(input->GetStream()), CByteStreamPtr(output->GetStream()));
}

bool SameBytes(const CByteStreamPtr& a, const CByteStreamPtr& b) {
    if (a == nullptr || b == nullptr || !a->IsValid() || !b->IsValid() || !a->Reset() || !b->Reset())
        return false;
    constexpr unsigned long kChunk = 16384;
    const std::unique_ptr<unsigned char[]> bufferA(new (std::nothrow) unsigned char[kChunk]);
    const std::unique_ptr<unsigned char[]> bufferB(new (std::nothrow) unsigned char[kChunk]);
    if (bufferA == nullptr || bufferB == nullptr) return false;
    for (;;) {
        const long readA = a->ReadAll2(bufferA.get(), kChunk);
        const long readB = b->ReadAll2(bufferB.get(), kChunk);
        if (readA < 0 || readB < 0 || readA != readB) return false;
        if (readA == 0) return true;
        if (std::memcmp(bufferA.get(), bufferB.get(), static_cast<std::size_t>(readA)) != 0) return false;
    }
}

}  // namespace PDF
