// Images and pages of TIFF files.
//
// Reading a directory turns its entries into typed attributes (plain fields
// that writers set directly); OnIsValid then says whether the samples can be
// decoded. Sizes are computed in 64 bits and bounded per side, tables are
// sized by the values the file actually holds, so a hostile directory is
// refused rather than trusted. Decoded samples come as rows from the top
// (GetSamples); data that a PDF file can embed unchanged is handed out still
// compressed (GetCompressedStream).
//
// Subsampled YCbCr data (photometric 6, not JPEG) is stored in block rows:
// ceil(width / h) blocks of h × v luma values, Cb and Cr, each block row
// covering v pixel rows. For such images a stored row (GetStride, the row of
// the sample streams) is one block row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cvrntiff/tifdictionary.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"

namespace TIFF {

class CDocument;
class CJPEGCopier;

// Takes over a new reference that an operation handed out.
template <class T>
ZAZ::CObjectPtr<T> Adopt(T* object) {
    ZAZ::CObjectPtr<T> held;
    held.Attach(object);
    return held;
}

// Compressions (tag 259).
enum : int {
    kCompressionNone = 1,
    kCompressionCCITTRLE = 2,
    kCompressionCCITTT4 = 3,
    kCompressionCCITTT6 = 4,
    kCompressionLZW = 5,
    kCompressionOldJPEG = 6,
    kCompressionJPEG = 7,
    kCompressionDeflate = 8,
    kCompressionPackBits = 32773,
    kCompressionDeflateOld = 32946,
    kCompressionJPEG2000 = 34712,
    kCompressionJBIG2 = 34715,
};

// SampleFormat (339): how the bits of a sample are to be read.
enum : int {
    kSampleFormatUnsigned = 1,
    kSampleFormatSigned = 2,
    kSampleFormatFloat = 3,
};

// Photometric interpretations (tag 262).
enum : int {
    kWhiteIsZero = 0,
    kBlackIsZero = 1,
    kRGB = 2,
    kPalette = 3,
    kTransparencyMask = 4,
    kSeparated = 5,
    kYCbCr = 6,
    kCIELab = 8,
};

// 0 unspecified, 1 associated alpha, 2 unassociated alpha.
using TExtraSamples = int;
// Image classes 0 to 10 (see SetClass and GetClass).
using TClass = int;

// The one error code of the TIFF layer, here for sample data that could not
// be decoded whole (the rows are completed with zeros).
inline constexpr TPDFErrorCode kDamagedSamples = kInvalidEntryType;

class CImage : public ZAZ::CObject {
public:
    // Widths and heights above this are refused: about 40 times the side of
    // an A0 page scanned at 2400 dpi, it keeps row and table sizes computed
    // from file values far from overflow and from unbounded allocations.
    static constexpr long long kMaxSide = 1 << 22;
    // Tiles are at most this wide and long: a band of tiles is buffered.
    static constexpr long long kMaxTileSide = 1 << 16;
    // A band of tiles (or a buffered row) above this many bytes is refused;
    // it is the memory one decoding stream may take.
    static constexpr long long kMaxBufferBytes = 1LL << 28;
    // Sample widths above 64 bits exist in no TIFF writer.
    static constexpr int kMaxBitsPerSample = 64;
    static constexpr int kMaxExtraSamples = 32;
    static constexpr int kMaxSubImages = 20;

    // A blank image bound to a document (not owned), whose error context its
    // directory and decoders report to.
    explicit CImage(CDocument* document);
    ~CImage() override;

    // Reads the directory at the offset and fills the attributes; false
    // without a document, when the directory cannot be read, or when an
    // old-style JPEG image of 3 samples cannot be rebuilt.
    bool Read(long long offset);
    // Writes the image's data (the samples source as one strip, or JPEG data)
    // and its directory to the document's output, unless the directory has a
    // file offset already (read from a file or written before: then true).
    // False for an invalid image, a JPEG image without samples source or one
    // whose data hold no strip, a failed strip or a failed directory write.
    virtual bool Write();
    // Appends the next strip at an even output position: rows of GetStride()
    // bytes encoded here in the image's compression when `raw`, else one
    // strip already compressed, copied unchanged. The first call fixes the
    // strip count from the rows per strip (0: one strip). A JPEG image keeps
    // its one strip as samples source for Write. False for a null stream, a
    // full strip list, a stream that cannot be reset, a failed copy, and a
    // JPEG image given more than one strip (it cannot be stored as such).
    bool WriteStrip(ZAZ::IByteStream* data, bool raw);
    // Fills this image from the source: its compressed data when it hands
    // them out and `decode` is false, else its decoded samples. False for a
    // null source.
    bool Copy(const CImage* source, bool decode);

    virtual const int* GetColorMap() const { return m_colorMap.empty() ? nullptr : m_colorMap.data(); }
    // Entries of the colour map (3 × 2^bits when there is one).
    int GetColorMapSize() const { return static_cast<int>(m_colorMap.size()); }
    virtual double GetXResolution() const { return m_xResolution; }
    virtual double GetYResolution() const { return m_yResolution; }
    virtual int GetWidth() const { return m_width; }
    virtual int GetHeight() const { return m_height; }
    virtual int GetSamplesPerPixel() const { return m_samplesPerPixel; }
    virtual int GetBitsPerSample() const { return m_bitsPerSample; }
    virtual int GetExtraSampleCount() const { return m_extraSampleCount; }
    virtual int GetPhotometric() const { return m_photometric; }
    virtual int GetCompression() const { return m_compression; }
    virtual const TExtraSamples* GetExtraSamples() const { return m_extraSamples; }
    // Decoded samples: rows from the top, each GetStride bytes; null when the
    // image is not valid or its compression has no decoder. Damaged strips
    // and tiles give rows completed with zeros and a report.
    virtual ZAZ::IByteStream* GetSamples() const;
    // Whether samples wider than a byte come from GetSamples most significant
    // byte first: they come in the file's byte order, but JPEG 2000 data
    // decode to that order whatever the file's.
    virtual bool HasBigEndianSamples() const;
    // The data of a CCITT Group 4, JPEG, JPEG 2000 or JBIG2 image with one
    // strip or tile, or the rebuilt stream of an old-style JPEG image, when a
    // trial decoding finds it whole; else null.
    virtual ZAZ::IByteStream* GetCompressedStream() const;
    virtual ZAZ::IByteStream* GetXMPPacket() const { return GetStream(kTagXMP); }
    virtual ZAZ::IByteStream* GetICCProfile() const { return GetStream(kTagICCProfile); }
    // A window on the bytes of the entry (its count in bytes), or null.
    virtual ZAZ::IByteStream* GetStream(TTag tag) const;

    bool OnIsValid() const override;
    // Why the image is not valid, in a few words ("compression 34892 at 8
    // bits a sample"); empty for a valid image.
    std::string GetInvalidity() const;
    TClass GetClass() const;
    void SetClass(TClass imageClass);
    // Bytes of one stored row (one block row of subsampled YCbCr data); 0
    // when width, depth or samples are out of range.
    long long GetStride() const;
    // Bytes of a stored row of `width` pixels of one plane (all samples for
    // chunky data).
    long long GetRowBytes(long long width) const;
    // Stored rows that hold `rows` pixel rows (block rows for YCbCr).
    long long GetStoredRows(long long rows) const;
    // YCbCrSubSampling when it holds two values of 1, 2 or 4; (1, 1) for
    // images that are not subsampled YCbCr; (0, 0) for invalid values.
    void GetSubsampling(int& h, int& v) const;
    void SetExtraSamples(const TExtraSamples* kinds, int count);

    // A new 16-bit integer stream over samples of this image (a new
    // reference).
    ZAZ::IByteStream* GetIntegerSamples(ZAZ::IByteStream* samples) const;
    // A new decode chain over one strip or tile of compressed data, or null
    // when the compression has no decoder here.
    ZAZ::IByteStream* GetDecompressedStream(ZAZ::IByteStream* compressed) const;
    // A window on the compressed bytes of the strip or tile (a new
    // reference), or null when it is empty or lies beyond the file.
    ZAZ::IByteStream* GetChunkWindow(std::uint32_t offset, std::uint32_t byteCount) const;
    // Reports damaged sample data to the document's error context.
    void ReportDamage() const;
    bool IsBigEndian() const;
    ZAZ::IErrorContext* GetErrorContext() const;

    // Up to `maximum` values of the entry, bounded by what the file holds;
    // none without the entry or when they cannot be read.
    std::vector<int> GetValues(TTag tag, int maximum) const;

    // Writes the stream's bytes at the output's position and adds an entry
    // (tag, type) whose count is their number and whose value is where they
    // start; false for a stream that is missing, invalid or cannot be reset.
    virtual bool SetStream(TTag tag, TType type, ZAZ::IByteStream* stream);
    virtual bool SetXMPPacket(ZAZ::IByteStream* stream) { return SetStream(kTagXMP, kTypeByte, stream); }
    virtual bool SetICCProfile(ZAZ::IByteStream* stream) {
        return SetStream(kTagICCProfile, kTypeUndefined, stream);
    }
    // Records the other image's directory as a sub-image (at most
    // kMaxSubImages) or as the next directory; false for a null image.
    bool AddSubImage(const CImage* image);
    bool SetNextImage(const CImage* image);
    // Images read at a sub-image offset or the next directory (new
    // references), or null.
    CImage* GetSubImage(int index) const;
    CImage* GetNextImage() const;

    CDictionary& GetDictionary() { return m_dictionary; }
    const CDictionary& GetDictionary() const { return m_dictionary; }
    CDocument* GetDocument() const { return m_document; }

    static constexpr TTag kTagXMP = 700;
    static constexpr TTag kTagICCProfile = 34675;

    // Fields in file terms; offsets and byte counts are unsigned 32-bit values
    // kept in signed integers.
    CDictionary m_dictionary;
    CDocument* m_document;
    double m_xResolution = 0;
    double m_yResolution = 0;
    double m_xPosition = 0;
    double m_yPosition = 0;
    std::vector<int> m_stripOffsets;
    std::vector<int> m_stripByteCounts;
    std::vector<int> m_tileOffsets;
    std::vector<int> m_tileByteCounts;
    // All red values, then all green, then all blue; 16-bit components.
    std::vector<int> m_colorMap;
    int m_width = 0;
    int m_height = 0;
    int m_samplesPerPixel = 0;
    int m_extraSampleCount = 0;
    int m_bitsPerSample = 0;
    int m_stripCount = 0;
    int m_tileCount = 0;
    int m_tileWidth = 0;
    int m_tileLength = 0;
    int m_rowsPerStrip = 0;
    int m_t4Options = 0;
    int m_t6Options = 0;
    int m_jpegQuality = 80;
    int m_pageNumber = -1;
    int m_pageCount = 0;
    int m_newSubfileType = 0;
    std::uint32_t m_subImageOffsets[kMaxSubImages] = {};
    int m_subImageCount = 0;
    int m_imageLayer[2] = {0, 0};
    int m_resolutionUnit = 0;
    int m_fillOrder = 0;
    int m_predictor = 0;
    int m_photometric = 0;
    int m_compression = 0;
    int m_orientation = 0;
    // SampleFormat's first value; unsigned integers without it.
    int m_sampleFormat = kSampleFormatUnsigned;
    TExtraSamples m_extraSamples[kMaxExtraSamples] = {};
    int m_planarConfiguration = 0;
    // What Write stores: decoded rows when m_rawSamples, else data in the
    // image's compression.
    ZAZ::CObjectPtr<ZAZ::IByteStream> m_samplesSource;
    bool m_rawSamples = false;
    // Raw rows (of m_samplesSource or WriteStrip) hold samples wider than a
    // byte most significant byte first; else least, as the file stores them.
    // They are turned into the order the stored data take exactly once, here.
    bool m_samplesBigEndian = false;
    int m_stripsWritten = 0;

private:
    int GetValue(TTag tag) const;
    double GetReal(TTag tag) const;
    // Reads both arrays, as many values as the file holds of both.
    void ReadChunkArrays(TTag offsetsTag, TTag countsTag, std::vector<int>& offsets,
                         std::vector<int>& counts);
    void ReadSamplesLayout();
    void ReadColorMap();
    void ReadStrips();
    void ReadTiles();
    void ReadRowsPerStrip();
    void ReadPlacement();
    bool ReadCompression();
    // The colour layout of JPEG data whose directory does not say it.
    void ReadJPEGLayout();
    bool HasValidSamples() const;
    bool HasValidLayout() const;
    bool IsCompressionAllowed() const;
    bool IsPredictorSupported() const;
    // The single strip or, failing that, the single tile as a window.
    ZAZ::IByteStream* GetSingleChunk() const;
    // The data GetCompressedStream hands out once they decode on trial.
    ZAZ::IByteStream* GetEmbeddableCandidate() const;
    ZAZ::IByteStream* GetLayoutStream() const;
    // The encoder of a strip of `rows` raw rows in the image's compression
    // in front of the sink (a new reference), or the sink itself when none
    // applies. Coders that store a height store the strip's: each strip is
    // an image of its own.
    ZAZ::IByteStream* NewStripEncoder(ZAZ::IByteStream* sink, int rows) const;
    // Fixes the strip count and allocates the strip tables on first use;
    // false for a height out of range.
    bool PrepareStrips();
    bool EncodeStrip(ZAZ::IByteStream* data, long long start);
    // Writes the JPEG data of a JPEG image and adds their tags.
    bool WriteJPEGData();
    // The samples encoded as JPEG data (a new reference), or null.
    ZAZ::IByteStream* EncodeJPEG(ZAZ::IByteStream* samples);
    // Tags of the directory: those of JPEG data from the copier's record,
    // those of the strips, and those every image gets.
    bool AddJPEGTags(const CJPEGCopier& copier);
    bool AddStripTags();
    bool AddPlacementTags();
    bool AddExtraSampleTags();
    bool AddCommonTags();
    bool AddShorts(TTag tag, int count, const int* values);
    bool AddLongs(TTag tag, int count, const int* values);
    bool AddRational(TTag tag, double value);
};

// An image that is a page of its document.
class CPage : public CImage {
public:
    explicit CPage(CDocument* document) : CImage(document) {}

    // Writes the image and links its directory into the document's chain.
    bool Write() override;
};

}  // namespace TIFF
