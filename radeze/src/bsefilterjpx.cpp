// JPEG 2000 filters over the kit of jp2kit.h.
#include "radeze/bsefilterjpx.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "radeze/bseerrorcontext.h"
#include "radeze/bselog.h"
#include "radeze/jp2kit.h"

namespace ZAZ {

// Kit codes by the library's colour space, whose number is the index. SetUp takes this table for
// direct samples and the next one for images with a palette; both must keep six entries to match
// its clamp to 0..5.
const int g_cs[6] = {10, 20, 50, 30, 60, 40};
const int g_ics[6] = {11, 21, 51, 31, 61, 41};

namespace {

// CJPXError fills the low 15 bits from the kit's result.
constexpr TPDFErrorCode kJPXErrorBase = 0x8A050000;
// Strips default to about this many bytes of rows.
constexpr unsigned long long kDefaultStripBytes = 65536;
// Reads and writes aim at this many bytes in whole rows; a longer row is taken alone.
constexpr unsigned long kPreferredBytes = 8192;
// A larger row could not be held even as a strip of one row.
constexpr unsigned long long kMaxRowBytes = 1ULL << 30;
// JPEG 2000 samples have at most 38 bits; CheckChannels flags anything outside 1..38.
constexpr int kMaxChannelDepth = 38;
// Sets the length of the fixed arrays in SetPalette, which leaves out any columns beyond it.
constexpr int kMaxPaletteColumns = 8;
// The illuminant of Lab data: the characters D, 6, 5.
constexpr std::int64_t kIlluminantD65 = 0x00443635;

// Samples are packed without gaps and only the row is rounded up to a byte: 5 pixels of 3
// components at 4 bits are 60 bits, so 8 bytes. The first cast makes the whole product 64 bits
// wide. Zero stands for a description that can't be used, and the callers test for it.
unsigned long long RowSize(const CJPXParameters& p) {
    if (p.m_width <= 0 || p.m_components <= 0 || p.m_bitsPerComponent <= 0) return 0;
    return (static_cast<unsigned long long>(p.m_width) * p.m_components * p.m_bitsPerComponent + 7) / 8;
}

// Rows of 3000 bytes give 8192 / 3000 = 2 rows, or 6000 bytes; an image one row high gives 3000.
unsigned long PreferredBufferSize(unsigned long long rowSize, int height) {
    if (rowSize > kPreferredBytes) return static_cast<unsigned long>(rowSize);
    unsigned long long rows = kPreferredBytes / rowSize;
    if (height > 0) rows = std::min<unsigned long long>(rows, height);
    return static_cast<unsigned long>(rowSize * rows);
}

// The direct code and the palette code of a space lead to the same result, because the palette is
// delivered apart from the colour space. An unknown code is logged and read as gray, so decoding
// goes on.
int LibraryColourSpace(std::int64_t kitCode) {
    switch (kitCode) {
        case 10:
        case 11:
            return CJPXParameters::kGray;
        case 20:
        case 21:
        case 30:
        case 31:
            return CJPXParameters::kRGB;
        case 50:
        case 51:
            return CJPXParameters::kCMYK;
        case 60:
        case 61:
            return CJPXParameters::kLab;
        case 40:
        case 41:
            return CJPXParameters::kICC;
        default:
            CVRN_LOG_ERROR(Logging::sz_Radeze, "JPEG2000 data: Unsupported color space.");
            return CJPXParameters::kGray;
    }
}

// Samples travel to and from the kit in whole bytes: 8 bits take one, 12 bits two, 17 bits three.
int SampleBytes(int depth) {
    return (depth + 7) / 8;
}

// The high byte comes first: 01 02 is 258.
std::uint64_t GetSample(const unsigned char* p, int width) {
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) value = (value << 8) | p[i];
    return value;
}
// The reverse of GetSample, filled from the last byte backwards; bits that don't fit in width
// bytes are lost.
void PutSample(unsigned char* p, std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i, value >>= 8) p[i] = static_cast<unsigned char>(value);
}

// ORs depth bits of value into row at bit position, most significant first.
void PutBits(unsigned char* row, unsigned long long position, std::uint64_t value, int depth) {
    // Each turn fills the rest of one byte. Value ABC (hex) of 12 bits at position 12 first puts A
    // in the low half of byte 1, then BC in byte 2. The target bits must be zero beforehand, since
    // OR can't clear old ones.
    while (depth > 0) {
        int offset = static_cast<int>(position & 7);
        int take = std::min(8 - offset, depth);
        auto bits = static_cast<unsigned>((value >> (depth - take)) & ((1u << take) - 1));
        row[position >> 3] |= static_cast<unsigned char>(bits << (8 - offset - take));
        position += take;
        depth -= take;
    }
}
std::uint64_t GetBits(const unsigned char* row, unsigned long long position, int depth) {
    // Mirrors PutBits: from the same position 12 it takes A out of byte 1, shifts it up by 8 and
    // adds BC from byte 2.
    std::uint64_t value = 0;
    while (depth > 0) {
        int offset = static_cast<int>(position & 7);
        int take = std::min(8 - offset, depth);
        value = (value << take) | ((row[position >> 3] >> (8 - offset - take)) & ((1u << take) - 1));
        position += take;
        depth -= take;
    }
    return value;
}

// A sample of one depth brought to another by dropping or adding low bits.
std::uint64_t Rescale(std::uint64_t value, int from, int to) {
    // From 12 to 8 bits, ABC (hex) becomes AB; from 4 to 8 bits, F becomes F0.
    return from > to ? value >> (from - to) : value << (to - from);
}

void Report(IErrorContext* context, long kitResult) {
    IErrorContext::ReportError(context, new CJPXError(kitResult));
}

}  // namespace

// Only the low byte of the kit's result counts, taken as signed and cut to 15 bits: -5 becomes
// 7FFB (hex), and the code 8A057FFB.
CJPXError::CJPXError(long kitResult)
    : CError(kJPXErrorBase | (static_cast<TPDFErrorCode>(static_cast<std::int8_t>(kitResult)) & 0x7FFF)) {}

CJPXError* CJPXError::Clone() const {
    return new CJPXError(*this);
}

// ---- Decoder ----

CJPXDecodeFilter::CJPXDecodeFilter(IByteStream* source, CJPXParameters* parameters, IErrorContext* context)
    : CBufferedDecodeFilter(source, context) {
    // The kit gets the filter's address as a number and gives it back with every callback. The
    // base class already holds the source at this point, so My_JP2_Read can serve the kit during
    // this very call.
    m_lastResult = JP2_Decompress_Start(&m_kit, nullptr, nullptr, nullptr, nullptr, My_JP2_Read,
                                        reinterpret_cast<long>(this));
    if (m_lastResult < 0) {
        Report(m_context, m_lastResult);
        // A null handle is the mark of a failed decoder: OnIsValid, OnRead and the destructor all
        // go by it.
        m_kit = nullptr;
        return;
    }
    // Has to come before the checks, since CheckChannels walks the number of components found
    // here.
    ReadDescription();
    const JP2_Palette_Params* palette = nullptr;
    if (JP2_Decompress_GetPalette(m_kit, &palette) == 0 && palette && IsValidPointer(parameters))
        BuildLookupTable(*palette);
    if (IsValidPointer(parameters)) {
        // The caller's flags work both ways: they choose which checks run, and the checks then set
        // or clear flags that go back to the caller as the result.
        m_parameters.m_flags = parameters->m_flags;
        if (m_parameters.m_flags & CJPXParameters::kFlagCheckColourSpec) CheckColourSpecs();
        if (m_parameters.m_flags & CJPXParameters::kFlagCheckChannels) CheckChannels();
        // Only the lookup table leaves; the description stays ours as well.
        *parameters = std::move(m_parameters);
    }
    if (!PrepareStrip()) {
        // The kit is closed here and the handle cleared, so the destructor doesn't end it a second
        // time.
        JP2_Decompress_End(m_kit);
        m_kit = nullptr;
        return;
    }
    // The output callback writes into the strip, so it is set only once the strip has its size.
    // Decoding itself waits for the first read.
    JP2_Decompress_SetProp(m_kit, JP2_Prop_Output_Parameter, reinterpret_cast<long>(this));
    JP2_Decompress_SetProp(m_kit, JP2_Prop_Output_Callback, reinterpret_cast<long>(My_JP2_Output));
}

CJPXDecodeFilter::~CJPXDecodeFilter() {
    if (m_kit) JP2_Decompress_End(m_kit);
}

void CJPXDecodeFilter::ReadDescription() {
    std::int64_t value = 0;
    auto get = [&](long key, long component = 0) {
        // Cleared before each query, so a property the kit doesn't fill in reads as 0 and not as
        // the value of the one before.
        value = 0;
        JP2_Decompress_GetProp(m_kit, key, &value, 0, component);
        return static_cast<int>(value);
    };
    m_parameters.m_width = get(JP2_Prop_Width);
    m_parameters.m_height = get(JP2_Prop_Height);
    m_parameters.m_components = get(JP2_Prop_Components);
    m_parameters.m_bitsPerComponent = get(JP2_Prop_Bits_Per_Sample);
    m_parameters.m_colorSpace = LibraryColourSpace(get(JP2_Prop_Colorspace));
    // Components may differ in depth from each other and from the image; StoreSamples uses this
    // list to bring each one to the common depth.
    for (int i = 0; i < m_parameters.m_components; ++i) m_depths.push_back(get(JP2_Prop_Bits_Per_Sample, i));
}

// The kit holds the palette column by column. The table is laid out entry by entry: with 3
// columns, entry 2 takes bytes 6 to 8.
void CJPXDecodeFilter::BuildLookupTable(const JP2_Palette_Params& palette) {
    const long entries = palette.entries;
    const long columns = palette.columns;
    // A single column that isn't unsigned 8 bits sends all of them through the scaling below,
    // which leaves values of plain columns as they are, since v * 255 / 255 = v.
    bool plainBytes = true;
    for (long g = 0; g < columns; ++g)
        plainBytes = plainBytes && palette.depths[g] == 8 && !palette.isSigned[g];
    m_parameters.m_lookupTable = std::make_unique<unsigned char[]>(entries * columns);
    unsigned char* table = m_parameters.m_lookupTable.get();
    for (long e = 0; e < entries; ++e) {
        for (long g = 0; g < columns; ++g) {
            std::int64_t v = palette.values[g][e];
            if (!plainBytes) {
                // The whole value, centred when signed, scaled to 0..255.
                int depth = palette.depths[g];
                // An unsigned 4-bit 10 becomes 10 * 255 / 15 = 170. A signed 4-bit -3 is first
                // moved up by 8 to 5 and becomes 85. The clamp keeps values outside the stated
                // depth from wrapping when they are cut to a byte.
                std::int64_t maximum = (std::int64_t(1) << depth) - 1;
                if (palette.isSigned[g]) v += std::int64_t(1) << (depth - 1);
                v = std::clamp<std::int64_t>(v, 0, maximum) * 255 / maximum;
            }
            table[e * columns + g] = static_cast<unsigned char>(v);
        }
    }
    m_parameters.m_paletteEntries = static_cast<int>(entries);
    m_parameters.m_paletteColumns = static_cast<int>(columns);
}

// With fewer than two records, or none to be had, there is nothing to compare and the flags stay
// as the caller set them.
void CJPXDecodeFilter::CheckColourSpecs() {
    long count = 0;
    const JP2_Colorspec* records = nullptr;
    if (JP2_Decompress_GetColorSpec(m_kit, &count, &records) != 0 || count < 2) return;
    int accurate = 0;
    for (long i = 0; i < count; ++i) {
        if (records[i].approximation == 1) ++accurate;
        if (records[i].colorspace == 10 && records[i].precedence == -128 && records[i].approximation == 4)
            m_parameters.m_flags |= CJPXParameters::kFlagUnsupported;
    }
    // The flag survives only when exactly one record has approximation 1; none clears it just as
    // two do.
    if (accurate != 1) m_parameters.m_flags &= ~CJPXParameters::kFlagSingleColourSpec;
}

// Goes through the components once, counting colour channels and noting opacity. What it finds
// lies in the flags alone: it neither stops early nor reports an error, so one pass gathers every
// finding.
void CJPXDecodeFilter::CheckChannels() {
    CJPXParameters& p = m_parameters;
    const JP2_Channel_Def* definitions = nullptr;
    long count = 0;
    if (JP2_Decompress_GetChannelDefs(m_kit, &definitions, &count) != 0)
        p.m_flags |= CJPXParameters::kFlagUnsupported;
    const JP2_Palette_Params* palette = nullptr;
    JP2_Decompress_GetPalette(m_kit, &palette);
    int previousDepth = -1;
    bool opacitySeen = false;
    for (int i = 0; i < p.m_components; ++i) {
        std::int64_t depth = 0;
        if (JP2_Decompress_GetProp(m_kit, JP2_Prop_Bits_Per_Sample, &depth, 0, i) != 0)
            p.m_flags |= CJPXParameters::kFlagUnsupported;
        // Components without a definition of their own are taken as unspecified, and those count
        // as colour channels below.
        JP2_Channel_Def def = i < count ? definitions[i] : JP2_Channel_Def{JP2_Channel_Unspecified, 0};
        if (def.type == JP2_Channel_Color || def.type == JP2_Channel_Unspecified) {
            if (def.type == JP2_Channel_Unspecified) p.m_flags |= CJPXParameters::kFlagUnspecifiedChannel;
            ++p.m_colourChannels;
            if (!palette) {
                // Each colour channel is compared with the one before it; -1 means there was none
                // yet. Opacity channels don't touch previousDepth, so their depth may differ.
                if (previousDepth >= 0 && depth != previousDepth) {
                    p.m_flags &= ~CJPXParameters::kFlagSameDepth;
                    CVRN_LOG_ERROR(Logging::sz_Radeze, "JPEG2000 feature not supported.");
                }
                previousDepth = static_cast<int>(depth);
            } else if (p.m_colourChannels > 1) {
                p.m_flags |= CJPXParameters::kFlagUnsupported;
            } else if (std::any_of(palette->depths, palette->depths + palette->columns,
                                   [&](unsigned char d) { return d != palette->depths[0]; })) {
                p.m_flags &= ~CJPXParameters::kFlagSameDepth;
                CVRN_LOG_ERROR(Logging::sz_Radeze, "JPEG2000 feature not supported.");
            }
        } else if (def.type == JP2_Channel_Opacity || def.type == JP2_Channel_Premultiplied_Opacity) {
            // Association 0 ties the opacity to the whole image. Anything else, or a second
            // opacity channel, clears the flag, and m_opacityChannel ends up as the last one
            // found.
            if (opacitySeen || def.association != 0) p.m_flags &= ~CJPXParameters::kFlagOpacity;
            opacitySeen = true;
            if (def.type == JP2_Channel_Premultiplied_Opacity) p.m_premultiplied = true;
            p.m_opacityChannel = i;
            CVRN_LOG_ERROR(Logging::sz_Radeze, "JPEG2000 opacity channels not supported.");
        } else {
            p.m_flags |= CJPXParameters::kFlagUnsupported;
        }
        // Depth starts at 0, so a channel for which the kit gives no depth falls out of range here
        // as well.
        if (depth < 1 || depth > kMaxChannelDepth) {
            p.m_flags &= ~CJPXParameters::kFlagDepthInRange;
            p.m_flags |= CJPXParameters::kFlagUnsupported;
        }
    }
}

// Sets the row size that all later position arithmetic divides by, so zero must be refused here.
// Every false result has already been reported.
bool CJPXDecodeFilter::PrepareStrip() {
    m_rowSize = RowSize(m_parameters);
    if (m_rowSize == 0 || m_rowSize > kMaxRowBytes) {
        Report(m_context, JP2_Error_Invalid_Width);
        return false;
    }
    std::int64_t suggested = 0;
    JP2_Decompress_GetProp(m_kit, JP2_Prop_Rows_Per_Strip, &suggested, 0, 0);
    // Without a suggestion from the kit, rows of 3000 bytes give 65536 / 3000 = 21 rows. A row
    // above 65536 bytes would give 0, hence the minimum of one.
    unsigned long long rows = suggested > 0 ? static_cast<unsigned long long>(suggested)
                                            : std::max<unsigned long long>(1, kDefaultStripBytes / m_rowSize);
    rows = std::min<unsigned long long>(rows, m_parameters.m_height);
    try {
        m_strip.resize(rows * m_rowSize);
    } catch (const std::bad_alloc&) {
        Report(m_context, JP2_Error_Failure_Malloc);
        return false;
    }
    return true;
}

bool CJPXDecodeFilter::OnIsValid() const {
    return m_kit != nullptr;
}

bool CJPXDecodeFilter::OnReset() {
    // Equal values mean an empty strip, so the next read decodes one for the position it finds
    // instead of handing out bytes left over from before the reset.
    m_readPosition = m_stripSize = 0;
    return CBufferedDecodeFilter::OnReset();
}

unsigned long CJPXDecodeFilter::OnGetPreferredBufferSize() const {
    return PreferredBufferSize(m_rowSize, m_parameters.m_height);
}

// Called only when the strip is used up. Strips hold whole rows, so m_position then lies on a row
// boundary and the division is exact: at position 63000 with rows of 3000 bytes, row 21 is next,
// and an image of 30 rows has 9 left.
bool CJPXDecodeFilter::DecodeNextStrip() {
    unsigned long long firstRow = static_cast<unsigned long long>(m_position) / m_rowSize;
    unsigned long long rows =
        std::min<unsigned long long>(m_strip.size() / m_rowSize, m_parameters.m_height - firstRow);
    if (rows == 0) return false;
    std::fill(m_strip.begin(), m_strip.end(), 0);  // packed samples are ORed in
    // The right and bottom bounds lie one past the last column and row.
    JP2_Rect region{0, static_cast<unsigned long>(firstRow), static_cast<unsigned long>(m_parameters.m_width),
                    static_cast<unsigned long>(firstRow + rows)};
    // The kit calls My_JP2_Output for the samples, which StoreSamples puts into m_strip, the only
    // place the decoded rows arrive.
    const long result = JP2_Decompress_Region(m_kit, region);
    if (result < 0) {
        m_lastResult = result;
        Report(m_context, result);
        return false;
    }
    // Data that end early give what they hold; the early end is reported once.
    if (result == JP2_Warning_Premature_End && m_lastResult != result)
        Report(m_context, JP2_Error_More_Bytes_Required);
    // Stored only after the test above, which needs the result of the strip before.
    m_lastResult = result;
    m_readPosition = 0;
    m_stripSize = static_cast<std::size_t>(rows * m_rowSize);
    return true;
}

// Serves from the strip and decodes the next when it is empty, so one call may span several
// strips. When a strip fails, the bytes copied so far are returned; the end flag is set only once
// the position reaches the full image size.
unsigned long CJPXDecodeFilter::OnRead(unsigned char* buffer, unsigned long size) {
    if (!buffer || size == 0 || m_endOfData || !m_kit) return 0;
    const unsigned long long total = m_rowSize * static_cast<unsigned long long>(m_parameters.m_height);
    unsigned long copied = 0;
    while (copied < size && static_cast<unsigned long long>(m_position) < total) {
        if (m_readPosition == m_stripSize && !DecodeNextStrip()) break;
        std::size_t n = std::min<std::size_t>(m_stripSize - m_readPosition, size - copied);
        std::memcpy(buffer + copied, m_strip.data() + m_readPosition, n);
        m_readPosition += n;
        copied += static_cast<unsigned long>(n);
        m_position += static_cast<long long>(n);
    }
    if (static_cast<unsigned long long>(m_position) >= total) m_endOfData = true;
    return copied;
}

// Puts one component's run of samples in its place among the others. Row counts from the top of
// the strip, not of the image.
void CJPXDecodeFilter::StoreSamples(const unsigned char* samples, int component, unsigned long row,
                                    unsigned long x, unsigned long count) {
    const int components = m_parameters.m_components;
    const int depth = m_parameters.m_bitsPerComponent;
    // Samples for an unknown component or a row beyond the strip are dropped, which keeps every
    // write below inside the buffer in its row.
    if (component < 0 || component >= components || (row + 1) * m_rowSize > m_strip.size()) return;
    unsigned char* target = m_strip.data() + row * m_rowSize;
    const int sourceDepth = m_depths[component];
    if (depth == 8 && sourceDepth == 8) {
        // With 3 components, x = 10 of component 2 goes to byte 32, and the next pixel to byte 35.
        unsigned char* p = target + static_cast<std::size_t>(x) * components + component;
        for (unsigned long j = 0; j < count; ++j, p += components) *p = samples[j];
        return;
    }
    const int width = SampleBytes(sourceDepth);
    if (depth == 16 && sourceDepth == 16) {
        // The two bytes are copied in the order the kit gives them, high byte first, as GetSample
        // also reads them.
        unsigned char* p = target + (static_cast<std::size_t>(x) * components + component) * 2;
        for (unsigned long j = 0; j < count; ++j, p += 2 * components) std::memcpy(p, samples + 2 * j, 2);
        return;
    }
    // All other depths go bit by bit: x = 5 of component 1, with 3 components at 4 bits, starts at
    // bit (15 + 1) * 4 = 64, the first of byte 8.
    for (unsigned long j = 0; j < count; ++j) {
        std::uint64_t value = Rescale(GetSample(samples + j * width, width), sourceDepth, depth);
        PutBits(target, (static_cast<unsigned long long>(x + j) * components + component) * depth, value,
                depth);
    }
}

unsigned long My_JP2_Read(unsigned char* buffer, unsigned long offset, unsigned long count, long filter) {
    auto* self = reinterpret_cast<CJPXDecodeFilter*>(filter);
    if (!self->HasStream()) return 0;
    // A box length that points past the data must not seek there: a writable
    // source would grow to that size.
    const long long length = self->m_stream->GetLength();
    // A negative length skips the test, so a source that can't tell its length is still read.
    if (length >= 0 && static_cast<unsigned long long>(offset) >= static_cast<unsigned long long>(length))
        return 0;
    if (!self->m_stream->Seek(static_cast<long long>(offset))) return 0;
    return self->m_stream->Read(buffer, count);
}

long My_JP2_Output(unsigned char* samples, short component, unsigned long row, unsigned long x,
                   unsigned long count, long filter) {
    reinterpret_cast<CJPXDecodeFilter*>(filter)->StoreSamples(samples, component, row, x, count);
    return 0;
}

// ---- Encoder ----

CJPXEncodeFilter::CJPXEncodeFilter(IByteStream* target, CJPXParameters* parameters, IErrorContext* context)
    : CBufferedEncodeFilter(target, context) {
    // Without parameters m_image stays empty. That alone marks the encoder as invalid: writes take
    // nothing and the destructor codes nothing. A row size of 0 or a failed allocation ends the
    // same way.
    if (!IsValidPointer(parameters)) return;
    // Only the lookup table leaves the caller's record.
    m_parameters = std::move(*parameters);
    m_rowSize = RowSize(m_parameters);
    if (m_parameters.m_height <= 0) return;
    try {
        // The whole image is held because the kit asks for samples by component, row and column
        // while it codes, which can't be served from a stream of rows.
        m_image.resize(
            static_cast<std::size_t>(m_rowSize * static_cast<unsigned long long>(m_parameters.m_height)));
    } catch (const std::exception&) {
        Report(m_context, JP2_Error_Failure_Malloc);
    }
}

// All coding happens here; until then nothing has been written to the target. Exceptions are
// turned into a report, since none may leave a destructor.
CJPXEncodeFilter::~CJPXEncodeFilter() {
    if (m_image.empty()) return;
    try {
        Code();
    } catch (...) {
        ReportKitError(JP2_Error_Fatal);
    }
}

bool CJPXEncodeFilter::OnIsValid() const {
    return !m_image.empty();
}

unsigned long CJPXEncodeFilter::OnGetPreferredBufferSize() const {
    return PreferredBufferSize(m_rowSize, m_parameters.m_height);
}

unsigned long CJPXEncodeFilter::OnWrite(const unsigned char* data, unsigned long size) {
    if (!data || size == 0) return 0;
    // Bytes beyond the image are not taken: with 100 left, a write of 200 returns 100, and the
    // next one 0.
    std::size_t n = std::min<std::size_t>(size, m_image.size() - m_written);
    if (n == 0) return 0;
    // The place of the first write becomes the start of the coded data, to which My_JP2_Write adds
    // the kit's offsets. A negative value means it isn't fixed yet.
    if (m_targetStart < 0) m_targetStart = HasStream() ? m_stream->Tell() : 0;
    std::memcpy(m_image.data() + m_written, data, n);
    m_written += n;
    m_position += static_cast<long long>(n);
    return static_cast<unsigned long>(n);
}

void CJPXEncodeFilter::ReportKitError(long result) {
    Report(m_context, result);
}

// Returns the first result that isn't 0, and Code then skips the remaining steps. The callbacks
// and the filter itself travel as numbers, like any other property.
long CJPXEncodeFilter::SetUp(JP2_Comp_Handle kit) {
    const CJPXParameters& p = m_parameters;
    // Keeps the index within the six entries of g_cs and g_ics.
    int space = std::clamp(p.m_colorSpace, 0, 5);
    const long properties[][2] = {
        {JP2_Prop_Input_Callback, reinterpret_cast<long>(My_JP2_Input)},
        {JP2_Prop_Input_Parameter, reinterpret_cast<long>(this)},
        {JP2_Prop_Write_Callback, reinterpret_cast<long>(My_JP2_Write)},
        {JP2_Prop_Write_Parameter, reinterpret_cast<long>(this)},
        {JP2_Prop_Width, p.m_width},
        {JP2_Prop_Height, p.m_height},
        {JP2_Prop_Colorspace, p.m_paletteEntries > 0 ? g_ics[space] : g_cs[space]},
        {JP2_Prop_Bits_Per_Sample, p.m_bitsPerComponent},
    };
    for (const auto& [key, value] : properties)
        if (long result = JP2_Compress_SetProp(kit, key, value, -1, 0xFFFFFFFF); result != 0) return result;
    // At 100 or more both properties are left alone, and the kit's own defaults apply.
    if (p.m_quality < 100) {
        if (long result = JP2_Compress_SetProp(kit, JP2_Prop_Rate_Control, 0, -1, 0xFFFFFFFF); result != 0)
            return result;
        if (long result = JP2_Compress_SetProp(kit, JP2_Prop_Quality, p.m_quality, -1, 0xFFFFFFFF);
            result != 0)
            return result;
    }
    return JP2_Compress_SetProp(kit, JP2_Prop_File_Format, 2, -1, 0xFFFFFFFF);
}

// Gives the kit a range and an offset for each of the three components. With 8 bits and a range of
// -128 to 127, r is 255 and the offset is 255 - 127 * 255 / 255 = 128, the sample that stands for
// 0. A range of 0 to 100 gives an offset of 0.
long CJPXEncodeFilter::SetLab(JP2_Comp_Handle kit) {
    const int* range = m_parameters.m_labRange;
    const std::int64_t maximum = (std::int64_t(1) << m_parameters.m_bitsPerComponent) - 1;
    JP2_LAB_Values lab{};
    for (int i = 0; i < 3; ++i) {
        std::int64_t r = std::int64_t(range[2 * i + 1]) - range[2 * i];
        if (r == 0) return JP2_Error_Invalid_Property_Value;  // no range to scale samples into
        lab.values[2 * i] = r;
        lab.values[2 * i + 1] = maximum - (range[2 * i + 1] * maximum) / r;
    }
    lab.values[6] = kIlluminantD65;
    return JP2_Compress_SetLAB(kit, &lab);
}

// The reverse of BuildLookupTable: the table runs entry by entry, the kit wants one array per
// column.
long CJPXEncodeFilter::SetPalette(JP2_Comp_Handle kit) {
    const CJPXParameters& p = m_parameters;
    if (!p.m_lookupTable || p.m_paletteColumns <= 0) return JP2_Error_Invalid_Palette;
    const int columns = std::min(p.m_paletteColumns, kMaxPaletteColumns);
    // Made at full size at once, so the inner arrays never move and the pointers taken below stay
    // good until the kit has been given the palette.
    std::vector<std::vector<std::int64_t>> values(columns, std::vector<std::int64_t>(p.m_paletteEntries));
    std::vector<std::int64_t*> pointers;
    for (int g = 0; g < columns; ++g) {
        // The step between entries is the table's own column count, even when fewer columns are
        // passed on: with 10 columns, column 3 of entry 2 is at 23.
        for (int e = 0; e < p.m_paletteEntries; ++e)
            values[g][e] = p.m_lookupTable[static_cast<std::size_t>(e) * p.m_paletteColumns + g];
        pointers.push_back(values[g].data());
    }
    const unsigned char depths[kMaxPaletteColumns] = {8, 8, 8, 8, 8, 8, 8, 8};
    const bool isSigned[kMaxPaletteColumns] = {};
    JP2_Palette_Params palette{p.m_paletteEntries, columns, depths, isSigned, pointers.data()};
    return JP2_Compress_SetPalette(kit, &palette);
}

// Each step runs only while the result is 0, so the first failure is the one reported, and the kit
// is ended in either case.
void CJPXEncodeFilter::Code() {
    const CJPXParameters& p = m_parameters;
    // Bytes never written are coded as zeros, not as leftover memory.
    std::fill(m_image.begin() + static_cast<std::ptrdiff_t>(m_written), m_image.end(), 0);
    if (m_targetStart < 0) m_targetStart = HasStream() ? m_stream->Tell() : 0;
    JP2_Comp_Handle kit = nullptr;
    long result =
        JP2_Compress_Start(&kit, nullptr, nullptr, nullptr, nullptr, static_cast<short>(p.m_components));
    if (result != 0) {
        ReportKitError(result);
        return;
    }
    result = SetUp(kit);
    if (result == 0 && p.m_colorSpace == CJPXParameters::kLab) result = SetLab(kit);
    if (result == 0 && p.m_paletteEntries > 0) result = SetPalette(kit);
    if (result == 0 && p.m_resolution1 > 0)
        result = JP2_Compress_SetResolution(kit, static_cast<unsigned long>(p.m_resolution2),
                                            static_cast<unsigned long>(p.m_resolution1), nullptr, 0, 0);
    // Pulls the samples through My_JP2_Input and sends the coded data out through My_JP2_Write, so
    // the image must stay in place until this returns.
    if (result == 0) result = JP2_Compress_Image(kit);
    if (result != 0) ReportKitError(result);
    JP2_Compress_End(kit);
    m_image.clear();
    m_image.shrink_to_fit();
}

// Hands the kit one component's run out of the interleaved rows, the counterpart of StoreSamples.
// Row counts from the top of the image here, since all of it is held.
long My_JP2_Input(unsigned char* buffer, short component, unsigned long row, unsigned long x,
                  unsigned long count, long filter) {
    auto* self = reinterpret_cast<CJPXEncodeFilter*>(filter);
    const int components = self->m_parameters.m_components;
    const int depth = self->m_parameters.m_bitsPerComponent;
    if (component < 0 || component >= components ||
        row >= static_cast<unsigned long>(self->m_parameters.m_height))
        return JP2_Error_Invalid_Component_Index;
    const unsigned char* source = self->m_image.data() + row * self->m_rowSize;
    if (depth == 8) {
        const unsigned char* p = source + static_cast<std::size_t>(x) * components + component;
        for (unsigned long j = 0; j < count; ++j, p += components) buffer[j] = *p;
        return 0;
    }
    // Other depths are widened to whole bytes, high byte first: a 12-bit ABC (hex) is handed over
    // as 0A BC.
    const int width = SampleBytes(depth);
    for (unsigned long j = 0; j < count; ++j)
        PutSample(
            buffer + j * width,
            GetBits(source, (static_cast<unsigned long long>(x + j) * components + component) * depth, depth),
            width);
    return 0;
}

// Seeks before each write, so the kit may go back and fill in earlier parts; with the start at
// 5000, offset 40 lands at 5040.
long My_JP2_Write(unsigned char* data, unsigned long offset, unsigned long count, long filter) {
    auto* self = reinterpret_cast<CJPXEncodeFilter*>(filter);
    if (!self->HasStream() || !self->m_stream->Seek(self->m_targetStart + static_cast<long long>(offset)))
        return JP2_Error_Failure_Write;
    return self->m_stream->WriteAll(data, count) ? 0L : long{JP2_Error_Failure_Write};
}

}  // namespace ZAZ
