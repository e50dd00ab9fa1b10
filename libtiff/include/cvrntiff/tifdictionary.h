// Image file directories of TIFF files and their entries.
//
// A directory (CDictionary) keeps its entries in ascending tag order once it
// has been read, sorted or written; AddEntry appends without sorting. Each
// entry (CEntry) holds its tag, field type, count and the 32-bit value word:
// the value itself for a count of 1 and an element of at most 4 bytes, the
// values packed left-justified (first value most significant) when they fit
// into 4 bytes, else the file offset of the values. The packed word does not
// depend on the file's byte order.
//
// Getters fetch and convert values through the input stream of the file the
// entry came from; setters write out-of-line values at the current end of the
// output, in its byte order, before the directory that refers to them is
// written. A wrong field type is reported (0x8A0D0000) to the entry's error
// context; other failures are results only. The streams are borrowed.
#pragma once

#include <cstdint>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bsedate.h"
#include "radeze/bseerrorcontext.h"

namespace TIFF {

using TTag = unsigned short;
// Field types 0 to 12; a type above 12 counts as one byte per element.
using TType = unsigned short;

inline constexpr TType kTypeNone = 0;
inline constexpr TType kTypeByte = 1;
inline constexpr TType kTypeAscii = 2;
inline constexpr TType kTypeShort = 3;
inline constexpr TType kTypeLong = 4;
inline constexpr TType kTypeRational = 5;
inline constexpr TType kTypeSByte = 6;
inline constexpr TType kTypeUndefined = 7;
inline constexpr TType kTypeSShort = 8;
inline constexpr TType kTypeSLong = 9;
inline constexpr TType kTypeSRational = 10;
inline constexpr TType kTypeFloat = 11;
inline constexpr TType kTypeDouble = 12;

// The error code of a field type that an operation cannot convert.
inline constexpr TPDFErrorCode kInvalidEntryType = 0x8A0D0000;

// Numerator and denominator as they stand in the file.
struct CRational {
    std::uint32_t m_numerator = 0;
    std::uint32_t m_denominator = 0;
};

class CEntry {
public:
    // Element sizes of the types 0 to 12.
    static const int m_nSize[13];
    // Texts longer than this are refused: no tag of a page holds that much
    // text, and a count read from a hostile file must not size a buffer.
    static constexpr int kMaxTextLength = 1 << 20;

    int GetElementSize() const { return m_type < 13 ? m_nSize[m_type] : 1; }
    // How many values the entry's bytes hold inside the input: the count, or
    // fewer when the input ends first (0 for a negative count). Tables that a
    // caller sizes from an entry are sized from this.
    int GetAvailableCount(ZAZ::CBufferedInputStream* input) const;

    // At most `maximum` values as 32-bit integers (see the class comment of
    // the file for the conversions); false for an input that cannot be
    // positioned or a type that is no integer.
    bool GetIntArray(ZAZ::CBufferedInputStream* input, int maximum, int* values) const;
    // RATIONAL entries only.
    bool GetFloatArray(ZAZ::CBufferedInputStream* input, int maximum, double* values) const;
    bool GetRationalArray(ZAZ::CBufferedInputStream* input, int maximum, CRational* values) const;
    bool GetRational(ZAZ::CBufferedInputStream* input, CRational& value) const;
    // 0.0 when the value cannot be read.
    double GetFloat(ZAZ::CBufferedInputStream* input) const;
    // The text of an ASCII or UNDEFINED entry into a buffer of `size` bytes.
    // Without a buffer, the size needed (count + 1). Otherwise the bytes
    // stored: count when the text ends with its zero, count + 1 when a zero
    // was appended; 0 when it cannot be read whole, does not fit, is longer
    // than kMaxTextLength or runs past the end of the input.
    int GetAsciiString(ZAZ::CBufferedInputStream* input, char* buffer, int size) const;
    // A TIFF date text ("2024:03:05 14:07:09").
    bool GetDate(ZAZ::CBufferedInputStream* input, ZAZ::CDate& date) const;

    // Set the count and the value word; values that do not fit into the
    // word are written at the output's position. False when the type cannot
    // hold them or the output refuses bytes.
    bool SetIntArray(ZAZ::CBufferedOutputStream* output, int count, const int* values);
    bool SetFloatArray(ZAZ::CBufferedOutputStream* output, int count, const double* values);
    // One RATIONAL at the next even position.
    bool SetFloat(ZAZ::CBufferedOutputStream* output, double value);

    TTag m_tag = 0;
    TType m_type = 0;
    // The file's count; one of 2^31 or more is negative and counts as below 2.
    int m_count = 0;
    std::uint32_t m_value = 0;
    ZAZ::IErrorContext* m_context = nullptr;  // not owned

private:
    // Reads and writes entries in their file form.
    friend class CDictionary;

    void ReportWrongType() const;
    // Positions the input at the values; false when there is none or it
    // cannot be positioned.
    bool SeekValues(ZAZ::CBufferedInputStream* input) const;
    // Count × element size, without overflow.
    long long GetByteCount() const { return static_cast<long long>(m_count) * GetElementSize(); }
    bool IsPacked() const;
    bool ReadRationals(ZAZ::CBufferedInputStream* input, int maximum, CRational* values) const;
};

class CDictionary {
public:
    // Directories of more entries are refused as damaged: the standard tags
    // of an image number a few dozen, and it keeps a hostile count from
    // sizing the table.
    static constexpr int kMaxEntries = 500;

    explicit CDictionary(ZAZ::IErrorContext* context = nullptr) : m_context(context) {}
    virtual ~CDictionary();

    // Reads the directory at a non-zero offset; false when its entry count
    // cannot be read, is 0 or above kMaxEntries. A directory cut off by the
    // end of the input reads with all-ones values.
    bool Read(ZAZ::CBufferedInputStream* input, long long offset);
    // Writes the directory, sorted, at the output's next even position and
    // takes that as its offset. False as soon as the output refuses a byte.
    bool Write(ZAZ::CBufferedOutputStream* output);
    // Carries a directory of another file into the file written through
    // `output` (positioned at its end) without decoding it: the strip data,
    // then the tile data, then the out-of-line values of the entries, each at
    // an even position, and last this directory, which gets the source's
    // entries after any it had. `input` is the source file's input. Both
    // streams' big-endian flags give the byte orders (a missing input counts
    // as little-endian): entry values and uncompressed 16-, 32- and 64-bit
    // samples are converted, other data copied unchanged; compressed samples
    // of those widths, which readers would take in the target's order, make
    // the copy fail before anything is written. The strip and tile tables are
    // rewritten as LONG tables of the chunks copied; SubIFDs is dropped; a
    // packed PageNumber becomes `pageNumber` followed by 0 unless pageNumber
    // is negative. Only what lies inside the source is copied: chunks end
    // where it ends, and an entry whose values run past its end is left out.
    // The caller sets the next-directory offset before and links the
    // directory into its file afterwards. False for an empty source, for such
    // samples, and when the output is missing or refuses a byte.
    bool Copy(const CDictionary& source, ZAZ::CBufferedOutputStream* output, ZAZ::CBufferedInputStream* input,
              int pageNumber);

    void Sort();
    // The entry of the tag in a sorted directory, or null.
    CEntry* GetEntry(TTag tag);
    const CEntry* GetEntry(TTag tag) const;
    // Appends an entry of count 1 and value 0; valid until the next AddEntry.
    CEntry* AddEntry(TTag tag, TType type);

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    // Entries by position, 0 to GetCount() - 1.
    const CEntry& GetAt(int index) const { return m_entries[static_cast<std::size_t>(index)]; }
    long long GetOffset() const { return m_offset; }
    long long GetNextOffset() const { return m_nextOffset; }
    void SetNextOffset(long long offset) { m_nextOffset = offset; }

private:
    void ReadEntry(ZAZ::CBufferedInputStream* input, CEntry& entry);
    static bool WriteValueField(ZAZ::CBufferedOutputStream* output, const CEntry& entry);

    std::vector<CEntry> m_entries;
    ZAZ::IErrorContext* m_context;  // not owned
    long long m_offset = 0;
    long long m_nextOffset = 0;
};

}  // namespace TIFF
