// CCITT fax filters: bilevel rows coded with modified Huffman (Group 3
// one-dimensional), modified READ (Group 3 two-dimensional) or modified
// modified READ (Group 4) coding.
//
// Both filters work on whole rows of packed pixels, one bit per pixel, the
// first pixel in the most significant bit, (Columns + 7) / 8 bytes a row.
// Without BlackIs1 white pixels are 1 bits. Rows are held as lists of run
// lengths, alternately white and black and beginning with white (a first run
// of 0 when the row begins with black).
//
// The decoder reports damaged data to its error context (codes 0x80300009 to
// 0x8030000D) and goes on decoding; rows cut short are completed with white.
// Reads and seeks may end inside a row: the rest of that row is kept for the
// next read. The encoder reports nothing; its data is complete only once its
// last reference is released.
#pragma once

#include <memory>

#include "radeze/bsebuffer.h"
#include "radeze/bsebufferedstream.h"

namespace ZAZ {

class CRowCarry;

// Decode parameters of the fax codings, with the defaults of their PDF keys.
class CCCITTParameters {
public:
    CCCITTParameters() = default;

    // < 0: every row two-dimensional (Group 4); 0: every row one-dimensional;
    // > 0: each row tagged as one- or two-dimensional.
    int m_k = 0;
    int m_columns = 1728;
    // Rows to decode; 0 when not fixed. Ignored with m_endOfBlock.
    int m_rows = 0;
    // Damaged one-dimensional rows that pass before one is reported.
    int m_damagedRowsBeforeError = 0;
    bool m_blackIs1 = false;
    // Without EOLs, every coded row begins on a byte boundary.
    bool m_encodedByteAlign = false;
    // Every coded row ends on a byte boundary (TIFF fill bits).
    bool m_rowAlign = false;
    // Rows are preceded by EOL codes.
    bool m_endOfLine = false;
    // The data end with an end-of-block pattern (RTC or EOFB).
    bool m_endOfBlock = true;
    // The first coded bit is the least significant bit of each byte.
    bool m_lsbFirst = false;
};

// A run list with room for a row's runs; it grows only as runs arrive, so
// that a huge Columns costs memory only for data actually present.
using TRunLine = CBuffer<int, false, 0>;

// What both fax filters keep: their parameters, the row size, the bit
// buffer (filled from its most significant end) and the run lists of the
// previous row (the reference line) and the current one (the coding line).
class CCCITTRowState {
protected:
    // Takes over the parameters and starts before the first row: the
    // reference line all white, the coding line and the bit buffer empty.
    void StartRows(const CCCITTParameters& parameters);
    // Whole rows near 8192 bytes (at least one row, at most Rows); 0 without
    // a row size.
    unsigned long RowsBufferSize() const;

    CCCITTParameters m_parameters;
    unsigned long m_bytesPerRow = 0;
    unsigned m_bits = 0;
    int m_bitCount = 0;
    TRunLine m_reference;
    TRunLine m_coding;
};

class CCCITTFaxDecodeFilter : public CBufferedDecodeFilter, private CCCITTRowState {
public:
    // parameters may be null (defaults). Given on a valid source, they are
    // normalised in place (Group 4 has no EOLs or damaged-row allowance; with
    // an end-of-block pattern Rows is ignored) and, for K above 1099 with
    // Columns 0, Columns is taken from the first row.
    CCCITTFaxDecodeFilter(IByteStream* source, CCCITTParameters* parameters, IErrorContext* context);
    ~CCCITTFaxDecodeFilter() override;

    // Columns > 0, no wider than the decoder's limit, and a readable source.
    bool OnIsValid() const override;
    // Rows × bytes per row when Rows is fixed, else -1.
    long long OnGetLength() const override;
    bool OnReset() override;
    // A whole number of rows near 8192 bytes (at least one row).
    unsigned long OnGetPreferredBufferSize() const override;
    bool OnSynchronize() override;
    // Decoded rows, the last one possibly in part; the part of the buffer
    // left at the end of the data is filled with black. Returns the bytes
    // delivered.
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

private:
    // Results of DecodeRun besides run lengths.
    static constexpr int kNoRun = -1;
    static constexpr int kUncompressed = -2;

    int ReadByte();
    // Tops the bit buffer up to n bits as far as the data go; true when held.
    bool NeedBits(int n);
    unsigned PeekBits(int n) const { return m_bits >> (32 - n); }
    void DropBits(int n);
    void DropToByteBoundary() { DropBits(m_bitCount % 8); }
    // The next 12 bits are an EOL or zero fill ahead of one.
    bool AtEolOrFill();
    // The next 12 bits are an EOL.
    bool EolFollows();
    // Drops bits up to an EOL or its fill; false when the data end first.
    bool SkipToEol();
    // Consumes fill bits and the EOL after them; false when the data end.
    bool ConsumeEol();
    void Report(TPDFErrorCode code);
    void ReportDamagedRow(TPDFErrorCode code);

    void TakeOverParameters(CCCITTParameters* parameters);
    void DetectColumns(CCCITTParameters* parameters);
    void Restart();

    int DecodeRun(bool white);
    void AddRun(int& position, int run);
    bool NextRunIsWhite() const;
    void AddPixels(int& position, bool white, int count);
    // True when run decoding goes on after uncompressed mode.
    bool DecodeUncompressed(int& position, bool twoDimensional);

    // Decodes the next row into `row`; false at the end of the rows.
    bool DecodeRow(unsigned char* row);
    // False when the data ended before a row could start.
    bool StartRow();
    bool ChooseTwoDimensional(bool& twoDimensional);
    void DecodeOneDimensionalRow(int& position);
    void DecodeTwoDimensionalRow(int& position);
    void DecodeModeExtension(int& position);
    bool CompleteRow(int position);
    void WriteRow(unsigned char* row) const;
    unsigned char BlackByte() const { return m_parameters.m_blackIs1 ? 0xFF : 0x00; }

    long long m_rowsDecoded = 0;
    long long m_damagedRows = 0;
    std::unique_ptr<CRowCarry> m_carry;
};

class CCCITTFaxEncodeFilter : public CBufferedEncodeFilter, private CCCITTRowState {
public:
    // parameters may be null (defaults). For K < 0 the caller's record loses
    // its row alignment and EOL flags, which Group 4 does not have.
    CCCITTFaxEncodeFilter(IByteStream* target, CCCITTParameters* parameters, IErrorContext* context);
    // Writes the end of the coded data (alignment, RTC or EOFB, last bits).
    ~CCCITTFaxEncodeFilter() override;

    // Columns > 0 and a writable target.
    bool OnIsValid() const override;
    // A whole number of rows near 8192 bytes (at least one row).
    unsigned long OnGetPreferredBufferSize() const override;
    // Codes the whole rows in data and returns their bytes; a partial row is
    // not accepted (write it again with its rest).
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;

private:
    void PutBits(unsigned code, int length);
    void Align();
    void PutEol();
    void ReadRow(const unsigned char* row, bool blackIs1);
    void EncodeRun(int run, bool white);
    void EncodeOneDimensional();
    void EncodeTwoDimensional();

    long long m_rowsEncoded = 0;
};

}  // namespace ZAZ
