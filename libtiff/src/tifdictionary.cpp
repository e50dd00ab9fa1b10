/*
 * Decodes TIFF image file directories into entries, gives typed access to their values, and writes
 * the directories back. An entry's m_value is a word whose layout depends on the count and type:
 * one small value as a plain integer, several packed from the top bits down, or else the offset of
 * values stored elsewhere. ReadEntry sets up that layout, the setters produce it, and the getters
 * and WriteValueField depend on it. Lookups are binary searches, so the entries must be in tag
 * order, which Read and Write establish through Sort. When writing, the setters put out-of-line
 * values into the output first and Write then adds the directory that points to them.
 */
#include "cvrntiff/tifdictionary.h"

#include <algorithm>

#include "radeze/bseerror.h"

namespace TIFF {
namespace {

// Two bytes of tag, two of type, four of count and four of value or offset.
constexpr int kEntrySize = 12;

bool IsText(TType type) {
    return type == kTypeAscii || type == kTypeUndefined;
}

// The bytes of one entry as read from the file, decoded in its byte order. A
// number with a byte beyond the end of the input reads with all bits set.
class CEntryBytes {
public:
    // The result of Read becomes the limit that the accessors check, because the bytes past it
    // stay uninitialised.
    CEntryBytes(ZAZ::CBufferedInputStream* input)
        : m_available(input->Read(m_bytes, kEntrySize)), m_bigEndian(input->IsBigEndian()) {}

    std::uint32_t Byte(int at) const { return at < m_available ? m_bytes[at] : 0xFF; }
    std::uint32_t Short(int at) const {
        if (at + 2 > m_available) return 0xFFFF;
        return m_bigEndian ? m_bytes[at] << 8 | m_bytes[at + 1] : m_bytes[at + 1] << 8 | m_bytes[at];
    }
    // Needs its own bounds check: with 10 bytes available, Long(8) would otherwise join a real
    // half to an all-ones half. The bytes 02 01 00 00 in a little-endian file give the halves
    // 0x0102 and 0, hence 258.
    std::uint32_t Long(int at) const {
        if (at + 4 > m_available) return 0xFFFFFFFF;
        const std::uint32_t first = Short(at), second = Short(at + 2);
        return m_bigEndian ? first << 16 | second : second << 16 | first;
    }

private:
    unsigned char m_bytes[kEntrySize];
    int m_available;
    bool m_bigEndian;
};

// The denominators of written rationals stop here, the last power of ten
// that a 32-bit number holds, so that tiny values cannot overflow it.
constexpr std::uint32_t kMaxDenominator = 1000000000;
// Values are scaled up to this many significant digits.
constexpr double kRationalDigits = 1000000.0;

// Multiplies by ten until the value reaches a million or the denominator its limit, then rounds.
// 72 takes five steps and becomes 7200000/100000; 0.5 takes seven and becomes 5000000/10000000.
CRational ToRational(double value) {
    // Written as a negation so that NaN, for which every comparison is false, also ends up as 0/1
    // along with zero and negative values.
    if (!(value > 0)) return {0, 1};
    // Larger values are clamped, since converting them to 32 bits below would be undefined.
    if (value >= 4294967295.0) return {0xFFFFFFFF, 1};
    std::uint32_t denominator = 1;
    while (value < kRationalDigits && denominator < kMaxDenominator) {
        value *= 10;
        denominator *= 10;
    }
    return {static_cast<std::uint32_t>(value + 0.5), denominator};
}

bool WriteRational(ZAZ::CBufferedOutputStream* output, double value) {
    const CRational rational = ToRational(value);
    return output->WriteLong(rational.m_numerator) && output->WriteLong(rational.m_denominator);
}

bool WriteZeros(ZAZ::CBufferedOutputStream* output, int count) {
    for (int i = 0; i < count; ++i) {
        if (!output->WriteChar(0)) return false;
    }
    return true;
}

// The cast keeps numbers from 0x80000000 upwards positive when they are widened to double.
std::uint32_t ReadUnsigned(ZAZ::CBufferedInputStream* input) {
    return static_cast<std::uint32_t>(input->ReadLong());
}

}  // namespace

// Bytes per value for the TIFF type codes 0 to 12: SHORT (3) takes 2 and RATIONAL (5) takes 8.
const int CEntry::m_nSize[13] = {1, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

// Reporting does not stop anything by itself: the getters return their own failure, and ReadEntry
// goes on to store the entry.
void CEntry::ReportWrongType() const {
    ZAZ::IErrorContext::ReportError(m_context, new ZAZ::CError(kInvalidEntryType));
}

// Tells whether m_value holds the values themselves or their offset. Two SHORTs fill exactly four
// bytes and are packed; three need six and are stored elsewhere.
bool CEntry::IsPacked() const {
    return GetByteCount() <= 4;
}

// Moves the shared input position, from which the reads that follow continue.
bool CEntry::SeekValues(ZAZ::CBufferedInputStream* input) const {
    return ZAZ::IsValidPointer(input) && input->Seek(m_value);
}

// Limits the declared count to what the file can hold, so that callers can size buffers by it.
// With 100 SHORTs declared at offset 900 of a 1000-byte file, (1000 - 900) / 2 leaves 50.
int CEntry::GetAvailableCount(ZAZ::CBufferedInputStream* input) const {
    if (m_count <= 0) return 0;
    if (IsPacked()) return m_count;
    const long long length = ZAZ::IsValidPointer(input) ? input->GetLength() : -1;
    // Also covers a missing input, whose length was set to -1 above.
    if (length <= static_cast<long long>(m_value)) return 0;
    return static_cast<int>(std::min<long long>(m_count, (length - m_value) / GetElementSize()));
}

// Stores at most `maximum` values and succeeds even when the entry has fewer, without telling how
// many. Callers must preset the array or ask GetAvailableCount first.
bool CEntry::GetIntArray(ZAZ::CBufferedInputStream* input, int maximum, int* values) const {
    const int count = std::min(maximum, m_count);
    // A lone value is a plain integer, already sign-extended by ReadEntry, so it must not go
    // through the unpacking below, which takes values from the top bits.
    if (m_count == 1) {
        if (maximum >= 1) values[0] = static_cast<int>(m_value);
        return true;
    }
    if (IsPacked()) {
        // The next value is always at the top of the word and each step shifts it out. The bytes
        // 1, 2, 3 are held as 0x01020300: the first step yields 1 and leaves 0x02030000.
        std::uint32_t word = m_value;
        for (int i = 0; i < count; ++i) {
            switch (m_type) {
                case kTypeByte:
                case kTypeAscii:
                case kTypeUndefined:
                    values[i] = static_cast<int>(word >> 24);
                    word <<= 8;
                    break;
                case kTypeSByte:
                    // Going through signed char restores the sign: 0xFF becomes -1, where an
                    // unsigned byte gives 255.
                    values[i] = static_cast<signed char>(word >> 24);
                    word <<= 8;
                    break;
                case kTypeShort:
                    values[i] = static_cast<int>(word >> 16);
                    word <<= 16;
                    break;
                case kTypeSShort:
                    values[i] = static_cast<short>(word >> 16);
                    word <<= 16;
                    break;
                default:
                    return true;
            }
        }
        return true;
    }
    if (!SeekValues(input)) return false;
    // Leaves only types that the switch below can read; its default would take the refused ones
    // for bytes. A request for no values passes whatever the type.
    if (count >= 1 && (m_type == kTypeNone || m_type == kTypeRational || m_type > kTypeSLong)) {
        ReportWrongType();
        return false;
    }
    for (int i = 0; i < count; ++i) {
        switch (m_type) {
            case kTypeSByte:
                values[i] = static_cast<signed char>(input->ReadChar());
                break;
            case kTypeShort:
                // The mask keeps the result in 0 to 65535: the bits 0xFFFE give 65534 here but -2
                // for an SSHORT.
                values[i] = input->ReadShort() & 0xFFFF;
                break;
            case kTypeSShort:
                values[i] = static_cast<short>(input->ReadShort());
                break;
            case kTypeLong:
            case kTypeSLong:
                values[i] = input->ReadLong();
                break;
            default:  // the unsigned bytes
                values[i] = input->ReadChar() & 0xFF;
                break;
        }
    }
    return true;
}

// Reads from the current input position and checks no type, so callers must have done SeekValues
// and the type test. Successive calls continue where the last one stopped.
bool CEntry::ReadRationals(ZAZ::CBufferedInputStream* input, int maximum, CRational* values) const {
    for (int i = 0; i < std::min(maximum, m_count); ++i) {
        values[i].m_numerator = ReadUnsigned(input);
        values[i].m_denominator = ReadUnsigned(input);
    }
    return true;
}

bool CEntry::GetRationalArray(ZAZ::CBufferedInputStream* input, int maximum, CRational* values) const {
    if (!SeekValues(input)) return false;
    if (m_type != kTypeRational) {
        ReportWrongType();
        return false;
    }
    return ReadRationals(input, maximum, values);
}

// Fetches one pair at a time from consecutive positions, so it needs no temporary array. A zero
// denominator is not treated as an error and gives infinity, or NaN for 0/0.
bool CEntry::GetFloatArray(ZAZ::CBufferedInputStream* input, int maximum, double* values) const {
    if (!SeekValues(input)) return false;
    if (m_type != kTypeRational) {
        ReportWrongType();
        return false;
    }
    for (int i = 0; i < std::min(maximum, m_count); ++i) {
        CRational rational;
        ReadRationals(input, 1, &rational);
        values[i] = static_cast<double>(rational.m_numerator) / rational.m_denominator;
    }
    return true;
}

// Unlike the array getters, it fails silently on another type, so it can be used to probe an
// entry.
bool CEntry::GetRational(ZAZ::CBufferedInputStream* input, CRational& value) const {
    if (!SeekValues(input) || m_type != kTypeRational) return false;
    return ReadRationals(input, 1, &value);
}

// Failure gives 0.0, the same as a stored zero; callers that must tell them apart use GetRational.
double CEntry::GetFloat(ZAZ::CBufferedInputStream* input) const {
    CRational rational;
    if (!GetRational(input, rational)) return 0.0;
    return static_cast<double>(rational.m_numerator) / rational.m_denominator;
}

// Returns the length including the terminator, or 0 on failure. A null buffer asks for the size to
// allocate, which leaves room for a terminator the file may lack: "Hi" stored with its zero has
// count 3, the query answers 4, and the copy returns 3.
int CEntry::GetAsciiString(ZAZ::CBufferedInputStream* input, char* buffer, int size) const {
    if (!IsText(m_type)) {
        ReportWrongType();
        return 0;
    }
    if (m_count <= 0) {
        // An empty text: nothing but the terminator (a negative count is
        // beyond any text length).
        if (m_count < 0) return 0;
        if (!buffer) return 1;
        if (size < 1) return 0;
        buffer[0] = 0;
        return 1;
    }
    // Checked before the size query is answered, so a corrupt count cannot make the caller
    // allocate for text the file does not hold.
    if (m_count > kMaxTextLength || GetAvailableCount(input) < m_count) return 0;
    if (!buffer) return m_count + 1;
    if (size < m_count) return 0;
    // Follows the layout of m_value: a single character is in the low byte, two to four start at
    // the top byte.
    if (m_count == 1) {
        buffer[0] = static_cast<char>(m_value);
    } else if (m_count <= 4) {
        for (int i = 0; i < m_count; ++i) buffer[i] = static_cast<char>(m_value >> (24 - 8 * i));
    } else if (!SeekValues(input) ||
               input->Read(reinterpret_cast<unsigned char*>(buffer), static_cast<unsigned long>(m_count)) !=
                   static_cast<unsigned long>(m_count)) {
        return 0;
    }
    // Text that brings its own terminator is complete. Otherwise one is appended if the buffer has
    // a spare byte.
    if (buffer[m_count - 1] == 0) return m_count;
    if (size > m_count) {
        buffer[m_count] = 0;
        return m_count + 1;
    }
    // With no spare byte the last character gives way to the terminator. The buffer is a valid
    // string, but 0 tells the caller that it was cut.
    buffer[m_count - 1] = 0;
    return 0;
}

// Calls GetAsciiString twice, for the size and then for the text. The buffer has at least one byte
// so that text[0] exists even when the size is 0.
bool CEntry::GetDate(ZAZ::CBufferedInputStream* input, ZAZ::CDate& date) const {
    const int size = GetAsciiString(input, nullptr, 0);
    std::vector<char> text(static_cast<std::size_t>(std::max(size, 1)));
    if (GetAsciiString(input, text.data(), size) == 0 || text[0] == 0) return false;
    return date.Set<char>(text.data(), ZAZ::CDate::eTIFF);
}

// m_type must be set beforehand, as it decides the layout. Values that do not fit the entry go to
// the current output position, so this has to run before the directory itself is written. On
// failure m_count, and possibly m_value, have already changed.
bool CEntry::SetIntArray(ZAZ::CBufferedOutputStream* output, int count, const int* values) {
    m_count = count;
    if (count == 1) {
        m_value = static_cast<std::uint32_t>(values[0]);
        return true;
    }
    if (IsPacked()) {
        const int size = GetElementSize();
        m_value = 0;
        // The first value goes to the top bits: the SHORTs 1 and 2 become 0x00010002. The mask
        // keeps the sign bits of a negative value from spilling over its neighbours.
        for (int i = 0; i < count && size <= 2; ++i) {
            const std::uint32_t mask = size == 1 ? 0xFF : 0xFFFF;
            m_value |= (static_cast<std::uint32_t>(values[i]) & mask) << (32 - 8 * size * (i + 1));
        }
        return true;
    }
    if (!ZAZ::IsValidPointer(output)) return false;
    // Taken before the first value is written, since writing moves the position.
    m_value = static_cast<std::uint32_t>(output->Tell());
    if (m_type == kTypeNone || m_type == kTypeRational || m_type > kTypeSLong) return false;
    for (int i = 0; i < count; ++i) {
        const auto value = static_cast<std::uint32_t>(values[i]);
        bool written;
        switch (GetElementSize()) {
            case 1:
                written = output->WriteChar(static_cast<int>(value));
                break;
            case 2:
                written = output->WriteShort(static_cast<unsigned short>(value));
                break;
            default:
                written = output->WriteLong(value);
                break;
        }
        if (!written) return false;
    }
    return true;
}

// Expects m_type to be RATIONAL already, whereas SetFloat sets it itself.
bool CEntry::SetFloatArray(ZAZ::CBufferedOutputStream* output, int count, const double* values) {
    m_count = count;
    if (!ZAZ::IsValidPointer(output)) return false;
    m_value = static_cast<std::uint32_t>(output->Tell());
    if (m_type != kTypeRational) return false;
    for (int i = 0; i < count; ++i) {
        if (!WriteRational(output, values[i])) return false;
    }
    return true;
}

bool CEntry::SetFloat(ZAZ::CBufferedOutputStream* output, double value) {
    if (!ZAZ::IsValidPointer(output)) return false;
    // Pads to an even position; the offset must be taken after this, or it would point at the
    // padding.
    if (output->Tell() % 2 != 0 && !output->WriteChar(0)) return false;
    m_type = kTypeRational;
    m_count = 1;
    m_value = static_cast<std::uint32_t>(output->Tell());
    return WriteRational(output, value);
}

CDictionary::~CDictionary() = default;

// Consumes one whole entry whatever its type, so the next one starts in the right place, and
// brings the value field into the layout that the getters expect.
void CDictionary::ReadEntry(ZAZ::CBufferedInputStream* input, CEntry& entry) {
    const CEntryBytes bytes(input);
    entry.m_tag = static_cast<TTag>(bytes.Short(0));
    entry.m_type = static_cast<TType>(bytes.Short(2));
    entry.m_count = static_cast<int>(bytes.Long(4));
    entry.m_context = m_context;
    const TType type = entry.m_type;
    const int count = entry.m_count;
    const int size = entry.GetElementSize();
    std::uint32_t value = bytes.Long(8);  // an offset, or a 32-bit value
    if (count < 2 && (type == kTypeNone || type == kTypeFloat || type > kTypeDouble)) {
        // The entry is kept with the raw 32-bit word, and reading of the directory goes on.
        entry.ReportWrongType();
    } else if (count < 2 && size <= 4) {
        // Small values are left-aligned in the field, so the 32-bit word cannot be used as it is:
        // a big-endian SHORT 8 is stored as 00 08 00 00, which is 0x00080000 as a LONG but 8
        // through Short. Signed types are sign-extended, so an SBYTE 0xFE becomes 0xFFFFFFFE, or
        // -2.
        switch (type) {
            case kTypeSByte:
                value = static_cast<std::uint32_t>(static_cast<signed char>(bytes.Byte(8)));
                break;
            case kTypeShort:
                value = bytes.Short(8);
                break;
            case kTypeSShort:
                value = static_cast<std::uint32_t>(static_cast<short>(bytes.Short(8)));
                break;
            case kTypeLong:
            case kTypeSLong:
                break;
            default:
                value = bytes.Byte(8);
                break;
        }
    } else if (size == 8 && count < 1) {
        // Without values there is nothing that an offset could point to.
        value = 0;
    } else if (entry.IsPacked() && size == 1) {
        // Assembled byte by byte because single bytes have no byte order; Long would reverse them
        // in a little-endian file.
        value = bytes.Byte(8) << 24 | bytes.Byte(9) << 16 | bytes.Byte(10) << 8 | bytes.Byte(11);
    } else if (entry.IsPacked() && size == 2) {
        // Each SHORT is decoded in the file's order, but the first always lands in the high half:
        // 01 00 02 00 in a little-endian file gives 0x00010002.
        value = bytes.Short(8) << 16 | bytes.Short(10);
    }
    entry.m_value = value;
}

// Offset 0 marks the end of the chain and is refused. A bad entry count fails before the existing
// entries are replaced.
bool CDictionary::Read(ZAZ::CBufferedInputStream* input, long long offset) {
    if (offset == 0 || !ZAZ::IsValidPointer(input)) return false;
    m_offset = offset;
    input->Seek(offset);
    const int count = input->ReadShort();
    if (count <= 0 || count > kMaxEntries) return false;
    m_entries.assign(static_cast<std::size_t>(count), CEntry());
    // Sorting is needed only when a tag is smaller than the one before it; equal tags do not
    // disturb the search in GetEntry.
    bool ordered = true;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        ReadEntry(input, m_entries[i]);
        if (i > 0 && m_entries[i].m_tag < m_entries[i - 1].m_tag) ordered = false;
    }
    if (!ordered) Sort();
    // The next offset directly follows the last entry, so the input is already there. One at or
    // beyond the end of the input becomes 0, which ends the chain.
    const long long next = static_cast<std::uint32_t>(input->ReadLong());
    const long long length = input->GetLength();
    m_nextOffset = length > 0 && next < length ? next : 0;
    return true;
}

// Reverses ReadEntry and must put out exactly four bytes on every successful path, or the entries
// after it would shift.
bool CDictionary::WriteValueField(ZAZ::CBufferedOutputStream* output, const CEntry& entry) {
    const int size = entry.GetElementSize();
    if (entry.m_count == 1 && size <= 4) {
        if (size == 1) return output->WriteChar(static_cast<int>(entry.m_value)) && WriteZeros(output, 3);
        if (size == 2)
            return output->WriteShort(static_cast<unsigned short>(entry.m_value)) && output->WriteShort(0);
        return output->WriteLong(entry.m_value);
    }
    if (!entry.IsPacked()) return output->WriteLong(entry.m_value);
    if (size == 1) {
        // Goes out from the top byte down, one at a time, so the output's byte order cannot
        // rearrange the values.
        for (int shift = 24; shift >= 0; shift -= 8) {
            if (!output->WriteChar(static_cast<int>(entry.m_value >> shift))) return false;
        }
        return true;
    }
    if (size == 2)
        return output->WriteShort(static_cast<unsigned short>(entry.m_value >> 16)) &&
               output->WriteShort(static_cast<unsigned short>(entry.m_value));
    // Reached for wider types without values, such as a LONG entry with count 0.
    return WriteZeros(output, 4);
}

// Out-of-line values must already be in the output, as only their offsets are written here.
bool CDictionary::Write(ZAZ::CBufferedOutputStream* output) {
    if (!ZAZ::IsValidPointer(output)) return false;
    Sort();
    // Directories start at even offsets.
    long long offset = output->Tell();
    if (offset % 2 != 0) {
        if (!output->WriteChar(0)) return false;
        ++offset;
    }
    m_offset = offset;
    if (!output->WriteShort(static_cast<unsigned short>(m_entries.size()))) return false;
    for (const CEntry& entry : m_entries) {
        if (!output->WriteShort(entry.m_tag) || !output->WriteShort(entry.m_type) ||
            !output->WriteLong(static_cast<std::uint32_t>(entry.m_count)) || !WriteValueField(output, entry))
            return false;
    }
    // Has to stay the last field: CDocument::UpdateIFDOffset finds it as the four bytes before the
    // end of the output.
    return output->WriteLong(static_cast<std::uint32_t>(m_nextOffset));
}

// Stable, so entries with the same tag keep their relative order and GetEntry finds the earliest
// of them.
void CDictionary::Sort() {
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const CEntry& a, const CEntry& b) { return a.m_tag < b.m_tag; });
}

// Needs sorted entries. One just added by AddEntry may be missed until Sort has run.
const CEntry* CDictionary::GetEntry(TTag tag) const {
    const auto found =
        std::lower_bound(m_entries.begin(), m_entries.end(), tag,
                         [](const CEntry& entry, TTag wanted) { return entry.m_tag < wanted; });
    return found != m_entries.end() && found->m_tag == tag ? &*found : nullptr;
}

CEntry* CDictionary::GetEntry(TTag tag) {
    return const_cast<CEntry*>(static_cast<const CDictionary*>(this)->GetEntry(tag));
}

// Appends without regard to tag order. The pointer refers to a slot in m_entries, so finish using
// it before adding another entry or sorting, which can move the entry. The count of 1 suits a
// single value stored directly in m_value.
CEntry* CDictionary::AddEntry(TTag tag, TType type) {
    CEntry& entry = m_entries.emplace_back();
    entry.m_tag = tag;
    entry.m_type = type;
    entry.m_count = 1;
    return &entry;
}

}  // namespace TIFF
