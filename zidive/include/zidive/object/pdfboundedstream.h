// The one read of a stream's decoded data that every reader of outside data
// goes through: filters can turn a few kilobytes of a file into gigabytes,
// so each whole-stream read stops at a limit its reader names beside it.
//
// A read beyond the limit finds the end of the data; whether the data went
// on is remembered, so that the reader can refuse what it could not read
// whole. The length of data longer than the limit is not told (-1), so that
// readers take the data's own structure for its extent.
#pragma once

#include "radeze/bsefilter.h"
#include "zidive/object/pdfobject.h"
#include "zidive/object/pdfstring.h"

namespace PDF {

class CBoundedStream : public ZAZ::CFilter {
public:
    // Takes a reference to source (none when it is missing).
    CBoundedStream(IByteStream* source, long long limit);

    // Bytes beyond the limit were asked for and the data held them.
    bool Exceeded() const { return m_exceeded; }

    bool OnIsSeekable() const override { return false; }
    bool OnReset() override;
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;
    unsigned long OnWrite(const unsigned char*, unsigned long) override { return 0; }

private:
    const long long m_limit;
    bool m_exceeded = false;
};

// The decoded data of stream from its start, read through a bound of limit
// bytes; null when the object has no data.
ZAZ::CObjectPtr<CBoundedStream> BoundedDecodedStream(CObject& stream, long long limit);

// The decoded bytes of stream into bytes; false, bytes left as they were,
// when the data go on beyond limit. Data that cannot be decoded give no
// bytes.
bool ReadBoundedBytes(CObject& stream, long long limit, CString& bytes);

}  // namespace PDF
