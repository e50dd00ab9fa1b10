/*
 * Wraps POSIX TCP sockets: addresses and their lookup, listening, connecting, reading, writing and
 * waiting. A resolver yields the address that a stream connects to or a listener binds, and
 * CTcpSelect does the waiting with poll. Results are reported twice, by the return value and by
 * IError::s_lastError, which many calls set to 0 on success; an error to be kept must therefore be
 * stored after them. CTCPInputStream adds a buffer for line-wise reading, and CTcpEvent turns a
 * connected pair of local sockets into a signal that a poll set can wait for.
 */
#include "radeze/bsetcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "radeze/bselog.h"
#include "radeze/bsestring.h"
#include "radeze/bsethread.h"

namespace ZAZ {

namespace {

constexpr TPDFErrorCode kUnexpectedEnd = 0x80300040;
// Each system call moves at most this many bytes; longer requests are cut.
constexpr unsigned long kMaxTransfer = INT_MAX;
// Buffer of the address text in log lines.
constexpr unsigned long kAddressTextSize = 64;
// Connections of strangers that CreatePair drops before giving up on finding
// its own in the listener's backlog.
constexpr int kMaxPairAccepts = 8;

void SetSuccess() {
    IError::s_lastError.Replace(new CError(0));
}

// Stores errno as the last error and returns its number.
int SetErrnoError() {
    // errno has to be read first, since the allocation below may change it.
    const int number = errno;
    IError::s_lastError.Replace(new CErrnoError(static_cast<TPDFErrorCode>(number)));
    return number;
}

std::string SystemText(int number) {
    char text[256];
    // This form of strerror_r returns a pointer that need not be the given buffer, so the returned
    // pointer is used. The string copies the text before the local buffer goes away.
    return strerror_r(number, text, sizeof(text));
}

struct CAddressText {
    explicit CAddressText(const CTcpAddress& address) {
        if (address.GetAddressString(text, sizeof(text)) == 0) std::strcpy(text, "unknown");
    }
    char text[kAddressTextSize];
};

bool IsIpFamily(int family) {
    return family == AF_INET || family == AF_INET6;
}

}  // namespace

// ---- Addresses ------------------------------------------------------------

CTcpAddress::CTcpAddress() {
    // A zeroed address has no IP family, so IsValid stays false until a family is set or an
    // address is assigned.
    std::memset(&m_storage, 0, sizeof(m_storage));
}

CTcpAddress::CTcpAddress(TFamily family, int port) : CTcpAddress() {
    // Any other family leaves the address zeroed and the port unused.
    if (!IsIpFamily(family)) return;
    m_storage.ss_family = static_cast<sa_family_t>(family);
    SetPort(port);
}

bool CTcpAddress::IsValid() const {
    return m_socketsAvailable && IsIpFamily(m_storage.ss_family);
}

CTcpAddress::TFamily CTcpAddress::GetFamily() const {
    return static_cast<TFamily>(m_storage.ss_family);
}

int CTcpAddress::GetPort() const {
    // Even this plain getter overwrites the last error, so callers that report a failure store it
    // again after asking for the port.
    SetSuccess();
    const auto* address = static_cast<const sockaddr*>(*this);
    if (m_storage.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(address)->sin_port);
    if (m_storage.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(address)->sin6_port);
    return 0;
}

// Stores the low 16 bits in network byte order, so 65616 would become port 80. Without an IP
// family nothing is stored.
void CTcpAddress::SetPort(int port) {
    auto* address = static_cast<sockaddr*>(*this);
    if (m_storage.ss_family == AF_INET)
        reinterpret_cast<sockaddr_in*>(address)->sin_port = htons(static_cast<uint16_t>(port));
    else if (m_storage.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(address)->sin6_port = htons(static_cast<uint16_t>(port));
}

// connect and bind get the size of the family's own structure rather than that of the whole
// storage.
int CTcpAddress::GetSize() const {
    if (m_storage.ss_family == AF_INET) return sizeof(sockaddr_in);
    if (m_storage.ss_family == AF_INET6) return sizeof(sockaddr_in6);
    CVRN_LOG_ERROR(Logging::sz_Radeze, "Invalid address family, cannot determine size of address.");
    return 0;
}

unsigned long CTcpAddress::GetAddressString(char* buffer, unsigned long size) const {
    SetSuccess();
    if (!IsValidPointer(buffer) || size == 0) return 0;
    const auto* address = static_cast<const sockaddr*>(*this);
    // NI_NUMERICHOST keeps this from asking a name server. If the call fails, inet_ntop gets a try
    // with the bare address bytes.
    if (getnameinfo(address, sizeof(m_storage), buffer, size, nullptr, 0, NI_NUMERICHOST) == 0)
        return std::strlen(buffer) + 1;
    const void* host = nullptr;
    if (m_storage.ss_family == AF_INET6)
        host = &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    else if (m_storage.ss_family == AF_INET)
        host = &reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
    if (host == nullptr ||
        inet_ntop(m_storage.ss_family, host, buffer, static_cast<socklen_t>(size)) == nullptr)
        return 0;
    return std::strlen(buffer) + 1;
}

void CTcpAddress::Assign(const sockaddr* address, size_t length) {
    // Clearing first keeps bytes of a longer earlier address from staying behind a shorter new
    // one.
    std::memset(&m_storage, 0, sizeof(m_storage));
    std::memcpy(&m_storage, address, std::min(length, sizeof(m_storage)));
}

// ---- Resolver -------------------------------------------------------------

unsigned long CTcpAddressResolver::CError::FormatMessage(unsigned short* buffer, unsigned long size) {
    const char* text = gai_strerror(static_cast<int>(GetErrorCode()));
    const unsigned long needed = std::strlen(text) + 1;
    if (!IsValidPointer(buffer)) return needed;
    if (size == 0) return 0;
    unsigned long i = 0;
    // Text that is too long is cut, not refused: 10 characters into 5 units give 4 characters and
    // the terminator, and the result is 5. The cast keeps bytes from 0x80 up from being
    // sign-extended.
    for (; i + 1 < size && text[i] != '\0'; ++i) buffer[i] = static_cast<unsigned char>(text[i]);
    buffer[i] = 0;
    return i + 1;
}

// Looks the host up at once and takes the first result. The port is not part of the lookup;
// TakeCurrent writes it into each address taken from the list.
CTcpAddressResolver::CTcpAddressResolver(const char* host, int port, CTcpAddress::TFamily family) {
    addrinfo hints{};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    const int result = getaddrinfo(host, nullptr, &hints, &m_list);
    if (result == 0) {
        m_current = m_list;
        TakeCurrent(port);
        SetSuccess();
        return;
    }
    // After a failed lookup the list pointer has no defined value, and the destructor frees any
    // that is not null.
    m_list = nullptr;
    // Saved before the allocation and the logging, either of which may change errno.
    const int systemError = errno;
    auto* error = new CError(result);
    CVRN_LOG_ERROR(Logging::sz_Radeze, "Resolving host '{}' failed with error {:d}: {}", host ? host : "",
                   result, gai_strerror(result));
    // EAI_SYSTEM only says that the real cause is in errno, so in that case the system error is
    // stored instead of the lookup error.
    if (result != EAI_SYSTEM) {
        IError::s_lastError.Replace(error);
        return;
    }
    // This object was never handed to s_lastError, so it is still owned here.
    delete error;
    IError::s_lastError.Replace(new CErrnoError(static_cast<TPDFErrorCode>(systemError)));
    CVRN_LOG_ERROR(Logging::sz_Radeze, "Resolving host '{}' failed with error {:d}: {}", host ? host : "",
                   systemError, SystemText(systemError));
}

CTcpAddressResolver::~CTcpAddressResolver() {
    if (m_list != nullptr) freeaddrinfo(m_list);
}

void CTcpAddressResolver::TakeCurrent(int port) {
    m_address.Assign(m_current->ai_addr, m_current->ai_addrlen);
    // Assign has just overwritten the port with the one from the list entry.
    m_address.SetPort(port);
}

bool CTcpAddressResolver::Reset() {
    // The port lives only in m_address, so it is read before TakeCurrent overwrites it.
    const int port = m_address.GetPort();
    if (m_list == nullptr) return false;
    m_current = m_list;
    TakeCurrent(port);
    return true;
}

// Moves to the next result with the same port. At the end of the list m_address keeps the last
// address and further calls return false, until Reset goes back to the first result.
bool CTcpAddressResolver::FindNext() {
    const int port = m_address.GetPort();
    if (m_current == nullptr) return false;
    m_current = m_current->ai_next;
    if (m_current != nullptr) TakeCurrent(port);
    return m_current != nullptr;
}

// ---- Socket base ----------------------------------------------------------

CTcpBase::CTcpBase(CTcpAddress::TFamily family) : m_handle(socket(family, SOCK_STREAM, IPPROTO_TCP)) {
    if (m_handle == -1)
        SetErrnoError();
    else
        SetSuccess();
}

// Takes over an existing handle, which the destructor closes; -1 stands for no socket.
CTcpBase::CTcpBase(int handle) : m_handle(handle) {}

CTcpBase::~CTcpBase() {
    if (m_handle != -1) Close();
}

bool CTcpBase::OnIsValid() const {
    return m_socketsAvailable && m_handle != -1;
}

bool CTcpBase::SetBlocking(bool blocking) {
    // FIONBIO switches non-blocking mode on, so the flag is the reverse of the parameter.
    int nonBlocking = blocking ? 0 : 1;
    if (ioctl(m_handle, FIONBIO, &nonBlocking) != 0) {
        SetErrnoError();
        return false;
    }
    SetSuccess();
    return true;
}

// Gives the local end of the socket. For a socket bound to port 0 this is how the port chosen by
// the system is found.
bool CTcpBase::GetAddress(CTcpAddress& address) const {
    // Goes in as the room available and comes back as the size of the address.
    socklen_t length = address.GetCapacity();
    if (getsockname(m_handle, static_cast<sockaddr*>(address), &length) != 0) {
        SetErrnoError();
        return false;
    }
    SetSuccess();
    return true;
}

bool CTcpBase::Close() {
    if (close(m_handle) != 0) {
        const int number = SetErrnoError();
        CVRN_LOG_ERROR(Logging::sz_Radeze, "[{:d}] Closing socket failed with error {:d}: {}", m_handle,
                       number, SystemText(number));
        return false;
    }
    // The system may give the same number to another file soon, so the destructor must not close
    // it again.
    m_handle = -1;
    SetSuccess();
    return true;
}

// ---- Poll sets ------------------------------------------------------------

int CTcpSelect::Add(const CTcpBase& socket, int events) {
    pollfd entry{};
    entry.fd = socket.GetHandle();
    if (events & eRead) entry.events |= POLLRDNORM;
    if (events & eWrite) entry.events |= POLLWRNORM;
    m_entries.push_back(entry);
    // The returned index is what HasEvent expects, and it stays valid as entries are only
    // appended.
    return static_cast<int>(m_entries.size() - 1);
}

// Looks at what the last Select left behind. When both events are asked for, both must have
// occurred; an index outside the set gives false.
bool CTcpSelect::HasEvent(long index, int events) const {
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) return false;
    const short returned = m_entries[index].revents;
    if ((events & eRead) && !(returned & POLLRDNORM)) return false;
    if (events & eWrite) return (returned & POLLWRNORM) != 0;
    return true;
}

// Returns the number of entries with events, 0 when the time has passed and a negative number on
// failure. A negative time waits without limit, and 0 only looks.
int CTcpSelect::Select(int seconds) {
    // Seconds above INT_MAX / 1000 = 2147483 would overflow as milliseconds, so they are cut to
    // INT_MAX.
    const int milliseconds = seconds < 0 ? -1 : (seconds > INT_MAX / 1000 ? INT_MAX : seconds * 1000);
    const int result = poll(m_entries.data(), m_entries.size(), milliseconds);
    if (result < 0)
        SetErrnoError();
    else
        SetSuccess();
    return result;
}

// ---- Connection streams ---------------------------------------------------

CTCPStream::CTCPStream(const CTcpAddress& address, int readTimeout, int connectTimeout)
    : CTcpBase(address.GetFamily()), m_readTimeout(readTimeout) {
    // The base class has already stored the error of the failed socket call.
    if (m_handle == -1) return;
    const CAddressText text(address);
    const int number = ConnectTo(address, connectTimeout);
    if (number == 0) {
        // OnIsValid depends on this flag, and so do OnRead2 and OnWrite, so it is set only when
        // the connection stands.
        m_connected = true;
        SetSuccess();
        return;
    }
    CVRN_LOG_ERROR(Logging::sz_Radeze, "[{:d}] Connection to [{}]:{:d} failed with error {:d}: {}", m_handle,
                   text.text, address.GetPort(), number, SystemText(number));
    // GetPort set success; the connect failure stays the last error.
    IError::s_lastError.Replace(new CErrnoError(static_cast<TPDFErrorCode>(number)));
}

// 0 when connected, else the system error number (ETIMEDOUT when the time
// passed first). A limited attempt connects without blocking and waits for
// the outcome; the socket blocks again afterwards.
int CTCPStream::ConnectTo(const CTcpAddress& address, int seconds) {
    const auto* target = static_cast<const sockaddr*>(address);
    if (seconds < 0) return connect(m_handle, target, address.GetSize()) == 0 ? 0 : errno;
    // SetBlocking and Select report through the last error rather than errno, which later calls
    // may have changed.
    const auto lastErrorNumber = [] { return static_cast<int>(IError::s_lastError.GetErrorCode()); };
    if (!SetBlocking(false)) return lastErrorNumber();
    // A non-blocking connect may succeed at once; EINPROGRESS means that the attempt goes on in
    // the background.
    int number = connect(m_handle, target, address.GetSize()) == 0 ? 0 : errno;
    if (number == EINPROGRESS) {
        CTcpSelect select;
        // The socket becomes writable when the attempt is over, whether it worked or not. SO_ERROR
        // then tells the outcome and puts 0 into number if the connection stands.
        select.Add(*this, CTcpSelect::eWrite);
        const int ready = select.Select(seconds);
        socklen_t length = sizeof number;
        if (ready == 0)
            number = ETIMEDOUT;
        else if (ready < 0)
            number = lastErrorNumber();
        else if (getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &number, &length) != 0)
            number = errno;
    }
    // Blocking mode comes back after a failed attempt too, but a failure here must not hide an
    // earlier one.
    if (!SetBlocking(true) && number == 0) number = lastErrorNumber();
    return number;
}

// For handles that accept has returned, which are connected from the start. A negative readTimeout
// lets reads wait without limit.
CTCPStream::CTCPStream(int handle, int readTimeout)
    : CTcpBase(handle), m_connected(true), m_readTimeout(readTimeout) {}

bool CTCPStream::OnIsValid() const {
    return m_connected && CTcpBase::OnIsValid();
}

int CTCPStream::SelectRead(int seconds) {
    CTcpSelect select;
    select.Add(*this, CTcpSelect::eRead);
    const int result = select.Select(seconds);
    if (result < 0) {
        // The last error need not be of a kind that carries a code, so the log falls back to 0.
        const auto* error = dynamic_cast<const CContextError*>(static_cast<IError*>(IError::s_lastError));
        CVRN_LOG_ERROR(Logging::sz_Radeze, "[{:d}] Select for read failed with error {:d}.", m_handle,
                       error ? static_cast<int>(error->GetErrorCode()) : 0);
    }
    return result;
}

// True when the peer has closed the connection or receiving fails; false when data is waiting, and
// also when nothing arrives within the read timeout.
bool CTCPStream::PeekEOS() {
    if (m_readTimeout >= 0 && SelectRead(m_readTimeout) <= 0) return false;
    unsigned char byte;
    // MSG_PEEK leaves the byte in the queue for the next read. A result of 0 means that the peer
    // has closed its side.
    const ssize_t result = recv(m_handle, &byte, 1, MSG_PEEK);
    if (result < 0) {
        SetErrnoError();
        return true;
    }
    SetSuccess();
    return result == 0;
}

bool CTCPStream::GetRemoteAddress(CTcpAddress& address) const {
    socklen_t length = address.GetCapacity();
    if (getpeername(m_handle, static_cast<sockaddr*>(address), &length) != 0) {
        SetErrnoError();
        return false;
    }
    SetSuccess();
    return true;
}

// Waits without limit until the socket is readable or writable, and agrees only if nothing is
// there to read. Left-over input would otherwise be taken for the answer to what is written next,
// and a closed peer makes the socket readable as well.
bool CTCPStream::IsCleanForWriteWithFollowingRead() {
    CTcpSelect select;
    select.Add(*this, CTcpSelect::eRead | CTcpSelect::eWrite);
    return select.Select(-1) > 0 && !select.HasEvent(0, CTcpSelect::eRead);
}

// Returns the bytes received, 0 when the peer has closed and -1 on failure or timeout. It makes at
// most one recv call, so it may deliver fewer bytes than asked for.
long CTCPStream::OnRead2(unsigned char* buffer, unsigned long count) {
    if (!OnIsValid()) {
        SetSuccess();
        return -1;
    }
    if (m_readTimeout >= 0) {
        const int ready = SelectRead(m_readTimeout);
        if (ready < 0) return -1;
        if (ready == 0) {
            CVRN_LOG_ERROR(Logging::sz_Radeze, "[{:d}] Timeout during read.", m_handle);
            IError::s_lastError.Replace(new CErrnoError(ETIMEDOUT));
            return -1;
        }
    }
    const ssize_t got = recv(m_handle, buffer, std::min(count, kMaxTransfer), 0);
    if (got >= 0) {
        if (got == 0) m_endOfStream = true;
        SetSuccess();
        return static_cast<long>(got);
    }
    // EAGAIN is normal on a non-blocking socket with nothing to read, so it is stored but not
    // logged. CTcpEvent::Reset ends its loop this way.
    const int number = SetErrnoError();
    if (number != EAGAIN)
        CVRN_LOG_ERROR(Logging::sz_Radeze, "[{:d}] Receive failed with error {:d}: {}", m_handle, number,
                       SystemText(number));
    return -1;
}

unsigned long CTCPStream::OnRead(unsigned char* buffer, unsigned long count) {
    const long got = OnRead2(buffer, count);
    // A failure and the end of the stream both become 0 here; OnRead2 keeps them apart.
    return got < 0 ? 0 : static_cast<unsigned long>(got);
}

unsigned long CTCPStream::OnWrite(const unsigned char* data, unsigned long count) {
    if (!OnIsValid()) {
        SetSuccess();
        return 0;
    }
    // A peer that has closed must give EPIPE, not the signal that ends the
    // process by default.
    const ssize_t sent = send(m_handle, data, std::min(count, kMaxTransfer), MSG_NOSIGNAL);
    // send may take fewer bytes than it was offered, so the caller has to go by this count and
    // send the rest itself.
    if (sent >= 0) {
        SetSuccess();
        return static_cast<unsigned long>(sent);
    }
    const int number = SetErrnoError();
    CVRN_LOG_ERROR(Logging::sz_Radeze, "[{:d}] Send failed with error {:d}: {}", m_handle, number,
                   SystemText(number));
    return 0;
}

// ---- Buffered input -------------------------------------------------------

CTCPInputStream::CTCPInputStream(IByteStream* source) : CDelegateFilter(source, nullptr) {}

// Replaces the whole buffer, so it may be called only when every byte has been handed out. False
// means a failed read, while true with a zero m_count means the end of the data.
bool CTCPInputStream::OnFill() {
    m_readPosition = 0;
    const long got = HasStream() ? m_stream->Read2(m_buffer, kBufferSize) : -1;
    m_count = got < 0 ? 0 : got;
    return got >= 0;
}

// Refills only an empty buffer and hands out what is there. With 10 bytes left and 100 asked for,
// it returns 10 without waiting for more.
long CTCPInputStream::OnRead2(unsigned char* data, unsigned long size) {
    if (m_readPosition >= m_count) {
        if (!OnFill()) return -1;
        if (m_count == 0) return 0;
    }
    const unsigned long piece =
        static_cast<unsigned long>(std::min<long long>(size, m_count - m_readPosition));
    std::memcpy(data, m_buffer + m_readPosition, piece);
    m_readPosition += piece;
    return static_cast<long>(piece);
}

unsigned long CTCPInputStream::OnRead(unsigned char* data, unsigned long size) {
    return OnReadAll(data, size);
}

unsigned long CTCPInputStream::OnWrite(const unsigned char*, unsigned long) {
    CVRN_LOG_ERROR(Logging::sz_Radeze, "ERROR: Writing to input stream not allowed.");
    return 0;
}

long long CTCPInputStream::OnTell() const {
    const long long position = HasStream() ? m_stream->Tell() : -1;
    // The source is ahead by the bytes still unread here: at source position 1000, with 1000 bytes
    // buffered and 100 of them read, the result is 1000 - 900 = 100.
    return position == -1 ? -1 : position - (m_count - m_readPosition);
}

// Returns the next byte, -1 at the end of the data or -2 after a failed read, so one test for
// negative values catches both.
int CTCPInputStream::NextByte() {
    if (m_readPosition >= m_count) {
        if (!OnFill()) return -2;
        if (m_count == 0) return -1;
    }
    return m_buffer[m_readPosition++];
}

// Reads up to CR LF, which is dropped; a lone LF is stored like any other character. A full buffer
// also counts as success: "ab" with CR LF and size 3 gives "ab", and the next call finds the CR LF
// and returns an empty line. On false the buffer still holds the terminated text read so far.
bool CTCPInputStream::ReadLine(char* buffer, int size) {
    if (size < 2) {
        if (size == 1) buffer[0] = '\0';
        SetSuccess();
        return true;
    }
    int stored = 0;
    bool complete = false;
    while (stored < size - 1) {
        const int byte = NextByte();
        if (byte < 0) {
            // The failing read has left its error; the end of the data needs one.
            if (byte == -1) IError::s_lastError.Replace(new CError(kUnexpectedEnd));
            break;
        }
        if (byte != '\r') {
            buffer[stored++] = static_cast<char>(byte);
            continue;
        }
        const int next = NextByte();
        // A CR that is the last byte to be had ends the line too, and the SetSuccess below then
        // replaces the error of the read after it.
        if (next == '\n' || next < 0) {
            complete = true;
            break;
        }
        // The CR and the byte after it go in together; when only the CR fits,
        // the line ends there with the CR.
        buffer[stored++] = '\r';
        // Stepping back is possible even after a refill, because NextByte has just moved the
        // position to at least 1. With size 3, an "a", a CR and a "b" give "a" and the CR, and the
        // next call starts with "b".
        if (stored < size - 1)
            buffer[stored++] = static_cast<char>(next);
        else
            --m_readPosition;
    }
    buffer[stored] = '\0';
    if (stored == size - 1) complete = true;
    if (complete) SetSuccess();
    return complete;
}

// ---- Listener -------------------------------------------------------------

CTcpListener::CTcpListener(const CTcpAddress& address, int backlog) : CTcpBase(address.GetFamily()) {
    if (m_handle == -1) return;
    const CAddressText text(address);
    if (address.GetFamily() == CTcpAddress::eIPv6) {
        // Turning IPV6_V6ONLY off lets IPv4 clients reach the same socket. A failure is only
        // logged, and the listener carries on with IPv6.
        const int off = 0;
        if (setsockopt(m_handle, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off)) != 0 && errno != EAGAIN) {
            const int number = errno;
            CVRN_LOG_ERROR(Logging::sz_Radeze, "[{:d}] Setting dual stack socket failed with error {:d}: {}",
                           m_handle, number, SystemText(number));
        }
    }
    if (bind(m_handle, static_cast<const sockaddr*>(address), address.GetSize()) != 0 ||
        listen(m_handle, backlog) != 0) {
        // Holds the error of whichever call failed, since listen is not tried after a failed bind.
        const int number = errno;
        if (number != EAGAIN)
            CVRN_LOG_ERROR(Logging::sz_Radeze, "[{:d}] Listening on [{}]:{:d} failed with error {:d}: {}",
                           m_handle, text.text, address.GetPort(), number, SystemText(number));
        // Stored after the log line, because GetPort there sets the last error to success.
        IError::s_lastError.Replace(new CErrnoError(static_cast<TPDFErrorCode>(number)));
        return;
    }
    m_listening = true;
    SetSuccess();
}

// Returns a new stream that the caller owns and puts the peer's endpoint into address, or returns
// null on failure.
CTCPStream* CTcpListener::Accept(CTcpAddress& address) {
    socklen_t length = address.GetCapacity();
    const int handle = accept(m_handle, static_cast<sockaddr*>(address), &length);
    if (handle == -1) {
        // On a non-blocking listener EAGAIN only says that no connection is waiting, so it is not
        // logged.
        const int number = SetErrnoError();
        if (number != EAGAIN)
            CVRN_LOG_ERROR(Logging::sz_Radeze, "[{:d}] Accepting connection failed with error {:d}: {}",
                           m_handle, number, SystemText(number));
        return nullptr;
    }
    auto* stream = new CTCPStream(handle, -1);
    SetSuccess();
    return stream;
}

// ---- Socket pairs and events ----------------------------------------------

namespace {

// Compares family, port and the numeric address text, so other bytes in the two storages play no
// part.
bool SameEndpoint(const CTcpAddress& a, const CTcpAddress& b) {
    char textA[kAddressTextSize], textB[kAddressTextSize];
    return a.GetFamily() == b.GetFamily() && a.GetPort() == b.GetPort() &&
           a.GetAddressString(textA, sizeof(textA)) != 0 && b.GetAddressString(textB, sizeof(textB)) != 0 &&
           std::strcmp(textA, textB) == 0;
}

// Takes the connection of `first` from the listener. Any local process may
// connect to the listener in the meantime, so connections from another
// endpoint are dropped; ours is already queued, so accepting does not block.
bool AcceptOwnConnection(CTcpListener& listener, const CTCPStream& first, CObjectPtr<CTCPStream>& second) {
    // The local end of the first stream is what the listener sees as the peer of that connection.
    CTcpAddress own;
    if (!first.GetAddress(own) || !listener.SetBlocking(false)) return false;
    for (int attempt = 0; attempt < kMaxPairAccepts; ++attempt) {
        CTcpAddress peer;
        second = listener.Accept(peer);
        if (!second) return false;
        // Some systems hand the listener's non-blocking mode on to accepted sockets, so blocking
        // mode is set explicitly.
        if (SameEndpoint(peer, own)) return second->SetBlocking(true);
    }
    IError::s_lastError.Replace(new CErrnoError(ECONNREFUSED));
    return false;
}

}  // namespace

bool CTCPStream::CreatePair(CObjectPtr<CTCPStream>& first, CObjectPtr<CTCPStream>& second) {
    // Port 0 lets the system pick a free port, which GetAddress reads back below for the
    // connection.
    CTcpAddressResolver resolver("localhost", 0, CTcpAddress::eUnspecified);
    CObjectPtr<CTcpListener> listener(new CTcpListener(resolver.GetAddress(), 5));
    CTcpAddress local;
    if (!listener->IsValid() || !listener->GetAddress(local)) return false;
    // One thread can connect before it accepts, because the system completes the connection in the
    // listener's backlog. The listener is needed only until the function returns.
    first = new CTCPStream(local, -1);
    if (!first->IsValid()) {
        first = nullptr;
        return false;
    }
    if (AcceptOwnConnection(*listener, *first, second) && second->IsValid()) return true;
    second = nullptr;
    return false;
}

// The event is set while unread bytes wait at the reader. The reader must not block, or Reset
// would hang once it has drained the last byte.
CTcpEvent::CTcpEvent() {
    if (CTCPStream::CreatePair(m_writer, m_reader)) m_reader->SetBlocking(false);
}

bool CTcpEvent::Signal() {
    const unsigned char byte = 1;
    return m_writer && m_writer->Write(&byte, 1) == 1;
}

bool CTcpEvent::Reset() {
    if (!m_reader) return false;
    unsigned char drain[32];
    // Several signals add up to several bytes, and all have to go: after 40 signals the reads give
    // 32, 8 and then 0.
    while (m_reader->Read(drain, sizeof(drain)) != 0) {
    }
    return false;
}

// Waits without limit but takes no byte out, so the event stays set until Reset.
bool CTcpEvent::Wait() {
    return m_reader && m_reader->SelectRead(-1) > 0;
}

int CTcpEvent::GetID() const {
    return m_reader ? m_reader->GetHandle() : -1;
}

CTcpEvent::operator CTcpBase&() {
    // Without a pair: a socket without handle, which a poll set ignores.
    static CTcpBase s_none(-1);
    return m_reader ? *m_reader : s_none;
}

}  // namespace ZAZ
