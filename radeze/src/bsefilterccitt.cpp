// CCITT fax filters. Coded bits pass through a 32-bit buffer filled from its
// most significant end, so that a code is matched by one table lookup on its
// top bits. Rows live as run lists; pixels exist only in the caller's rows.
#include "radeze/bsefilterccitt.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <utility>

#include "bserowcarry.h"
#include "radeze/bseerror.h"
#include "radeze/bseerrorcontext.h"
#include "t4tables.h"

namespace ZAZ {

namespace {

constexpr TPDFErrorCode kLineTooLong = 0x80300009;
constexpr TPDFErrorCode kOneDimensionalExtension = 0x8030000A;
constexpr TPDFErrorCode kInvalidOneDimensionalCode = 0x8030000B;
constexpr TPDFErrorCode kTwoDimensionalExtension = 0x8030000C;
constexpr TPDFErrorCode kInvalidTwoDimensionalCode = 0x8030000D;

// EOL: eleven zero bits and a one. Zero fill may come before it.
constexpr int kEolBits = 12;
constexpr unsigned kEol = 1;
// 000000001 introduces a one-dimensional extension, 111 after it selects
// uncompressed mode; 0000001 with 111 after it does so in two-dimensional
// rows.
constexpr int kExtensionPrefixBits = 9;
constexpr unsigned kExtensionPrefix = 1;
constexpr int kModeExtensionPrefixBits = 7;
constexpr unsigned kModeExtensionPrefix = 1;
constexpr int kModeExtensionBits = 10;
constexpr int kExtensionSelectorBits = 3;
constexpr unsigned kUncompressedSelector = 7;
// Uncompressed mode code words: up to four zeros and a one (white pixels and
// a black one), five zeros and a one (five white pixels), and six to ten
// zeros, a one and a colour bit (exit after zero to four white pixels).
constexpr int kMaxPixelCodeZeros = 4;
constexpr int kFiveWhiteZeros = 5;
constexpr int kFirstExitZeros = 6;

// Fax files of old writers leave Columns 0 with a K above this value; the
// width is then taken from the first row, and rows after the second carry no
// tag bit.
constexpr int kColumnDetectionK = 1099;

// The widest row decoded. One coded bit can complete a whole row, so the
// width bounds the output a few bytes of hostile data can demand; this one is
// seven times the widest large-format scan (a 60-inch sheet at 600 dpi is
// 36,000 pixels) and keeps a row at 32 KiB.
constexpr int kMaxColumns = 1 << 18;

constexpr unsigned long kTargetBufferSize = 8192;
// RTC repeats the EOL six times, EOFB twice.
constexpr int kRtcEols = 6;
constexpr int kEofbEols = 2;

int SaturatingAdd(int total, int run) {
    return run > INT_MAX - total ? INT_MAX : total + run;
}

// Sets (or clears) count pixels from start on.
void SetPixels(unsigned char* row, int start, int count, bool one) {
    if (count <= 0) return;
    const int end = start + count;
    unsigned char* first = row + (start >> 3);
    unsigned char* last = row + ((end - 1) >> 3);
    unsigned char headMask = static_cast<unsigned char>(0xFF >> (start & 7));
    const unsigned char tailMask = static_cast<unsigned char>(0xFF << (7 - ((end - 1) & 7)));
    if (first == last) headMask &= tailMask;
    *first = one ? (*first | headMask) : (*first & ~headMask);
    if (first == last) return;
    std::memset(first + 1, one ? 0xFF : 0x00, static_cast<size_t>(last - first - 1));
    *last = one ? (*last | tailMask) : (*last & ~tailMask);
}

// The first position from start on whose pixel differs from bit, or columns.
int NextChange(const unsigned char* row, int start, int columns, bool bit) {
    const unsigned char same = bit ? 0xFF : 0x00;
    for (int position = start; position < columns; position = (position & ~7) + 8) {
        const unsigned differing =
            static_cast<unsigned char>((row[position >> 3] ^ same) & (0xFF >> (position & 7)));
        if (differing != 0) return std::min(columns, (position & ~7) + std::countl_zero(differing) - 24);
    }
    return columns;
}

// Finds b1 and b2 on a reference line for successive a0 of one row; it moves
// back only as far as a0 moved back, so a row costs time linear in its runs.
class CReferenceCursor {
public:
    CReferenceCursor(const TRunLine& line, int columns) : m_line(line), m_columns(columns) {}

    // b1: the first changing element right of a0 that starts a run of the
    // colour opposite to `white`; b2: the changing element after it. Both
    // are Columns where the line has none.
    void Find(int a0, bool white, int& b1, int& b2) {
        while (m_index > 0 && m_start > a0) {
            --m_index;
            m_start -= m_line[m_index];
        }
        // Black runs stand at odd indexes.
        const size_t wanted = white ? 1 : 0;
        while (m_index < m_line.size() && (m_start <= a0 || (m_index & 1) != wanted)) {
            m_start += m_line[m_index];
            ++m_index;
        }
        b1 = std::min(m_start, m_columns);
        b2 = m_index < m_line.size() ? std::min(m_start + m_line[m_index], m_columns) : m_columns;
    }

private:
    const TRunLine& m_line;
    int m_columns;
    // The run at m_index begins at m_start.
    size_t m_index = 0;
    int m_start = 0;
};

}  // namespace

// --- Row state ----------------------------------------------------------------

void CCCITTRowState::StartRows(const CCCITTParameters& parameters) {
    m_parameters = parameters;
    const int columns = m_parameters.m_columns;
    m_bytesPerRow = columns > 0 ? (static_cast<unsigned long>(columns) + 7) / 8 : 0;
    m_reference.SetSize(1);
    m_reference[0] = columns;
    m_coding.SetSize(0);
    m_bits = 0;
    m_bitCount = 0;
}

unsigned long CCCITTRowState::RowsBufferSize() const {
    if (m_bytesPerRow == 0 || m_bytesPerRow > kTargetBufferSize) return m_bytesPerRow;
    unsigned long count = kTargetBufferSize / m_bytesPerRow;
    const int rows = m_parameters.m_rows;
    if (rows > 0 && static_cast<unsigned long>(rows) < count) count = static_cast<unsigned long>(rows);
    return m_bytesPerRow * count;
}

// --- Decoder ------------------------------------------------------------------

CCCITTFaxDecodeFilter::CCCITTFaxDecodeFilter(IByteStream* source, CCCITTParameters* parameters,
                                             IErrorContext* context)
    : CBufferedDecodeFilter(source, context), m_carry(new CRowCarry) {
    if (IsValidPointer(m_input.Get()) && m_input->IsValid() && IsValidPointer(parameters))
        TakeOverParameters(parameters);
    Restart();
}

CCCITTFaxDecodeFilter::~CCCITTFaxDecodeFilter() = default;

void CCCITTFaxDecodeFilter::TakeOverParameters(CCCITTParameters* parameters) {
    CCCITTParameters& given = *parameters;
    if (given.m_k < 0) {
        given.m_damagedRowsBeforeError = 0;
        given.m_rowAlign = false;
        given.m_endOfLine = false;
    } else if (!given.m_endOfLine) {
        given.m_damagedRowsBeforeError = 0;
    }
    if (given.m_endOfBlock) given.m_rows = 0;
    if (given.m_columns == 0 && given.m_k > kColumnDetectionK) DetectColumns(parameters);
    m_parameters = given;
}

// Reads the first row's runs with the default parameters (bits in stored
// order) and rewinds the source.
void CCCITTFaxDecodeFilter::DetectColumns(CCCITTParameters* parameters) {
    const bool emptyBlock = AtEolOrFill() && (!ConsumeEol() || EolFollows());
    if (!emptyBlock && NeedBits(1) && PeekBits(1) == 1) {
        DropBits(1);
        int columns = 0;
        bool white = true;
        for (int run = DecodeRun(white); run >= 0; run = DecodeRun(white)) {
            columns = SaturatingAdd(columns, run);
            white = !white;
        }
        parameters->m_columns = columns;
    }
    m_input->Reset();
}

void CCCITTFaxDecodeFilter::Restart() {
    StartRows(m_parameters);
    m_carry->Clear();
    m_rowsDecoded = 0;
    m_damagedRows = 0;
}

bool CCCITTFaxDecodeFilter::OnIsValid() const {
    return CBufferedDecodeFilter::OnIsValid() && m_parameters.m_columns > 0 &&
           m_parameters.m_columns <= kMaxColumns;
}

long long CCCITTFaxDecodeFilter::OnGetLength() const {
    if (m_parameters.m_rows <= 0) return -1;
    return static_cast<long long>(m_parameters.m_rows) * static_cast<long long>(m_bytesPerRow);
}

bool CCCITTFaxDecodeFilter::OnReset() {
    Restart();
    return CBufferedDecodeFilter::OnReset();
}

unsigned long CCCITTFaxDecodeFilter::OnGetPreferredBufferSize() const {
    const unsigned long size = RowsBufferSize();
    return size != 0 ? size : CBufferedDecodeFilter::OnGetPreferredBufferSize();
}

bool CCCITTFaxDecodeFilter::OnSynchronize() {
    if (m_endOfData) return true;
    if (!OnIsValid()) return false;
    if (m_parameters.m_endOfBlock) {
        // The EOLs of RTC or EOFB that row decoding has not consumed.
        const int eols = m_parameters.m_k < 0 ? 1 : kRtcEols - 1;
        for (int i = 0; i < eols; ++i) {
            if (AtEolOrFill()) ConsumeEol();
        }
    }
    m_endOfData = true;
    return true;
}

// --- Bits ---

int CCCITTFaxDecodeFilter::ReadByte() {
    const int byte = m_input->ReadChar();
    return byte >= 0 && m_parameters.m_lsbFirst ? g_swapbits[static_cast<size_t>(byte)] : byte;
}

bool CCCITTFaxDecodeFilter::NeedBits(int n) {
    while (m_bitCount < n) {
        const int byte = ReadByte();
        if (byte < 0) return false;
        m_bits |= static_cast<unsigned>(byte) << (24 - m_bitCount);
        m_bitCount += 8;
    }
    return true;
}

void CCCITTFaxDecodeFilter::DropBits(int n) {
    m_bits <<= n;
    m_bitCount -= n;
}

bool CCCITTFaxDecodeFilter::AtEolOrFill() {
    return NeedBits(kEolBits) && PeekBits(kEolBits) <= kEol;
}

bool CCCITTFaxDecodeFilter::EolFollows() {
    return NeedBits(kEolBits) && PeekBits(kEolBits) == kEol;
}

bool CCCITTFaxDecodeFilter::SkipToEol() {
    while (NeedBits(kEolBits)) {
        if (PeekBits(kEolBits) <= kEol) return true;
        DropBits(1);
    }
    return false;
}

bool CCCITTFaxDecodeFilter::ConsumeEol() {
    while (NeedBits(kEolBits)) {
        const unsigned next = PeekBits(kEolBits);
        if (next == kEol) {
            DropBits(kEolBits);
            return true;
        }
        if (next != 0) return false;
        DropBits(1);
    }
    return false;
}

void CCCITTFaxDecodeFilter::Report(TPDFErrorCode code) {
    IErrorContext::ReportError(m_context, new CError(code));
}

// Damaged one-dimensional rows are reported once, when the allowance given
// by DamagedRowsBeforeError is used up.
void CCCITTFaxDecodeFilter::ReportDamagedRow(TPDFErrorCode code) {
    if (m_damagedRows == m_parameters.m_damagedRowsBeforeError) Report(code);
    ++m_damagedRows;
}

// --- Runs ---

int CCCITTFaxDecodeFilter::DecodeRun(bool white) {
    const int width = white ? T4::kWhiteIndexBits : T4::kBlackIndexBits;
    int total = 0;
    for (;;) {
        NeedBits(width);
        const unsigned index = PeekBits(width);
        const T4::TRunCode& entry = white ? T4::g_White[index] : T4::g_Black[index];
        if (entry.length > m_bitCount) return kNoRun;
        switch (entry.kind) {
            case T4::kExtendedMakeup:
            case T4::kWhiteMakeup:
            case T4::kBlackMakeup:
                DropBits(entry.length);
                total = SaturatingAdd(total, entry.run);
                continue;
            case T4::kWhiteTerminating:
            case T4::kBlackTerminating:
                DropBits(entry.length);
                return SaturatingAdd(total, entry.run);
            case T4::kEolPrefix:
                // The row ends here; the next row's scan consumes the EOL.
                return kNoRun;
            default:
                break;
        }
        // Data cut short where a code or extension would need more bits end
        // the row without a report.
        if (m_bitCount < kEolBits) return kNoRun;
        if (PeekBits(kExtensionPrefixBits) == kExtensionPrefix) {
            DropBits(kExtensionPrefixBits);
            if (NeedBits(kExtensionSelectorBits) &&
                PeekBits(kExtensionSelectorBits) == kUncompressedSelector) {
                DropBits(kExtensionSelectorBits);
                return kUncompressed;
            }
            ReportDamagedRow(kOneDimensionalExtension);
        } else {
            ReportDamagedRow(kInvalidOneDimensionalCode);
        }
        SkipToEol();
        return kNoRun;
    }
}

void CCCITTFaxDecodeFilter::AddRun(int& position, int run) {
    const int room = m_parameters.m_columns - position;
    if (run > room) {
        Report(kLineTooLong);
        run = room;
    }
    const size_t count = m_coding.size();
    if (count > 0 && m_coding[count - 1] == 0) {
        // A zero run joins its neighbours of the other colour.
        if (count > 1) {
            m_coding[count - 2] += run;
            m_coding.SetSize(count - 1);
        } else if (run != 0) {
            m_coding.push_back(run);
        } else {
            m_coding.SetSize(0);
        }
    } else if (count <= static_cast<size_t>(m_parameters.m_columns)) {
        m_coding.push_back(run);
    }
    position += run;
}

bool CCCITTFaxDecodeFilter::NextRunIsWhite() const {
    return m_coding.size() % 2 == 0;
}

void CCCITTFaxDecodeFilter::AddPixels(int& position, bool white, int count) {
    if (count == 0) return;
    if (NextRunIsWhite() != white) AddRun(position, 0);
    AddRun(position, count);
}

bool CCCITTFaxDecodeFilter::DecodeUncompressed(int& position, bool twoDimensional) {
    for (;;) {
        NeedBits(kEolBits);
        const unsigned next = PeekBits(kEolBits);
        const int zeros = next == 0 ? kEolBits : std::countl_zero(next) - (32 - kEolBits);
        int length = zeros + 1;
        if (zeros >= kFirstExitZeros) length = std::min(zeros + 2, kEolBits);
        // Running out of data and reaching an EOL both leave the mode; the
        // run decoding that follows then ends the row.
        if (length > m_bitCount || next == kEol) return !twoDimensional;
        if (zeros == kEolBits) {
            DropBits(kEolBits);
            Report(kTwoDimensionalExtension);
            if (!SkipToEol()) m_endOfData = true;
            return false;
        }
        DropBits(length);
        if (zeros <= kMaxPixelCodeZeros) {
            AddPixels(position, true, zeros);
            AddPixels(position, false, 1);
        } else if (zeros == kFiveWhiteZeros) {
            AddPixels(position, true, kFiveWhiteZeros);
        } else {
            AddPixels(position, true, zeros - kFirstExitZeros);
            const bool nextWhite = ((next >> (kEolBits - length)) & 1) == 0;
            if (twoDimensional) {
                if (!SkipToEol()) m_endOfData = true;
                return false;
            }
            if (NextRunIsWhite() != nextWhite) AddRun(position, 0);
            return true;
        }
    }
}

// --- Rows ---

bool CCCITTFaxDecodeFilter::StartRow() {
    if (!m_parameters.m_endOfLine && m_parameters.m_encodedByteAlign) DropToByteBoundary();
    NeedBits(kEolBits);
    if (PeekBits(kEolBits) > kEol) return true;
    // Two EOLs in a row begin RTC or EOFB.
    const bool endOfBlock = !ConsumeEol() || EolFollows();
    if (endOfBlock && m_parameters.m_endOfLine) {
        m_endOfData = true;
        return false;
    }
    return true;
}

bool CCCITTFaxDecodeFilter::ChooseTwoDimensional(bool& twoDimensional) {
    const int k = m_parameters.m_k;
    if (k <= 0 || (k > kColumnDetectionK && m_rowsDecoded > 1)) {
        twoDimensional = k != 0;
        return true;
    }
    if (!NeedBits(1)) {
        m_endOfData = true;
        return false;
    }
    twoDimensional = PeekBits(1) == 0;
    DropBits(1);
    return true;
}

void CCCITTFaxDecodeFilter::DecodeOneDimensionalRow(int& position) {
    while (position < m_parameters.m_columns) {
        const int run = DecodeRun(NextRunIsWhite());
        if (run == kUncompressed) {
            if (!DecodeUncompressed(position, false)) return;
            continue;
        }
        if (run < 0) return;
        AddRun(position, run);
    }
}

void CCCITTFaxDecodeFilter::DecodeTwoDimensionalRow(int& position) {
    const int columns = m_parameters.m_columns;
    CReferenceCursor reference(m_reference, columns);
    // a0 lies before the first pixel until the first run is placed.
    int a0 = -1;
    while (a0 < columns) {
        const bool white = NextRunIsWhite();
        int b1, b2;
        reference.Find(a0, white, b1, b2);
        NeedBits(T4::kModeIndexBits);
        const T4::TModeCode& code = T4::g_2D[PeekBits(T4::kModeIndexBits)];
        if (code.length > m_bitCount) return;
        switch (code.mode) {
            case T4::kPass:
                DropBits(code.length);
                if (b2 > a0) {
                    AddRun(position, b2 - position);
                    AddRun(position, 0);
                    a0 = position;
                }
                break;
            case T4::kVertical: {
                DropBits(code.length);
                const long long a1 = static_cast<long long>(b1) - code.offset;
                if (a1 >= position) {
                    AddRun(position, static_cast<int>(std::min<long long>(a1 - position, INT_MAX)));
                    a0 = position;
                }
                break;
            }
            case T4::kHorizontal: {
                DropBits(code.length);
                const int first = DecodeRun(white);
                const int second = first < 0 ? first : DecodeRun(!white);
                if (second < 0) {
                    m_endOfData = true;
                    return;
                }
                if (first != 0 || second != 0) {
                    AddRun(position, first);
                    AddRun(position, second);
                    a0 = position;
                }
                break;
            }
            default:
                DecodeModeExtension(position);
                return;
        }
    }
}

// 0000000 or 0000001 where a mode code belongs: uncompressed mode, another
// extension, an EOL, or damage. The row ends in every case.
void CCCITTFaxDecodeFilter::DecodeModeExtension(int& position) {
    if (!NeedBits(kEolBits)) {
        m_endOfData = true;
        return;
    }
    if (PeekBits(kModeExtensionPrefixBits) == kModeExtensionPrefix) {
        const unsigned selector = PeekBits(kModeExtensionBits) & ((1u << kExtensionSelectorBits) - 1);
        DropBits(kModeExtensionBits);
        if (selector == kUncompressedSelector)
            DecodeUncompressed(position, true);
        else
            Report(kTwoDimensionalExtension);
        return;
    }
    if (EolFollows()) return;
    Report(kInvalidTwoDimensionalCode);
    if (!SkipToEol()) m_endOfData = true;
}

bool CCCITTFaxDecodeFilter::CompleteRow(int position) {
    if (!m_parameters.m_endOfLine && m_parameters.m_rowAlign) DropToByteBoundary();
    const int columns = m_parameters.m_columns;
    if (position >= columns) return true;
    if (m_coding.size() == 0) {
        m_endOfData = true;
        return false;
    }
    if (!NextRunIsWhite()) AddRun(position, 0);
    AddRun(position, columns - position);
    return true;
}

void CCCITTFaxDecodeFilter::WriteRow(unsigned char* row) const {
    const bool blackIs1 = m_parameters.m_blackIs1;
    const int columns = m_parameters.m_columns;
    std::memset(row, blackIs1 ? 0x00 : 0xFF, m_bytesPerRow);
    int position = 0;
    for (size_t i = 0; i < m_coding.size() && position < columns; ++i) {
        const int run = std::min(m_coding[i], columns - position);
        if (i % 2 == 1) SetPixels(row, position, run, blackIs1);
        position += run;
    }
    if (columns % 8 != 0) row[m_bytesPerRow - 1] &= static_cast<unsigned char>(0xFF << (8 - columns % 8));
}

bool CCCITTFaxDecodeFilter::DecodeRow(unsigned char* row) {
    if (m_endOfData || (m_parameters.m_rows > 0 && m_rowsDecoded == m_parameters.m_rows)) return false;
    bool twoDimensional = false;
    if (!StartRow() || !ChooseTwoDimensional(twoDimensional)) return false;
    m_coding.SetSize(0);
    int position = 0;
    if (twoDimensional)
        DecodeTwoDimensionalRow(position);
    else
        DecodeOneDimensionalRow(position);
    ++m_rowsDecoded;
    if (!CompleteRow(position)) return false;
    WriteRow(row);
    std::swap(m_reference, m_coding);
    return true;
}

unsigned long CCCITTFaxDecodeFilter::OnRead(unsigned char* buffer, unsigned long count) {
    if (buffer == nullptr || count == 0 || !OnIsValid()) return 0;
    const unsigned long written =
        m_carry->Read(buffer, count, m_bytesPerRow, [this](unsigned char* rows, unsigned long wanted) {
            unsigned long decoded = 0;
            while (decoded < wanted && DecodeRow(rows + decoded * m_bytesPerRow)) ++decoded;
            return decoded;
        });
    // A caller that reads past the end gets black, never stale bytes.
    if (written < count) std::memset(buffer + written, BlackByte(), count - written);
    m_position += static_cast<long long>(written);
    return written;
}

// --- Encoder ------------------------------------------------------------------

CCCITTFaxEncodeFilter::CCCITTFaxEncodeFilter(IByteStream* target, CCCITTParameters* parameters,
                                             IErrorContext* context)
    : CBufferedEncodeFilter(target, context) {
    if (IsValidPointer(parameters) && parameters->m_k < 0) {
        parameters->m_rowAlign = false;
        parameters->m_endOfLine = false;
    }
    StartRows(IsValidPointer(parameters) ? *parameters : CCCITTParameters());
}

CCCITTFaxEncodeFilter::~CCCITTFaxEncodeFilter() {
    Align();
    int eols = m_parameters.m_endOfLine ? 1 : 0;
    if (m_parameters.m_endOfBlock) eols = m_parameters.m_k < 0 ? kEofbEols : kRtcEols;
    for (int i = 0; i < eols; ++i) {
        PutEol();
        if (m_parameters.m_k > 0) PutBits(1, 1);
    }
    if (m_bitCount > 0) PutBits(0, 8 - m_bitCount);
}

bool CCCITTFaxEncodeFilter::OnIsValid() const {
    return CBufferedEncodeFilter::OnIsValid() && m_parameters.m_columns > 0;
}

unsigned long CCCITTFaxEncodeFilter::OnGetPreferredBufferSize() const {
    const unsigned long size = RowsBufferSize();
    return size != 0 ? size : CBufferedEncodeFilter::OnGetPreferredBufferSize();
}

void CCCITTFaxEncodeFilter::PutBits(unsigned code, int length) {
    if (length == 0) return;
    m_bits |= code << (32 - m_bitCount - length);
    m_bitCount += length;
    const bool hasOutput = IsValidPointer(m_output.Get());
    while (m_bitCount >= 8) {
        const unsigned byte = m_bits >> 24;
        if (hasOutput) m_output->WriteChar(m_parameters.m_lsbFirst ? g_swapbits[byte] : byte);
        m_bits <<= 8;
        m_bitCount -= 8;
    }
}

void CCCITTFaxEncodeFilter::Align() {
    if (!m_parameters.m_encodedByteAlign && !m_parameters.m_rowAlign) return;
    // With EOLs, row alignment places the EOL's last bit on the boundary.
    const int target = m_parameters.m_rowAlign && m_parameters.m_endOfLine ? 4 : 0;
    PutBits(0, (target - m_bitCount + 8) % 8);
}

void CCCITTFaxEncodeFilter::PutEol() {
    PutBits(kEol, kEolBits);
}

void CCCITTFaxEncodeFilter::ReadRow(const unsigned char* row, bool blackIs1) {
    if (m_coding.size() > 0) std::swap(m_reference, m_coding);
    m_coding.SetSize(0);
    const int columns = m_parameters.m_columns;
    bool whiteBit = !blackIs1;
    for (int position = 0; position < columns; whiteBit = !whiteBit) {
        const int end = NextChange(row, position, columns, whiteBit);
        m_coding.push_back(end - position);
        position = end;
    }
}

void CCCITTFaxEncodeFilter::EncodeRun(int run, bool white) {
    const auto& makeup = white ? T4::g_MakeupW : T4::g_MakeupB;
    const T4::TCode& largest = makeup[makeup.size() - 1];
    for (; run >= T4::kLargestMakeup; run -= T4::kLargestMakeup) PutBits(largest.code, largest.length);
    if (run >= T4::kMakeupStep) {
        const T4::TCode& code = makeup[static_cast<size_t>(run / T4::kMakeupStep - 1)];
        PutBits(code.code, code.length);
        run %= T4::kMakeupStep;
    }
    const T4::TCode& code = (white ? T4::g_TermW : T4::g_TermB)[static_cast<size_t>(run)];
    PutBits(code.code, code.length);
}

void CCCITTFaxEncodeFilter::EncodeOneDimensional() {
    for (size_t i = 0; i < m_coding.size(); ++i) EncodeRun(m_coding[i], i % 2 == 0);
}

void CCCITTFaxEncodeFilter::EncodeTwoDimensional() {
    const int columns = m_parameters.m_columns;
    const size_t runs = m_coding.size();
    // Changing elements of the coding line: run `index` ends at the returned
    // position (Columns past the last run).
    size_t index = 0;
    const auto nextChange = [&](int change) { return ++index < runs ? change + m_coding[index] : columns; };
    CReferenceCursor reference(m_reference, columns);
    int a0 = -1;
    int a1 = runs > 0 ? m_coding[0] : columns;
    bool white = true;
    while (a0 < columns) {
        int b1, b2;
        reference.Find(a0, white, b1, b2);
        if (b2 < a1) {
            PutBits(T4::g_P.code, T4::g_P.length);
            a0 = b2;
        } else if (const int offset = b1 - a1; offset >= -3 && offset <= 3) {
            const T4::TCode& code = T4::g_V[static_cast<size_t>(offset + 3)];
            PutBits(code.code, code.length);
            a0 = a1;
            a1 = nextChange(a1);
            white = !white;
        } else {
            PutBits(T4::g_H.code, T4::g_H.length);
            const int a2 = nextChange(a1);
            EncodeRun(a1 - std::max(a0, 0), white);
            EncodeRun(a2 - a1, !white);
            a0 = a2;
            a1 = nextChange(a2);
        }
    }
}

unsigned long CCCITTFaxEncodeFilter::OnWrite(const unsigned char* data, unsigned long count) {
    if (data == nullptr || m_bytesPerRow == 0) return 0;
    unsigned long accepted = 0;
    for (; count - accepted >= m_bytesPerRow && !HasFailed(); accepted += m_bytesPerRow) {
        ReadRow(data + accepted, m_parameters.m_blackIs1);
        Align();
        if (m_parameters.m_endOfLine) PutEol();
        const int k = m_parameters.m_k;
        bool twoDimensional = k < 0;
        if (k > 0) {
            twoDimensional = m_rowsEncoded % k != 0;
            PutBits(twoDimensional ? 0 : 1, 1);
        }
        if (twoDimensional)
            EncodeTwoDimensional();
        else
            EncodeOneDimensional();
        ++m_rowsEncoded;
    }
    m_position += static_cast<long long>(accepted);
    return accepted;
}

}  // namespace ZAZ
