// Streams that present other streams differently.
//
// CEmbeddedStream is a window onto a range of another stream, addressed from
// 0: the underlying stream is sought to the window's offset plus its own
// position before every access, so windows may share one stream.
//
// CCompoundStream reads several streams one after the other as one stream,
// optionally joined by a fixed separator. Seeking backward inside the current
// part seeks or re-reads that part; before it, the whole stream starts over.
// Seeking and skipping across parts need the parts' lengths.
//
// CInterleaverStream reads its sub-streams in parallel and interleaves them
// byte by byte (first byte of each, then the second of each, ...).
//
// CCachedInputStream keeps everything it read from its source in memory, so a
// stream that can only be read forward can be read again and sought freely.
// Once a valid source has ended, the cache holds all of it and lets go of the
// source (a chain of decoders with their buffers and state). CCachedInputReader
// reads a cache through its own blocks as windows, copying nothing, so that
// seeking to scattered places costs no refill.
//
// All of them hold a reference to every stream they stand on (the cached
// stream until its source ends). Nothing is
// reported: failures show in the results, except that the cached stream
// throws the static out-of-memory error when its cache cannot grow.
#pragma once

#include <vector>

#include "radeze/bsebuffer.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bsefilter.h"
#include "radeze/bsememorystream.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"

namespace ZAZ {

class CEmbeddedStream : public CFilter {
public:
    // A window of `length` bytes from `offset` in `stream`, cut to what the
    // stream holds when its length is known. A length of 0 reaches to the end
    // of the stream (-1, not known, when the stream's length is not known).
    CEmbeddedStream(IByteStream* stream, long long offset, long long length);
    // A window of `length` bytes (above 0) that the caller found within
    // `stream`, as a parser that read the end of the window there: its
    // length is taken as it stands, without asking for the stream's, which
    // for a file is a call to the system for each of its thousands of
    // streams.
    struct CFoundWithin {};
    CEmbeddedStream(IByteStream* stream, long long offset, long long length, CFoundWithin);

    // The stream's preferred size for a window of known length; 1 otherwise,
    // so that a buffered reader never reads beyond an open-ended window.
    unsigned long OnGetPreferredBufferSize() const override;
    // Read2 gives -1 when the underlying stream refuses the seek or the read.
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;
    long OnRead2(unsigned char* buffer, unsigned long count) override;
    // Writing past the window's end extends the window.
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;

private:
    long long m_offset;
};

class CCompoundStream : public CObject, public IBasicStream<unsigned char> {
public:
    // A non-null `separator` (zero-terminated) is put between every two parts.
    explicit CCompoundStream(const char* separator = nullptr);

    using IBasicStream<unsigned char>::IsValid;

    // Appends `stream` (index -1) or inserts it before the part of that
    // index. False for a missing or invalid stream and for an index that
    // names no part.
    bool OnAddStream(IByteStream* stream, int index = -1);

    bool OnIsValid() const override;
    long long OnGetLength() const override;
    bool OnIsSeekable() const override;
    bool OnReset() override;
    bool OnSkip(unsigned long count) override;
    long long OnTell() const override;
    bool OnSeek(long long position) override;
    unsigned long OnGetPreferredBufferSize() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

private:
    void InsertElements(size_t element, IByteStream* stream);
    void GrowLength(IByteStream* stream);
    // Makes the element at the next index current, its reading starting at
    // `partStart` of the compound stream.
    void EnterNextElement(long long partStart);
    bool SkipToEnd();
    long long CurrentLeft() const;

    // The parts in reading order, with the separator between every two.
    std::vector<CObjectPtr<IByteStream>> m_elements;
    CObjectPtr<IByteStream> m_current;
    long long m_partStart = 0;
    long long m_position = 0;
    long long m_length = 0;
    size_t m_nextIndex = 0;
    // One memory stream shared by every separator element.
    CObjectPtr<CMemoryStream> m_separator;
};

class CInterleaverStream : public CObject, public IBasicStream<unsigned char> {
public:
    CInterleaverStream() = default;

    using IBasicStream<unsigned char>::IsValid;

    // Appends a sub-stream of `size`-bit samples; only 8 is supported.
    bool OnAddStream(IByteStream* stream, unsigned long size);

    bool OnIsValid() const override;
    long long OnGetLength() const override;
    bool OnIsSeekable() const override;
    bool OnReset() override;
    long long OnTell() const override;
    bool OnSeek(long long position) override;
    unsigned long OnGetPreferredBufferSize() const override;
    // Asks every sub-stream for count / k bytes (k sub-streams) and returns k
    // times the most any delivered. Sub-streams that delivered fewer leave
    // zero bytes in their places; the inconsistency is logged.
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

private:
    std::vector<CObjectPtr<IByteStream>> m_streams;
    long long m_position = 0;
    long long m_length = 0;
    // What each sub-stream delivered into, and how much, in the last read.
    CBuffer<unsigned char, false, 8> m_scratch;
    CBuffer<unsigned long, false, 8> m_delivered;
};

class CCachedInputStream : public IBasicStream<unsigned char>, public CObject {
public:
    // Takes a reference to `source`; the cache's blocks have the source's
    // preferred size.
    explicit CCachedInputStream(const CObjectPtr<IByteStream>& source);
    ~CCachedInputStream() override;
    CCachedInputStream(const CCachedInputStream&) = delete;
    CCachedInputStream& operator=(const CCachedInputStream&) = delete;

    using IBasicStream<unsigned char>::IsValid;

    bool OnIsValid() const override;
    // -1 until the source has ended when the source did not know its length.
    long long OnGetLength() const override;
    bool OnIsSeekable() const override;
    bool OnReset() override;
    bool OnSkip(unsigned long count) override;
    long long OnTell() const override;
    // A position beyond the data puts the stream at the end of the data and
    // gives false; the end itself is a valid position.
    bool OnSeek(long long position) override;
    unsigned long OnGetPreferredBufferSize() const override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;

    // The bytes read from the source and kept so far.
    unsigned long long GetCachedLength() const { return m_cached; }
    // The cached block holding position, read from the source as far as
    // needed, with the position of its first byte and the bytes it holds;
    // null beyond the data. A block stays where it is while the cache lives.
    const unsigned char* GetBlock(unsigned long long position, unsigned long long& start,
                                  unsigned long& length);

private:
    // Reads the source on until `blocks` blocks are cached or it ends.
    void CacheBlocks(unsigned long long blocks);
    void AppendBlock();
    bool FillBlock(unsigned long long index);
    // The blocks that reading up to `end` needs.
    unsigned long long BlocksFor(unsigned long long end) const;

    unsigned char** m_blocks = nullptr;
    unsigned long long m_cached = 0;
    unsigned long long m_blockSize = 1;
    unsigned long long m_blockCount = 0;
    unsigned long long m_tableCapacity = 0;
    long long m_position = 0;
    CObjectPtr<IByteStream> m_source;
    long long m_length = 0;
    bool m_sourceEnded = false;
    // The source ended valid and was let go of.
    bool m_sourceReleased = false;
};

// Reads a cached input stream, holding a reference to it, with its blocks as
// the windows.
class CCachedInputReader : public CBufferedInputStream {
public:
    explicit CCachedInputReader(const CObjectPtr<CCachedInputStream>& cache, bool bigEndian = false);
    CCachedInputReader(const CCachedInputReader&) = delete;
    CCachedInputReader& operator=(const CCachedInputReader&) = delete;

    bool OnIsValid() const override;
    bool OnFill() override;

private:
    CCachedInputStream* m_cache;
};

}  // namespace ZAZ
