// TIFF files: opened for reading in either byte order, or started for writing
// as a new little-endian file to which pages are appended.
//
// Reading walks the chain of image file directories lazily: pages are found by
// number and counted by following next-directory offsets, reading only each
// directory's entry count and next offset. Every directory offset met is
// remembered with its page number, so a chain that loops back ends at the last
// directory before the repetition; an unreadable directory or an offset past
// the end ends it too. Damage is never reported: the page count is what was
// found before it. Only classic TIFF (version 42, 32-bit offsets) is read.
//
// Writing lays out header, then per page its data, its out-of-line values and
// its directory, each directory linked from the one before (or the header) as
// soon as it is written (UpdateIFDOffset); nothing is written twice but those
// links. The stream is borrowed with a reference; it must start out empty.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "cvrntiff/tifpage.h"
#include "radeze/bsebufferedstream.h"
#include "radeze/bseerrorcontext.h"

namespace TIFF {

class CDocument : public ZAZ::CObject {
public:
    // Opens the stream for reading, or starts a new file on it for writing.
    // A file that cannot be read, and a missing stream, leave the document
    // invalid. The error context (not owned) receives the pages' reports.
    CDocument(ZAZ::IByteStream* stream, ZAZ::IErrorContext* context, bool forWriting);
    ~CDocument() override;

    // Reading: a first directory was found. Writing: the output is usable.
    bool OnIsValid() const override;

    // Number of directories in the chain, found once and then remembered; -1
    // when the header was refused or no page was linked into a new file yet.
    virtual int GetPageCount();
    // Page n (1-based) read with its directory, or null. The document keeps
    // it until the next GetPage; a caller keeping it longer adds a reference.
    virtual CPage* GetPage(int number);
    // A new empty page for writing (reference count 0: the caller owns it).
    virtual CPage* CreatePage();

    // Moves the cursor to page n; true when its directory exists.
    bool SetPage(int number);
    // The next-directory offset of the directory at the offset, 0 at the end
    // of the chain, -1 when the directory cannot be read.
    long long SkipDictionary(long long offset);
    // The offset when it lies within the input (its end included), else 0.
    long long ValidateOffset(long long offset) const;
    // Links the directory just written at the offset into the chain: the
    // previous directory's next field (or the header's) receives it. False
    // without an output, for an offset beyond 32 bits or when the output
    // refuses the patch.
    bool UpdateIFDOffset(long long offset);

    ZAZ::CBufferedInputStream* GetInput() const { return m_input; }
    // The stream a file is read from, beneath the buffered input.
    ZAZ::IByteStream* GetStream() const { return m_stream; }
    ZAZ::CBufferedOutputStream* GetOutput() const { return m_output; }
    ZAZ::IErrorContext* GetErrorContext() const { return m_context; }

private:
    void OpenForReading(ZAZ::IByteStream* stream);
    void StartForWriting(ZAZ::IByteStream* stream);
    // One step of the walk from the current page to the next; false when the
    // chain ended (the page count is then stored).
    bool Step();
    // Moves the cursor to the page whose directory is at `next`, checking it
    // for a loop; false when the chain ends there.
    bool Advance(long long next);
    bool EndChain(int pages);

    // Directory offset -> number of the page whose directory lies there.
    std::unordered_map<std::uint64_t, int> m_pageMap;
    ZAZ::CObjectPtr<ZAZ::IByteStream> m_stream;
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> m_input;
    ZAZ::CObjectPtr<ZAZ::CBufferedOutputStream> m_output;
    ZAZ::CObjectPtr<CPage> m_currentPage;
    long long m_firstOffset = 0;
    // Writing: where the offset of the next directory written goes.
    long long m_patchPosition = 0;
    long long m_currentOffset = 0;
    int m_pageCount = 0;  // 0 while not known
    int m_currentNumber = 0;
    bool m_forWriting;
    ZAZ::IErrorContext* m_context;
};

}  // namespace TIFF
