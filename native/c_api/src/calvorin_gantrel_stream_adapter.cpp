#include "calvorin_gantrel_stream_adapter.h"

#include "radeze/bseerror.h"
#include "radeze/bsethread.h"

namespace {

constexpr TPDFErrorCode kReadFailed = 0x80300060;   // "Failed to read from stream."
constexpr TPDFErrorCode kWriteFailed = 0x80300061;  // "Failed to write to stream."
constexpr TPDFErrorCode kSeekFailed = 0x80300062;   // "Failed to seek to position within stream."

}  // namespace

// ---- Adapter -------------------------------------------------------------------

CCAPIStreamAdapter::CCAPIStreamAdapter(const TQlxSys_StreamDescriptor* descriptor)
    : m_pErrorContextPlug(new ZAZ::CErrorContextPlug(nullptr)) {
    if (descriptor == nullptr) return;
    m_descriptor = *descriptor;
    m_fileName = PathOfDescriptor(*descriptor);
    OnSeek(0);
}

CCAPIStreamAdapter::CCAPIStreamAdapter(CCAPIStreamAdapter& primary, TDuplicateOf)
    : m_descriptor(primary.m_descriptor),
      m_fileName(primary.m_fileName),
      m_pErrorContextPlug(new ZAZ::CErrorContextPlug(primary.m_pErrorContextPlug.Get())) {}

CCAPIStreamAdapter::~CCAPIStreamAdapter() {
    if (m_nDuplicates == 0 && m_descriptor.release != nullptr) m_descriptor.release(m_descriptor.handle);
}

bool CCAPIStreamAdapter::OnIsValid() const {
    return m_descriptor.read != nullptr || m_descriptor.write != nullptr;
}

long long CCAPIStreamAdapter::OnGetLength() const {
    return m_descriptor.getLength != nullptr ? m_descriptor.getLength(m_descriptor.handle) : -1;
}

bool CCAPIStreamAdapter::OnReset() {
    return OnSeek(0);
}

bool CCAPIStreamAdapter::OnSkip(unsigned long count) {
    if (HasOwnPosition()) {
        m_position += static_cast<long long>(count);
        ReportSuccess();
        return true;
    }
    if (m_descriptor.tell == nullptr) return Succeeds(false, kSeekFailed);
    const long long position = m_descriptor.tell(m_descriptor.handle);
    return Succeeds(SeekHost(static_cast<long long>(static_cast<unsigned long long>(position) + count)),
                    kSeekFailed);
}

long long CCAPIStreamAdapter::OnTell() const {
    if (HasOwnPosition()) return m_position;
    return m_descriptor.tell != nullptr ? m_descriptor.tell(m_descriptor.handle) : -1;
}

bool CCAPIStreamAdapter::OnSeek(long long position) {
    if (!HasOwnPosition()) return Succeeds(SeekHost(position), kSeekFailed);
    m_position = position;
    ReportSuccess();
    return true;
}

unsigned long CCAPIStreamAdapter::OnRead(unsigned char* buffer, unsigned long count) {
    if (m_descriptor.read == nullptr || buffer == nullptr || count == 0) return 0;
    if (HasOwnPosition() && !SeekHostToOwnPosition()) return 0;
    const long long read = Transfer(m_descriptor.read(m_descriptor.handle, buffer, count), count);
    if (HasOwnPosition()) AdvanceOwnPosition(read);
    return read < 0 ? 0 : static_cast<unsigned long>(read);
}

long CCAPIStreamAdapter::OnRead2(unsigned char* buffer, unsigned long count) {
    if (count == 0) {
        ReportSuccess();
        return 0;
    }
    if (HasOwnPosition() && !SeekHostToOwnPosition()) {
        ReportFailure(kSeekFailed);
        return -1;
    }
    const long long read = m_descriptor.read != nullptr
                               ? Transfer(m_descriptor.read(m_descriptor.handle, buffer, count), count)
                               : -1;
    if (HasOwnPosition()) AdvanceOwnPosition(read);
    return Succeeds(read >= 0, kReadFailed) ? static_cast<long>(read) : -1;
}

unsigned long CCAPIStreamAdapter::OnWrite(const unsigned char* data, unsigned long count) {
    if (count == 0) {
        ReportSuccess();
        return 0;
    }
    if (HasOwnPosition() && !SeekHostToOwnPosition()) {
        ReportFailure(kSeekFailed);
        return 0;
    }
    const long long written = m_descriptor.write != nullptr
                                  ? Transfer(m_descriptor.write(m_descriptor.handle, data, count), count)
                                  : -1;
    if (HasOwnPosition()) AdvanceOwnPosition(written);
    return Succeeds(written >= 0, kWriteFailed) ? static_cast<unsigned long>(written) : 0;
}

ZAZ::IBasicStream<unsigned char>* CCAPIStreamAdapter::OnDuplicate() {
    if (!OnIsValid() || !OnIsSeekable()) return nullptr;
    return new CCAPIStreamAdapterDup(GetPrimary());
}

bool CCAPIStreamAdapter::SeekHostToOwnPosition() {
    CCAPIStreamAdapter& primary = GetPrimary();
    if (primary.m_bHostPositionKnown && primary.m_hostPosition == m_position) return true;
    primary.m_bHostPositionKnown = SeekHost(m_position);
    primary.m_hostPosition = m_position;
    return primary.m_bHostPositionKnown;
}

void CCAPIStreamAdapter::AdvanceOwnPosition(long long count) {
    CCAPIStreamAdapter& primary = GetPrimary();
    primary.m_bHostPositionKnown = count >= 0;
    if (count < 0) return;
    m_position += count;
    primary.m_hostPosition = m_position;
}

bool CCAPIStreamAdapter::SeekHost(long long position) {
    return m_descriptor.seek != nullptr && m_descriptor.seek(m_descriptor.handle, position) == 1;
}

long long CCAPIStreamAdapter::Transfer(long long result, unsigned long size) {
    // A count beyond what was asked would send buffered readers past their
    // buffer; a negative one other than -1 is no count either.
    if (result >= 0 && static_cast<unsigned long long>(result) <= size) return result;
    GetPrimary().m_bTransferFailed = true;
    return -1;
}

bool CCAPIStreamAdapter::Succeeds(bool success, TPDFErrorCode failureCode) const {
    if (success)
        ReportSuccess();
    else
        ReportFailure(failureCode);
    return success;
}

void CCAPIStreamAdapter::ReportFailure(TPDFErrorCode code) const {
    auto* error = new ZAZ::CError(code);
    ZAZ::IErrorContext::ReportError(m_pErrorContextPlug.Get(), error->Clone());
    ZAZ::IError::s_lastError.Replace(error);
}

void CCAPIStreamAdapter::ReportSuccess() {
    // An empty slot reads as success; it saves an allocation per read.
    ZAZ::IError::s_lastError.Replace(nullptr);
}

// ---- Duplicates ----------------------------------------------------------------

CCAPIStreamAdapterDup::CCAPIStreamAdapterDup(CCAPIStreamAdapter& primary)
    : CCAPIStreamAdapter(primary, TDuplicateOf{}), m_pPrimary(&primary) {
    // The primary keeps its place from now on: reads of the duplicates move
    // the host stream.
    if (primary.m_nDuplicates == 0) {
        primary.m_position = primary.OnTell();
        primary.m_bHostPositionKnown = primary.m_position >= 0;
        primary.m_hostPosition = primary.m_position;
    }
    ++primary.m_nDuplicates;
    m_nDuplicates = 1;
    OnSeek(0);
}

CCAPIStreamAdapterDup::~CCAPIStreamAdapterDup() {
    CCAPIStreamAdapter& primary = *m_pPrimary;
    if (--primary.m_nDuplicates == 0) primary.OnSeek(primary.m_position);
}

// ---- Library streams handed out ------------------------------------------------

namespace {

ZAZ::IBasicStream<unsigned char>* StreamOf(void* handle) {
    return static_cast<ZAZ::CNativeStream*>(handle)->GetStream();
}

std::int64_t NativeGetLength(void* handle) {
    ZAZ::IBasicStream<unsigned char>* stream = StreamOf(handle);
    return stream != nullptr ? stream->GetLength() : 0;
}

int NativeSeek(void* handle, std::int64_t position) {
    ZAZ::IBasicStream<unsigned char>* stream = StreamOf(handle);
    return stream != nullptr && stream->Seek(position) ? 1 : 0;
}

std::int64_t NativeTell(void* handle) {
    ZAZ::IBasicStream<unsigned char>* stream = StreamOf(handle);
    return stream != nullptr ? stream->Tell() : 0;
}

std::int64_t NativeRead(void* handle, void* buffer, size_t size) {
    ZAZ::IBasicStream<unsigned char>* stream = StreamOf(handle);
    return stream != nullptr ? stream->Read2(static_cast<unsigned char*>(buffer), size) : -1;
}

std::int64_t NativeWrite(void* handle, const void* buffer, size_t size) {
    ZAZ::IBasicStream<unsigned char>* stream = StreamOf(handle);
    const unsigned long written =
        stream != nullptr ? stream->Write(static_cast<const unsigned char*>(buffer), size) : 0;
    return written != 0 ? static_cast<std::int64_t>(written) : -1;
}

void NativeRelease(void* handle) {
    static_cast<ZAZ::CNativeStream*>(handle)->OnRelease();
}

}  // namespace

void FillStreamDescriptor(TQlxSys_StreamDescriptor* descriptor, ZAZ::IBasicStream<unsigned char>* stream,
                          ZAZ::CAPIObject* parent, bool writable) {
    auto* native = new ZAZ::CNativeStream(stream, parent);
    native->OnAddRef();
    descriptor->getLength = NativeGetLength;
    descriptor->seek = stream->IsSeekable() ? NativeSeek : nullptr;
    descriptor->tell = NativeTell;
    descriptor->read = NativeRead;
    descriptor->write = writable ? NativeWrite : nullptr;
    descriptor->release = NativeRelease;
    descriptor->handle = native;
}
