// Predictor decode filter: rows are read whole from the buffered source,
// decoded in the row buffer and handed out from it across read calls.
#include "radeze/bsefilterprediction.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "radeze/bselog.h"

namespace ZAZ {

namespace {

constexpr int kNoPrediction = 1;
constexpr int kTiffPredictor = 2;
// A predictor from 10 to 15 only says that each row carries a tag byte; the tag, not this number,
// picks the filter of the row.
constexpr int kFirstPngPredictor = 10;
constexpr int kLastPngPredictor = 15;
constexpr unsigned long kTargetReadSize = 8192;

enum TPngTag { kPngNone = 0, kPngSub = 1, kPngUp = 2, kPngAverage = 3, kPngPaeth = 4 };

bool IsTiffDepthSupported(int bitsPerComponent) {
    return bitsPerComponent == 1 || bitsPerComponent == 8 || bitsPerComponent == 16;
}

// The bytes of a row of packed samples; 0 for parameters that describe no
// row or one too long to hold.
unsigned long RowBytes(const CPredictionParameters& parameters) {
    const int bitsPerComponent = parameters.m_bitsPerComponent;
    if (parameters.m_columns <= 0 || parameters.m_colors <= 0 || bitsPerComponent <= 0) return 0;
    // The product of two positive ints fits in 64 bits. Dividing the limit by the bit depth,
    // instead of multiplying the samples by it, keeps the check itself from overflowing.
    const long long samples = static_cast<long long>(parameters.m_columns) * parameters.m_colors;
    constexpr long long kMaxBits = static_cast<long long>(CPredictionDecodeFilter::kMaxRowLength) * 8;
    if (samples > kMaxBits / bitsPerComponent) {
        CVRN_LOG_ERROR(Logging::sz_Radeze, "PDF Predictor: a row of {:d} samples of {:d} bits is too long.",
                       samples, bitsPerComponent);
        return 0;
    }
    // Rounds up to whole bytes: 10 columns of 3 colors at 1 bit are 30 bits, and (30 + 7) / 8
    // gives 4 bytes.
    return static_cast<unsigned long>((samples * bitsPerComponent + 7) / 8);
}

// Picks whichever of a (left), b (above) and c (upper left) lies nearest to a + b - c, with ties
// going to a and then b. For a = 10, b = 20, c = 12 the target is 18, the distances are 8, 2 and
// 6, and b is returned.
unsigned char Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return static_cast<unsigned char>(a);
    return static_cast<unsigned char>(pc < pb ? c : b);
}

// The trailing parentheses clear the array, and nothrow turns a failed allocation into a null
// pointer, which the constructor tests.
std::unique_ptr<unsigned char[]> ZeroedRow(unsigned long size) {
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[size]());
}

void LogBitsPerComponent(int bitsPerComponent) {
    CVRN_LOG_ERROR(Logging::sz_Radeze, "PDF Predictor: Bits per component is {:d}.", bitsPerComponent);
}

void LogUnimplemented(int predictor) {
    CVRN_LOG_ERROR(Logging::sz_Radeze, "Unimplemented predictor function {:d}.", predictor);
}

}  // namespace

CPredictionDecodeFilter::CPredictionDecodeFilter(IByteStream* source, CPredictionParameters* parameters)
    : CBufferedDecodeFilter(source, nullptr),
      m_parameters(IsValidPointer(parameters) ? *parameters : CPredictionParameters()) {
    const int predictor = m_parameters.m_predictor;
    if (predictor == kTiffPredictor && !IsTiffDepthSupported(m_parameters.m_bitsPerComponent))
        LogBitsPerComponent(m_parameters.m_bitsPerComponent);
    else if (predictor != kNoPrediction && predictor != kTiffPredictor && !IsPng())
        LogUnimplemented(predictor);
    // The length must be known before either buffer is made. When it is 0, m_row stays null and
    // OnRead delivers nothing.
    m_rowLength = ComputeRowLength();
    if (m_rowLength == 0) return;
    m_row = ZeroedRow(m_rowLength);
    if (IsPng()) m_previousRow = ZeroedRow(m_rowLength);
    if (!m_row || (IsPng() && !m_previousRow)) {
        m_row.reset();
        m_rowLength = 0;
    }
}

CPredictionDecodeFilter::~CPredictionDecodeFilter() = default;

bool CPredictionDecodeFilter::IsPng() const {
    return m_parameters.m_predictor >= kFirstPngPredictor && m_parameters.m_predictor <= kLastPngPredictor;
}

unsigned long CPredictionDecodeFilter::ComputeRowLength() const {
    if (IsPng() ||
        (m_parameters.m_predictor == kTiffPredictor && IsTiffDepthSupported(m_parameters.m_bitsPerComponent)))
        return RowBytes(m_parameters);
    // The qualified call bypasses this class's own override, which depends on the row length still
    // being worked out here. Without prediction a "row" is simply a block of this size.
    return CBufferedDecodeFilter::OnGetPreferredBufferSize();
}

unsigned long CPredictionDecodeFilter::OnGetPreferredBufferSize() const {
    if (m_rowLength == 0) return kTargetReadSize;
    if (m_rowLength > kTargetReadSize) return m_rowLength;
    // Keeps to whole rows: with rows of 300 bytes, 8192 / 300 is 27 and the size becomes 8100.
    return kTargetReadSize / m_rowLength * m_rowLength;
}

bool CPredictionDecodeFilter::OnReset() {
    // The first PNG row is predicted from a row of zeros, so what an earlier pass left behind must
    // be cleared.
    if (m_previousRow) std::memset(m_previousRow.get(), 0, m_rowLength);
    m_cursor = m_rowEnd = 0;
    return CBufferedDecodeFilter::OnReset();
}

unsigned long CPredictionDecodeFilter::ReadRow() {
    const unsigned long got = IsValidPointer(m_input) ? m_input->Read(m_row.get(), m_rowLength) : 0;
    // Bytes the source no longer delivered read as zeros, not as the row
    // before.
    if (got != 0 && got < m_rowLength) std::memset(m_row.get() + got, 0, m_rowLength - got);
    return got;
}

bool CPredictionDecodeFilter::UndoTiff() {
    unsigned char* const row = m_row.get();
    const unsigned long colors = static_cast<unsigned long>(m_parameters.m_colors);
    switch (m_parameters.m_bitsPerComponent) {
        case 8:
            // Works left to right in place, so row[i - colors] is already decoded when it is
            // added, and the sum wraps modulo 256. The first sample of each color has no left
            // neighbor and stays as stored.
            for (unsigned long i = colors; i < m_rowLength; ++i)
                row[i] = static_cast<unsigned char>(row[i] + row[i - colors]);
            return true;
        case 16:
            for (unsigned long i = 2 * colors; i + 1 < m_rowLength; i += 2) {
                // Samples are stored high byte first. Adding them whole carries from the low byte
                // into the high one: 0x01FF plus 0x0001 gives 0x0200.
                const unsigned sum =
                    ((row[i] << 8) | row[i + 1]) + ((row[i - 2 * colors] << 8) | row[i - 2 * colors + 1]);
                row[i] = static_cast<unsigned char>(sum >> 8);
                row[i + 1] = static_cast<unsigned char>(sum);
            }
            return true;
        case 1: {
            const unsigned long bits = static_cast<unsigned long>(m_parameters.m_columns) * colors;
            // For single bits, addition is an exclusive or. Bits count from the top of each byte,
            // and stopping at the last sample leaves the padding bits alone.
            for (unsigned long i = colors; i < bits; ++i) {
                const int left = (row[(i - colors) / 8] >> (7 - (i - colors) % 8)) & 1;
                row[i / 8] = static_cast<unsigned char>(row[i / 8] ^ (left << (7 - i % 8)));
            }
            return true;
        }
        default:
            LogBitsPerComponent(m_parameters.m_bitsPerComponent);
            return false;
    }
}

void CPredictionDecodeFilter::UndoPng(int tag) {
    unsigned char* const row = m_row.get();
    const unsigned char* const above = m_previousRow.get();
    // PNG filters work on bytes, so the left neighbor is one whole pixel back but at least one
    // byte: 3 colors at 8 bits give 3, 1 color at 1 bit gives 1.
    const unsigned long bpp = std::max<unsigned long>(
        (static_cast<unsigned long>(m_parameters.m_colors) * m_parameters.m_bitsPerComponent + 7) / 8, 1);
    const unsigned long lead = std::min(bpp, m_rowLength);
    switch (tag) {
        case kPngNone:
            break;
        case kPngSub:
            for (unsigned long i = bpp; i < m_rowLength; ++i)
                row[i] = static_cast<unsigned char>(row[i] + row[i - bpp]);
            break;
        case kPngUp:
            for (unsigned long i = 0; i < m_rowLength; ++i)
                row[i] = static_cast<unsigned char>(row[i] + above[i]);
            break;
        case kPngAverage:
            for (unsigned long i = 0; i < lead; ++i)
                row[i] = static_cast<unsigned char>(row[i] + above[i] / 2);
            // The sum is formed as an int, so 200 and 100 average to 150 without wrapping at 256.
            for (unsigned long i = bpp; i < m_rowLength; ++i)
                row[i] = static_cast<unsigned char>(row[i] + (row[i - bpp] + above[i]) / 2);
            break;
        case kPngPaeth:
            for (unsigned long i = 0; i < lead; ++i)
                row[i] = static_cast<unsigned char>(row[i] + Paeth(0, above[i], 0));
            for (unsigned long i = bpp; i < m_rowLength; ++i)
                row[i] = static_cast<unsigned char>(row[i] + Paeth(row[i - bpp], above[i], above[i - bpp]));
            break;
        default:
            CVRN_LOG_ERROR(Logging::sz_Radeze, "PDF Predictor: Unknown PNG predictor {:d}.", tag);
            break;
    }
    // The next row is predicted from decoded bytes, so the copy must follow the switch. It is made
    // for untouched rows too.
    std::memcpy(m_previousRow.get(), row, m_rowLength);
}

bool CPredictionDecodeFilter::DecodeRow() {
    const int predictor = m_parameters.m_predictor;
    if (predictor != kNoPrediction && predictor != kTiffPredictor && !IsPng()) {
        LogUnimplemented(predictor);
        return false;
    }
    if (predictor == kTiffPredictor && !IsTiffDepthSupported(m_parameters.m_bitsPerComponent)) {
        LogBitsPerComponent(m_parameters.m_bitsPerComponent);
        return false;
    }
    // The tag precedes its row in the source and must be taken first. At the end of the data its
    // value does not matter, because the empty ReadRow returns before it is used.
    const int tag = IsPng() && IsValidPointer(m_input) ? m_input->ReadChar() : kPngNone;
    const unsigned long got = ReadRow();
    if (got == 0) {
        m_endOfData = true;
        return false;
    }
    // Without prediction a short last block is delivered as long as it is.
    m_rowEnd = predictor == kNoPrediction ? got : m_rowLength;
    m_cursor = 0;
    if (predictor == kTiffPredictor) return UndoTiff();
    if (IsPng()) UndoPng(tag);
    return true;
}

unsigned long CPredictionDecodeFilter::TakeFromRow(unsigned char* buffer, unsigned long count) {
    // m_cursor never passes m_rowEnd, which keeps this unsigned difference from wrapping.
    const unsigned long take = std::min(count, m_rowEnd - m_cursor);
    std::memcpy(buffer, m_row.get() + m_cursor, take);
    m_cursor += take;
    return take;
}

unsigned long CPredictionDecodeFilter::OnRead(unsigned char* buffer, unsigned long count) {
    if (!buffer || count == 0 || !m_row) return 0;
    unsigned long delivered = TakeFromRow(buffer, count);
    // DecodeRow overwrites the row, which is fine only because a request that is still short has
    // drained it. Bytes left over from a satisfied request wait in the row for the next call.
    while (delivered < count && !m_endOfData && DecodeRow())
        delivered += TakeFromRow(buffer + delivered, count - delivered);
    m_position += static_cast<long long>(delivered);
    return delivered;
}

CPredictionEncodeFilter::CPredictionEncodeFilter(IByteStream* target, CPredictionParameters*)
    : CBufferedEncodeFilter(target, nullptr) {}

unsigned long CPredictionEncodeFilter::OnWrite(const unsigned char*, unsigned long) {
    return 0;
}

}  // namespace ZAZ
