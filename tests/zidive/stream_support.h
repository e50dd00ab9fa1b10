// Byte streams for the tests of stream values and filters.
#pragma once

#include <zlib.h>

#include <string>
#include <vector>

#include "radeze/bseerror.h"
#include "radeze/bseerrorhandling.h"
#include "radeze/bsememorystream.h"
#include "zidive/object/pdfobject.h"

namespace PDF::Testing {

inline CByteStreamPtr Memory(const std::string& bytes) {
    return new ZAZ::CMemoryStream(bytes.data(), static_cast<unsigned long>(bytes.size()));
}

// The zlib data of bytes at the highest level: megabytes of one byte take
// kilobytes, as in a decompression bomb.
inline std::string Deflated(const std::string& bytes) {
    uLongf size = compressBound(bytes.size());
    std::string data(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(data.data()), &size, reinterpret_cast<const Bytef*>(bytes.data()),
                  bytes.size(), 9) != Z_OK)
        return {};
    data.resize(size);
    return data;
}

// Everything the stream delivers from its position on.
inline std::string ReadAll(IByteStream* stream) {
    std::string bytes;
    unsigned char buffer[256];
    while (const unsigned long got = stream->Read(buffer, sizeof buffer))
        bytes.append(reinterpret_cast<const char*>(buffer), got);
    return bytes;
}

// A stream that refuses every write once full is set.
class CFullStream : public ZAZ::CMemoryStream {
public:
    bool full = false;

protected:
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override {
        return full ? 0 : CMemoryStream::OnWrite(data, count);
    }
};

// Keeps the codes that reach it; wants every error by default.
class CRecordingHandler : public ZAZ::CErrorHandler {
public:
    CRecordingHandler() { SetReportThreshold(kReportAll); }
    std::vector<TPDFErrorCode> m_codes;

protected:
    void OnReport(TPDFErrorCode, va_list) override {}
    void DoReportError(ZAZ::CContextError* error, bool& keep) override {
        m_codes.push_back(error->GetErrorCode());
        keep = false;
    }
};

}  // namespace PDF::Testing
