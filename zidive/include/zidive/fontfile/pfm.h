// Printer font metrics of a Type 1 font, written as a PFM file: a header, an
// extension table, the extended text metrics, the device name, the face name,
// the driver-info name (the PostScript font name) and a table of character
// widths, all little-endian. No kerning, origin or bitmap data is written.
//
// The record is plain: every numeric field of the file is a signed 32-bit
// member named after it, of which Write stores the low 1, 2 or 4 bytes the
// field holds. A new record holds the defaults of a Type 1 font: widths of
// 500, device name "PostScript", empty face and driver-info names, codes 32
// to 255. Write computes the offsets and the size itself.
#pragma once

#include <cstdint>

namespace ZAZ {
class CBufferedInputStream;
class CBufferedOutputStream;
}  // namespace ZAZ

namespace PFM {

class CPFM {
public:
    static constexpr int kCopyrightSize = 60;
    static constexpr int kDeviceSize = 60;
    static constexpr int kFaceSize = 256;
    static constexpr int kDriverInfoSize = 256;
    static constexpr int kCodes = 256;

    CPFM();
    virtual ~CPFM() = default;

    // Writes the record at the stream's position and flushes the stream.
    // The texts are cut to their buffers less one byte (the last byte of
    // each becomes 0), and the widths from dfFirstChar to dfLastChar are
    // written. False, writing nothing, for a null or invalid stream or for a
    // character range outside 0 to 255; false, logged, when the stream does
    // not take every byte.
    bool Write(ZAZ::CBufferedOutputStream* stream);

    // Reads a PFM file from the stream's start into the record: the fields,
    // the three texts (each where the one before ends, cut to its buffer)
    // and the widths of dfFirstChar to dfLastChar. A field beyond the end of
    // the data reads as -1. False for a null stream or one that cannot be
    // reset, and, keeping what was read, when the data end before the widths
    // do.
    bool Read(ZAZ::CBufferedInputStream* stream);

    // Header.
    std::int32_t dfVersion;
    std::int32_t dfSize;
    unsigned char dfCopyright[kCopyrightSize];
    std::int32_t dfType;
    std::int32_t dfPoints;
    std::int32_t dfVertRes;
    std::int32_t dfHorizRes;
    std::int32_t dfAscent;
    std::int32_t dfInternalLeading;
    std::int32_t dfExternalLeading;
    std::int32_t dfItalic;
    std::int32_t dfUnderline;
    std::int32_t dfStrikeOut;
    std::int32_t dfWeight;
    std::int32_t dfCharSet;
    std::int32_t dfPixWidth;
    std::int32_t dfPixHeight;
    std::int32_t dfPitchAndFamily;
    std::int32_t dfAvgWidth;
    std::int32_t dfMaxWidth;
    std::int32_t dfFirstChar;
    std::int32_t dfLastChar;
    std::int32_t dfDefaultChar;
    std::int32_t dfBreakChar;
    std::int32_t dfWidthBytes;
    std::int32_t dfDevice;
    std::int32_t dfFace;
    std::int32_t dfBitsPointer;
    std::int32_t dfBitsOffset;

    // Extension table.
    std::int32_t dfSizeFields;
    std::int32_t dfExtMetricsOffset;
    std::int32_t dfExtentTable;
    std::int32_t dfOriginTable;
    std::int32_t dfPairKernTable;
    std::int32_t dfTrackKernTable;
    std::int32_t dfDriverInfo;
    std::int32_t dfReserved;

    // Extended text metrics.
    std::int32_t etmSize;
    std::int32_t etmPointSize;
    std::int32_t etmOrientation;
    std::int32_t etmMasterHeight;
    std::int32_t etmMinScale;
    std::int32_t etmMaxScale;
    std::int32_t etmMasterUnits;
    std::int32_t etmCapHeight;
    std::int32_t etmXHeight;
    std::int32_t etmLowerCaseAscent;
    std::int32_t etmLowerCaseDescent;
    std::int32_t etmSlant;
    std::int32_t etmSuperScript;
    std::int32_t etmSubScript;
    std::int32_t etmSuperScriptSize;
    std::int32_t etmSubScriptSize;
    std::int32_t etmUnderlineOffset;
    std::int32_t etmUnderlineWidth;
    std::int32_t etmDoubleUpperUnderlineOffset;
    std::int32_t etmDoubleLowerUnderlineOffset;
    std::int32_t etmDoubleUpperUnderlineWidth;
    std::int32_t etmDoubleLowerUnderlineWidth;
    std::int32_t etmStrikeOutOffset;
    std::int32_t etmStrikeOutWidth;
    std::int32_t etmKernPairs;
    std::int32_t etmKernTracks;

    // Texts, each terminated within its buffer.
    char szDevice[kDeviceSize];
    char szFace[kFaceSize];
    char szDriverInfo[kDriverInfoSize];

    // Advance widths by character code.
    std::int32_t widths[kCodes];
};

}  // namespace PFM
