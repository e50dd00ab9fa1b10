// The client side of HTTP reading a server's answers from outside, as
// httprange_fuzzer feeds them and the regression test replays them: the bytes
// are everything the server sends over one kept connection, handed out as the
// client reads them; requests are dropped. GET runs with a cache and a small
// block size, following redirects, and a range stream it returns is read at
// its start, middle and end. The connection goes through a proxy address on
// loopback where nothing listens, so that a redirect or a reconnection never
// leaves the machine: dialling it is refused at once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "radeze/bsehttpconnection.h"
#include "radeze/bsememorystream.h"
#include "tls_records_fuzz.h"

namespace ZAZ {

// Gives a connection an already open stream, as if it had dialled it.
class CHttpConnectionProbe {
public:
    static void Attach(CHttpPersistentConnection& connection, const CUri& uri, INetworkStream* stream) {
        connection.SetOrigin(*uri.GetAuthority());
        connection.m_connection = stream;
        connection.m_reader = new CTCPInputStream(stream);
    }
};

namespace Fuzzing {

// A cache that refuses positions beyond a bound, as a caller's own cache
// would, so that a length the input announces costs no memory.
class CBoundedCache : public CMemoryStream {
public:
    static constexpr long long kBound = 1 << 20;
    bool OnSeek(long long position) override { return position <= kBound && CMemoryStream::OnSeek(position); }
};

inline int FuzzHttpRange(const std::uint8_t* data, std::size_t size) {
    constexpr long long kBlockSize = 512;
    static const CObjectPtr<CSslContext> s_context(new CSslContext(eSslModeClient));
    const CUri proxy("http://127.0.0.1:1");
    const CUri resource("http://127.0.0.1:1/file.pdf");
    CHttpPersistentConnection connection(&proxy, 1);
    connection.SetSslContext(s_context);
    const CObjectPtr<CScriptedPeer> peer(new CScriptedPeer(data, size));
    CHttpConnectionProbe::Attach(connection, resource, peer);
    const CObjectPtr<IByteStream> stream = connection.GET(resource, nullptr, new CBoundedCache(), kBlockSize);
    if (!stream) return 0;
    const long long length = stream->GetLength();
    unsigned char buffer[kBlockSize];
    for (const long long at : {0ll, length / 2, length - 1}) {
        if (stream->Seek(at)) stream->Read(buffer, sizeof(buffer));
    }
    return 0;
}

}  // namespace Fuzzing
}  // namespace ZAZ
