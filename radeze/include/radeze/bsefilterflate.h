// Flate filters: zlib-format (or raw deflate) decompression and compression
// over byte streams, and the error they report.
//
// They show the pattern every codec filter follows:
// - a decoder is built on a source stream and an error context and holds a
//   reference to the source; reading yields decoded bytes until a read
//   delivers 0. Damage is reported as a CError (or subclass) through
//   IErrorContext::ReportError to the context given at construction, and the
//   bytes decoded before it are still delivered; nothing is thrown.
// - an encoder is built on a target stream; its encoded data is complete only
//   once its last reference is released, since the destructor writes the end.
// - a filter built on an absent or invalid stream is invalid and moves no
//   bytes.
// Flate reads and writes its underlying stream in blocks itself; the other
// codecs take bytes through CBufferedDecodeFilter / CBufferedEncodeFilter.
#pragma once

#include <memory>

#include "radeze/bseerror.h"
#include "radeze/bsefilter.h"

struct z_stream_s;

namespace ZAZ {

// A failed zlib call: the code is 0x8A110000 combined with the low 15 bits of
// the zlib result taken as a signed byte (Z_DATA_ERROR gives 0x8A117FFD).
class CFlateError : public CError {
public:
    explicit CFlateError(TPDFErrorCode code) : CError(code) {}
    CFlateError(const CFlateError&) = default;

    CFlateError* Clone() const override;
};

class CFlateDecodeFilter : public CDecodeFilter {
public:
    // raw reads headerless deflate data, otherwise the zlib format.
    CFlateDecodeFilter(IByteStream* source, IErrorContext* context, bool raw = false);
    ~CFlateDecodeFilter() override;

    // False without zlib state or after a zlib call failed.
    bool OnIsValid() const override;
    // False when zlib cannot start over or the source cannot be reset.
    bool OnReset() override;
    unsigned long OnGetPreferredBufferSize() const override;
    bool OnSynchronize() override;
    // Decoded bytes; 0 at the end of the data and when the source fails.
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;
    // As OnRead, but -1 when the source fails or is missing.
    long OnRead2(unsigned char* buffer, unsigned long count) override;

private:
    bool FillInput();
    // Handles a negative inflate result; false when decoding has to end.
    bool RecoverFromDamage(int result);
    void Report(int zlibResult);

    std::unique_ptr<unsigned char[]> m_inputBuffer;
    unsigned long m_inputBufferSize = 0;
    long long m_lastSourceRead = 0;
    std::unique_ptr<z_stream_s> m_zlib;
    // Negative for raw deflate data, as zlib takes them.
    int m_windowBits;
    int m_lastResult = 0;
    bool m_sourceEnded = false;
    // Looking for the next full-flush point after damaged data.
    bool m_searchingFlushPoint = false;
};

class CFlateEncodeFilter : public CEncodeFilter {
public:
    // raw writes headerless deflate data; fast compresses at level 1 instead
    // of zlib's default level.
    CFlateEncodeFilter(IByteStream* target, IErrorContext* context, bool raw = false, bool fast = false);
    // Completes the compressed data on the target; never throws.
    ~CFlateEncodeFilter() override;

    // False without a target, after a zlib call failed or once the target
    // stopped taking bytes.
    bool OnIsValid() const override;
    // The input bytes accepted; fewer than count when the target stops taking
    // compressed bytes or zlib fails, none after that.
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;

private:
    void Finish();
    // Hands a full output buffer to the target whole; false when it failed.
    bool FlushFullOutput();
    void Report(int zlibResult);

    std::unique_ptr<z_stream_s> m_zlib;
    std::unique_ptr<unsigned char[]> m_outputBuffer;
    unsigned long m_outputBufferSize = 0;
    int m_lastResult = 0;
    bool m_initialized = false;
    // The kind of state, for the thread to keep it for the next encoder.
    bool m_raw;
    bool m_fast;
};

}  // namespace ZAZ
