// Bases of the byte streams that stand on another byte stream (their
// underlying stream): decoders and windows read from it, encoders and writers
// write into it.
//
// A filter holds a reference to its underlying stream for its whole life;
// stacking filters means passing one as the underlying stream of the next.
// An encode filter writes its closing bytes when its last reference is
// released, so encoded data is complete only then. A target that stops taking
// bytes fails an encode filter for good: that is reported once (0x80300061)
// to the error context, and the filter is invalid from then on. Otherwise the
// bases report no errors of their own; derived codecs report malformed data to
// the error context given at construction (kept without a reference). Writing to a decode filter and
// reading from an encode filter log an error on the "radeze" logger and do
// nothing.
#pragma once

#include "radeze/bseobject.h"
#include "radeze/bsestream.h"

namespace ZAZ {

class IErrorContext;

using IByteStream = IBasicStream<unsigned char>;

class CFilter : public CObject, public IBasicStream<unsigned char> {
public:
    // Takes a reference to `stream` (none when it is missing); the length
    // starts as the stream's length when it is valid, else 0.
    CFilter(IByteStream* stream, IErrorContext* context);
    // The same with the length given, the stream not asked for its own.
    CFilter(IByteStream* stream, IErrorContext* context, long long length);

    using IBasicStream<unsigned char>::IsValid;

    bool OnIsValid() const override;
    bool OnIsSeekable() const override;
    long long OnGetLength() const override;
    bool OnSkip(unsigned long count) override;
    bool OnReset() override;
    long long OnTell() const override;
    bool OnSeek(long long position) override;
    unsigned long OnGetPreferredBufferSize() const override;
    // The stream's answers when the filter passes its bytes through
    // unchanged; otherwise not a file.
    bool OnIsFile() const override;
    const char* OnGetFileName() const override;

protected:
    // Missing streams are never called through: a member call on one would be
    // undefined even though the wrappers would answer for it.
    bool HasStream() const { return IsValidPointer(m_stream); }

    CObjectPtr<IByteStream> m_stream;
    // What the position counts is the derived class's business (bytes
    // delivered, bytes accepted, a window's offset).
    long long m_position = 0;
    long long m_length = 0;
    IErrorContext* m_context;
    // Set by filters that pass the bytes through unchanged (buffering,
    // independent cursors), which show their stream's file.
    bool m_passesBytesThrough = false;
};

// An independent cursor on a shared stream: every read and write first moves
// the underlying stream to the filter's own position. It may carry a file
// name of its own (the address a stream was fetched from).
class CDelegateFilter : public CFilter {
public:
    CDelegateFilter(IByteStream* stream, const char* name);
    ~CDelegateFilter() override;

    bool OnIsSeekable() const override;
    long long OnGetLength() const override;
    bool OnSkip(unsigned long count) override;
    bool OnSeek(long long position) override;
    // Its own name when it has one, else the stream's.
    const char* OnGetFileName() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;
    IByteStream* OnDuplicate() override;

private:
    char* m_fileName = nullptr;
};

// Base of read-only filters that decode their underlying stream. Seeking
// forward decodes and discards, seeking backward starts over.
class CDecodeFilter : public CFilter {
public:
    CDecodeFilter(IByteStream* source, IErrorContext* context);

    // Consumes the encoded data up to its end marker; true when found.
    bool Synchronize() { return IsValidPointer(this) && OnSynchronize(); }

    bool OnIsSeekable() const override;
    long long OnGetLength() const override;
    bool OnSkip(unsigned long count) override;
    bool OnReset() override;
    bool OnSeek(long long position) override;
    virtual bool OnSynchronize();
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;

protected:
    // Set by the decoder when its encoded data has ended.
    bool m_endOfData = false;
};

// Base of write-only filters that encode into their underlying stream; the
// derived destructor writes whatever the format needs at its end.
class CEncodeFilter : public CFilter {
public:
    CEncodeFilter(IByteStream* target, IErrorContext* context);

    // False once the target has failed.
    bool OnIsValid() const override;
    bool OnIsSeekable() const override;
    // The number of bytes accepted so far.
    long long OnGetLength() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

protected:
    // Writes all the bytes to the target, in as many calls as it needs; false
    // when it stops taking them, and at once after any earlier failure.
    bool WriteToTarget(const unsigned char* data, unsigned long count);
    // The target has failed: reported the first time, nothing is written
    // after it (bytes the target took in part cannot be sent again).
    void FailTarget();
    bool HasFailed() const { return m_failed; }

private:
    bool m_failed = false;
};

}  // namespace ZAZ
