#include "jbig2segments.h"

#include <algorithm>
#include <map>

namespace ZAZ::JBIG2 {

namespace {

// Segment types the screen below looks into.
constexpr unsigned kSymbolDictionary = 0;
constexpr unsigned kIntermediateTextRegion = 4;
constexpr unsigned kImmediateTextRegion = 6;
constexpr unsigned kImmediateLosslessTextRegion = 7;
// Generic and refinement regions, intermediate and immediate (37 and 41 are
// reserved).
constexpr unsigned kFirstGenericRegion = 36;
constexpr unsigned kLastGenericRegion = 43;
// Width, height, x, y and combination operator of every region segment.
constexpr size_t kRegionInformationBytes = 17;
// jbig2dec sets up every symbol a dictionary announces before it decodes
// any. No encoder spends less than a bit of coded data on a new symbol (with
// Huffman coding, none can), so more symbols than bits are refused.
constexpr uint64_t kMaxNewSymbolsPerCodedByte = 8;
// jbig2dec decodes and places as many symbol instances as a text region
// announces, whatever its data hold. Arithmetic coding lets an instance cost
// far less than a bit when each repeats the one before (a hundred bytes can
// hold millions), but the instances of real text differ in symbol and step
// and take several bits each: more instances than bits of coded data are
// refused, and more than the region has pixels.
constexpr uint64_t kMaxInstancesPerCodedByte = 8;

}  // namespace

uint32_t ReadUint32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

bool TSegmentHeader::Read(const unsigned char* p, size_t available) {
    if (available < 6) return false;
    number = ReadUint32(p);
    const unsigned flags = p[4];
    type = flags & 0x3F;
    size_t at = 5;
    uint32_t count = p[at] >> 5;
    if (count == 7) {
        if (available < at + 4) return false;
        count = ReadUint32(p + at) & 0x1FFFFFFF;
        at += 4 + (static_cast<size_t>(count) + 8) / 8;
    } else {
        at += 1;
    }
    const size_t numberSize = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
    const size_t pageSize = flags & 0x40 ? 4 : 1;
    if (available < at || (available - at) / numberSize < count) return false;
    if (available - at - count * numberSize < pageSize + 4) return false;
    referred.clear();
    for (uint32_t i = 0; i < count; ++i, at += numberSize) {
        uint32_t value = 0;
        for (size_t k = 0; k < numberSize; ++k) value = value << 8 | p[at + k];
        referred.push_back(value);
    }
    page = pageSize == 4 ? ReadUint32(p + at) : p[at];
    at += pageSize;
    dataLength = ReadUint32(p + at);
    size = at + 4;
    return true;
}

// Where the data of an immediate generic region of unknown length end, as
// the decoder finds them: after the end marker of its coding and the row
// count; 0 when the data hold no end.
size_t GenericRegionLength(const unsigned char* data, size_t size) {
    constexpr size_t kRegionHeader = 18;  // region information and flags
    if (size < kRegionHeader) return 0;
    const bool mmr = data[17] & 1;
    const size_t start = kRegionHeader + (mmr ? 0 : (data[17] >> 1 & 3) == 0 ? 8 : 2);
    const unsigned char marker[2] = {static_cast<unsigned char>(mmr ? 0x00 : 0xFF),
                                     static_cast<unsigned char>(mmr ? 0x00 : 0xAC)};
    for (size_t at = start; at + 6 <= size; ++at)
        if (data[at] == marker[0] && data[at + 1] == marker[1]) return at + 6;
    return 0;
}

namespace {

// Whether the symbol counts of a symbol dictionary's data fit: new symbols
// by the coded data present, exported ones by the symbols it may choose
// from. Data too short to hold the counts are refused by the decoder itself.
bool SymbolCountsFit(const unsigned char* data, size_t size, uint64_t inputSymbols, uint32_t& exported) {
    exported = 0;
    if (size < 2) return true;
    const unsigned flags = static_cast<unsigned>(data[0]) << 8 | data[1];
    const bool huffman = flags & 0x01;
    const bool refinement = flags & 0x02;
    const unsigned genericTemplate = flags >> 10 & 3;
    const unsigned refinementTemplate = flags >> 12 & 1;
    const size_t counts = 2 +
                          (huffman                ? 0
                           : genericTemplate == 0 ? 8
                                                  : 2) +
                          (refinement && refinementTemplate == 0 ? 4 : 0);
    if (size < counts + 8) return true;
    exported = ReadUint32(data + counts);
    const uint32_t fresh = ReadUint32(data + counts + 4);
    const uint64_t coded = size - counts - 8;
    return fresh <= coded * kMaxNewSymbolsPerCodedByte && exported <= inputSymbols + fresh;
}

// Whether the instance count of a text region's data fits its coded data
// and its pixels. Data too short to hold the count are refused by the
// decoder itself.
bool InstanceCountFits(const unsigned char* data, size_t size) {
    if (size < kRegionInformationBytes + 2) return true;
    const uint64_t pixels = uint64_t{ReadUint32(data)} * ReadUint32(data + 4);
    const unsigned flags =
        static_cast<unsigned>(data[kRegionInformationBytes]) << 8 | data[kRegionInformationBytes + 1];
    const bool huffman = flags & 0x0001;
    const bool refinement = flags & 0x0002;
    const unsigned refinementTemplate = flags >> 15 & 1;
    const size_t count =
        kRegionInformationBytes + 2 + (huffman ? 2 : 0) + (refinement && refinementTemplate == 0 ? 4 : 0);
    if (size < count + 4) return true;
    const uint32_t instances = ReadUint32(data + count);
    const uint64_t coded = size - count - 4;
    return instances <= coded * kMaxInstancesPerCodedByte && instances <= pixels;
}

// The page of the segments seen so far, against the size the image's own
// description gives (0 where it gives none).
class CPageScreen {
public:
    CPageScreen(int imageWidth, int imageHeight)
        : m_imageWidth(imageWidth > 0 ? static_cast<uint32_t>(imageWidth) : 0),
          m_imageHeight(imageHeight > 0 ? static_cast<uint32_t>(imageHeight) : 0) {}

    // A page wider than the image is refused; the text of the refusal, or
    // null. A taller one is decoded (the image takes its first rows): the
    // decoder's allocation bounds the page, and the regions are bounded by
    // it.
    const char* TakePage(const unsigned char* data, size_t size) {
        if (size < 8) return nullptr;
        m_width = ReadUint32(data);
        m_height = ReadUint32(data + 4);
        m_known = true;
        if (m_imageWidth && m_width > m_imageWidth) return "page is larger than the image";
        return nullptr;
    }

    // A generic or refinement region wider or taller than the page is
    // refused: the decoder would decode all of it to keep what the page
    // shows. A striped page of open height is as tall as the image. A region
    // whose data of unknown length end with a row count (`rows`; 0 when they
    // have none) is as tall as that count, whatever height it states: the
    // decoder takes the count.
    const char* CheckRegion(const unsigned char* data, size_t size, uint32_t rows = 0) const {
        if (!m_known || size < 8) return nullptr;
        const uint32_t height = m_height != kUnknownPageHeight ? m_height : m_imageHeight;
        const uint32_t regionHeight = rows > 0 ? rows : ReadUint32(data + 4);
        if (ReadUint32(data) > m_width || (height && regionHeight > height))
            return "region is larger than the page";
        return nullptr;
    }

private:
    uint32_t m_imageWidth;
    uint32_t m_imageHeight;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    bool m_known = false;
};

bool IsTextRegion(unsigned type) {
    return type == kIntermediateTextRegion || type == kImmediateTextRegion ||
           type == kImmediateLosslessTextRegion;
}

bool IsGenericRegion(unsigned type) {
    return type >= kFirstGenericRegion && type <= kLastGenericRegion;
}

// The segments seen so far, as far as the screen needs them.
class CSegmentScreen {
public:
    CSegmentScreen(int imageWidth, int imageHeight) : m_page(imageWidth, imageHeight) {}

    // The text of a refusal of the segment whose data present are given, or
    // null; `rows`: the row count that ends data of unknown length, or 0.
    const char* Check(const TSegmentHeader& header, const unsigned char* data, size_t present,
                      uint32_t rows) {
        if (header.type == kSymbolDictionary) return CheckSymbolDictionary(header, data, present);
        if (IsTextRegion(header.type) && !InstanceCountFits(data, present))
            return "text region announces more symbol instances than its data hold";
        if (IsGenericRegion(header.type)) return m_page.CheckRegion(data, present, rows);
        if (header.type == kPageInformation) return m_page.TakePage(data, present);
        return nullptr;
    }

    const CPageScreen& Page() const { return m_page; }

private:
    const char* CheckSymbolDictionary(const TSegmentHeader& header, const unsigned char* data,
                                      size_t present) {
        uint64_t inputSymbols = 0;
        for (const uint32_t referred : header.referred) {
            const auto found = m_exportedBy.find(referred);
            if (found != m_exportedBy.end()) inputSymbols += found->second;
        }
        uint32_t exported;
        const bool fits = SymbolCountsFit(data, present, inputSymbols, exported);
        m_exportedBy[header.number] = exported;
        return fits ? nullptr : "symbol dictionary announces more symbols than its data hold";
    }

    std::map<uint32_t, uint32_t> m_exportedBy;  // of the dictionaries seen
    CPageScreen m_page;
};

// Looks through the segment headers before the decoder is given the data:
// the text of a refusal, or null.
}  // namespace

const char* ScreenSegments(const unsigned char* data, size_t size, int imageWidth, int imageHeight) {
    CSegmentScreen screen(imageWidth, imageHeight);
    TSegmentHeader header;
    for (size_t at = 0; at < size && header.Read(data + at, size - at);) {
        const unsigned char* body = data + at + header.size;
        const size_t available = size - at - header.size;
        size_t length = header.dataLength;
        uint32_t rows = 0;
        if (header.dataLength == kUnknownLength) {
            // Only immediate generic regions may leave their length open
            // (the decoder takes lossless ones too); after any other segment
            // the decoder reads nothing more.
            if (header.type != kImmediateGenericRegion && header.type != kImmediateLosslessGenericRegion)
                return nullptr;
            length = GenericRegionLength(body, available);
            // Without an end the decoder takes every byte left.
            if (length == 0) return screen.Page().CheckRegion(body, available);
            // The data end with the region's row count.
            rows = ReadUint32(body + length - 4);
        }
        const size_t present = std::min(length, available);
        if (const char* refusal = screen.Check(header, body, present, rows)) return refusal;
        if (header.type == kEndOfFile) return nullptr;
        at += header.size + present;
    }
    return nullptr;
}

}  // namespace ZAZ::JBIG2
