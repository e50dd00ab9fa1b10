// The entries of a page's directory and the tests of their values that both
// the page reader (tifpage.cpp) and the page writer (tifpagewrite.cpp) use.
#pragma once

#include "cvrntiff/tifpage.h"

namespace TIFF::Fields {

enum : TTag {
    kNewSubfileType = 254,
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompressionTag = 259,
    kPhotometricTag = 262,
    kFillOrder = 266,
    kStripOffsets = 273,
    kOrientation = 274,
    kSamplesPerPixel = 277,
    kRowsPerStrip = 278,
    kStripByteCounts = 279,
    kXResolution = 282,
    kYResolution = 283,
    kPlanarConfiguration = 284,
    kXPosition = 286,
    kYPosition = 287,
    kT4Options = 292,
    kT6Options = 293,
    kResolutionUnit = 296,
    kPageNumber = 297,
    kPredictorTag = 317,
    kColorMap = 320,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kTileByteCounts = 325,
    kSubIFDs = 330,
    kExtraSamplesTag = 338,
    kSampleFormatTag = 339,
    kJPEGTables = 347,
    kInkSet = 332,
    kJPEGProc = 512,
    kJPEGInterchangeFormat = 513,
    kJPEGInterchangeFormatLength = 514,
    kJPEGRestartInterval = 515,
    kJPEGQTables = 519,
    kJPEGDCTables = 520,
    kJPEGACTables = 521,
    kYCbCrCoefficientsTag = 529,
    kYCbCrSubSampling = 530,
    kYCbCrPositioning = 531,
    kImageLayer = 34732,
};

// Palettes exist for these depths only; a map of 3 × 2^bits entries for
// other values would be absurd (2^40) or unreadable.
inline bool IsPaletteDepth(int bits) {
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16;
}

inline bool IsBilevelCompression(int compression) {
    return compression == kCompressionCCITTRLE || compression == kCompressionCCITTT4 ||
           compression == kCompressionCCITTT6 || compression == kCompressionJBIG2;
}

inline bool HasPredictorStage(int compression) {
    return compression == kCompressionLZW || compression == kCompressionDeflate ||
           compression == kCompressionDeflateOld;
}

inline long long CeilDivide(long long value, long long divisor) {
    return (value + divisor - 1) / divisor;
}

}  // namespace TIFF::Fields
