/*
 * Reads the strips or tiles of a TIFF image as rows of samples and converts samples between
 * layouts, depths and colour forms. Row-based classes share CSamplesStream::OnRead, which asks
 * NextRow for one whole row at a time while the buffer has room for it and advances the position.
 * Strip and tile streams decode chunk by chunk and fill missing data with zeros, and the planar
 * stream runs one of them per plane and interleaves their rows. The other classes wrap a source
 * stream: they undo or apply differencing, unpack or widen samples, turn YCbCr or palette indices
 * into RGB, or map single bytes. Apart from the byte maps, which pass seeks to their source, these
 * streams go forward only, and Reset must restart buffers and sources together.
 */
#include "cvrntiff/tifstream.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "cvrntiff/tifdocument.h"

namespace TIFF {
namespace {

constexpr unsigned long kReaderBufferSize = 8192;
constexpr int kYCbCrCoefficients = 529;
// Compared with the image's photometric value, not with a directory tag.
constexpr int kPaletteTag = 3;

// Maps each byte to the byte with its bits in reverse order: 0x01 becomes 0x80 and 0x06 becomes
// 0x60.
constexpr std::array<unsigned char, 256> MakeSwapTable() {
    std::array<unsigned char, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        int reversed = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (byte & (1 << bit)) reversed |= 0x80 >> bit;
        table[static_cast<std::size_t>(byte)] = static_cast<unsigned char>(reversed);
    }
    return table;
}

// The table of a map of every byte.
template <class TMap>
constexpr std::array<unsigned char, 256> MakeByteTable(TMap map) {
    std::array<unsigned char, 256> table{};
    for (int byte = 0; byte < 256; ++byte)
        table[static_cast<std::size_t>(byte)] = static_cast<unsigned char>(map(byte));
    return table;
}

constexpr std::array<unsigned char, 256> kInvertTable = MakeByteTable([](int byte) { return 255 - byte; });
// Flipping the top bit moves signed bytes to unsigned ones in the same order: 0x80 (-128) becomes
// 0, 0 becomes 0x80 and 0x7F becomes 0xFF.
constexpr std::array<unsigned char, 256> kSignFlipTable = MakeByteTable([](int byte) { return byte ^ 0x80; });

unsigned ReadSample16(const unsigned char* p, bool bigEndian) {
    return bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
}

// Stores just the low 16 bits, so sums and differences wrap modulo 65536. The predictor filters
// rely on this to undo each other exactly.
void WriteSample16(unsigned char* p, unsigned value, bool bigEndian) {
    p[bigEndian ? 0 : 1] = static_cast<unsigned char>(value >> 8);
    p[bigEndian ? 1 : 0] = static_cast<unsigned char>(value);
}

// Bits of a row, most significant first.
int GetBit(const unsigned char* row, unsigned long long bit) {
    // Bit 10, for example, is in byte 1 and is shifted down by 5.
    return row[bit >> 3] >> (7 - (bit & 7)) & 1;
}

// Can turn a bit on but not off, so the row has to be zeroed before the first call.
void SetBit(unsigned char* row, unsigned long long bit) {
    row[bit >> 3] = static_cast<unsigned char>(row[bit >> 3] | 0x80 >> (bit & 7));
}

// The number of samples back to the same component of the previous pixel: 1 when each plane is
// stored apart, otherwise the samples per pixel, such as 3 for RGB.
int PixelDistance(const CImage* image) {
    return image->m_planarConfiguration == 2 ? 1 : image->GetSamplesPerPixel();
}

unsigned char ClampToByte(double value) {
    // Not a number is taken as 0, whatever made it.
    if (!(value > 0)) return 0;
    if (value > 255) return 255;
    // Truncates, so 254.9 gives 254. The checks above must come first, because converting a double
    // outside the target's range is undefined.
    return static_cast<unsigned char>(value);
}

// Takes at most 8 bytes; with more, the first ones would be shifted out. The bytes 0x12 0x34 give
// 0x1234.
std::uint64_t BigEndianValue(const unsigned char* bytes, int size) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | bytes[i];
    return value;
}

// A half-precision number: sign, five bits of exponent, ten of fraction.
double HalfValue(std::uint64_t bits) {
    const int exponent = static_cast<int>(bits >> 10 & 0x1F);
    const double fraction = static_cast<double>(bits & 0x3FF) / 1024;
    // Exponent 0 has no implied leading 1 and a fixed scale of 2^-14, and 31 marks infinity or not
    // a number. 0x3800 has exponent 14 and fraction 0, so it is 1 * 2^-1 = 0.5.
    const double magnitude = exponent == 0    ? std::ldexp(fraction, -14)
                             : exponent == 31 ? (fraction == 0 ? HUGE_VAL : NAN)
                                              : std::ldexp(1 + fraction, exponent - 15);
    return bits & 0x8000 ? -magnitude : magnitude;
}

// An IEEE number of 2, 4 or 8 bytes as a 16-bit sample: 0 to 1 spans the
// range, what lies outside is clamped and no number is 0.
long long FloatSample(std::uint64_t bits, int size) {
    double value = 0;
    if (size == 2) {
        value = HalfValue(bits);
    } else if (size == 4) {
        float single = 0;
        const auto word = static_cast<std::uint32_t>(bits);
        // The bits are copied rather than read through a cast pointer, which would break the
        // aliasing rules.
        std::memcpy(&single, &word, sizeof single);
        value = single;
    } else {
        std::memcpy(&value, &bits, sizeof value);
    }
    if (!(value > 0)) return 0;
    // Infinity ends up at 65535 as well. 0.5 gives 32767.5, which rounds to 32768.
    return value >= 1 ? 65535 : std::lround(value * 65535);
}

// Coefficients that divide by a green weight of zero, or that are not
// finite, make no colours: the defaults stand in for them.
bool AreLumaWeights(const double (&weights)[3]) {
    return std::isfinite(weights[0]) && std::isfinite(weights[1]) && std::isfinite(weights[2]) &&
           weights[1] != 0;
}

}  // namespace

const std::array<unsigned char, 256> g_swapbits = MakeSwapTable();

// ---- CSamplesStream

CSamplesStream::CSamplesStream(const CImage* image, ZAZ::IByteStream* source)
    : m_image(image), m_source(source) {
    // The row length is set from the image only when that image is valid. Derived constructors
    // test it for 0 to leave early, before they use the image.
    if (m_image && m_image->IsValid()) m_rowLength = static_cast<unsigned long long>(m_image->GetStride());
}

CSamplesStream::~CSamplesStream() = default;

// A row length of 0 marks the stream as unusable. Without this check, the loop in OnRead could go
// on asking for rows of no bytes.
bool CSamplesStream::OnIsValid() const {
    return m_image && m_image->IsValid() && m_rowLength > 0;
}

// A negative row count means the number of rows is not known; the length is then -1 and OnRead
// sets no limit of its own.
long long CSamplesStream::OnGetLength() const {
    return m_rowCount < 0 ? -1 : static_cast<long long>(m_rowLength) * m_rowCount;
}

// A stream without a source, such as one that opens its chunks through the image, has nothing
// further to reset here.
bool CSamplesStream::OnReset() {
    m_position = 0;
    m_rowsDelivered = 0;
    return !m_source || m_source->Reset();
}

// Succeeds only for a count of 0, since OnSeek accepts no position but the current one.
bool CSamplesStream::OnSkip(unsigned long count) {
    return OnSeek(m_position + static_cast<long long>(count));
}

bool CSamplesStream::OnSeek(long long position) {
    return position == m_position;
}

// Prefers whole rows, because OnRead delivers nothing into a buffer shorter than one row. Were the
// neutral size 1000, rows of 300 bytes would give 900.
unsigned long CSamplesStream::OnGetPreferredBufferSize() const {
    if (m_rowLength == 0) return ZAZ::kNeutralBufferSize;
    if (m_rowLength > ZAZ::kNeutralBufferSize) return static_cast<unsigned long>(m_rowLength);
    return static_cast<unsigned long>(m_rowLength * (ZAZ::kNeutralBufferSize / m_rowLength));
}

// Delivers whole rows only: with rows of 300 bytes and a count of 1000 it returns 900. When
// NextRow fails, whatever it wrote for that row is not counted, so callers must go by the returned
// length.
unsigned long CSamplesStream::OnRead(unsigned char* buffer, unsigned long count) {
    if (!OnIsValid() || !buffer) return 0;
    unsigned long delivered = 0;
    while (count - delivered >= m_rowLength && (m_rowCount < 0 || m_rowsDelivered < m_rowCount)) {
        if (!NextRow(buffer + delivered)) break;
        delivered += static_cast<unsigned long>(m_rowLength);
        ++m_rowsDelivered;
    }
    m_position += delivered;
    return delivered;
}

// The default for classes that replace OnRead or are only written to; a plain read then ends at
// once with 0 bytes.
bool CSamplesStream::NextRow(unsigned char*) {
    return false;
}

// However many rows come up short, the image hears of it once per stream. OnReset leaves the flag
// set, so a second pass does not report again.
void CSamplesStream::ReportDamageOnce() {
    if (m_damageReported) return;
    m_damageReported = true;
    m_image->ReportDamage();
}

// Returns true when the row was short, not when it succeeded. With 40 of 100 bytes read, the last
// 60 are zeroed; a null decoder gives a row of zeros.
bool CSamplesStream::ReadRowOrZeros(ZAZ::IByteStream* decoder, unsigned char* row,
                                    unsigned long long length) {
    const unsigned long got = decoder ? decoder->ReadAll(row, static_cast<unsigned long>(length)) : 0;
    if (got >= length) return false;
    std::memset(row + got, 0, static_cast<std::size_t>(length - got));
    return true;
}

// ---- CStripedStream

CStripedStream::CStripedStream(const CImage* image, int first, int count) : CSamplesStream(image, nullptr) {
    if (m_rowLength == 0) return;
    const int strips = m_image->m_stripCount;
    m_firstStrip = std::clamp(first, 0, strips);
    // A count of 0 means all strips from the first one on. The end is exclusive: first 4 and count
    // 4 of 12 strips gives strips 4 to 7 and an end of 8.
    m_endStrip = count != 0 ? std::clamp(first + count, m_firstStrip, strips) : strips;
    m_currentStrip = m_firstStrip;
    // The rows of a strip and of the image both go through GetStoredRows, so they are counted in
    // the same unit.
    m_stripRows = m_image->GetStoredRows(m_image->m_rowsPerStrip);
    m_rowCount = m_image->GetStoredRows(m_image->GetHeight());
}

// With no rows left in the strip, the next NextRow opens the first strip again.
bool CStripedStream::OnReset() {
    m_currentStrip = m_firstStrip;
    m_rowsLeftInStrip = 0;
    m_decoder = nullptr;
    return CSamplesStream::OnReset();
}

// A strip counts for its full number of rows even if it is past the end or cannot be opened. The
// decoder then stays null and its rows become zeros, which keeps the later strips at their proper
// height in the image.
void CStripedStream::OpenNextStrip() {
    m_decoder = nullptr;
    m_rowsLeftInStrip = m_stripRows;
    if (m_currentStrip < m_endStrip) {
        const auto index = static_cast<std::size_t>(m_currentStrip);
        const ZAZ::CObjectPtr<ZAZ::IByteStream> window =
            Adopt(m_image->GetChunkWindow(static_cast<std::uint32_t>(m_image->m_stripOffsets[index]),
                                          static_cast<std::uint32_t>(m_image->m_stripByteCounts[index])));
        if (window) m_decoder.Attach(m_image->GetDecompressedStream(window));
    }
    ++m_currentStrip;
}

// Never fails by itself: short data turns into zeros and one damage report. The end of the image
// comes from the row count that OnRead checks.
bool CStripedStream::NextRow(unsigned char* row) {
    if (m_rowsLeftInStrip == 0) OpenNextStrip();
    --m_rowsLeftInStrip;
    if (ReadRowOrZeros(m_decoder, row, m_rowLength)) ReportDamageOnce();
    return true;
}

// ---- CTiledStream

CTiledStream::CTiledStream(const CImage* image, int first, int count) : CSamplesStream(image, nullptr) {
    if (m_rowLength == 0) return;
    const int tiles = m_image->m_tileCount;
    m_firstTile = std::clamp(first, 0, tiles);
    m_endTile = count != 0 ? std::clamp(first + count, m_firstTile, tiles) : tiles;
    const long long tileWidth = m_image->m_tileWidth;
    // Rounded up so that a partial tile at the right edge counts: width 1000 with tiles of 256
    // gives 4. The band buffer holds that many tiles side by side, one tile high, padding
    // included.
    m_tilesAcross = (m_image->GetWidth() + tileWidth - 1) / tileWidth;
    m_tileRows = m_image->GetStoredRows(m_image->m_tileLength);
    m_tileRowBytes = static_cast<unsigned long long>(m_image->GetRowBytes(tileWidth));
    // The image's validity bounds the band.
    m_bandBuffer.resize(static_cast<std::size_t>(m_tilesAcross * m_tileRows) * m_tileRowBytes);
    m_rowCount = m_image->GetStoredRows(m_image->GetHeight());
}

// Row 0 of band 0 makes the next NextRow load the first band. No decoder needs resetting, as each
// one lives only within LoadTile.
bool CTiledStream::OnReset() {
    m_band = 0;
    m_rowInBand = 0;
    return CSamplesStream::OnReset();
}

// Decodes one tile into its column of the band buffer. A tile at or past the end gets no decoder,
// so its area is zeroed and counts as damage.
void CTiledStream::LoadTile(int column, int tile) {
    ZAZ::CObjectPtr<ZAZ::IByteStream> decoder;
    if (tile < m_endTile) {
        const auto index = static_cast<std::size_t>(tile);
        const ZAZ::CObjectPtr<ZAZ::IByteStream> window =
            Adopt(m_image->GetChunkWindow(static_cast<std::uint32_t>(m_image->m_tileOffsets[index]),
                                          static_cast<std::uint32_t>(m_image->m_tileByteCounts[index])));
        if (window) decoder.Attach(m_image->GetDecompressedStream(window));
    }
    const unsigned long long bandRowBytes = m_tilesAcross * m_tileRowBytes;
    bool damaged = false;
    for (long long row = 0; row < m_tileRows; ++row) {
        // Successive rows of a tile lie a whole band row apart. With 4 tiles of 256 bytes each,
        // row 2 of column 1 starts at 2 * 1024 + 256 = 2304.
        unsigned char* target = m_bandBuffer.data() + row * bandRowBytes + column * m_tileRowBytes;
        // After the first short row the decoder is no longer asked, and the rest of the tile
        // becomes zeros. This also clears what the previous band left in the buffer.
        damaged |= ReadRowOrZeros(damaged ? nullptr : decoder.Get(), target, m_tileRowBytes);
    }
    if (damaged) ReportDamageOnce();
}

// Tiles are numbered left to right, then down. With first tile 12 and 4 across, column 2 of band 1
// is tile 12 + 4 + 2 = 18. Numbers past the range are cut to the end tile, which LoadTile treats
// as missing.
void CTiledStream::LoadBand() {
    for (long long column = 0; column < m_tilesAcross; ++column)
        LoadTile(static_cast<int>(column), static_cast<int>(std::min<long long>(
                                               m_firstTile + m_band * m_tilesAcross + column, m_endTile)));
    ++m_band;
    m_rowInBand = 0;
}

bool CTiledStream::NextRow(unsigned char* row) {
    // Row 0 is seen here only at the start or after a reset, since loading a band is followed at
    // once by a step to row 1.
    if (m_rowInBand == 0 || m_rowInBand == m_tileRows) LoadBand();
    // Copies the image's row length only, which leaves out the tile padding beyond the right edge.
    std::memcpy(row, m_bandBuffer.data() + m_rowInBand * m_tilesAcross * m_tileRowBytes, m_rowLength);
    ++m_rowInBand;
    return true;
}

// ---- CPlanarStream

CPlanarStream::CPlanarStream(const CImage* image) : CSamplesStream(image, nullptr) {
    if (m_rowLength == 0) return;
    const int planes = m_image->GetSamplesPerPixel();
    const bool tiled = m_image->m_stripCount == 0;
    const int chunks = tiled ? m_image->m_tileCount : m_image->m_stripCount;
    // Each plane must own the same number of chunks, or the ranges below would mix planes. A row
    // length of 0 makes the stream invalid.
    if (planes <= 0 || chunks < planes || chunks % planes != 0) {
        m_rowLength = 0;
        return;
    }
    // The chunks of one plane follow each other: 12 strips for 3 planes give 4 each, and plane 1
    // has strips 4 to 7.
    const int perPlane = chunks / planes;
    // Until here the row length is that of a single plane; it must be saved before it is replaced
    // by that of the interleaved row.
    m_planeRowBytes = m_rowLength;
    for (int plane = 0; plane < planes; ++plane) {
        if (tiled)
            m_planes.emplace_back(new CTiledStream(image, plane * perPlane, perPlane));
        else
            m_planes.emplace_back(new CStripedStream(image, plane * perPlane, perPlane));
    }
    m_planeRows.resize(static_cast<std::size_t>(m_planeRowBytes * planes));
    const long long bits = static_cast<long long>(planes) * m_image->GetBitsPerSample();
    // Rounded up to whole bytes: 5 pixels of 3 one-bit planes are 15 bits, which take 2 bytes.
    m_rowLength = static_cast<unsigned long long>((m_image->GetWidth() * bits + 7) / 8);
    m_rowCount = m_image->GetHeight();
}

bool CPlanarStream::OnIsValid() const {
    return CSamplesStream::OnIsValid() && !m_planes.empty();
}

bool CPlanarStream::OnReset() {
    bool reset = true;
    // Every plane is reset even if an earlier one fails, so that they stay in step.
    for (auto& plane : m_planes) reset &= plane->Reset();
    return CSamplesStream::OnReset() && reset;
}

// Takes one row from each plane, so all of them advance together. The first plane that cannot
// deliver a full row ends the image.
bool CPlanarStream::NextRow(unsigned char* row) {
    for (std::size_t plane = 0; plane < m_planes.size(); ++plane)
        if (m_planes[plane]->Read(m_planeRows.data() + plane * m_planeRowBytes,
                                  static_cast<unsigned long>(m_planeRowBytes)) != m_planeRowBytes)
            return false;
    Interleave(row);
    return true;
}

void CPlanarStream::Interleave(unsigned char* row) const {
    const int depth = m_image->GetBitsPerSample();
    const long long width = m_image->GetWidth();
    const std::size_t planes = m_planes.size();
    if (depth % 8 == 0) {
        // Samples of whole bytes are copied as they are, without a change of byte order: three
        // 8-bit planes come out as R0 G0 B0 R1 G1 B1.
        const std::size_t bytes = static_cast<std::size_t>(depth / 8);
        for (long long x = 0; x < width; ++x)
            for (std::size_t plane = 0; plane < planes; ++plane, row += bytes)
                std::memcpy(row, m_planeRows.data() + plane * m_planeRowBytes + x * bytes, bytes);
        return;
    }
    // Any depth and any number of planes, bit by bit.
    std::memset(row, 0, static_cast<std::size_t>(m_rowLength));
    // The output bits run on without gaps between pixels. With 3 planes of 4 bits, pixel 1 of
    // plane 2 is read from bit 4 of its plane and written from bit 20.
    unsigned long long out = 0;
    for (long long x = 0; x < width; ++x)
        for (std::size_t plane = 0; plane < planes; ++plane) {
            const unsigned char* source = m_planeRows.data() + plane * m_planeRowBytes;
            for (int bit = 0; bit < depth; ++bit, ++out)
                if (GetBit(source, static_cast<unsigned long long>(x) * depth + bit)) SetBit(row, out);
        }
}

// ---- CUnpackStream

CUnpackStream::CUnpackStream(ZAZ::IByteStream* source, const CImage* image) : CSamplesStream(image, source) {
    if (!m_image || !source) return;
    m_depth = m_image->GetBitsPerSample();
    // Only depths of 1 to 7 bits get a mask, such as 15 for 4 bits; for others it stays 0 and
    // OnRead returns nothing.
    m_mask = m_depth > 0 && m_depth < 8 ? (1u << m_depth) - 1 : 0;
    m_samplesPerRow = static_cast<long long>(m_image->GetWidth()) * m_image->GetSamplesPerPixel();
    m_palette = m_image->GetPhotometric() == kPaletteTag;
    m_reader = new ZAZ::CBufferedInputStream(m_source, false, kReaderBufferSize);
}

// Leftover bits belong to the old position and would shift every sample after the reset. The
// reader is reset too, as it may hold bytes read ahead.
bool CUnpackStream::OnReset() {
    m_accumulator = 0;
    m_bitsAvailable = 0;
    m_sampleInRow = 0;
    return CSamplesStream::OnReset() && (!m_reader || m_reader->Reset());
}

// Writes one byte per sample and, unlike the row-based OnRead, may stop and go on in the middle of
// a row. The bit state in the members carries over to the next call.
unsigned long CUnpackStream::OnRead(unsigned char* buffer, unsigned long count) {
    if (!OnIsValid() || m_mask == 0 || !buffer) return 0;
    unsigned long produced = 0;
    for (; produced < count; ++produced) {
        while (m_bitsAvailable < m_depth) {
            const int byte = m_reader->ReadChar();
            if (byte < 0) return produced;
            // Sixteen bits are enough: at most 6 are left over when a byte is added, which makes
            // 14.
            m_accumulator = (m_accumulator << 8 | static_cast<unsigned>(byte)) & 0xFFFF;
            m_bitsAvailable += 8;
        }
        m_bitsAvailable -= m_depth;
        const unsigned value = m_accumulator >> m_bitsAvailable & m_mask;
        // Palette indices keep their value; other samples are spread over 0 to 255. For 4 bits,
        // the byte 0xA5 gives 10 and 5, which become 170 and 85.
        buffer[produced] = static_cast<unsigned char>(m_palette ? value : value * 255 / m_mask);
        // The bits that pad a packed row to a whole byte are skipped.
        if (++m_sampleInRow == m_samplesPerRow) {
            m_sampleInRow = 0;
            m_bitsAvailable = 0;
            m_accumulator = 0;
        }
    }
    return produced;
}

// ---- CIntegerSampleStream

CIntegerSampleStream::CIntegerSampleStream(ZAZ::IByteStream* source, const CImage* image)
    : ZAZ::CBufferedInputStream(ZAZ::CObjectPtr<ZAZ::IByteStream>(source),
                                image && image->HasBigEndianSamples(), kReaderBufferSize),
      m_image(image) {
    if (!image) return;
    m_depth = image->GetBitsPerSample();
    m_format = image->m_sampleFormat;
    m_samplesPerRow = static_cast<long long>(image->GetWidth()) * image->GetSamplesPerPixel();
}

bool CIntegerSampleStream::OnSkip(unsigned long count) {
    return OnSeek(m_position + static_cast<long long>(count));
}

bool CIntegerSampleStream::OnSeek(long long position) {
    return position == m_position;
}

// The end mark has to be cleared as well, or OnRead would keep returning 0 after the reset.
bool CIntegerSampleStream::OnReset() {
    m_position = 0;
    m_sampleInRow = 0;
    m_bitsLeft = 0;
    m_ended = false;
    return ZAZ::CBufferedInputStream::OnReset();
}

unsigned long CIntegerSampleStream::OnGetPreferredBufferSize() const {
    // Depths below 8 would give 0 here, and the next line divides by this value.
    const unsigned long bytes = static_cast<unsigned long>(std::max(m_depth / 8, 1));
    return bytes > ZAZ::kNeutralBufferSize ? bytes : bytes * (ZAZ::kNeutralBufferSize / bytes);
}

long long CIntegerSampleStream::NextBits() {
    // Bits of samples that are no whole bytes, most significant first; a
    // missing byte counts as all ones.
    unsigned long long value = 0;
    bool missing = false;
    for (int bit = 0; bit < m_depth; ++bit) {
        if (m_bitsLeft == 0) {
            const int byte = ReadChar();
            missing |= byte < 0;
            m_byte = byte < 0 ? 0xFF : static_cast<unsigned>(byte);
            m_bitsLeft = 8;
        }
        value = value << 1 | (m_byte >> --m_bitsLeft & 1);
    }
    if (++m_sampleInRow == m_samplesPerRow) {
        m_sampleInRow = 0;
        m_bitsLeft = 0;  // rows are padded to whole bytes
    }
    // The sample that lacked bits is still returned, completed with ones; OnRead fills in for
    // those after it.
    m_ended |= missing;
    // Signed samples run from the most negative: their sign bit flipped.
    if (m_format == kSampleFormatSigned) value ^= 1ull << (m_depth - 1);
    // Deeper samples keep their top 16 bits, so 0x123456 of 24 bits gives 0x1234.
    if (m_depth > 16) return static_cast<long long>(value >> (m_depth - 16));
    // Scaled so that the largest value of any depth becomes 65535: 10 of 4 bits gives 43690, and
    // 200 of 8 bits gives 51400. The product fits in 64 bits, as the depth is at most 16 here.
    return static_cast<long long>(value * 65535 / ((1ull << m_depth) - 1));
}

// Returns a sample from 0 to 65535, or -1 when the source ends before all its bytes are read.
// Depths other than 16, 32 and 64 go bit by bit through NextBits.
long long CIntegerSampleStream::NextSample() {
    unsigned char bytes[8];
    const int size = m_depth == 16 ? 2 : m_depth == 32 ? 4 : m_depth == 64 ? 8 : 0;
    if (size == 0) return NextBits();
    // The qualified name is needed: a plain OnRead would call this class's own override, which
    // calls NextSample again.
    if (ZAZ::CBufferedInputStream::OnRead(bytes, static_cast<unsigned long>(size)) !=
        static_cast<unsigned long>(size))
        return -1;
    if (++m_sampleInRow == m_samplesPerRow) m_sampleInRow = 0;
    // Most significant byte first; the host is little-endian.
    if (!IsBigEndian()) std::reverse(bytes, bytes + size);
    const std::uint64_t bits = BigEndianValue(bytes, size);
    if (m_format == kSampleFormatFloat) return FloatSample(bits, size);
    // Keeps the top 16 bits: 0x12345678 gives 0x1234.
    const long long high = static_cast<long long>(bits >> (8 * size - 16));
    // Signed samples run from the most negative: their sign bit flipped.
    if (m_format == kSampleFormatSigned) return high ^ 0x8000;
    if (size < 8) return high;
    // Samples of 64 bits that are marked neither float nor signed have their bits read as a
    // double, with 511 as full range: 255.5 gives 32767.5, cut to 32767.
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    const double scaled = 65535.0 * value / 511.0;
    // Written as a negated comparison so that not a number also gives 0.
    if (!(scaled >= 0)) return 0;
    return scaled > 65535 ? 65535 : static_cast<long long>(scaled);
}

// Writes two bytes per sample, high byte first whatever the order of the source. If the source
// ends midway, the rest of this buffer is filled with 0xFFFF and still counted; the next call
// returns 0.
unsigned long CIntegerSampleStream::OnRead(unsigned char* buffer, unsigned long count) {
    if (!buffer || count < 2 || m_ended || m_depth <= 0 || m_depth > CImage::kMaxBitsPerSample ||
        m_samplesPerRow <= 0)
        return 0;
    // An odd count is rounded down, as half a sample cannot be delivered: 7 becomes 6.
    const unsigned long delivered = count & ~1ul;
    for (unsigned long i = 0; i < delivered; i += 2) {
        long long sample = m_ended ? -1 : NextSample();
        if (sample < 0) {
            m_ended = true;
            sample = 0xFFFF;
        }
        buffer[i] = static_cast<unsigned char>(sample >> 8);
        buffer[i + 1] = static_cast<unsigned char>(sample);
    }
    m_position += delivered;
    return delivered;
}

// ---- CPredictorDecodeFilter

CPredictorDecodeFilter::CPredictorDecodeFilter(const CImage* image, ZAZ::IByteStream* source)
    : CSamplesStream(image, source) {
    if (m_rowLength == 0) return;
    // Each tile is differenced across its own rows.
    if (image->m_tileCount > 0)
        m_rowLength = static_cast<unsigned long long>(image->GetRowBytes(image->m_tileWidth));
    m_distance = PixelDistance(image);
    m_bitsPerSample = image->GetBitsPerSample();
    m_bigEndian = image->IsBigEndian();
}

bool CPredictorDecodeFilter::NextRow(unsigned char* row) {
    // In locals: a store into the row may alias any member.
    const unsigned long long rowLength = m_rowLength;
    const unsigned long long distance = static_cast<unsigned>(m_distance);
    if (m_source->ReadAll(row, static_cast<unsigned long>(rowLength)) != rowLength) return false;
    // Depths other than 8 and 16 pass through unchanged.
    if (m_bitsPerSample == 8) {
        // Must run left to right, since each sum needs the already restored sample before it.
        // Differences 10, 5, 250 of one component give 10, 15 and 9, as 265 wraps at 256.
        for (unsigned long long i = distance; i < rowLength; ++i)
            row[i] = static_cast<unsigned char>(row[i] + row[i - distance]);
    } else if (m_bitsPerSample == 16) {
        const unsigned long long step = 2 * distance;
        const bool bigEndian = m_bigEndian;
        // The test on i + 1 leaves out an odd last byte.
        for (unsigned long long i = step; i + 1 < rowLength; i += 2)
            WriteSample16(row + i, ReadSample16(row + i, bigEndian) + ReadSample16(row + i - step, bigEndian),
                          bigEndian);
    }
    return true;
}

// ---- CPredictorEncodeFilter

CPredictorEncodeFilter::CPredictorEncodeFilter(const CImage* image, ZAZ::IByteStream* destination)
    : CSamplesStream(image, destination) {
    // The inherited source is the destination here: OnWrite sends the differenced rows to it.
    if (m_rowLength == 0) return;
    m_distance = PixelDistance(image);
    m_bitsPerSample = image->GetBitsPerSample();
    m_row.resize(static_cast<std::size_t>(m_rowLength));
}

// Takes whole rows only and keeps no remainder, so the caller has to offer the bytes beyond the
// returned count again. The work is done on a copy because the caller's data is const.
unsigned long CPredictorEncodeFilter::OnWrite(const unsigned char* data, unsigned long count) {
    if (!OnIsValid() || !data || !m_source) return 0;
    unsigned long consumed = 0;
    const bool bigEndian = m_image->IsBigEndian();
    for (; count - consumed >= m_rowLength; consumed += static_cast<unsigned long>(m_rowLength)) {
        std::memcpy(m_row.data(), data + consumed, m_row.size());
        unsigned char* row = m_row.data();
        // From the end, so every sample is differenced against its neighbour's
        // original value.
        if (m_bitsPerSample == 16) {
            const unsigned long long step = 2ull * m_distance;
            // Stops before the first pixel, which stays as it is. With 3 samples per pixel and a
            // row of 12 bytes, the samples at bytes 10, 8 and 6 are rewritten, in that order.
            for (unsigned long long i = (m_rowLength & ~1ull); i >= step + 2; i -= 2)
                WriteSample16(
                    row + i - 2,
                    ReadSample16(row + i - 2, bigEndian) - ReadSample16(row + i - 2 - step, bigEndian),
                    bigEndian);
        } else if (m_bitsPerSample == 8) {
            // Runs from the last byte down to the one at the distance: 10, 15, 9 of one component
            // become 10, 5, 250.
            for (unsigned long long i = m_rowLength; i-- > static_cast<unsigned>(m_distance);)
                row[i] = static_cast<unsigned char>(row[i] - row[i - m_distance]);
        }
        // A row that was not written in full is not counted as consumed.
        if (m_source->Write(row, static_cast<unsigned long>(m_rowLength)) != m_rowLength) break;
    }
    m_position += consumed;
    return consumed;
}

// ---- CYCbCrDecodeFilter

CYCbCrDecodeFilter::CYCbCrDecodeFilter(ZAZ::IByteStream* source, const CImage* image)
    : CSamplesStream(image, source) {
    if (m_rowLength == 0) return;
    image->GetSubsampling(m_h, m_v);
    m_width = image->GetWidth();
    double lumaRed = 0.299;
    double lumaGreen = 0.587;
    double lumaBlue = 0.114;
    const CEntry* coefficients = image->GetDictionary().GetEntry(kYCbCrCoefficients);
    double values[3];
    if (coefficients && coefficients->m_count == 3 &&
        coefficients->GetFloatArray(image->GetDocument()->GetInput(), 3, values) && AreLumaWeights(values)) {
        lumaRed = values[0];
        lumaGreen = values[1];
        lumaBlue = values[2];
    }
    // Derived from the luma weights; the defaults give about 1.402 for Cr in red, 1.772 for Cb in
    // blue, and -0.344 and -0.714 for Cb and Cr in green.
    m_crR = 2 - 2 * lumaRed;
    m_cbB = 2 - 2 * lumaBlue;
    m_cbG = -(2 - 2 * lumaBlue) * lumaBlue / lumaGreen;
    m_crG = -(2 - 2 * lumaRed) * lumaRed / lumaGreen;
    // The block row takes the size of a stored row, so it must be set before the row length
    // changes to that of RGB output.
    m_blockRow.resize(static_cast<std::size_t>(m_rowLength));
    m_rowLength = static_cast<unsigned long long>(3 * m_width);
    m_rgbRows.resize(static_cast<std::size_t>(m_rowLength * m_v));
    m_rowCount = image->GetHeight();
}

// Equal counters mean that no converted rows are held, so the next NextRow decodes a block row.
bool CYCbCrDecodeFilter::OnReset() {
    m_nextRow = m_rowsHeld = 0;
    return CSamplesStream::OnReset();
}

void CYCbCrDecodeFilter::ConvertBlock(const unsigned char* block, long long firstPixel) {
    // A block holds its luma samples row by row, then one Cb and one Cr for all of them. With 2 by
    // 2 subsampling, luma is in bytes 0 to 3, Cb in 4 and Cr in 5. A chroma value of 128 adds no
    // colour.
    const double cb = block[m_h * m_v] - 128.0;
    const double cr = block[m_h * m_v + 1] - 128.0;
    for (int i = 0; i < m_v; ++i)
        for (int j = 0; j < m_h; ++j) {
            // Pixels of the last block beyond the width are dropped.
            if (firstPixel + j >= m_width) break;
            const double luma = block[i * m_h + j];
            unsigned char* rgb = m_rgbRows.data() + i * m_rowLength + (firstPixel + j) * 3;
            rgb[0] = ClampToByte(luma + m_crR * cr);
            rgb[1] = ClampToByte(luma + (m_cbG * cb + m_crG * cr));
            rgb[2] = ClampToByte(luma + m_cbB * cb);
        }
}

void CYCbCrDecodeFilter::DecodeBlockRow() {
    if (ReadRowOrZeros(m_source, m_blockRow.data(), m_blockRow.size())) ReportDamageOnce();
    const int blockBytes = m_h * m_v + 2;
    // Each block covers as many pixels across as the horizontal subsampling; an incomplete block
    // at the end of the row is left out.
    for (std::size_t offset = 0, pixel = 0; offset + blockBytes <= m_blockRow.size();
         offset += blockBytes, pixel += m_h)
        ConvertBlock(m_blockRow.data() + offset, static_cast<long long>(pixel));
    m_nextRow = 0;
    m_rowsHeld = m_v;
}

// One decoded block row serves as many calls as it has pixel rows. Those of the last block row
// below the image are not delivered, because OnRead stops at the image height.
bool CYCbCrDecodeFilter::NextRow(unsigned char* row) {
    if (m_nextRow == m_rowsHeld) DecodeBlockRow();
    std::memcpy(row, m_rgbRows.data() + m_nextRow * m_rowLength, m_rowLength);
    ++m_nextRow;
    return true;
}

// ---- CIndexDecodeFilter

CIndexDecodeFilter::CIndexDecodeFilter(ZAZ::IByteStream* source, const CImage* image)
    : CSamplesStream(image, source) {
    if (m_rowLength == 0 || !source) return;
    m_bitsPerSample = image->GetBitsPerSample();
    // The map holds all reds, then all greens, then all blues, so 768 values make 256 entries.
    m_entries = image->GetColorMapSize() / 3;
    m_reader = new ZAZ::CBufferedInputStream(m_source, image->HasBigEndianSamples(), kReaderBufferSize);
}

bool CIndexDecodeFilter::OnReset() {
    return CSamplesStream::OnReset() && (!m_reader || m_reader->Reset());
}

unsigned long CIndexDecodeFilter::OnGetPreferredBufferSize() const {
    if (!OnIsValid()) return 0;
    const unsigned long row = 3ul * static_cast<unsigned long>(m_image->GetWidth());
    if (row > ZAZ::kNeutralBufferSize) return row;
    const unsigned long rows = ZAZ::kNeutralBufferSize / row;
    const auto height = static_cast<unsigned long>(m_image->GetHeight());
    // Asks for no more rows than the image has, so a small image does not claim a full-sized
    // buffer.
    return row * (height != 0 && height < rows ? height : rows);
}

// Turns each index into three 8-bit or three 16-bit channels, as wide as the index itself.
// Delivery is counted per whole pixel, so an index cut off by the end of the source adds nothing.
unsigned long CIndexDecodeFilter::OnRead(unsigned char* buffer, unsigned long count) {
    if (!OnIsValid() || !m_reader || !buffer || (m_bitsPerSample != 8 && m_bitsPerSample != 16)) return 0;
    const int* map = m_image->GetColorMap();
    const bool wide = m_bitsPerSample == 16;
    const unsigned long pixelBytes = wide ? 6 : 3;
    unsigned long delivered = 0;
    for (; count - delivered >= pixelBytes; delivered += pixelBytes) {
        int index = m_reader->ReadChar();
        if (index < 0) break;
        if (wide) {
            const int second = m_reader->ReadChar();
            if (second < 0) break;
            // The bytes 0x01 0x02 give 0x0102 in big-endian data and 0x0201 otherwise.
            index = m_reader->IsBigEndian() ? index << 8 | second : second << 8 | index;
        }
        // An index beyond the map shows black.
        const bool inside = index < m_entries;
        unsigned char* pixel = buffer + delivered;
        for (int channel = 0; channel < 3; ++channel) {
            // With 256 entries, index 5 takes its red from 5, its green from 261 and its blue from
            // 517.
            const unsigned value =
                inside ? static_cast<unsigned>(map[channel * m_entries + index]) & 0xFFFF : 0;
            if (wide) {
                pixel[2 * channel] = static_cast<unsigned char>(value >> 8);
                pixel[2 * channel + 1] = static_cast<unsigned char>(value);
            } else {
                // Map values have 16 bits, and the high byte serves as the 8-bit channel: 0xFF00
                // gives 0xFF.
                pixel[channel] = static_cast<unsigned char>(value >> 8);
            }
        }
    }
    return delivered;
}

// ---- Byte maps

CByteMapFilter::CByteMapFilter(ZAZ::IByteStream* source, const unsigned char* table)
    : ZAZ::CDecodeFilter(source, nullptr), m_table(table) {}

bool CByteMapFilter::OnIsSeekable() const {
    return HasStream() && m_stream->IsSeekable();
}

long long CByteMapFilter::OnGetLength() const {
    return m_length;
}

// The position moves only after the source has skipped, so a failure leaves it unchanged.
bool CByteMapFilter::OnSkip(unsigned long count) {
    if (!HasStream() || !m_stream->Skip(count)) return false;
    m_position += static_cast<long long>(count);
    return true;
}

bool CByteMapFilter::OnSeek(long long position) {
    if (!HasStream() || !m_stream->Seek(position)) return false;
    // A negative position counts from the end: with a length of 1000, -100 means 900. The lower
    // limit of 0 on the length below keeps the bounds of the clamp in order when the length is
    // negative.
    const long long target = position < 0 ? m_length + position : position;
    m_position = std::clamp<long long>(target, 0, std::max<long long>(m_length, 0));
    return true;
}

unsigned long CByteMapFilter::OnRead(unsigned char* buffer, unsigned long count) {
    if (!HasStream() || !buffer) return 0;
    const unsigned long got = m_stream->Read(buffer, count);
    // One byte in gives one byte out, so the buffer is mapped in place and positions match those
    // of the source.
    for (unsigned long i = 0; i < got; ++i) buffer[i] = m_table[buffer[i]];
    m_position += got;
    return got;
}

// The filter gets a pointer into a table with static storage, which outlives it; the two filters
// below do the same.
CInvertFilter::CInvertFilter(ZAZ::IByteStream* source) : CByteMapFilter(source, kInvertTable.data()) {}

CSwapBitsFilter::CSwapBitsFilter(ZAZ::IByteStream* source) : CByteMapFilter(source, g_swapbits.data()) {}

CSignedByteFilter::CSignedByteFilter(ZAZ::IByteStream* source)
    : CByteMapFilter(source, kSignFlipTable.data()) {}

}  // namespace TIFF
