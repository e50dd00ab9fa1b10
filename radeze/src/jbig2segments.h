// JBIG2 segment headers and the screen that looks through coded segments
// before jbig2dec is given them, shared by the JBIG2 decode filter and the
// JBIG2 kit's file reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZAZ::JBIG2 {

inline constexpr unsigned kImmediateGenericRegion = 38;
inline constexpr unsigned kImmediateLosslessGenericRegion = 39;
inline constexpr unsigned kPageInformation = 48;
inline constexpr unsigned kEndOfPage = 49;
inline constexpr unsigned kEndOfStripe = 50;
inline constexpr unsigned kEndOfFile = 51;
// A data length left open, allowed for immediate generic regions only.
inline constexpr uint32_t kUnknownLength = 0xFFFFFFFF;
// The height of a striped page whose end-of-stripe segments give its height.
inline constexpr uint32_t kUnknownPageHeight = 0xFFFFFFFF;
// The height of an immediate generic region of unknown length whose data end
// with its row count.
inline constexpr uint32_t kUnknownRegionHeight = 0xFFFFFFFF;

uint32_t ReadUint32(const unsigned char* p);

// A segment header read from coded data that may end anywhere.
struct TSegmentHeader {
    uint32_t number = 0;
    unsigned type = 0;
    std::vector<uint32_t> referred;
    uint32_t page = 0;
    uint32_t dataLength = 0;
    // Bytes from the start of the header to the start of the data.
    size_t size = 0;

    // False when the data end inside the header.
    bool Read(const unsigned char* p, size_t available);
};

// Where the data of an immediate generic region of unknown length end, as
// the decoder finds them: after the end marker of its coding and the row
// count; 0 when the data hold no end.
size_t GenericRegionLength(const unsigned char* data, size_t size);

// Looks through the segments of the embedded organisation before the decoder
// is given them: the text of a refusal, or null. Refuses a symbol dictionary
// that announces more new symbols than its coded data could hold, or more
// exported symbols than it has; a text region announcing more symbol
// instances than its coded data have bits or it has pixels; a page wider than
// the image size given (where positive; a taller page is decoded); a generic
// or refinement region wider or taller than its page, one of unknown height
// as tall as the row count its data end with.
const char* ScreenSegments(const unsigned char* data, size_t size, int imageWidth, int imageHeight);

}  // namespace ZAZ::JBIG2
