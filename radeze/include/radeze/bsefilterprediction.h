// Predictor filters: undo the PNG (10 to 15, each row naming its own
// algorithm) and TIFF (2) predictors of the DecodeParms Predictor, Colors,
// BitsPerComponent and Columns, on top of a Flate or LZW decoder.
//
// The decoder has no error context: unsupported parameters and row tags are
// logged at error level on the "radeze" logger. Unsupported parameters make it
// deliver nothing; a row with an unknown PNG tag is delivered as read.
#pragma once

#include <memory>

#include "radeze/bsebufferedstream.h"

namespace ZAZ {

class CPredictionParameters {
public:
    CPredictionParameters() = default;

    int m_predictor = 1;
    int m_colors = 1;
    int m_columns = 1;
    int m_bitsPerComponent = 8;
};

class CPredictionDecodeFilter : public CBufferedDecodeFilter {
public:
    // Rows longer than this are refused (nothing is delivered): far above any
    // real image row, it keeps hostile parameters from exhausting memory.
    static constexpr unsigned long kMaxRowLength = 1ul << 26;

    // parameters may be null (the defaults, which pass the data through); they
    // are copied.
    CPredictionDecodeFilter(IByteStream* source, CPredictionParameters* parameters);
    ~CPredictionDecodeFilter() override;

    // Starts again at the first row, above an all-zero previous row.
    bool OnReset() override;
    // A whole number of rows, near 8192 bytes.
    unsigned long OnGetPreferredBufferSize() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

private:
    bool IsPng() const;
    unsigned long ComputeRowLength() const;
    // Reads and decodes the next row into the row buffer; false when no row
    // follows or the parameters are not supported.
    bool DecodeRow();
    // Reads up to one row; the bytes the source no longer had are zeros.
    unsigned long ReadRow();
    bool UndoTiff();
    void UndoPng(int tag);
    unsigned long TakeFromRow(unsigned char* buffer, unsigned long count);

    CPredictionParameters m_parameters;
    unsigned long m_rowLength = 0;
    std::unique_ptr<unsigned char[]> m_row;
    std::unique_ptr<unsigned char[]> m_previousRow;
    // Undelivered bytes of the row buffer: from the cursor to the row end.
    unsigned long m_cursor = 0;
    unsigned long m_rowEnd = 0;
};

// Kept for the filter set's symmetry: no predictor is applied when writing,
// and every write accepts nothing.
class CPredictionEncodeFilter : public CBufferedEncodeFilter {
public:
    CPredictionEncodeFilter(IByteStream* target, CPredictionParameters* parameters);

    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;
};

}  // namespace ZAZ
