/*
 * Supplies the bytes of stream objects from a given stream, a window of the input file, a file on
 * disk, or data to be encoded. For an embedded stream, OnGetStream opens a new window at each call
 * and lays decryption over it where needed. For an encoded stream, the constructor records the
 * filter in the owner's dictionary and OnGetSinkFilter reads it back, so the entries present at
 * that later time decide the encoding.
 */
#include "zidive/file/pdfstream.h"

#include "radeze/bseerror.h"
#include "radeze/bsefilestream.h"
#include "radeze/bsememorystream.h"
#include "radeze/bsestreams.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdffilter.h"
#include "zidive/file/pdfsecurity.h"

namespace PDF {
namespace {

constexpr TPDFErrorCode kUnknownFilter = 0x80410201;

// Reports to the owner's file; without one the error is logged as not
// reported and dropped.
void ReportToFile(const CObjectPtr& owner, ZAZ::CContextError* error) {
    if (CFile* file = owner->GetFile())
        ZAZ::IErrorContext::ReportError(file, error);
    else
        CObjectPtr::CProxy(nullptr).ReportError(error);
}

}  // namespace

CStreamObject::CStreamObject(IByteStream* stream)
    : m_stream(ZAZ::IsValidPointer(stream) ? stream : nullptr) {}

// Keeps the file and the object's numbers, not the object itself. A null object leaves no file, so
// OnGetStream then returns null.
CEmbeddedStreamObject::CEmbeddedStreamObject(const CObjectPtr& object, long long offset, long long length,
                                             bool foundWithin, std::span<const unsigned char> kept)
    : m_file(object ? object->GetFile() : nullptr),
      m_objNumber(object ? object->GetObjNumber() : 0),
      m_genNumber(object ? object->GetGenNumber() : 0),
      m_offset(offset),
      m_length(length),
      m_bFoundWithin(foundWithin && length > 0),
      m_kept(kept.begin(), kept.end()) {}

IByteStream* CEmbeddedStreamObject::OnGetStream() {
    IByteStream* input = m_file != nullptr ? m_file->GetInputStream() : nullptr;
    if (input == nullptr) return nullptr;
    IByteStream* window =
        m_kept.empty() ? NewFileWindow(input)
                       : new ZAZ::CBufferStream(m_kept.data(), static_cast<unsigned long>(m_kept.size()));
    CSecurityHandler* handler = m_file->GetHandler();
    // Kept bytes pass through here like those read from the file, so they must be in their stored,
    // still encrypted form.
    if (handler == nullptr || !handler->IsAuthenticated() || IsStoredInClear()) return window;
    return handler->CreateDecryptedStream(window, m_objNumber, m_genNumber);
}

IByteStream* CEmbeddedStreamObject::NewFileWindow(IByteStream* input) const {
    // Offsets count from the file's header: with the header at 10, offset 200 is read at 210.
    const long long start = m_file->GetHeaderOffset() + m_offset;
    if (m_bFoundWithin)
        return new ZAZ::CEmbeddedStream(input, start, m_length, ZAZ::CEmbeddedStream::CFoundWithin{});
    return new ZAZ::CEmbeddedStream(input, start, m_length);
}

bool CEmbeddedStreamObject::IsStoredInClear() const {
    // Without a valid object number there is nothing to derive an object key from, so the bytes
    // are taken as clear.
    if (m_objNumber <= 0 || m_genNumber < 0) return true;
    return m_file->IsStoredInClear(m_objNumber,
                                   m_file->GetObject(m_objNumber, m_genNumber).GetProxy()["Type"]);
}

CFileStreamObject::CFileStreamObject(const char* path, ZAZ::IErrorContext* context)
    : m_path(path != nullptr ? path : ""), m_context(context) {}

IByteStream* CFileStreamObject::OnGetStream() {
    return new ZAZ::CFileStream(m_path.c_str(), ZAZ::CFileStream::eRead, m_context);
}

CEncodedStreamObject::CEncodedStreamObject(IByteStream* data, const char* filter, const CObjectPtr& owner,
                                           const CObjectPtr& parameters)
    : m_source(data), m_owner(owner), m_abbreviated(CFilter::IsAbbreviation(filter)) {
    if (!m_owner) return;
    m_owner->AddEntry(FilterKey(), new CNameObject(filter));
    if (parameters) m_owner->AddEntry(ParametersKey(), parameters);
}

CByteStreamPtr CEncodedStreamObject::OnGetSinkFilter(IByteStream* target) {
    if (!m_owner) return nullptr;
    const CObjectPtr filter = m_owner->GetEntry(FilterKey());
    const char* name = filter ? filter->GetName() : nullptr;
    if (name == nullptr) return nullptr;

    CObjectPtr parameters = m_owner->GetEntry(ParametersKey());
    CByteStreamPtr sink = CFilter::CreateEncodeFilter(target, name, m_owner, parameters);
    if (sink && sink->IsValid()) {
        // Tested after the call, so that null parameters leave no entry behind.
        if (!parameters) m_owner->DeleteEntry(ParametersKey());
        return sink;
    }
    ReportToFile(m_owner, new ZAZ::CError(kUnknownFilter, "name", name));
    // With no usable encoder both entries go, so that the dictionary does not announce an encoding
    // the data never got.
    m_owner->DeleteEntry(FilterKey());
    m_owner->DeleteEntry(ParametersKey());
    return nullptr;
}

}  // namespace PDF
