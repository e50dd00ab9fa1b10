// Object streams: streams of type ObjStm that hold several numbered objects
// (never streams, always generation 0) in their decoded data.
//
// The data begin with N pairs "object-number offset", the offsets counted
// from First; the values follow without "obj" framing. A CObjectStream decodes
// its stream once, keeps the decoded data in memory and parses single objects
// out of it when the file asks for them. The file owns its object streams and
// must keep one CObjectStream per stream number: loading refuses to start
// again while it runs, so that streams whose decoding needs objects of each
// other fail instead of recursing.
#pragma once

#include <vector>

#include "radeze/bsebufferedstream.h"
#include "zidive/pdfobject.h"

namespace PDF {

class CObjectStream : public CObjectPtr {
public:
    struct CEntry {
        int nObjNumber;
        // Relative to First; -1 when the header pair has no offset.
        long long nOffset;
    };

    // object: the numbered ObjStm stream.
    explicit CObjectStream(const CObjectPtr& object);
    CObjectStream(const CObjectStream&) = delete;
    CObjectStream& operator=(const CObjectStream&) = delete;
    virtual ~CObjectStream();

    // Decodes the stream and reads its header; true at once when the header
    // is loaded. False for a stream that is not an entry in use of its
    // file's table, for a First of 0 with objects in the stream, and while
    // the stream is being loaded already.
    bool Load();
    // Parses the object of entry index into object; empty when the stream
    // cannot be loaded or the entry does not hold that object.
    CObjectPtr LoadObject(const CObjectPtr& object, int index);
    // The file's numbered object of entry index (generation 0).
    CObjectPtr GetValue(int index) const;
    // Entries run from 0 to GetCount() - 1.
    int GetNext(int index) const { return index + 1; }
    int GetCount() const { return m_nCount; }
    int GetStreamNumber() const { return m_nStreamNumber; }
    // Drops the decoded data and the entries, and the stream object's value;
    // the next Load reads them again.
    void Unload();

private:
    // Whether the file's table has the stream as an entry in use: a stream
    // that is itself compressed would be decoded through another object
    // stream, which may be this one.
    bool IsInUse() const;
    // Keeps the decoded data in memory; their length, -1 without data.
    long long CopyDecodedData();
    // Reads count header pairs; entries after a pair that is not two
    // integers keep number 0 and offset 0.
    void ReadHeader(long long count);

    int m_nStreamNumber;
    std::vector<CEntry> m_entries;
    int m_nCount = 0;
    long long m_nFirst = 0;
    ZAZ::CObjectPtr<ZAZ::CMemoryInputStream> m_data;
    CFile* m_pFile;
    bool m_bLoading = false;
};

}  // namespace PDF
