#include "radeze/jp2kit.h"

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "radeze/bsedynlib.h"
#include "radeze/bselog.h"

namespace ZAZ {

namespace {

// OpenJPEG is loaded by its soname on the first JPEG 2000 codestream read or
// written instead of linked, so that hosts that never meet one do not load
// it at start.
#define CVRN_OPENJPEG_FUNCTIONS(F)        \
    F(opj_create_compress)                \
    F(opj_create_decompress)              \
    F(opj_decode)                         \
    F(opj_decoder_set_strict_mode)        \
    F(opj_destroy_codec)                  \
    F(opj_encode)                         \
    F(opj_end_compress)                   \
    F(opj_end_decompress)                 \
    F(opj_image_create)                   \
    F(opj_image_destroy)                  \
    F(opj_read_header)                    \
    F(opj_set_decode_area)                \
    F(opj_set_default_decoder_parameters) \
    F(opj_set_default_encoder_parameters) \
    F(opj_set_error_handler)              \
    F(opj_set_info_handler)               \
    F(opj_set_warning_handler)            \
    F(opj_setup_decoder)                  \
    F(opj_setup_encoder)                  \
    F(opj_start_compress)                 \
    F(opj_stream_create)                  \
    F(opj_stream_destroy)                 \
    F(opj_stream_set_read_function)       \
    F(opj_stream_set_seek_function)       \
    F(opj_stream_set_skip_function)       \
    F(opj_stream_set_user_data)           \
    F(opj_stream_set_user_data_length)    \
    F(opj_stream_set_write_function)

CVRN_LOADED_FUNCTION_TABLE(TOpenJpeg, CVRN_OPENJPEG_SONAME, Logging::sz_Radeze, CVRN_OPENJPEG_FUNCTIONS);

// Whether OpenJPEG is loaded, loading it on the first call; a codestream is
// neither read nor written without it.
bool LoadOpenJpeg() {
    return LoadedFunctions<TOpenJpeg>() != nullptr;
}

// OpenJPEG's functions, once LoadOpenJpeg answered true.
const TOpenJpeg& OpenJpeg() {
    return *LoadedFunctions<TOpenJpeg>();
}

using Bytes = std::vector<unsigned char>;

constexpr std::uint32_t BoxType(const char (&name)[5]) {
    return (std::uint32_t(std::uint8_t(name[0])) << 24) | (std::uint32_t(std::uint8_t(name[1])) << 16) |
           (std::uint32_t(std::uint8_t(name[2])) << 8) | std::uint32_t(std::uint8_t(name[3]));
}

constexpr std::uint32_t kBoxSignature = BoxType("jP  ");
constexpr std::uint32_t kBoxFileType = BoxType("ftyp");
constexpr std::uint32_t kBoxHeader = BoxType("jp2h");
constexpr std::uint32_t kBoxImageHeader = BoxType("ihdr");
constexpr std::uint32_t kBoxColour = BoxType("colr");
constexpr std::uint32_t kBoxPalette = BoxType("pclr");
constexpr std::uint32_t kBoxComponentMap = BoxType("cmap");
constexpr std::uint32_t kBoxChannelDefs = BoxType("cdef");
constexpr std::uint32_t kBoxResolution = BoxType("res ");
constexpr std::uint32_t kBoxCaptureRes = BoxType("resc");
constexpr std::uint32_t kBoxDisplayRes = BoxType("resd");
constexpr std::uint32_t kBoxCodestream = BoxType("jp2c");
constexpr std::uint32_t kSignatureContent = 0x0D0A870A;
constexpr unsigned char kCodestreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51};

// Enumerated colour spaces of the "colr" box.
constexpr std::uint32_t kEnumCMYK = 12;
constexpr std::uint32_t kEnumLab = 14;
constexpr std::uint32_t kEnumSRGB = 16;
constexpr std::uint32_t kEnumGray = 17;
constexpr std::uint32_t kEnumSYCC = 18;

// Widest sample the callbacks pass; OpenJPEG keeps samples in 32 bits.
constexpr int kMaxDepth = 31;
// The codestream and the header boxes are read in pieces of this size, so a
// box length that lies costs no more memory than the data really present.
constexpr unsigned long kReadChunk = 1 << 16;
// Rows of a suggested region aim at this many bytes.
constexpr std::uint64_t kStripBytes = 1 << 20;
// Or, for a tiled image, one row of tiles up to this size.
constexpr std::uint64_t kMaxTileRowStripBytes = 4 << 20;
// Code blocks are 64 rows high by default; regions aligned to them avoid
// decoding the same blocks twice.
constexpr unsigned long kCodeBlockRows = 64;
constexpr unsigned long kMaxPaletteEntries = 1024;
// OpenJPEG builds coding parameters for every component of every tile when it
// reads the main header, and, to decode any part of a tile, a structure for
// each of its code-blocks and about a dozen bytes for each of its samples,
// before it looks at any coded data: a few bytes could ask for billions of
// them. Grids beyond these limits are refused first (a tile of the largest
// size costs about 3 GB).
constexpr std::uint64_t kMaxTileComponents = 1 << 17;
constexpr std::uint64_t kMaxCodeBlocksPerTile = 1 << 20;
constexpr std::uint64_t kMaxTileSamples = 1 << 28;
// OpenJPEG walks every packet of each tile it decodes (every layer of every
// precinct of every resolution of every component), a fraction of a
// microsecond apiece, whether or not the data hold them: a COD segment of a
// dozen bytes can ask for billions. A packet takes at least one byte, so a
// sound codestream holds fewer packets than bytes; the budget for all tiles
// allows eight per byte, with a floor, so that codestreams whose later layers
// were cut off still pass.
constexpr std::uint64_t kPacketsPerCodestreamByte = 8;
constexpr std::uint64_t kMinPacketBudget = 1 << 16;
// The coding style flag for precinct sizes given per resolution.
constexpr OPJ_UINT32 kCodingStylePrecincts = 0x01;
// Every tile has a tile-part of at least its SOT segment and SOD marker.
constexpr std::uint64_t kMinTileBytes = 14;
// A strip holds at least one whole row, and OpenJPEG decodes at least a
// code-block's height of 32-bit samples: 64 MB for 64 rows at this limit,
// which passes rows of 87000 colour pixels.
constexpr std::uint64_t kMaxRowSamples = 1 << 18;
// Data that end early are decoded a band of whole tile rows at a time, held
// as 32-bit samples for the regions within it: as many as the largest tile
// the kit decodes (1 GB), so that a single-tile image of that size passes.
constexpr std::uint64_t kMaxBandSamples = kMaxTileSamples;

std::uint32_t GetU32(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
unsigned GetU16(const unsigned char* p) {
    return (unsigned(p[0]) << 8) | p[1];
}

void PutU32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}
void PutU32At(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}
void PutU16(Bytes& out, unsigned v) {
    out.push_back(static_cast<unsigned char>(v >> 8));
    out.push_back(static_cast<unsigned char>(v));
}

int SampleBytes(int depth) {
    return (depth + 7) / 8;
}

void PutSample(unsigned char* p, std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i, value >>= 8) p[i] = static_cast<unsigned char>(value);
}
std::uint64_t GetSample(const unsigned char* p, int width) {
    std::uint64_t value = 0;
    for (int i = 0; i < width; ++i) value = (value << 8) | p[i];
    return value;
}

// OpenJPEG's messages go to our log; failures reach the caller as results.
void LogOpjError(const char* message, void*) {
    CVRN_LOG_INFO(Logging::sz_Radeze, "JPEG 2000: {}", message);
}
void LogOpjWarning(const char* message, void*) {
    CVRN_LOG_INFO(Logging::sz_Radeze, "JPEG 2000: {}", message);
}
void IgnoreOpjInfo(const char*, void*) {}

void RouteMessages(opj_codec_t* codec) {
    OpenJpeg().opj_set_error_handler(codec, LogOpjError, nullptr);
    OpenJpeg().opj_set_warning_handler(codec, LogOpjWarning, nullptr);
    OpenJpeg().opj_set_info_handler(codec, IgnoreOpjInfo, nullptr);
}

// A codestream held in memory, read by OpenJPEG through a cursor.
struct MemoryCursor {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t position = 0;
};

OPJ_SIZE_T CursorRead(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* cursor = static_cast<MemoryCursor*>(user);
    std::size_t available = cursor->size - cursor->position;
    if (available == 0) return static_cast<OPJ_SIZE_T>(-1);
    std::size_t n = std::min<std::size_t>(count, available);
    std::memcpy(buffer, cursor->data + cursor->position, n);
    cursor->position += n;
    return n;
}
OPJ_OFF_T CursorSkip(OPJ_OFF_T count, void* user) {
    auto* cursor = static_cast<MemoryCursor*>(user);
    if (count < 0) return -1;
    cursor->position +=
        std::min<std::size_t>(static_cast<std::size_t>(count), cursor->size - cursor->position);
    return count;
}
OPJ_BOOL CursorSeek(OPJ_OFF_T position, void* user) {
    auto* cursor = static_cast<MemoryCursor*>(user);
    if (position < 0 || static_cast<std::uint64_t>(position) > cursor->size) return OPJ_FALSE;
    cursor->position = static_cast<std::size_t>(position);
    return OPJ_TRUE;
}

// Growing output of the encoder.
struct MemorySink {
    Bytes data;
    std::size_t position = 0;
};

OPJ_SIZE_T SinkWrite(void* buffer, OPJ_SIZE_T count, void* user) {
    auto* sink = static_cast<MemorySink*>(user);
    try {
        if (sink->position + count > sink->data.size()) sink->data.resize(sink->position + count);
    } catch (const std::bad_alloc&) {
        return static_cast<OPJ_SIZE_T>(-1);
    }
    std::memcpy(sink->data.data() + sink->position, buffer, count);
    sink->position += count;
    return count;
}
OPJ_OFF_T SinkSkip(OPJ_OFF_T count, void* user) {
    auto* sink = static_cast<MemorySink*>(user);
    if (count < 0 && static_cast<std::size_t>(-count) > sink->position) return -1;
    sink->position += count;
    return count;
}
OPJ_BOOL SinkSeek(OPJ_OFF_T position, void* user) {
    if (position < 0) return OPJ_FALSE;
    static_cast<MemorySink*>(user)->position = static_cast<std::size_t>(position);
    return OPJ_TRUE;
}

// Owner of the OpenJPEG objects of one decoding or encoding pass.
struct OpjSession {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;

    OpjSession() = default;
    OpjSession(const OpjSession&) = delete;
    OpjSession& operator=(const OpjSession&) = delete;
    ~OpjSession() {
        if (image) OpenJpeg().opj_image_destroy(image);
        if (stream) OpenJpeg().opj_stream_destroy(stream);
        if (codec) OpenJpeg().opj_destroy_codec(codec);
    }
};

// Pulls bytes from the caller's reader by absolute offsets.
class SourceReader {
public:
    SourceReader(JP2_Callback_Read read, long parameter) : m_read(read), m_parameter(parameter) {}

    bool ReadExactly(std::uint64_t offset, unsigned char* buffer, unsigned long count) const {
        unsigned long done = 0;
        while (done < count) {
            unsigned long n =
                m_read(buffer + done, static_cast<unsigned long>(offset + done), count - done, m_parameter);
            if (n == 0 || n > count - done) return false;
            done += n;
        }
        return true;
    }

    // Up to length bytes (all that remain when toEnd), appended to out; false
    // when fewer than length were there.
    bool ReadRange(std::uint64_t offset, std::uint64_t length, bool toEnd, Bytes& out) const {
        unsigned char chunk[kReadChunk];
        while (toEnd || length > 0) {
            unsigned long want =
                toEnd ? kReadChunk : static_cast<unsigned long>(std::min<std::uint64_t>(length, kReadChunk));
            unsigned long n = m_read(chunk, static_cast<unsigned long>(offset), want, m_parameter);
            if (n > want) return false;
            if (n == 0) return toEnd;
            out.insert(out.end(), chunk, chunk + n);
            offset += n;
            if (!toEnd) length -= n;
        }
        return true;
    }

private:
    JP2_Callback_Read m_read;
    long m_parameter;
};

struct BoxHeader {
    std::uint32_t type = 0;
    std::uint64_t contentStart = 0;
    std::uint64_t contentLength = 0;
    bool toEnd = false;  // the box runs to the end of the file
};

// The box header in the first `available` bytes of header, the box starting
// at offset.
bool ParseBoxHeader(const unsigned char* header, std::size_t available, std::uint64_t offset, BoxHeader& box,
                    std::size_t& headerSize) {
    if (available < 8) return false;
    std::uint64_t length = GetU32(header);
    box.type = GetU32(header + 4);
    headerSize = 8;
    if (length == 1) {
        if (available < 16) return false;
        length = (std::uint64_t(GetU32(header + 8)) << 32) | GetU32(header + 12);
        headerSize = 16;
    }
    if (offset > UINT64_MAX - headerSize) return false;
    box.contentStart = offset + headerSize;
    box.toEnd = length == 0;
    if (!box.toEnd && length < headerSize) return false;
    box.contentLength = box.toEnd ? 0 : length - headerSize;
    return true;
}

// The box at offset among the size bytes of data, with the length of its
// content; offset moves on to the next box. False when the box does not fit
// in the data. Lengths are compared by subtraction, since a 64-bit length
// would wrap a sum.
bool NextBox(const unsigned char* data, std::size_t size, std::size_t& offset, BoxHeader& box,
             std::size_t& length) {
    std::size_t headerSize = 0;
    if (!ParseBoxHeader(data + offset, size - offset, offset, box, headerSize)) return false;
    const std::size_t room = size - static_cast<std::size_t>(box.contentStart);
    if (!box.toEnd && box.contentLength > room) return false;
    length = box.toEnd ? room : static_cast<std::size_t>(box.contentLength);
    offset = static_cast<std::size_t>(box.contentStart) + length;
    return true;
}

// An open codestream: OpenJPEG reads it through the cursor.
struct DecodingSession {
    MemoryCursor cursor;
    OpjSession opj;
};

struct ComponentInfo {
    int depth;
    bool isSigned;
    unsigned dx, dy;
};

}  // namespace

struct JP2_Decomp {
    Bytes codestream;
    unsigned long width = 0, height = 0;
    std::uint32_t x0 = 0, y0 = 0;
    std::vector<ComponentInfo> components;
    long colorspace = JP2_Colorspace_Unknown;
    bool hasHeader = false;

    // Palette, kept in the layout of JP2_Palette_Params.
    std::vector<unsigned char> paletteDepths;
    std::unique_ptr<bool[]> paletteSigned;
    std::vector<std::vector<std::int64_t>> paletteValues;
    std::vector<std::int64_t*> paletteColumns;
    JP2_Palette_Params palette;

    std::vector<JP2_Colorspec> colorspecs;
    std::vector<JP2_Channel_Def> channelDefs;
    Bytes icc;
    unsigned long resolutionV = 0, resolutionH = 0;

    JP2_Callback_Output output = nullptr;
    long outputParameter = 0;

    // OpenJPEG decodes region after region of a single-tile image with one
    // codec, reading the header once and keeping what later regions share;
    // other images take a new codec for each region.
    bool singleTile = false;
    std::unique_ptr<DecodingSession> kept;
    // Where the tile grid starts and the height of its tiles, which strips
    // of a tiled image follow.
    std::uint32_t tileTop = 0, tileRows = 0;
    // Whether the data end before the codestream does: what they hold is
    // decoded, the rest left empty.
    bool endsEarly = false;
    // Data that end early are decoded in bands of whole tile rows; the last
    // band is kept for the regions that fall within it (none when no tile of
    // it has data: its samples are all 0).
    std::unique_ptr<DecodingSession> band;
    unsigned long bandTop = 0, bandBottom = 0;
    // Whether each row of tiles has a tile-part in the data.
    std::vector<bool> tileRowsWithData;
};

struct JP2_Comp {
    short components = 0;
    unsigned long width = 0, height = 0;
    int depth = 0;
    long colorspace = JP2_Colorspace_Unknown;
    long fileFormat = 2;
    long quality = 100;
    bool qualityControl = false;
    JP2_Callback_Input input = nullptr;
    long inputParameter = 0;
    JP2_Callback_Write write = nullptr;
    long writeParameter = 0;
    bool hasLab = false;
    JP2_LAB_Values lab{};
    std::vector<unsigned char> paletteDepths;
    std::vector<bool> paletteSigned;
    std::vector<std::vector<std::int64_t>> paletteValues;
    unsigned long resolutionV = 0, resolutionH = 0;
};

namespace {

// ---- Decoding: the JP2 header boxes ----

long ColourFromEnumerated(std::uint32_t enumerated) {
    switch (enumerated) {
        case kEnumGray:
            return JP2_Colorspace_Gray;
        case kEnumSRGB:
            return JP2_Colorspace_RGB;
        case kEnumSYCC:
            return JP2_Colorspace_YCC;
        case kEnumCMYK:
            return JP2_Colorspace_CMYK;
        case kEnumLab:
            return JP2_Colorspace_Lab;
        default:
            return JP2_Colorspace_Unknown;
    }
}

bool ParseColour(JP2_Decomp& d, const unsigned char* p, std::size_t n) {
    if (n < 3) return false;
    long code = JP2_Colorspace_Unknown;
    int method = p[0];
    if (method == 1) {
        if (n < 7) return false;
        code = ColourFromEnumerated(GetU32(p + 3));
    } else if (method == 2 || method == 3) {
        code = JP2_Colorspace_ICC;
        if (d.icc.empty()) d.icc.assign(p + 3, p + n);
    }
    if (d.colorspecs.empty()) d.colorspace = code;
    d.colorspecs.push_back({code, static_cast<std::int8_t>(p[1]), p[2]});
    return true;
}

bool ParsePalette(JP2_Decomp& d, const unsigned char* p, std::size_t n) {
    if (n < 3 || !d.paletteValues.empty()) return false;
    unsigned entries = GetU16(p);
    unsigned columns = p[2];
    if (entries == 0 || entries > kMaxPaletteEntries || columns == 0 || n < 3 + columns) return false;
    d.paletteDepths.resize(columns);
    d.paletteSigned = std::make_unique<bool[]>(columns);
    std::size_t entryBytes = 0;
    for (unsigned c = 0; c < columns; ++c) {
        d.paletteDepths[c] = static_cast<unsigned char>((p[3 + c] & 0x7F) + 1);
        d.paletteSigned[c] = (p[3 + c] & 0x80) != 0;
        if (d.paletteDepths[c] > kMaxDepth) return false;
        entryBytes += SampleBytes(d.paletteDepths[c]);
    }
    const unsigned char* q = p + 3 + columns;
    if (n - 3 - columns < entries * entryBytes) return false;
    d.paletteValues.assign(columns, std::vector<std::int64_t>(entries));
    for (unsigned e = 0; e < entries; ++e) {
        for (unsigned c = 0; c < columns; ++c) {
            int width = SampleBytes(d.paletteDepths[c]);
            std::int64_t v = static_cast<std::int64_t>(GetSample(q, width));
            int depth = d.paletteDepths[c];
            if (d.paletteSigned[c] && (v >> (depth - 1)) & 1) v -= std::int64_t(1) << depth;
            d.paletteValues[c][e] = v;
            q += width;
        }
    }
    for (auto& column : d.paletteValues) d.paletteColumns.push_back(column.data());
    d.palette = {static_cast<long>(entries), static_cast<long>(columns), d.paletteDepths.data(),
                 d.paletteSigned.get(), d.paletteColumns.data()};
    return true;
}

bool ParseChannelDefs(const unsigned char* p, std::size_t n, std::vector<JP2_Channel_Def>& defs,
                      std::vector<unsigned>& channels) {
    if (n < 2) return false;
    unsigned count = GetU16(p);
    if (n < 2 + 6 * std::size_t(count)) return false;
    for (unsigned i = 0; i < count; ++i) {
        const unsigned char* q = p + 2 + 6 * i;
        channels.push_back(GetU16(q));
        defs.push_back({GetU16(q + 2), GetU16(q + 4)});
    }
    return true;
}

// Pixels per inch from numerator, denominator and decimal exponent of pixels
// per metre.
unsigned long ResolutionInInches(unsigned numerator, unsigned denominator, int exponent) {
    if (denominator == 0) return 0;
    double perMetre = double(numerator) / denominator * std::pow(10.0, exponent);
    double perInch = perMetre * 0.0254;
    return perInch > 0 && perInch < 4e9 ? static_cast<unsigned long>(std::lround(perInch)) : 0;
}

void ParseResolution(JP2_Decomp& d, const unsigned char* p, std::size_t n) {
    bool haveDisplay = false;
    for (std::size_t offset = 0; offset < n;) {
        BoxHeader box;
        std::size_t length = 0;
        if (!NextBox(p, n, offset, box, length)) return;
        const unsigned char* q = p + box.contentStart;
        bool display = box.type == kBoxDisplayRes;
        if ((display || (box.type == kBoxCaptureRes && !haveDisplay)) && length >= 10) {
            d.resolutionV = ResolutionInInches(GetU16(q), GetU16(q + 2), static_cast<std::int8_t>(q[8]));
            d.resolutionH = ResolutionInInches(GetU16(q + 4), GetU16(q + 6), static_cast<std::int8_t>(q[9]));
            haveDisplay = haveDisplay || display;
        }
    }
}

// The boxes inside the JP2 header box. Channel definitions are resolved once
// the codestream's components are known.
bool ParseHeaderBoxes(JP2_Decomp& d, const Bytes& content, std::vector<JP2_Channel_Def>& defs,
                      std::vector<unsigned>& channels) {
    for (std::size_t offset = 0; offset < content.size();) {
        BoxHeader box;
        std::size_t n = 0;
        if (!NextBox(content.data(), content.size(), offset, box, n)) return false;
        const unsigned char* p = content.data() + box.contentStart;
        bool ok = true;
        switch (box.type) {
            case kBoxColour:
                ok = ParseColour(d, p, n);
                break;
            case kBoxPalette:
                ok = ParsePalette(d, p, n);
                break;
            case kBoxChannelDefs:
                ok = defs.empty() && ParseChannelDefs(p, n, defs, channels);
                break;
            case kBoxResolution:
                ParseResolution(d, p, n);
                break;
            default:
                break;  // image header, component mapping and others: the codestream says the same
        }
        if (!ok) return false;
    }
    return true;
}

bool HasJP2Signature(const unsigned char* p) {
    return GetU32(p) == 12 && GetU32(p + 4) == kBoxSignature && GetU32(p + 8) == kSignatureContent;
}

// Walks the top-level boxes up to the first codestream box.
long ReadFileBoxes(JP2_Decomp& d, const SourceReader& reader, std::vector<JP2_Channel_Def>& defs,
                   std::vector<unsigned>& channels) {
    std::uint64_t offset = 12;
    for (;;) {
        unsigned char header[16];
        BoxHeader box;
        std::size_t headerSize = 0;
        if (!reader.ReadExactly(offset, header, 8)) return JP2_Error_Invalid_Stream;
        if (GetU32(header) == 1 && !reader.ReadExactly(offset + 8, header + 8, 8))
            return JP2_Error_Invalid_Stream;
        if (!ParseBoxHeader(header, sizeof header, offset, box, headerSize)) return JP2_Error_Invalid_Header;
        if (box.type == kBoxCodestream) {
            reader.ReadRange(box.contentStart, box.contentLength, box.toEnd, d.codestream);
            return d.codestream.empty() ? JP2_Error_Invalid_Stream : JP2_Error_OK;
        }
        if (box.type == kBoxHeader && !d.hasHeader) {
            Bytes content;
            if (!reader.ReadRange(box.contentStart, box.contentLength, box.toEnd, content) ||
                !ParseHeaderBoxes(d, content, defs, channels))
                return JP2_Error_Invalid_Header;
            d.hasHeader = true;
        }
        if (box.toEnd) return JP2_Error_Invalid_Stream;
        // A length that would wrap round to an earlier offset is refused: every
        // next box lies further on.
        if (box.contentLength > UINT64_MAX - box.contentStart) return JP2_Error_Invalid_Header;
        offset = box.contentStart + box.contentLength;
    }
}

bool OpenCodestream(const JP2_Decomp& d, MemoryCursor& cursor, OpjSession& session) {
    if (!LoadOpenJpeg()) return false;
    cursor = {d.codestream.data(), d.codestream.size()};
    session.codec = OpenJpeg().opj_create_decompress(OPJ_CODEC_J2K);
    if (!session.codec) return false;
    RouteMessages(session.codec);
    opj_dparameters_t parameters;
    OpenJpeg().opj_set_default_decoder_parameters(&parameters);
    if (!OpenJpeg().opj_setup_decoder(session.codec, &parameters)) return false;
    // Only data that end early are decoded leniently, as far as they go:
    // complete data stay under OpenJPEG's strict checks.
    if (d.endsEarly && !OpenJpeg().opj_decoder_set_strict_mode(session.codec, OPJ_FALSE)) return false;
    session.stream = OpenJpeg().opj_stream_create(kReadChunk, OPJ_TRUE);
    if (!session.stream) return false;
    OpenJpeg().opj_stream_set_user_data(session.stream, &cursor, nullptr);
    OpenJpeg().opj_stream_set_user_data_length(session.stream, d.codestream.size());
    OpenJpeg().opj_stream_set_read_function(session.stream, CursorRead);
    OpenJpeg().opj_stream_set_skip_function(session.stream, CursorSkip);
    OpenJpeg().opj_stream_set_seek_function(session.stream, CursorSeek);
    return OpenJpeg().opj_read_header(session.stream, session.codec, &session.image);
}

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) {
    return (a + b - 1) / b;
}

// Checks the image size segment, which directly follows the start of the
// codestream, before OpenJPEG builds anything from it.
long CheckImageGrid(const Bytes& codestream) {
    constexpr std::size_t kSizeSegmentEnd = 42;
    if (codestream.size() < kSizeSegmentEnd || GetU16(codestream.data() + 2) != 0xFF51)
        return JP2_Error_Invalid_Header;
    const unsigned char* p = codestream.data();
    const std::uint64_t width = GetU32(p + 8), height = GetU32(p + 12), left = GetU32(p + 16);
    const std::uint64_t tileWidth = GetU32(p + 24), tileHeight = GetU32(p + 28);
    const std::uint64_t tileLeft = GetU32(p + 32), tileTop = GetU32(p + 36);
    const unsigned components = GetU16(p + 40);
    if (tileWidth == 0 || tileHeight == 0 || width <= tileLeft || height <= tileTop || width <= left)
        return JP2_Error_Invalid_Header;
    const std::uint64_t tiles = CeilDiv(width - tileLeft, tileWidth) * CeilDiv(height - tileTop, tileHeight);
    if (tiles > codestream.size() / kMinTileBytes || tiles * components > kMaxTileComponents) {
        CVRN_LOG_INFO(Logging::sz_Radeze, "JPEG 2000: {} tiles of {} components refused for {} bytes", tiles,
                      components, codestream.size());
        return JP2_Error_Invalid_Header;
    }
    if ((width - left) * components > kMaxRowSamples) {
        CVRN_LOG_INFO(Logging::sz_Radeze, "JPEG 2000: rows of {} samples refused",
                      (width - left) * components);
        return JP2_Error_Invalid_Width;
    }
    return JP2_Error_OK;
}

// ---- Decoding: what the tile-part headers set ----

constexpr unsigned kMarkerSOT = 0xFF90;
constexpr unsigned kMarkerSOD = 0xFF93;
constexpr unsigned kMarkerEOC = 0xFFD9;
constexpr unsigned kMarkerCOD = 0xFF52;
constexpr unsigned kMarkerCOC = 0xFF53;
constexpr std::size_t kSOTSegmentSize = 12;
constexpr std::size_t kSOTLengthOffset = 6;
// Precincts span 2^15 samples unless the coding style gives their sizes.
constexpr std::uint8_t kDefaultPrecinctLog2 = 15;

// The markers OpenJPEG knows, with whether it reads them in a tile-part
// header. Behind any other marker it looks two bytes on, and on, until it
// meets one it knows; the walks below do the same, so that they find every
// segment OpenJPEG will read.
struct KnownMarker {
    unsigned code;
    bool inTilePartHeader;
};
constexpr KnownMarker kKnownMarkers[] = {
    {0xFF50, false},     {0xFF51, false}, {kMarkerCOD, true}, {kMarkerCOC, true}, {0xFF55, false},
    {0xFF57, false},     {0xFF58, true},  {0xFF59, false},    {0xFF5C, true},     {0xFF5D, true},
    {0xFF5E, true},      {0xFF5F, true},  {0xFF60, false},    {0xFF61, true},     {0xFF63, false},
    {0xFF64, true},      {0xFF74, true},  {0xFF75, true},     {0xFF77, true},     {0xFF78, false},
    {kMarkerSOT, false}, {0xFF91, false},
};

const KnownMarker* FindKnownMarker(unsigned code) {
    for (const KnownMarker& known : kKnownMarkers)
        if (known.code == code) return &known;
    return nullptr;
}

// The coding style of a tile-component: the quality layers (a COC segment
// gives none), resolutions, and the code-block and precinct sizes as powers
// of two.
struct CodingStyle {
    std::uint32_t layers = 0;
    std::uint32_t resolutions = 1;
    std::uint32_t log2BlockWidth = 6, log2BlockHeight = 6;
    std::uint8_t log2PrecinctWidth[OPJ_J2K_MAXRLVLS] = {};
    std::uint8_t log2PrecinctHeight[OPJ_J2K_MAXRLVLS] = {};
};

// The styles one tile's headers set: by COD for every component, by COC for
// one.
struct TileStyles {
    std::unique_ptr<CodingStyle> all;
    std::map<unsigned, CodingStyle> components;
};

// Reads the part a COD and a COC segment share, from the number of
// decomposition levels on; false when the segment is short (OpenJPEG then
// refuses it).
bool ReadStyleParameters(const unsigned char* p, std::size_t n, bool precinctSizes, CodingStyle& style) {
    if (n < 5) return false;
    style.resolutions = std::min<std::uint32_t>(p[0] + 1u, OPJ_J2K_MAXRLVLS);
    style.log2BlockWidth = (p[1] & 0x0F) + 2u;
    style.log2BlockHeight = (p[2] & 0x0F) + 2u;
    if (precinctSizes && n < 5 + std::size_t(style.resolutions)) return false;
    for (std::uint32_t r = 0; r < style.resolutions; ++r) {
        style.log2PrecinctWidth[r] = precinctSizes ? p[5 + r] & 0x0F : kDefaultPrecinctLog2;
        style.log2PrecinctHeight[r] = precinctSizes ? p[5 + r] >> 4 : kDefaultPrecinctLog2;
    }
    return true;
}

void ReadStyleSegment(unsigned marker, const unsigned char* p, std::size_t n, unsigned components,
                      TileStyles& styles) {
    CodingStyle style;
    if (marker == kMarkerCOD) {
        // The style flags, then progression order, layers and transform, then
        // what a COC segment holds too.
        constexpr std::size_t kSharedStart = 5;
        if (n < kSharedStart || !ReadStyleParameters(p + kSharedStart, n - kSharedStart,
                                                     (p[0] & kCodingStylePrecincts) != 0, style))
            return;
        style.layers = GetU16(p + 2);
        styles.all = std::make_unique<CodingStyle>(style);
        return;
    }
    const std::size_t indexBytes = components > 256 ? 2 : 1;
    if (n < indexBytes + 1) return;
    const unsigned component = indexBytes == 2 ? GetU16(p) : p[0];
    const bool precinctSizes = (p[indexBytes] & kCodingStylePrecincts) != 0;
    if (component < components &&
        ReadStyleParameters(p + indexBytes + 1, n - indexBytes - 1, precinctSizes, style))
        styles.components[component] = style;
}

// What the tile-parts hold before any is decoded: the tiles present with the
// styles their headers set, how many bytes OpenJPEG can be given (a
// tile-part whose header is cut short is left out, as OpenJPEG fails on
// it), where a tile-part starts whose length reaches past the data (0 for
// none), and whether the data end before the end of the codestream.
struct TileParts {
    std::map<std::uint32_t, TileStyles> tiles;
    std::size_t decodable = 0;
    std::size_t cutTilePart = 0;
    bool endsEarly = false;
};

// Position of the first known marker two bytes on from position, or of the
// data's end.
std::size_t SkipToKnownMarker(const Bytes& data, std::size_t position) {
    do position += 2;
    while (position + 2 <= data.size() && !FindKnownMarker(GetU16(data.data() + position)));
    return position;
}

enum class WalkStep { Next, CutShort, Broken };

// Reads the marker segments of a tile-part header from position up to and
// past the SOD marker.
WalkStep ReadTilePartHeader(const Bytes& data, std::size_t& position, unsigned components,
                            TileStyles& styles) {
    for (;;) {
        if (position + 2 > data.size()) return WalkStep::CutShort;
        const unsigned marker = GetU16(data.data() + position);
        if (marker == kMarkerSOD) {
            position += 2;
            return WalkStep::Next;
        }
        if (marker < 0xFF00) return WalkStep::Broken;
        const KnownMarker* known = FindKnownMarker(marker);
        if (!known) {
            position = SkipToKnownMarker(data, position);
            continue;
        }
        if (!known->inTilePartHeader) return WalkStep::Broken;
        if (position + 4 > data.size()) return WalkStep::CutShort;
        const std::size_t length = GetU16(data.data() + position + 2);
        if (length < 2) return WalkStep::Broken;
        if (length > data.size() - position - 2) return WalkStep::CutShort;
        if (marker == kMarkerCOD || marker == kMarkerCOC)
            ReadStyleSegment(marker, data.data() + position + 4, length - 2, components, styles);
        position += 2 + length;
    }
}

// Walks the tile-parts from the first SOT marker at position to the end of
// the codestream.
TileParts WalkTileParts(const Bytes& data, std::size_t position, std::uint64_t tiles, unsigned components) {
    TileParts parts;
    parts.decodable = data.size();
    while (position + 2 <= data.size()) {
        unsigned marker = GetU16(data.data() + position);
        if (marker == kMarkerEOC) return parts;
        if (marker != kMarkerSOT && marker >= 0xFF00 && !FindKnownMarker(marker)) {
            position = SkipToKnownMarker(data, position);
            continue;
        }
        if (marker != kMarkerSOT) return parts;
        const std::size_t start = position;
        if (data.size() - start < kSOTSegmentSize) {
            parts.decodable = start;
            parts.endsEarly = true;
            return parts;
        }
        const std::uint32_t tile = GetU16(data.data() + start + 4);
        const std::uint64_t length = GetU32(data.data() + start + kSOTLengthOffset);
        position = start + kSOTSegmentSize;
        TileStyles styles;
        const WalkStep step = ReadTilePartHeader(data, position, components, styles);
        if (step == WalkStep::Broken || (length != 0 && length < position - start)) return parts;
        if (step == WalkStep::CutShort) {
            parts.decodable = start;
            parts.endsEarly = true;
            return parts;
        }
        if (tile < tiles) {
            TileStyles& kept = parts.tiles[tile];
            if (styles.all) kept.all = std::move(styles.all);
            for (auto& [component, style] : styles.components) kept.components[component] = style;
        }
        if (length == 0) {
            // The last tile-part, which runs to the end marker.
            parts.endsEarly =
                data.size() - position < 2 || GetU16(data.data() + data.size() - 2) != kMarkerEOC;
            return parts;
        }
        if (length > data.size() - start) {
            parts.cutTilePart = start;
            parts.endsEarly = true;
            return parts;
        }
        position = start + static_cast<std::size_t>(length);
    }
    parts.decodable = position;
    parts.endsEarly = true;
    return parts;
}

// Precincts of one resolution of a tile-component along one axis, the
// tile-component spanning [start, end) at full resolution.
std::uint64_t PrecinctsAlong(std::uint64_t start, std::uint64_t end, std::uint32_t reduction,
                             std::uint32_t log2Precinct) {
    const auto ceilShift = [](std::uint64_t v, std::uint32_t shift) {
        return shift >= 63 ? std::uint64_t(v != 0) : (v + (std::uint64_t(1) << shift) - 1) >> shift;
    };
    start = ceilShift(start, reduction);
    end = ceilShift(end, reduction);
    return end > start ? ceilShift(end, log2Precinct) - (start >> log2Precinct) : 0;
}

// What decoding a tile costs OpenJPEG before it looks at coded data.
struct TileCost {
    std::uint64_t samples = 0;
    std::uint64_t codeBlocks = 0;
    std::uint64_t packets = 0;
};

// The grid of tiles as the image size segment gives it.
struct TileGrid {
    std::uint64_t left, top, right, bottom;
    std::uint64_t tileLeft, tileTop, tileWidth, tileHeight;
    std::uint64_t across, down;
};

// The cost of tile under the largest of the styles that may apply to each
// component: those the main header sets, and those the tile's own headers set
// (which of them OpenJPEG takes depends on their order, so all count).
TileCost CostOfTile(const TileGrid& grid, std::uint32_t tile, const opj_image_t& image,
                    const TileStyles& main, const TileStyles& own) {
    const std::uint64_t p = tile % grid.across, q = tile / grid.across;
    const std::uint64_t x0 = std::max(grid.tileLeft + p * grid.tileWidth, grid.left);
    const std::uint64_t x1 = std::min(grid.tileLeft + (p + 1) * grid.tileWidth, grid.right);
    const std::uint64_t y0 = std::max(grid.tileTop + q * grid.tileHeight, grid.top);
    const std::uint64_t y1 = std::min(grid.tileTop + (q + 1) * grid.tileHeight, grid.bottom);
    TileCost cost;
    std::uint64_t precincts = 0;
    std::uint32_t layers = main.all->layers;
    if (own.all) layers = std::max(layers, own.all->layers);
    for (unsigned c = 0; c < image.numcomps; ++c) {
        const opj_image_comp_t& comp = image.comps[c];
        const std::uint64_t cx0 = CeilDiv(x0, comp.dx), cx1 = CeilDiv(x1, comp.dx);
        const std::uint64_t cy0 = CeilDiv(y0, comp.dy), cy1 = CeilDiv(y1, comp.dy);
        cost.samples += (cx1 - cx0) * (cy1 - cy0);
        std::uint64_t mostPrecincts = 0, mostBlocks = 0;
        const auto weigh = [&](const CodingStyle& style) {
            std::uint64_t sum = 0;
            std::uint32_t log2Width = style.log2BlockWidth, log2Height = style.log2BlockHeight;
            for (std::uint32_t r = 0; r < style.resolutions; ++r) {
                const std::uint32_t reduction = style.resolutions - 1 - r;
                sum += PrecinctsAlong(cx0, cx1, reduction, style.log2PrecinctWidth[r]) *
                       PrecinctsAlong(cy0, cy1, reduction, style.log2PrecinctHeight[r]);
                log2Width = std::min<std::uint32_t>(log2Width, style.log2PrecinctWidth[r]);
                log2Height = std::min<std::uint32_t>(log2Height, style.log2PrecinctHeight[r]);
            }
            mostPrecincts = std::max(mostPrecincts, sum);
            // A code-block never spans precincts.
            mostBlocks = std::max(mostBlocks, CeilDiv(cx1 - cx0, std::uint64_t(1) << log2Width) *
                                                  CeilDiv(cy1 - cy0, std::uint64_t(1) << log2Height));
        };
        for (const TileStyles* styles : {&main, &own}) {
            if (styles->all) weigh(*styles->all);
            if (auto it = styles->components.find(c); it != styles->components.end()) weigh(it->second);
        }
        precincts += mostPrecincts;
        cost.codeBlocks += mostBlocks;
    }
    // Products beyond any budget saturate.
    layers = std::max<std::uint32_t>(layers, 1);
    cost.packets = precincts > UINT64_MAX / layers ? UINT64_MAX : precincts * layers;
    return cost;
}

// Where the main header ends and the first tile-part begins, found as
// OpenJPEG finds it (0 when it is not found), with the coding styles its COD
// and COC segments set. They are read here because the precinct sizes that
// OpenJPEG's codestream information gives are only those of the first
// resolutions (the rest read 0).
std::size_t ReadMainHeader(const Bytes& data, unsigned components, TileStyles& styles) {
    constexpr std::size_t kSizeSegmentLength = 4;
    std::size_t position = kSizeSegmentLength + GetU16(data.data() + kSizeSegmentLength);
    while (position + 2 <= data.size()) {
        const unsigned marker = GetU16(data.data() + position);
        if (marker == kMarkerSOT) return position;
        if (marker < 0xFF00 || position + 4 > data.size()) return 0;
        if (!FindKnownMarker(marker)) {
            position = SkipToKnownMarker(data, position);
            continue;
        }
        const std::size_t length = GetU16(data.data() + position + 2);
        if (length < 2 || length > data.size() - position - 2) return 0;
        if (marker == kMarkerCOD || marker == kMarkerCOC)
            ReadStyleSegment(marker, data.data() + position + 4, length - 2, components, styles);
        position += 2 + length;
    }
    return 0;
}

TileGrid GridOf(const Bytes& codestream) {
    const unsigned char* p = codestream.data();
    TileGrid grid{GetU32(p + 16),
                  GetU32(p + 20),
                  GetU32(p + 8),
                  GetU32(p + 12),
                  GetU32(p + 32),
                  GetU32(p + 36),
                  GetU32(p + 24),
                  GetU32(p + 28),
                  0,
                  0};
    grid.across = CeilDiv(grid.right - grid.tileLeft, grid.tileWidth);
    grid.down = CeilDiv(grid.bottom - grid.tileTop, grid.tileHeight);
    return grid;
}

// Makes data that end early a codestream that ends where they do: what
// OpenJPEG can be given, a tile-part cut short with the length it has
// (OpenJPEG takes the length it announces for the memory to hold it), then
// an end marker (without one OpenJPEG fails a window that ends before the
// last tile-part).
void EndCodestreamEarly(Bytes& codestream, const TileParts& parts) {
    codestream.resize(parts.decodable);
    if (parts.cutTilePart != 0)
        PutU32At(codestream.data() + parts.cutTilePart + kSOTLengthOffset,
                 static_cast<std::uint32_t>(codestream.size() - parts.cutTilePart));
    PutU16(codestream, kMarkerEOC);
}

// Walks the tile-parts and weighs every tile present under the styles that
// apply to it, before anything is decoded.
long CheckTiles(JP2_Decomp& d, const opj_image_t& image) {
    const TileGrid grid = GridOf(d.codestream);
    d.singleTile = grid.across == 1 && grid.down == 1;
    d.tileTop = static_cast<std::uint32_t>(grid.tileTop);
    d.tileRows = static_cast<std::uint32_t>(grid.tileHeight);
    // OpenJPEG read the main header up to a tile-part: one not found here
    // could hide its cost.
    TileStyles mainStyles;
    const std::size_t firstTilePart = ReadMainHeader(d.codestream, image.numcomps, mainStyles);
    if (firstTilePart == 0 || !mainStyles.all) return JP2_Error_Invalid_Header;
    const TileParts parts =
        WalkTileParts(d.codestream, firstTilePart, grid.across * grid.down, image.numcomps);
    // Data that end within the first tile-part's header hold nothing to decode.
    if (parts.decodable <= firstTilePart) return JP2_Error_Invalid_Stream;
    if (parts.endsEarly) EndCodestreamEarly(d.codestream, parts);
    d.endsEarly = parts.endsEarly;
    d.tileRowsWithData.assign(grid.down, false);
    for (const auto& entry : parts.tiles) d.tileRowsWithData[entry.first / grid.across] = true;
    const std::uint64_t packetBudget =
        std::max(kMinPacketBudget, kPacketsPerCodestreamByte * std::uint64_t(d.codestream.size()));
    std::uint64_t packets = 0;
    for (const auto& [tile, styles] : parts.tiles) {
        const TileCost cost = CostOfTile(grid, tile, image, mainStyles, styles);
        if (cost.samples > kMaxTileSamples || cost.codeBlocks > kMaxCodeBlocksPerTile ||
            cost.packets > packetBudget - packets) {
            CVRN_LOG_INFO(
                Logging::sz_Radeze,
                "JPEG 2000: tile {} of {} samples in {} code-blocks and {} packets refused for {} bytes",
                tile, cost.samples, cost.codeBlocks, cost.packets, d.codestream.size());
            return JP2_Error_Invalid_Header;
        }
        packets += cost.packets;
    }
    return JP2_Error_OK;
}

long ReadCodestreamHeader(JP2_Decomp& d) {
    if (long result = CheckImageGrid(d.codestream); result < 0) return result;
    MemoryCursor cursor;
    OpjSession session;
    if (!OpenCodestream(d, cursor, session)) return JP2_Error_Invalid_Header;
    const opj_image_t& image = *session.image;
    if (image.x1 <= image.x0 || image.x1 - image.x0 > 0x7FFFFFFF) return JP2_Error_Invalid_Width;
    if (image.y1 <= image.y0 || image.y1 - image.y0 > 0x7FFFFFFF) return JP2_Error_Invalid_Height;
    if (image.numcomps == 0 || image.numcomps > 0x7FFF) return JP2_Error_Invalid_Number_Of_Components;
    d.x0 = image.x0;
    d.y0 = image.y0;
    d.width = image.x1 - image.x0;
    d.height = image.y1 - image.y0;
    for (OPJ_UINT32 i = 0; i < image.numcomps; ++i) {
        const opj_image_comp_t& c = image.comps[i];
        if (c.prec == 0 || c.prec > kMaxDepth) return JP2_Error_Invalid_Bits_Per_Sample;
        if (c.dx == 0 || c.dy == 0) return JP2_Error_Invalid_Component_Dimensions;
        d.components.push_back({static_cast<int>(c.prec), c.sgnd != 0, c.dx, c.dy});
    }
    return CheckTiles(d, image);
}

// Colour channels a colour space has; -1 when the components all count.
int ColourChannels(long colorspace) {
    switch (colorspace) {
        case JP2_Colorspace_Gray:
            return 1;
        case JP2_Colorspace_RGB:
        case JP2_Colorspace_YCC:
        case JP2_Colorspace_Lab:
            return 3;
        case JP2_Colorspace_CMYK:
            return 4;
        default:
            return -1;
    }
}

void ResolveColourSpace(JP2_Decomp& d) {
    if (!d.hasHeader || d.colorspecs.empty()) {
        std::size_t n = d.components.size();
        d.colorspace = n <= 2 ? JP2_Colorspace_Gray : n == 4 ? JP2_Colorspace_CMYK : JP2_Colorspace_RGB;
    }
}

// One definition per codestream component: the file's where it has one,
// else colour for the colour space's channels and unspecified for the rest.
void ResolveChannelDefs(JP2_Decomp& d, const std::vector<JP2_Channel_Def>& defs,
                        const std::vector<unsigned>& channels) {
    int colour = d.paletteValues.empty() ? ColourChannels(d.colorspace) : 1;
    for (std::size_t i = 0; i < d.components.size(); ++i) {
        bool isColour = colour < 0 || i < static_cast<std::size_t>(colour);
        JP2_Channel_Def def{isColour ? JP2_Channel_Color : JP2_Channel_Unspecified,
                            isColour ? static_cast<std::int64_t>(i + 1) : 0};
        for (std::size_t k = 0; k < channels.size(); ++k)
            if (channels[k] == i) def = defs[k];
        d.channelDefs.push_back(def);
    }
}

long StartDecoding(JP2_Decomp& d, const SourceReader& reader) {
    unsigned char start[12];
    if (!reader.ReadExactly(0, start, sizeof start)) return JP2_Error_Invalid_Stream;
    std::vector<JP2_Channel_Def> defs;
    std::vector<unsigned> channels;
    if (HasJP2Signature(start)) {
        if (long result = ReadFileBoxes(d, reader, defs, channels); result < 0) return result;
    } else if (std::memcmp(start, kCodestreamStart, sizeof kCodestreamStart) == 0) {
        reader.ReadRange(0, 0, true, d.codestream);
    } else {
        return JP2_Error_Invalid_Stream;
    }
    if (long result = ReadCodestreamHeader(d); result < 0) return result;
    ResolveColourSpace(d);
    if (!d.paletteValues.empty() && d.colorspace != JP2_Colorspace_Unknown) d.colorspace += 1;
    ResolveChannelDefs(d, defs, channels);
    return JP2_Error_OK;
}

unsigned long SuggestedRows(const JP2_Decomp& d) {
    std::uint64_t bits = 0;
    for (const auto& c : d.components) bits += c.depth;
    std::uint64_t rowBytes = std::max<std::uint64_t>(1, (d.width * bits + 7) / 8);
    std::uint64_t rows = std::max<std::uint64_t>(1, kStripBytes / rowBytes);
    if (rows >= kCodeBlockRows) rows -= rows % kCodeBlockRows;
    // Each region takes a new codec for a tiled image: strips of whole tile
    // rows decode no tile twice.
    if (!d.singleTile && d.tileTop == d.y0 && d.tileRows > 0) {
        if (rows >= d.tileRows)
            rows -= rows % d.tileRows;
        else if (d.tileRows * rowBytes <= kMaxTileRowStripBytes)
            rows = d.tileRows;
    }
    return static_cast<unsigned long>(std::min<std::uint64_t>(rows, d.height));
}

// A decoded sample as the output callback takes it: signed ones are shifted
// to unsigned, and values beyond the depth are clamped.
std::uint64_t StoredSample(const ComponentInfo& info, std::int64_t value) {
    const std::int64_t maximum = (std::int64_t(1) << info.depth) - 1;
    const std::int64_t shift = info.isSigned ? std::int64_t(1) << (info.depth - 1) : 0;
    return static_cast<std::uint64_t>(std::clamp<std::int64_t>(value + shift, 0, maximum));
}

// Rows whose tiles the data do not reach: every sample is 0, as OpenJPEG
// leaves the samples of a tile it has no data for.
long DeliverEmptyRegion(const JP2_Decomp& d, const JP2_Rect& region) {
    const unsigned long columns = region.right - region.left;
    Bytes row(columns * sizeof(std::uint32_t));
    for (std::size_t c = 0; c < d.components.size(); ++c) {
        const int width = SampleBytes(d.components[c].depth);
        for (unsigned long x = 0; x < columns; ++x)
            PutSample(row.data() + x * width, StoredSample(d.components[c], 0), width);
        for (unsigned long y = region.top; y < region.bottom; ++y)
            d.output(row.data(), static_cast<short>(c), y - region.top, 0, columns, d.outputParameter);
    }
    return JP2_Error_OK;
}

// Hands the decoded window to the output callback row by row, component by
// component; subsampled components are repeated to full size.
long DeliverRegion(const JP2_Decomp& d, const opj_image_t& image, const JP2_Rect& region) {
    unsigned long columns = region.right - region.left;
    Bytes row(columns * sizeof(std::uint32_t));
    for (std::size_t c = 0; c < d.components.size(); ++c) {
        const opj_image_comp_t& comp = image.comps[c];
        if (!comp.data || comp.w == 0 || comp.h == 0) return JP2_Error_Invalid_Stream;
        const ComponentInfo& info = d.components[c];
        const int width = SampleBytes(info.depth);
        for (unsigned long y = region.top; y < region.bottom; ++y) {
            std::int64_t cy = std::int64_t((d.y0 + y) / info.dy) - comp.y0;
            cy = std::clamp<std::int64_t>(cy, 0, comp.h - 1);
            const OPJ_INT32* source = comp.data + cy * comp.w;
            for (unsigned long x = 0; x < columns; ++x) {
                std::int64_t cx = std::int64_t((d.x0 + region.left + x) / info.dx) - comp.x0;
                cx = std::clamp<std::int64_t>(cx, 0, comp.w - 1);
                PutSample(row.data() + x * width, StoredSample(info, source[cx]), width);
            }
            d.output(row.data(), static_cast<short>(c), y - region.top, 0, columns, d.outputParameter);
        }
    }
    return JP2_Error_OK;
}

// Decodes the window of an open codestream, region in image coordinates;
// finish reads on to the end of the codestream.
long DecodeWindow(const JP2_Decomp& d, OpjSession& opj, const JP2_Rect& region, bool finish) {
    if (!OpenJpeg().opj_set_decode_area(opj.codec, opj.image, static_cast<OPJ_INT32>(d.x0 + region.left),
                                        static_cast<OPJ_INT32>(d.y0 + region.top),
                                        static_cast<OPJ_INT32>(d.x0 + region.right),
                                        static_cast<OPJ_INT32>(d.y0 + region.bottom)))
        return JP2_Error_Invalid_Region;
    if (!OpenJpeg().opj_decode(opj.codec, opj.stream, opj.image) ||
        (finish && !OpenJpeg().opj_end_decompress(opj.codec, opj.stream)))
        return JP2_Error_Invalid_Stream;
    return opj.image->numcomps == d.components.size() ? long{JP2_Error_OK} : long{JP2_Error_Invalid_Stream};
}

// Makes d.band hold the rows of region: the whole tile rows around them, at
// full width, so that OpenJPEG decodes every tile it touches whole. Its
// lenient mode, which data that end early need, reads outside its buffers
// when a window leaves out part of a tile of such data.
long DecodeBandAround(JP2_Decomp& d, const JP2_Rect& region) {
    if (d.bandTop < d.bandBottom && d.bandTop <= region.top && region.bottom <= d.bandBottom)
        return JP2_Error_OK;
    d.band.reset();
    d.bandTop = d.bandBottom = 0;
    const std::uint64_t tileTop = d.tileTop, tileRows = d.tileRows;
    const std::uint64_t firstRow = (d.y0 + region.top - tileTop) / tileRows;
    const std::uint64_t endRow = CeilDiv(d.y0 + region.bottom - tileTop, tileRows);
    const auto top =
        static_cast<unsigned long>(std::max(firstRow * tileRows + tileTop, std::uint64_t(d.y0)) - d.y0);
    const auto bottom =
        static_cast<unsigned long>(std::min<std::uint64_t>(endRow * tileRows + tileTop - d.y0, d.height));
    const auto rowsWithData = d.tileRowsWithData.begin();
    if (endRow > d.tileRowsWithData.size() || std::none_of(rowsWithData + firstRow, rowsWithData + endRow,
                                                           [](bool withData) { return withData; })) {
        d.bandTop = top;
        d.bandBottom = bottom;
        return JP2_Error_OK;
    }
    const std::uint64_t samples = std::uint64_t(d.width) * (bottom - top) * d.components.size();
    if (samples > kMaxBandSamples) {
        CVRN_LOG_INFO(Logging::sz_Radeze, "JPEG 2000: band of {} samples of data that end early refused",
                      samples);
        return JP2_Error_Invalid_Stream;
    }
    auto session = std::make_unique<DecodingSession>();
    if (!OpenCodestream(d, session->cursor, session->opj)) return JP2_Error_Invalid_Header;
    if (long result = DecodeWindow(d, session->opj, {0, top, d.width, bottom}, false); result < 0)
        return result;
    d.band = std::move(session);
    d.bandTop = top;
    d.bandBottom = bottom;
    return JP2_Error_OK;
}

long DecodeRegion(JP2_Decomp& d, const JP2_Rect& region) {
    if (!d.output) return JP2_Error_Invalid_Pointer;
    if (region.left >= region.right || region.right > d.width || region.top >= region.bottom ||
        region.bottom > d.height)
        return JP2_Error_Invalid_Region;
    if (d.endsEarly) {
        if (long result = DecodeBandAround(d, region); result < 0) return result;
        const long result =
            d.band ? DeliverRegion(d, *d.band->opj.image, region) : DeliverEmptyRegion(d, region);
        return result == JP2_Error_OK ? long{JP2_Warning_Premature_End} : result;
    }
    std::unique_ptr<DecodingSession> session = std::move(d.kept);
    if (!session) {
        session = std::make_unique<DecodingSession>();
        if (!OpenCodestream(d, session->cursor, session->opj)) return JP2_Error_Invalid_Header;
    }
    // A kept codec must not read to the end; a failed one is not kept.
    if (long result = DecodeWindow(d, session->opj, region, !d.singleTile); result < 0) return result;
    const long result = DeliverRegion(d, *session->opj.image, region);
    if (d.singleTile && result == JP2_Error_OK) d.kept = std::move(session);
    return result;
}

// ---- Encoding ----

std::uint32_t EnumeratedFromColour(long colorspace) {
    switch (colorspace) {
        case JP2_Colorspace_Gray:
            return kEnumGray;
        case JP2_Colorspace_RGB:
            return kEnumSRGB;
        case JP2_Colorspace_YCC:
            return kEnumSYCC;
        case JP2_Colorspace_CMYK:
            return kEnumCMYK;
        case JP2_Colorspace_Lab:
            return kEnumLab;
        default:
            return 0;
    }
}

class BoxWriter {
public:
    explicit BoxWriter(Bytes& out) : m_out(out) {}
    std::size_t Begin(std::uint32_t type) {
        std::size_t start = m_out.size();
        PutU32(m_out, 0);
        PutU32(m_out, type);
        return start;
    }
    void End(std::size_t start) {
        auto length = static_cast<std::uint32_t>(m_out.size() - start);
        PutU32At(m_out.data() + start, length);
    }

private:
    Bytes& m_out;
};

// Numerator and decimal exponent of pixels per metre for a resolution in
// pixels per inch, the numerator fitting 16 bits (denominator 1).
void PutResolution(Bytes& out, unsigned long vertical, unsigned long horizontal) {
    auto split = [](unsigned long perInch, unsigned& numerator, int& exponent) {
        double perMetre = perInch / 0.0254;
        exponent = 0;
        while (perMetre > 65535) {
            perMetre /= 10;
            ++exponent;
        }
        numerator = static_cast<unsigned>(std::lround(perMetre));
    };
    unsigned vn = 0, hn = 0;
    int ve = 0, he = 0;
    split(vertical, vn, ve);
    split(horizontal, hn, he);
    PutU16(out, vn);
    PutU16(out, 1);
    PutU16(out, hn);
    PutU16(out, 1);
    out.push_back(static_cast<unsigned char>(ve));
    out.push_back(static_cast<unsigned char>(he));
}

void PutPaletteBoxes(const JP2_Comp& c, BoxWriter& writer, Bytes& out) {
    std::size_t columns = c.paletteDepths.size();
    std::size_t box = writer.Begin(kBoxPalette);
    PutU16(out, static_cast<unsigned>(c.paletteValues[0].size()));
    out.push_back(static_cast<unsigned char>(columns));
    for (std::size_t k = 0; k < columns; ++k)
        out.push_back(static_cast<unsigned char>((c.paletteDepths[k] - 1) | (c.paletteSigned[k] ? 0x80 : 0)));
    for (std::size_t e = 0; e < c.paletteValues[0].size(); ++e) {
        for (std::size_t k = 0; k < columns; ++k) {
            int width = SampleBytes(c.paletteDepths[k]);
            out.resize(out.size() + width);
            PutSample(out.data() + out.size() - width, static_cast<std::uint64_t>(c.paletteValues[k][e]),
                      width);
        }
    }
    writer.End(box);
    box = writer.Begin(kBoxComponentMap);
    for (std::size_t k = 0; k < columns; ++k) {
        PutU16(out, 0);
        out.push_back(1);
        out.push_back(static_cast<unsigned char>(k));
    }
    writer.End(box);
}

// Signature, file type and JP2 header boxes, and the codestream box's header.
long BuildFileHeader(const JP2_Comp& c, std::size_t codestreamSize, Bytes& out) {
    long base = c.colorspace - c.colorspace % 10;
    bool withPalette = c.colorspace % 10 == 1;
    if (base == JP2_Colorspace_ICC) return JP2_Error_Use_SetICC_Function;
    std::uint32_t enumerated = EnumeratedFromColour(base);
    if (enumerated == 0 || c.colorspace % 10 > 1) return JP2_Error_Invalid_Colorspace;
    if (withPalette != !c.paletteValues.empty())
        return withPalette ? JP2_Error_Missing_Palette : JP2_Error_Invalid_Palette;
    BoxWriter writer(out);
    PutU32(out, 12);
    PutU32(out, kBoxSignature);
    PutU32(out, kSignatureContent);
    std::size_t box = writer.Begin(kBoxFileType);
    PutU32(out, BoxType("jp2 "));
    PutU32(out, 0);
    PutU32(out, BoxType("jp2 "));
    writer.End(box);
    std::size_t header = writer.Begin(kBoxHeader);
    box = writer.Begin(kBoxImageHeader);
    PutU32(out, static_cast<std::uint32_t>(c.height));
    PutU32(out, static_cast<std::uint32_t>(c.width));
    PutU16(out, static_cast<unsigned>(c.components));
    out.push_back(static_cast<unsigned char>(c.depth - 1));
    out.push_back(7);  // wavelet compression
    out.push_back(0);  // the colour space is known
    out.push_back(0);  // no intellectual property box
    writer.End(box);
    box = writer.Begin(kBoxColour);
    out.push_back(1);  // enumerated
    out.push_back(0);
    out.push_back(0);
    PutU32(out, enumerated);
    if (base == JP2_Colorspace_Lab && c.hasLab)
        for (std::int64_t v : c.lab.values) PutU32(out, static_cast<std::uint32_t>(v));
    writer.End(box);
    if (withPalette) PutPaletteBoxes(c, writer, out);
    if (c.resolutionV > 0 || c.resolutionH > 0) {
        std::size_t res = writer.Begin(kBoxResolution);
        box = writer.Begin(kBoxDisplayRes);
        PutResolution(out, c.resolutionV, c.resolutionH);
        writer.End(box);
        writer.End(res);
    }
    writer.End(header);
    if (codestreamSize + 8 > 0xFFFFFFFFu) {
        PutU32(out, 1);
        PutU32(out, kBoxCodestream);
        std::uint64_t length = codestreamSize + 16;
        PutU32(out, static_cast<std::uint32_t>(length >> 32));
        PutU32(out, static_cast<std::uint32_t>(length));
    } else {
        PutU32(out, static_cast<std::uint32_t>(codestreamSize + 8));
        PutU32(out, kBoxCodestream);
    }
    return JP2_Error_OK;
}

long ValidateCompression(const JP2_Comp& c) {
    if (!c.input) return JP2_Error_Input_Callback_Undefined;
    if (!c.write) return JP2_Error_Write_Callback_Undefined;
    if (c.width == 0 || c.width > 0x7FFFFFFF) return JP2_Error_Invalid_Width;
    if (c.height == 0 || c.height > 0x7FFFFFFF) return JP2_Error_Invalid_Height;
    if (c.depth < 1 || c.depth > 16) return JP2_Error_Invalid_Bits_Per_Sample;
    if (c.fileFormat != 1 && c.fileFormat != 2) return JP2_Error_Invalid_Property_Value;
    return JP2_Error_OK;
}

// Pulls the samples through the input callback into a new OpenJPEG image.
long FillImage(const JP2_Comp& c, OpjSession& session) {
    std::vector<opj_image_cmptparm_t> parameters(c.components);
    for (auto& p : parameters) {
        std::memset(&p, 0, sizeof p);
        p.dx = p.dy = 1;
        p.w = static_cast<OPJ_UINT32>(c.width);
        p.h = static_cast<OPJ_UINT32>(c.height);
        p.prec = static_cast<OPJ_UINT32>(c.depth);
    }
    session.image = OpenJpeg().opj_image_create(c.components, parameters.data(), OPJ_CLRSPC_UNSPECIFIED);
    if (!session.image) return JP2_Error_Failure_Malloc;
    session.image->x1 = static_cast<OPJ_UINT32>(c.width);
    session.image->y1 = static_cast<OPJ_UINT32>(c.height);
    int width = SampleBytes(c.depth);
    Bytes row(c.width * width);
    for (short k = 0; k < c.components; ++k) {
        OPJ_INT32* target = session.image->comps[k].data;
        for (unsigned long y = 0; y < c.height; ++y, target += c.width) {
            if (c.input(row.data(), k, y, 0, c.width, c.inputParameter) != 0) return JP2_Error_Failure_Read;
            for (unsigned long x = 0; x < c.width; ++x)
                target[x] = static_cast<OPJ_INT32>(GetSample(row.data() + x * width, width));
        }
    }
    return JP2_Error_OK;
}

void SetCodingParameters(const JP2_Comp& c, opj_cparameters_t& p) {
    OpenJpeg().opj_set_default_encoder_parameters(&p);
    p.tcp_numlayers = 1;
    if (c.qualityControl && c.quality < 100) {
        // Quality 0..99 maps to a target PSNR of 20..49.7 dB.
        p.irreversible = 1;
        p.cp_fixed_quality = 1;
        p.tcp_distoratio[0] = 20.0f + 0.3f * static_cast<float>(std::max(0L, c.quality));
    } else {
        p.cp_disto_alloc = 1;
        p.tcp_rates[0] = 0;  // lossless
    }
    bool colour = c.colorspace == JP2_Colorspace_RGB && c.components >= 3;
    p.tcp_mct = colour ? 1 : 0;
    unsigned long smaller = std::min(c.width, c.height);
    while (p.numresolution > 1 && (1UL << (p.numresolution - 1)) > smaller) --p.numresolution;
}

long EncodeCodestream(const JP2_Comp& c, MemorySink& sink) {
    if (!LoadOpenJpeg()) return JP2_Error_Fatal;
    OpjSession session;
    if (long result = FillImage(c, session); result < 0) return result;
    opj_cparameters_t parameters;
    SetCodingParameters(c, parameters);
    session.codec = OpenJpeg().opj_create_compress(OPJ_CODEC_J2K);
    if (!session.codec) return JP2_Error_Failure_Malloc;
    RouteMessages(session.codec);
    if (!OpenJpeg().opj_setup_encoder(session.codec, &parameters, session.image))
        return JP2_Error_Invalid_Property_Value;
    session.stream = OpenJpeg().opj_stream_create(kReadChunk, OPJ_FALSE);
    if (!session.stream) return JP2_Error_Failure_Malloc;
    OpenJpeg().opj_stream_set_user_data(session.stream, &sink, nullptr);
    OpenJpeg().opj_stream_set_write_function(session.stream, SinkWrite);
    OpenJpeg().opj_stream_set_skip_function(session.stream, SinkSkip);
    OpenJpeg().opj_stream_set_seek_function(session.stream, SinkSeek);
    if (!OpenJpeg().opj_start_compress(session.codec, session.image, session.stream) ||
        !OpenJpeg().opj_encode(session.codec, session.stream) ||
        !OpenJpeg().opj_end_compress(session.codec, session.stream))
        return JP2_Error_Fatal;
    return JP2_Error_OK;
}

long WriteOut(const JP2_Comp& c, const Bytes& header, Bytes& codestream) {
    // The write callback takes a mutable pointer; the header is ours to lend.
    if (!header.empty() &&
        c.write(const_cast<unsigned char*>(header.data()), 0, header.size(), c.writeParameter) != 0)
        return JP2_Error_Failure_Write;
    if (c.write(codestream.data(), header.size(), codestream.size(), c.writeParameter) != 0)
        return JP2_Error_Failure_Write;
    return JP2_Error_OK;
}

// Runs body, turning an allocation failure into the kit's result.
template <typename Body>
long Guarded(Body body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return JP2_Error_Failure_Malloc;
    } catch (...) {
        return JP2_Error_Fatal;
    }
}

}  // namespace

long JP2_Decompress_Start(JP2_Decomp_Handle* handle, void*, void*, void*, void*, JP2_Callback_Read read,
                          long readParameter) {
    if (!handle) return JP2_Error_Invalid_Pointer;
    *handle = nullptr;
    if (!read) return JP2_Error_Read_Callback_Undefined;
    return Guarded([&]() -> long {
        auto d = std::make_unique<JP2_Decomp>();
        if (long result = StartDecoding(*d, SourceReader(read, readParameter)); result < 0) return result;
        *handle = d.release();
        return JP2_Error_OK;
    });
}

long JP2_Decompress_GetProp(JP2_Decomp_Handle d, long key, std::int64_t* value, long, long component) {
    if (!d) return JP2_Error_Invalid_Handle;
    if (!value) return JP2_Error_Invalid_Pointer;
    switch (key) {
        case JP2_Prop_Width:
            *value = d->width;
            break;
        case JP2_Prop_Height:
            *value = d->height;
            break;
        case JP2_Prop_Components:
            *value = static_cast<std::int64_t>(d->components.size());
            break;
        case JP2_Prop_Bits_Per_Sample:
            if (component < 0 || static_cast<std::size_t>(component) >= d->components.size())
                return JP2_Error_Invalid_Component_Index;
            *value = d->components[component].depth;
            break;
        case JP2_Prop_Rows_Per_Strip:
            *value = SuggestedRows(*d);
            break;
        case JP2_Prop_Colorspace:
            *value = d->colorspace;
            break;
        default:
            return JP2_Error_Invalid_Property_Key;
    }
    return JP2_Error_OK;
}

long JP2_Decompress_SetProp(JP2_Decomp_Handle d, long key, long value) {
    if (!d) return JP2_Error_Invalid_Handle;
    switch (key) {
        case JP2_Prop_Output_Callback:
            d->output = reinterpret_cast<JP2_Callback_Output>(value);
            break;
        case JP2_Prop_Output_Parameter:
            d->outputParameter = value;
            break;
        default:
            return JP2_Error_Invalid_Property_Key;
    }
    return JP2_Error_OK;
}

long JP2_Decompress_GetPalette(JP2_Decomp_Handle d, const JP2_Palette_Params** palette) {
    if (!d) return JP2_Error_Invalid_Handle;
    if (!palette) return JP2_Error_Invalid_Pointer;
    *palette = d->paletteValues.empty() ? nullptr : &d->palette;
    return JP2_Error_OK;
}

long JP2_Decompress_GetColorSpec(JP2_Decomp_Handle d, long* count, const JP2_Colorspec** records) {
    if (!d) return JP2_Error_Invalid_Handle;
    if (!count || !records) return JP2_Error_Invalid_Pointer;
    *count = static_cast<long>(d->colorspecs.size());
    *records = d->colorspecs.data();
    return JP2_Error_OK;
}

long JP2_Decompress_GetChannelDefs(JP2_Decomp_Handle d, const JP2_Channel_Def** definitions, long* count) {
    if (!d) return JP2_Error_Invalid_Handle;
    if (!definitions || !count) return JP2_Error_Invalid_Pointer;
    *definitions = d->channelDefs.data();
    *count = static_cast<long>(d->channelDefs.size());
    return JP2_Error_OK;
}

long JP2_Decompress_GetResolution(JP2_Decomp_Handle d, unsigned long* vertical, unsigned long* horizontal,
                                  void*, long, long) {
    if (!d) return JP2_Error_Invalid_Handle;
    if (!vertical || !horizontal) return JP2_Error_Invalid_Pointer;
    *vertical = d->resolutionV;
    *horizontal = d->resolutionH;
    return JP2_Error_OK;
}

long JP2_Decompress_GetICC(JP2_Decomp_Handle d, const unsigned char** profile, unsigned long* size) {
    if (!d) return JP2_Error_Invalid_Handle;
    if (!profile || !size) return JP2_Error_Invalid_Pointer;
    *profile = d->icc.empty() ? nullptr : d->icc.data();
    *size = d->icc.size();
    return JP2_Error_OK;
}

long JP2_Decompress_Region(JP2_Decomp_Handle d, JP2_Rect region) {
    if (!d) return JP2_Error_Invalid_Handle;
    return Guarded([&] { return DecodeRegion(*d, region); });
}

long JP2_Decompress_Image(JP2_Decomp_Handle d) {
    if (!d) return JP2_Error_Invalid_Handle;
    return JP2_Decompress_Region(d, {0, 0, d->width, d->height});
}

long JP2_Decompress_End(JP2_Decomp_Handle d) {
    if (!d) return JP2_Error_Invalid_Handle;
    delete d;
    return JP2_Error_OK;
}

long JP2_Compress_Start(JP2_Comp_Handle* handle, void*, void*, void*, void*, short components) {
    if (!handle) return JP2_Error_Invalid_Pointer;
    *handle = nullptr;
    if (components < 1) return JP2_Error_Invalid_Number_Of_Components;
    return Guarded([&]() -> long {
        *handle = new JP2_Comp;
        (*handle)->components = components;
        return JP2_Error_OK;
    });
}

long JP2_Compress_SetProp(JP2_Comp_Handle c, long key, long value, long, unsigned long) {
    if (!c) return JP2_Error_Invalid_Handle;
    switch (key) {
        case JP2_Prop_Width:
            c->width = static_cast<unsigned long>(value);
            break;
        case JP2_Prop_Height:
            c->height = static_cast<unsigned long>(value);
            break;
        case JP2_Prop_Bits_Per_Sample:
            c->depth = static_cast<int>(value);
            break;
        case JP2_Prop_Colorspace:
            c->colorspace = value;
            break;
        case JP2_Prop_File_Format:
            c->fileFormat = value;
            break;
        case JP2_Prop_Quality:
            c->quality = value;
            break;
        case JP2_Prop_Rate_Control:
            c->qualityControl = value == 0;
            break;
        case JP2_Prop_Input_Callback:
            c->input = reinterpret_cast<JP2_Callback_Input>(value);
            break;
        case JP2_Prop_Input_Parameter:
            c->inputParameter = value;
            break;
        case JP2_Prop_Write_Callback:
            c->write = reinterpret_cast<JP2_Callback_Write>(value);
            break;
        case JP2_Prop_Write_Parameter:
            c->writeParameter = value;
            break;
        default:
            return JP2_Error_Invalid_Property_Key;
    }
    return JP2_Error_OK;
}

long JP2_Compress_SetLAB(JP2_Comp_Handle c, const JP2_LAB_Values* lab) {
    if (!c) return JP2_Error_Invalid_Handle;
    if (!lab) return JP2_Error_Invalid_Pointer;
    c->lab = *lab;
    c->hasLab = true;
    return JP2_Error_OK;
}

long JP2_Compress_SetPalette(JP2_Comp_Handle c, const JP2_Palette_Params* palette) {
    if (!c) return JP2_Error_Invalid_Handle;
    if (!palette || !palette->depths || !palette->isSigned || !palette->values)
        return JP2_Error_Invalid_Pointer;
    if (palette->entries < 1 || palette->entries > long(kMaxPaletteEntries) || palette->columns < 1 ||
        palette->columns > 255)
        return JP2_Error_Invalid_Palette;
    return Guarded([&]() -> long {
        c->paletteDepths.clear();
        c->paletteSigned.clear();
        c->paletteValues.clear();
        for (long k = 0; k < palette->columns; ++k) {
            if (palette->depths[k] < 1 || palette->depths[k] > kMaxDepth || !palette->values[k])
                return JP2_Error_Invalid_Palette;
            c->paletteDepths.push_back(palette->depths[k]);
            c->paletteSigned.push_back(palette->isSigned[k]);
            c->paletteValues.emplace_back(palette->values[k], palette->values[k] + palette->entries);
        }
        return JP2_Error_OK;
    });
}

long JP2_Compress_SetResolution(JP2_Comp_Handle c, unsigned long vertical, unsigned long horizontal, void*,
                                long, long) {
    if (!c) return JP2_Error_Invalid_Handle;
    if (vertical > 0xFFFFFFFFUL || horizontal > 0xFFFFFFFFUL) return JP2_Error_Invalid_Resolution;
    c->resolutionV = vertical;
    c->resolutionH = horizontal;
    return JP2_Error_OK;
}

long JP2_Compress_Image(JP2_Comp_Handle c) {
    if (!c) return JP2_Error_Invalid_Handle;
    if (long result = ValidateCompression(*c); result < 0) return result;
    return Guarded([&]() -> long {
        Bytes header;
        MemorySink sink;
        if (c->fileFormat == 2) {
            // The header is checked before the costly coding.
            if (long result = BuildFileHeader(*c, 0, header); result < 0) return result;
        }
        if (long result = EncodeCodestream(*c, sink); result < 0) return result;
        header.clear();
        if (c->fileFormat == 2) BuildFileHeader(*c, sink.data.size(), header);
        return WriteOut(*c, header, sink.data);
    });
}

long JP2_Compress_End(JP2_Comp_Handle c) {
    if (!c) return JP2_Error_Invalid_Handle;
    delete c;
    return JP2_Error_OK;
}

}  // namespace ZAZ
