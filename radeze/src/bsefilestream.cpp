/*
 * Implements byte streams over POSIX descriptors, with temporary files and a log handler built on
 * them. A stream either uses the descriptor's own offset or, where KeepsOwnPosition() holds,
 * tracks m_logicalPosition and transfers with pread and pwrite. This lets duplicates share one
 * descriptor without moving each other. Duplicates attach to the first stream of their family,
 * which counts them in m_shareCount and alone closes the descriptor. Failures go through errno to
 * ReportFailure or OpenFailed, so nothing that may change errno can come between the failing call
 * and its report.
 */
#include "radeze/bsefilestream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "radeze/bsecharset.h"
#include "radeze/bsethread.h"

namespace ZAZ {

namespace {

// The process umask still takes bits away from this when open creates the file.
constexpr mode_t kCreatePermissions = 0664;
// Room for the text of an open failure in its log record.
constexpr unsigned long kMessageSize = 256;
constexpr const char* kTempPrefix = "qlc";

// A signal that interrupts a read or write before any byte moved is no
// failure of the file: the call is made again.
template <class TCall>
ssize_t RetryInterrupted(TCall call) {
    // The callable must be repeatable with the same arguments. On any other error errno is left as
    // the call set it, for ReportFailure to read.
    ssize_t result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

// Input, output and error streams belong to the whole process, so the destructor leaves them open.
bool IsStandardDescriptor(int descriptor) {
    return descriptor >= 0 && descriptor <= 2;
}

// Open flags and the standard descriptor used without a path; -1 flags for a
// value that is no access mode.
struct TAccessMode {
    int flags;
    int standardDescriptor;
};

// Writing modes open for reading as well, so written data can be read back. eReadWrite lacks
// O_CREAT and needs an existing file. Without a path, eRead, eWrite and eWriteLog fall back to
// descriptors 0, 1 and 2, and the others get no descriptor.
TAccessMode GetAccessMode(CFileStream::TAccess access) {
    constexpr int kCreate = O_RDWR | O_CREAT | O_TRUNC;
    switch (access) {
        case CFileStream::eRead:
            return {O_RDONLY, 0};
        case CFileStream::eWrite:
            return {kCreate, 1};
        case CFileStream::eReadWrite:
            return {O_RDWR, -1};
        case CFileStream::eWriteLog:
            return {kCreate, 2};
        case CFileStream::eAppend:
            return {O_RDWR | O_CREAT | O_APPEND, -1};
        case CFileStream::eTemporary:
            return {kCreate, -1};
    }
    return {-1, -1};
}

// Creates folder/prefixXXXXXX exclusively and returns its descriptor, or -1.
int CreateTempFile(char* buffer, int size, const char* folder, const char* prefix) {
    if (!buffer || size <= 0) return -1;
    // Cleared early so that every failure from here on leaves an empty name.
    buffer[0] = '\0';
    if (!folder) {
        folder = detail::GetTempDirectoryText();
        if (std::strlen(folder) >= static_cast<size_t>(CTempFileStream::kNameSize)) return -1;
    }
    if (!prefix) prefix = "";
    // Seven is the separator plus the six X, and ">=" keeps a place for the terminator. "/tmp"
    // with "qlc" makes 4 + 3 + 7 = 14 characters, so the buffer needs at least 15.
    if (std::strlen(folder) + std::strlen(prefix) + 7 >= static_cast<size_t>(size)) return -1;
    std::snprintf(buffer, static_cast<size_t>(size), "%s%c%sXXXXXX", folder, '/', prefix);
    // mkstemp replaces the X in the buffer itself and creates the file exclusively, so name and
    // descriptor belong together.
    const int descriptor = mkstemp(buffer);
    if (descriptor < 0) buffer[0] = '\0';
    return descriptor;
}

}  // namespace

// ---------------------------------------------------------------------------
// CFileStream

CFileStream::CFileStream(const char* path, TAccess access, IErrorContext* context)
    : m_file(path, context), m_access(access), m_pContext(context) {
    Open(path);
}

// Takes over a descriptor that is already open; nothing is opened or checked. CDupFileStream
// builds its base part this way.
CFileStream::CFileStream(int descriptor, TAccess access, bool seekable)
    : m_descriptor(descriptor), m_access(access), m_bSeekable(seekable) {}

CFileStream::CFileStream(int descriptor, const char* path, TAccess access)
    : m_file(path, nullptr), m_descriptor(descriptor), m_access(access) {
    struct stat info;
    // Just regular files count as seekable. If fstat fails, the stream is treated as not seekable.
    m_bSeekable = fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode);
}

CFileStream::~CFileStream() {
    if (IsShared()) return;  // a duplicate: the first stream of the family closes
    if (m_descriptor != -1 && !IsStandardDescriptor(m_descriptor)) close(m_descriptor);
    // The name is removed after the close, and for temporary streams alone. A duplicate has
    // already returned above, so it cannot delete the file under its family.
    if (m_access == eTemporary && m_file) std::remove(m_file.GetPath());
    m_descriptor = -1;
}

// Sets m_descriptor at the very end, once all checks have passed, so a failed open leaves the
// stream without one.
void CFileStream::Open(const char* path) {
    const TAccessMode mode = GetAccessMode(m_access);
    if (!m_file) {
        m_descriptor = mode.standardDescriptor;
        detail::StoreLastSuccess();
        return;
    }
    if (mode.flags == -1) return OpenFailed(EINVAL, path);
    const int descriptor = open(m_file.GetPath(), mode.flags, kCreatePermissions);
    if (descriptor < 0) return OpenFailed(errno, path);
    struct stat info;
    if (fstat(descriptor, &info) != 0) {
        // Saved because close may overwrite errno.
        const int code = errno;
        close(descriptor);
        return OpenFailed(code, path);
    }
    // The stream stays without a descriptor while the last error says success, so callers must ask
    // the stream whether it is valid.
    if (m_access != eRead && (S_ISDIR(info.st_mode) || S_ISBLK(info.st_mode))) {
        close(descriptor);  // a folder or a device is not written to; not a failure to report
        detail::StoreLastSuccess();
        return;
    }
    m_descriptor = descriptor;
    m_bSeekable = S_ISREG(info.st_mode);
    // Appending writes go to the end whatever position they name.
    m_bOwnPosition = m_bSeekable && m_access != eAppend;
    detail::StoreLastSuccess();
}

// The message is formatted just when the logger takes errors. The error object is handed on in the
// last step and not used after it.
void CFileStream::OpenFailed(int code, const char* path) {
    auto* error = new CFileError(static_cast<TPDFErrorCode>(code), m_file.GetPath());
    const auto logger = Logging::CLogger::GetInstance().GetByName(Logging::sz_Radeze);
    if (logger->ShouldLog(Logging::Level::Error)) {
        unsigned short text[kMessageSize] = {};
        error->FormatMessage(text, kMessageSize);
        char converted[4 * kMessageSize] = {};
        zaz_w2a(converted, sizeof converted, text);
        detail::LogFileError("CFileStream", "Error {:d} while opening file '{}': {}", code, path ? path : "",
                             converted);
    }
    detail::ReportFileFailure(m_pContext, error);
}

// Reads errno at the time of the call, so it has to follow the failing system call directly.
void CFileStream::ReportFailure() const {
    detail::ReportFileFailure(m_pContext, new CErrnoError(static_cast<TPDFErrorCode>(errno)));
}

long long CFileStream::OnGetLength() const {
    // A regular file's size is one call away; other files answer what
    // seeking to their end answers.
    struct stat info;
    if (fstat(m_descriptor, &info) == 0 && S_ISREG(info.st_mode)) return static_cast<long long>(info.st_size);
    // Moves the shared offset to the end and back. If it cannot be read or restored, the length is
    // -1.
    const off_t current = lseek(m_descriptor, 0, SEEK_CUR);
    if (current < 0) return -1;
    const off_t end = lseek(m_descriptor, 0, SEEK_END);
    if (lseek(m_descriptor, current, SEEK_SET) < 0) return -1;
    return end;
}

bool CFileStream::OnReset() {
    if (KeepsOwnPosition()) {
        m_logicalPosition = 0;
        return true;
    }
    return lseek(m_descriptor, 0, SEEK_SET) >= 0;
}

// The end marker is tested first because it is no distance. Otherwise the skip is relative and may
// pass the end of the file, where reads then deliver nothing.
bool CFileStream::OnSkip(unsigned long count) {
    if (count == kSkipToEnd) {
        if (!KeepsOwnPosition()) return lseek(m_descriptor, 0, SEEK_END) >= 0;
        const long long length = OnGetLength();
        if (length < 0) return false;
        m_logicalPosition = length;
        return true;
    }
    // A larger count would turn negative in the signed type and move backwards.
    if (count > static_cast<unsigned long>(LLONG_MAX)) return false;
    const auto distance = static_cast<long long>(count);
    if (!KeepsOwnPosition()) return lseek(m_descriptor, static_cast<off_t>(distance), SEEK_CUR) >= 0;
    // Compares by subtraction, since the sum itself could overflow.
    if (m_logicalPosition > LLONG_MAX - distance) return false;
    m_logicalPosition += distance;
    return true;
}

long long CFileStream::OnTell() const {
    return KeepsOwnPosition() ? m_logicalPosition : static_cast<long long>(lseek(m_descriptor, 0, SEEK_CUR));
}

bool CFileStream::OnSeek(long long position) {
    // Without a position of its own the stream moves the descriptor at once. Otherwise just the
    // number is stored, and the next transfer uses it.
    if (!KeepsOwnPosition()) return OnDoSeek(position);
    if (position < 0) {
        // Mimics what lseek reports for a negative offset, as no system call is made here that
        // would set errno.
        errno = EINVAL;
        ReportFailure();
        return false;
    }
    m_logicalPosition = position;
    return true;
}

bool CFileStream::OnDoSeek(long long position) {
    if (lseek(m_descriptor, static_cast<off_t>(position), SEEK_SET) < 0) {
        ReportFailure();
        return false;
    }
    detail::StoreLastSuccess();
    return true;
}

// Returns -1 on failure and 0 at the end of the data. OnRead turns both into 0, so a caller that
// must tell them apart needs this method.
long CFileStream::OnRead2(unsigned char* buffer, unsigned long count) {
    // A stream with a position of its own transfers there, leaving the
    // descriptor's alone.
    const ssize_t got = RetryInterrupted([&] {
        return KeepsOwnPosition() ? pread(m_descriptor, buffer, count, static_cast<off_t>(m_logicalPosition))
                                  : read(m_descriptor, buffer, count);
    });
    if (got < 0) {
        ReportFailure();
        return -1;
    }
    // Advances by the bytes that really moved, which may be fewer than requested.
    if (KeepsOwnPosition()) m_logicalPosition += got;
    detail::StoreLastSuccess();
    return static_cast<long>(got);
}

unsigned long CFileStream::OnRead(unsigned char* buffer, unsigned long count) {
    const long got = OnRead2(buffer, count);
    return got < 0 ? 0 : static_cast<unsigned long>(got);
}

// May write less than count and returns the number written; 0 stands for a failure, which has been
// reported by then.
unsigned long CFileStream::OnWrite(const unsigned char* data, unsigned long count) {
    const ssize_t written = RetryInterrupted([&] {
        return KeepsOwnPosition() ? pwrite(m_descriptor, data, count, static_cast<off_t>(m_logicalPosition))
                                  : write(m_descriptor, data, count);
    });
    if (written < 0) {
        ReportFailure();
        return 0;
    }
    if (KeepsOwnPosition()) m_logicalPosition += written;
    detail::StoreLastSuccess();
    return static_cast<unsigned long>(written);
}

IByteStream* CFileStream::OnDuplicate() {
    return new CDupFileStream(this);
}

// ---------------------------------------------------------------------------
// CDupFileStream

CDupFileStream::CDupFileStream(CFileStream* parent)
    : CFileStream(parent->m_descriptor, parent->m_access, parent->m_bSeekable), m_parent(parent) {
    m_file = parent->m_file;
    m_pContext = parent->m_pContext;
    // The first duplicate switches the family to logical positions, so the parent's real offset is
    // stored before the count rises. For later duplicates the stored value is already current.
    if (!parent->IsShared()) parent->m_logicalPosition = parent->OnTell();
    m_logicalPosition = parent->m_logicalPosition;
    m_shareCount = ++parent->m_shareCount;
}

CDupFileStream::~CDupFileStream() {
    CFileStream* parent = m_parent.Get();
    // The count must drop before the seek: OnSeek then sees the parent as unshared and, if it has
    // no position of its own otherwise, moves the descriptor to the stored place.
    if (--parent->m_shareCount == 0)
        parent->OnSeek(parent->m_logicalPosition);  // back to plain mode where it stood
}

IByteStream* CDupFileStream::OnDuplicate() {
    // Attached to the first stream, not to this duplicate, so the family stays flat and one
    // counter covers it. The constructor copied the parent's position, which this stream's own
    // then replaces.
    auto* copy = new CDupFileStream(m_parent.Get());
    copy->m_logicalPosition = m_logicalPosition;
    return copy;
}

// ---------------------------------------------------------------------------
// Temporary files

CTempFileStream::CTempFileStream() : CDelegateFilter(nullptr, nullptr) {
    // The descriptor that made the file exclusively is the one kept, so the
    // name cannot be swapped for another file in between.
    const int descriptor = CreateTempFile(m_szName, kNameSize, nullptr, kTempPrefix);
    if (descriptor < 0) {
        detail::LogFileError("CTempFileStream", "Failed to create temporary file.");
        return;
    }
    // Set after the base was built without a stream; CDelegateFilter asks m_stream for the length
    // on each call, so nothing is stale. On failure it stays unset and the filter is invalid.
    // eTemporary makes the stream delete the file in its destructor.
    m_stream = new CFileStream(descriptor, m_szName, CFileStream::eTemporary);
}

// ---------------------------------------------------------------------------
// CFileLogErrorHandler

CFileLogErrorHandler::CFileLogErrorHandler(const char* path, CTextStream::TEncoding encoding)
    : CFileLogErrorHandler(new CFileStream(path, CFileStream::eWriteLog, nullptr), encoding) {}

// The handler is fully usable as a base before the check, so it can report that its own log file
// did not open.
CFileLogErrorHandler::CFileLogErrorHandler(const CObjectPtr<CFileStream>& file,
                                           CTextStream::TEncoding encoding)
    : CStreamErrorHandler(file.Get(), encoding) {
    if (file->IsValid()) return;
    // The open stored its failure as the thread's last error.
    const auto* failure = dynamic_cast<const CContextError*>(static_cast<IError*>(IError::s_lastError));
    // A clone is reported because the original stays in place as the thread's last error.
    if (failure && failure->GetErrorCode() != 0) ReportError(this, failure->Clone());
}

// The empty file remains on disk after the close. That keeps the name taken, and the caller has to
// remove the file.
bool get_temp_file_name(char* buffer, int size, const char* folder, const char* prefix) {
    const int descriptor = CreateTempFile(buffer, size, folder, prefix);
    if (descriptor < 0) return false;
    close(descriptor);
    return true;
}

bool get_temp_path(char* buffer, int size) {
    if (!buffer || size <= 0) return false;
    buffer[0] = '\0';
    const char* folder = detail::GetTempDirectoryText();
    // Room for the terminator is included: "/tmp" needs a size of 5. A folder that does not fit is
    // refused, not cut.
    if (std::strlen(folder) >= static_cast<size_t>(size)) return false;
    std::strcpy(buffer, folder);
    return true;
}

}  // namespace ZAZ
