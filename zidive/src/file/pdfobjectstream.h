// Object streams: streams of type ObjStm that hold several numbered objects
// (never streams, always generation 0) in their decoded data.
//
// The data begin with N pairs "object-number offset", the offsets counted
// from First; the values follow without "obj" framing. A CObjectStream decodes
// its stream once and keeps the decoded data as far as they were read; each
// object is parsed from them when the file asks for it, and again when it is
// loaded again. The data take a fraction of the memory of their parsed values,
// so a file whose objects are spread over many streams does not hold every
// value at once. Written, it collects the text of the objects stored into it
// in memory and writes itself, Flate-compressed, once the text passes a
// threshold or the file flushes it; until then its objects are read back from
// the collected text. The file owns its object streams and
// must keep one CObjectStream per stream number: loading refuses to start
// again while it runs, so that streams whose decoding needs objects of each
// other fail instead of recursing.
#pragma once

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "radeze/bsebufferedstream.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsestreams.h"
#include "zidive/object/pdfobject.h"

namespace PDF {

class CGenerator;
class CParser;

class CObjectStream : public CObjectPtr {
public:
    // Collected text beyond this many bytes is written at once: it bounds
    // the memory of a stream being collected while keeping enough objects
    // together for compression to pay.
    static constexpr long long m_nObjStmLengthThreshold = 15000;
    // Objects placed beyond this many decoded bytes are refused, and no
    // stream is decoded further: writers keep a few hundred small objects
    // in a stream, far below it, while a chain of expanding filters over a
    // few bytes could otherwise yield gigabytes.
    static constexpr long long kMaxDecodedBytes = 64LL << 20;

    struct CEntry {
        int nObjNumber;
        // Parsing the object failed (reported then): it is not parsed again.
        bool bFailed;
        // Relative to First; -1 when the header pair has no offset.
        long long nOffset;
    };

    // object: the numbered ObjStm stream.
    explicit CObjectStream(const CObjectPtr& object);
    CObjectStream(const CObjectStream&) = delete;
    CObjectStream& operator=(const CObjectStream&) = delete;
    virtual ~CObjectStream();

    // Decodes the stream as far as its header, once until it is unloaded;
    // true at once when it was decoded. A stream without objects is not
    // decoded. False for a stream that is not an entry in use of its file's
    // table, for a First of 0 with objects in the stream or a First beyond
    // the limit, and while the stream is being loaded already.
    bool Load();
    // Gives object (a numbered object) the value of entry index; empty when
    // the stream cannot be loaded or the entry does not hold that object.
    CObjectPtr LoadObject(const CObjectPtr& object, int index);
    // The decoded bytes kept since the last call: what keeping the stream
    // loaded costs.
    long long TakeDecodedBytes();
    // The file's numbered object of entry index (generation 0).
    CObjectPtr GetValue(int index) const;
    // Entries run from 0 to GetCount() - 1.
    int GetNext(int index) const { return index + 1; }
    int GetCount() const { return m_nCount; }
    // The object number of entry index; 0 outside the entries.
    int GetObjNumber(int index) const {
        return index >= 0 && index < m_nCount ? m_entries[static_cast<std::size_t>(index)].nObjNumber : 0;
    }
    int GetStreamNumber() const { return m_nStreamNumber; }
    // The index of the first entry of the object numbered number, -1 for
    // none: for a table whose index disagrees with the header. Searched in
    // an ordering of the entries made on first use.
    int FindIndex(int number);
    // Drops the decoded data, the collected text and the entries, and the
    // stream object's value; the next Load reads them again.
    void Unload();
    // Keeps only what loading the stream's objects again needs when its data
    // are decoded and smaller than a block: the data and the entries. The
    // reader and parser over the data are made anew by the next load, and
    // the stream object is let go of; a file of thousands of small streams
    // would otherwise hold them all.
    void KeepOnlyData();

    // Appends the value of object (a numbered object of the stream's file,
    // generation 0, no stream) to the collected text and records it in the
    // table as held here; an object stored again moves to the end. Writes
    // the stream when the text passes the threshold.
    bool StoreObject(const CObjectPtr& object);
    // Writes the collected objects as the stream's data and stores the
    // stream; with unload it is unloaded afterwards, also on failure. True
    // when nothing was collected.
    bool Flush(bool unload);
    // Objects are being collected and not yet written.
    bool IsCollecting() const { return m_pCollecting != nullptr; }

private:
    struct CCollecting;

    // Whether the file's table has the stream as an entry in use: a stream
    // that is itself compressed would be decoded through another object
    // stream, which may be this one.
    bool IsInUse() const;
    // The stream object again from the file, after KeepOnlyData let go of it.
    void TakeBackStreamObject();
    // Opens the decoded data; false when the stream has none.
    bool OpenDecodedData();
    // A parser over the decoded data, through the reader the load made
    // while it is there.
    std::unique_ptr<CParser> NewParser();
    // Reads up to count header pairs, stopping after the first that is not
    // two integers (its offset -1).
    void ReadHeader(long long count);
    void KeepSmallDataExactly();
    // The value of entry index read by parser (the keyword null the null
    // value); none when no value stands there, reported.
    std::optional<CObjectPtr> ParseEntry(CParser& parser, int index);
    void ReportBeyondLimit() const;
    // The value of entry index read from the data (or from the collected
    // text); none when it cannot be read, also when it could not before.
    std::optional<CObjectPtr> TakeValue(int index);
    // The place of the object numbered number, its entry moved to the end
    // when it has one already.
    CEntry& PlaceFor(int number);
    // The text of the entries' header pairs.
    std::string HeaderText() const;
    bool WriteStream();

    // The scalars first, packed: a file may hold tens of thousands of streams.
    int m_nStreamNumber;
    int m_nCount = 0;
    bool m_bLoading = false;
    // The data were decoded for their header, also when they could not be
    // or the header held no pair: a broken stream is not decoded again for
    // each of its objects asked for.
    bool m_bDecoded = false;
    std::vector<CEntry> m_entries;
    // (object number, index) of the entries in order; empty until FindIndex
    // needs it, and again once the entries change.
    std::vector<std::pair<int, int>> m_byNumber;
    long long m_nFirst = 0;
    // The decoded data as far as they were read, and the reader over them
    // that the header was read through, until the first parser takes it.
    ZAZ::CObjectPtr<ZAZ::CCachedInputStream> m_cache;
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> m_data;
    // The parser over the data, made by the first load of an object and
    // kept between loads while the data are; a load takes it for as long as
    // it parses.
    std::unique_ptr<CParser> m_pParser;
    // The decoded bytes TakeDecodedBytes told already.
    long long m_nCountedBytes = 0;
    CFile* m_pFile;
    // Writing, behind one pointer: a file reads thousands of streams and
    // writes few; null while nothing is collected.
    std::unique_ptr<CCollecting> m_pCollecting;
};

}  // namespace PDF
