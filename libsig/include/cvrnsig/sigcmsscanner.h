// Questions about encoded CMS data (RFC 5652) answered over its bytes,
// without decoding the whole structure: the content type and content of a
// ContentInfo, the encapsulated content of a SignedData and the positions of
// its certificates. Definite and indefinite lengths alike; every read is
// bounded by the end of the caller's bytes. Malformed bytes give false or an
// empty pointer; only GetContentInfo's decoding touches the last error.
#pragma once

#include <cstddef>

#include "cvrnsig/sigdatavalue.h"
#include "radeze/bseobject.h"

namespace SIG {

class CContentInfoScanner {
public:
    virtual ~CContentInfoScanner() = default;

    // The contentType of a ContentInfo, as the decoder reads an identifier;
    // empty when the bytes do not start with SEQUENCE { OBJECT IDENTIFIER.
    static ZAZ::CObjectPtr<CDataValue> GetContentType(const void* data, unsigned long size);
    // Where the value inside the [0] content lies; false (the out
    // parameters left alone) when there is none.
    static bool GetContent(const void* data, unsigned long size, const void*& content,
                           unsigned long& contentSize);
};

// Walks one SignedData: the scanner keeps positions into the caller's
// bytes, which must stay unchanged and alive while it is used.
class CSignedDataScanner {
public:
    virtual ~CSignedDataScanner() = default;

    // The encapContentInfo decoded; empty (with the decoder's last error)
    // when it does not decode.
    static ZAZ::CObjectPtr<CDataValue> GetContentInfo(const void* data, unsigned long size);
    // The first certificate of the certificates field, or, on a scanner that
    // has handed out certificates already, the next one (the arguments are
    // then not read). False when there is no certificates field, the
    // scanner and the out parameters unchanged.
    bool GetFirstCertificate(const void* data, unsigned long size, const void*& certificate,
                             unsigned long& certificateSize);
    // The next certificate; false (null and 0) at the end.
    bool GetNextCertificate(const void*& certificate, unsigned long& certificateSize);

private:
    const unsigned char* m_pNext = nullptr;
    const unsigned char* m_pEnd = nullptr;
};

}  // namespace SIG
