// The socket layer: TCP addresses and name resolution, connected TCP streams,
// a buffered CR LF line reader over them, a listener, in-process socket pairs
// and a wake-up event that fits into a poll set with network sockets.
//
// Every operation here replaces the calling thread's last error
// (IError::s_lastError): a success error (code 0) when it succeeds, a
// CErrnoError with the system error number when a system call fails (or the
// resolver's own error). Failures are also logged on the "radeze" logger, the
// lines of socket operations starting with the socket handle in brackets.
// Nothing throws. Writing to a peer that has closed fails with EPIPE; it never
// raises a signal.
#pragma once

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include "radeze/bsebuffer.h"
#include "radeze/bseerror.h"
#include "radeze/bsefilter.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"

namespace ZAZ {

// Base of every socket-layer object; the platform needs no start-up of its
// sockets, so the flag is always set.
class CNeedSockets {
public:
    virtual ~CNeedSockets() = default;

protected:
    bool m_socketsAvailable = true;
};

// An IPv4 or IPv6 socket address with a port, stored as the system calls read
// and write it (network byte order). Any other family makes an empty address.
class CTcpAddress : public CNeedSockets {
public:
    enum TFamily : int { eUnspecified = AF_UNSPEC, eIPv4 = AF_INET, eIPv6 = AF_INET6 };

    CTcpAddress();
    // The wildcard host address of the family with the port.
    CTcpAddress(TFamily family, int port);

    bool IsValid() const;
    TFamily GetFamily() const;
    // 0 for an empty address. Sets the last error to success.
    int GetPort() const;
    // Ignored for an empty address.
    void SetPort(int port);
    // The address length the system calls take; 0 (and a log line) when empty.
    int GetSize() const;
    // What a call that fills an address may write.
    int GetCapacity() const { return sizeof(m_storage); }

    operator sockaddr*() { return reinterpret_cast<sockaddr*>(&m_storage); }
    operator const sockaddr*() const { return reinterpret_cast<const sockaddr*>(&m_storage); }

    // The numeric host text (without port) into buffer of size bytes; returns
    // its length including the terminator, 0 when it does not fit or the
    // address is empty. Sets the last error to success.
    unsigned long GetAddressString(char* buffer, unsigned long size) const;

    // Replaces the stored address by `length` bytes of a system address.
    void Assign(const sockaddr* address, size_t length);

private:
    sockaddr_storage m_storage;
};

// Resolves a host name or numeric address at construction and hands out the
// results one after the other, each carrying the port given.
class CTcpAddressResolver : public CNeedSockets {
public:
    // A failed resolution: its code is the resolver's (negative) result.
    class CError : public CContextError {
    public:
        explicit CError(int code) : CContextError(static_cast<TPDFErrorCode>(code)) {}
        unsigned long FormatMessage(unsigned short* buffer, unsigned long size) override;
        int GetLevel() const override { return kLevelError; }
        CError* Clone() const override { return new CError(*this); }
    };

    CTcpAddressResolver(const char* host, int port, CTcpAddress::TFamily family);
    ~CTcpAddressResolver() override;
    CTcpAddressResolver(const CTcpAddressResolver&) = delete;
    CTcpAddressResolver& operator=(const CTcpAddressResolver&) = delete;

    // Back to the first result; false when resolution failed.
    bool Reset();
    // To the next result; false after the last one (the address then stays).
    bool FindNext();

    // The current result; empty when resolution failed.
    const CTcpAddress& GetAddress() const { return m_address; }
    bool IsResolved() const { return m_list != nullptr; }
    bool HasCurrent() const { return m_current != nullptr; }
    bool SocketsAvailable() const { return m_socketsAvailable; }

private:
    void TakeCurrent(int port);

    CTcpAddress m_address;
    addrinfo* m_list = nullptr;
    addrinfo* m_current = nullptr;
};

// Owner of one socket handle; closes it when destroyed.
class CTcpBase : public CNeedSockets, public CObject {
public:
    // A new stream socket of the family.
    explicit CTcpBase(CTcpAddress::TFamily family);
    // Takes over an existing handle (-1 for none).
    explicit CTcpBase(int handle);
    ~CTcpBase() override;

    bool OnIsValid() const override;

    int GetHandle() const { return m_handle; }
    bool SetBlocking(bool blocking);
    // The socket's local address.
    bool GetAddress(CTcpAddress& address) const;
    // On failure the handle stays set.
    bool Close();

protected:
    int m_handle;
};

// Readiness of several sockets at once (poll). Event bits: 1 readable,
// 2 writable.
class CTcpSelect : public CNeedSockets {
public:
    enum : int { eRead = 1, eWrite = 2 };

    CTcpSelect() = default;
    // Returns the entry's index.
    int Add(const CTcpBase& socket, int events);
    // After Select: whether the entry at index reported all requested bits.
    bool HasEvent(long index, int events) const;
    void Clear() { m_entries.SetSize(0); }
    // Waits up to `seconds` (negative: without limit); the number of entries
    // with events, 0 on time-out, negative on failure.
    int Select(int seconds);

private:
    CBuffer<pollfd, false, 4> m_entries;
};

// A two-way network byte stream: plain TCP or an encrypted connection.
class INetworkStream : public virtual IBasicStream<unsigned char> {
public:
    // Seconds each read may wait; negative waits without limit.
    virtual void SetReadTimeout(int seconds) = 0;
    virtual int GetConnectionId() const = 0;
    // Whether a kept-alive connection may carry another request: nothing
    // unread and the peer has not closed.
    virtual bool IsCleanForWriteWithFollowingRead() = 0;
    virtual bool Close() = 0;
    // Whether a read has met the end of the stream.
    virtual bool IsEOS() const = 0;
};

// A connected TCP stream. Not seekable; reads return what has arrived.
class CTCPStream : public CTcpBase, public INetworkStream {
public:
    // Connects, waiting at most connectTimeout seconds (negative: as long as
    // the system tries); invalid (with the error as last error, ETIMEDOUT
    // when the time ran out) when that fails. readTimeout as in
    // SetReadTimeout.
    CTCPStream(const CTcpAddress& address, int readTimeout, int connectTimeout = -1);
    // Wraps a connected handle.
    CTCPStream(int handle, int readTimeout);

    using CTcpBase::IsValid;

    // Two streams connected to each other over loopback: first is the
    // connecting side, second the accepted one. True when both are valid.
    static bool CreatePair(CObjectPtr<CTCPStream>& first, CObjectPtr<CTCPStream>& second);

    // Whether the peer has closed, without consuming a byte; waits at most the
    // read time-out (nothing arrived then counts as open).
    bool PeekEOS();
    bool GetRemoteAddress(CTcpAddress& address) const;
    // Waits until readable: >0 readable, 0 time-out, <0 failure.
    int SelectRead(int seconds);

    bool OnIsValid() const override;
    void SetReadTimeout(int seconds) override { m_readTimeout = seconds; }
    int GetConnectionId() const override { return m_handle; }
    bool IsCleanForWriteWithFollowingRead() override;
    bool Close() override { return CTcpBase::Close(); }
    bool IsEOS() const override { return m_endOfStream; }

    long long OnGetLength() const override { return -1; }
    bool OnIsSeekable() const override { return false; }
    bool OnReset() override { return false; }
    long long OnTell() const override { return -1; }
    bool OnSeek(long long) override { return false; }
    unsigned long OnGetPreferredBufferSize() const override { return 8192; }
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override;
    // What has arrived (one recv), 0 at the end, -1 on failure or time-out.
    long OnRead2(unsigned char* buffer, unsigned long count) override;
    // One send; the count accepted, 0 on failure.
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override;

private:
    int ConnectTo(const CTcpAddress& address, int seconds);

    bool m_connected = false;
    bool m_endOfStream = false;
    int m_readTimeout;
};

// Buffered reader over a connection (4096 bytes at a time) with a CR LF line
// reader. Read-only.
class CTCPInputStream : public CDelegateFilter {
public:
    static constexpr unsigned long kBufferSize = 4096;

    explicit CTCPInputStream(IByteStream* source);

    // Reads one line into buffer (at most size - 1 bytes, always terminated).
    // CR LF ends a line and is not stored; a CR at the end of the data ends it
    // too; a CR before any other byte is stored with that byte; a lone LF is an
    // ordinary byte. A full buffer ends the line, the rest being the next line.
    // False when the data end (last error 0x80300040) or a read fails before
    // the line is complete; the bytes read are stored. size < 2 gives "".
    bool ReadLine(char* buffer, int size);

    // One read of the source into the buffer: false on failure, true with an
    // empty buffer at the end of the data.
    virtual bool OnFill();
    // Buffered bytes (refilled when empty): 0 at the end, -1 on failure.
    long OnRead2(unsigned char* data, unsigned long size) override;
    // Waits for `size` bytes unless the data end; 0 on failure.
    unsigned long OnRead(unsigned char* data, unsigned long size) override;
    unsigned long OnWrite(const unsigned char* data, unsigned long size) override;
    // The next unread byte in the source's numbering; -1 when it cannot tell.
    long long OnTell() const override;

private:
    // The next byte, -1 at the end of the data, -2 when a read failed.
    int NextByte();

    unsigned char m_buffer[kBufferSize];
    long long m_readPosition = 0;
    long long m_count = 0;
};

// A listening socket that accepts connections as streams.
class CTcpListener : public CTcpBase {
public:
    // Binds to address (an IPv6 address also takes IPv4 connections) and
    // listens; valid when that succeeded.
    CTcpListener(const CTcpAddress& address, int backlog);

    bool OnIsValid() const override { return m_listening; }

    // The next pending connection as a new, unreferenced stream without read
    // time-out; address receives the peer's. Null on failure.
    CTCPStream* Accept(CTcpAddress& address);

private:
    bool m_listening = false;
};

// A wake-up event over a socket pair: one thread signals, another waits on
// it alone or through its reading end in a CTcpSelect. Signals do not count:
// one Reset clears any number of them. When the pair cannot be created every
// operation fails and the event never becomes readable.
class CTcpEvent {
public:
    CTcpEvent();

    bool Signal();
    // Drains the signal; returns false (the drain ends at the first empty read).
    bool Reset();
    // Waits without limit until signalled; does not clear the signal.
    bool Wait();
    // The reading end's handle, -1 without one.
    int GetID() const;
    // The reading end, for a CTcpSelect with the readable bit.
    operator CTcpBase&();

private:
    CObjectPtr<CTCPStream> m_writer;
    CObjectPtr<CTCPStream> m_reader;
};

}  // namespace ZAZ
