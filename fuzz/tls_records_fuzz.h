// The client side of a TLS handshake reading a server's records from
// outside, as tls_records_fuzzer feeds them and the regression test replays
// them: the bytes are everything the server sends, handed out as the client
// asks for them; what the client writes is dropped. When a session comes up,
// it is read from once. Anything the sanitizers see fails.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "radeze/bsessl.h"

namespace ZAZ::Fuzzing {

// A network stream whose peer's bytes are fixed in advance.
class CScriptedPeer : public CObject, public INetworkStream {
public:
    CScriptedPeer(const std::uint8_t* data, std::size_t size) : m_data(data), m_left(size) {}

    using CObject::IsValid;

    bool OnIsValid() const override { return true; }
    long long OnGetLength() const override { return -1; }
    bool OnIsSeekable() const override { return false; }
    bool OnReset() override { return false; }
    long long OnTell() const override { return -1; }
    bool OnSeek(long long) override { return false; }
    unsigned long OnGetPreferredBufferSize() const override { return 8192; }
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override {
        const std::size_t taken = std::min<std::size_t>(count, m_left);
        std::memcpy(buffer, m_data, taken);
        m_data += taken;
        m_left -= taken;
        return static_cast<unsigned long>(taken);
    }
    unsigned long OnWrite(const unsigned char*, unsigned long count) override { return count; }
    void SetReadTimeout(int) override {}
    int GetConnectionId() const override { return 0; }
    // The scripted answers are taken one after the other.
    bool IsCleanForWriteWithFollowingRead() override { return true; }
    bool Close() override { return true; }
    bool IsEOS() const override { return m_left == 0; }

private:
    const std::uint8_t* m_data;
    std::size_t m_left;
};

inline int FuzzTlsRecords(const std::uint8_t* data, std::size_t size) {
    // One context for every input: building one loads the system's trust
    // store. It does not verify, so that the handshake gets past a
    // certificate made up by the input.
    static const CObjectPtr<CSslContext> s_context = [] {
        CObjectPtr<CSslContext> context(new CSslContext(eSslModeClient));
        context->SetSslVerifyServerCertificate(false);
        return context;
    }();
    const CObjectPtr<CScriptedPeer> peer(new CScriptedPeer(data, size));
    const CObjectPtr<CSslFilter> session(new CSslFilter(s_context, peer, eSslModeClient, "localhost"));
    unsigned char buffer[256];
    if (session->IsValid()) session->Read(buffer, sizeof(buffer));
    return 0;
}

}  // namespace ZAZ::Fuzzing
