// Documents for the tests of the document model.
#pragma once

#include <string>

#include "radeze/bseerror.h"
#include "radeze/bsememorystream.h"
#include "stream_support.h"
#include "zidive/document/pdfdocument.h"

namespace PDF::Testing {

// A document opened for update on a copy of bytes; the update lands in the
// same stream.
struct CUpdatedDocument {
    explicit CUpdatedDocument(const std::string& bytes) : stream(new ZAZ::CMemoryStream()) {
        stream->Write(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        stream->Reset();
        opened = document.Open(stream.Get(), CTextString(), true);
    }
    // Closes the document and gives what the stream holds.
    std::string Written() {
        document.Close();
        stream->Reset();
        return ReadAll(stream.Get());
    }

    ZAZ::CObjectPtr<ZAZ::CMemoryStream> stream;
    CDocument document{static_cast<ZAZ::IErrorContext*>(nullptr)};
    bool opened = false;
};

}  // namespace PDF::Testing
