/*
 * Exercises the TCP classes against real loopback sockets, plus one test stream that replays a
 * byte pattern. CLoopbackServer binds a port the system picks and hands out connected client and
 * server ends within a single thread, so the tests need neither a fixed port nor a second process.
 * ReadLines builds on it to send prepared bytes, close the sender and collect what the line reader
 * makes of them. Failures are checked through the return value, the last error code and often the
 * captured log. The last error is shared state, so its code has to be read before another call can
 * replace it.
 */
#include "radeze/bsetcp.h"

#include <gtest/gtest.h>
#include <sys/un.h>

#include <cerrno>
#include <string>
#include <vector>

#include "bsefile_test_support.h"
#include "radeze/bsethread.h"
#include "teststreams.h"

namespace ZAZ {
namespace {

using namespace Testing;

// Successful calls are checked with this too: after a resolve or a read that worked, the tests
// expect 0 here.
TPDFErrorCode LastCode() {
    return filetest::LastError().GetErrorCode();
}

// Socket failures keep the system's errno as their error code, so the cast lets a test compare the
// two in one type.
constexpr TPDFErrorCode Errno(int number) {
    return static_cast<TPDFErrorCode>(number);
}

// A result of 0 from GetAddressString means no text was written, which becomes an empty string
// here. 64 bytes hold the longest numeric IPv6 form.
std::string AddressText(const CTcpAddress& address) {
    char text[64];
    return address.GetAddressString(text, sizeof(text)) ? text : "";
}

// A listener on 127.0.0.1 at a port the system chooses.
struct CLoopbackServer {
    // Port 0 asks the system for a free port, so the address has to be read back from the listener
    // to learn the real one. The checks are EXPECT because gtest's ASSERT macros return from the
    // function and cannot be used in a constructor.
    CLoopbackServer() : listener(new CTcpListener(CLoopbackAddress(0), 5)) {
        EXPECT_TRUE(listener->IsValid());
        EXPECT_TRUE(listener->GetAddress(address));
    }
    // Returned by value, so the address stays usable after the local resolver is gone.
    static CTcpAddress CLoopbackAddress(int port) {
        CTcpAddressResolver resolver("127.0.0.1", port, CTcpAddress::eIPv4);
        return resolver.GetAddress();
    }
    // A client connected to the server (read time-out 5 s) and the server's end.
    std::pair<CObjectPtr<CTCPStream>, CObjectPtr<CTCPStream>> Connect(int readTimeout = 5) {
        // Connecting before Accept does not deadlock in one thread: the kernel completes the
        // handshake and queues the connection in the listener's backlog.
        CObjectPtr<CTCPStream> client(new CTCPStream(address, readTimeout));
        CTcpAddress peer;
        CObjectPtr<CTCPStream> served(listener->Accept(peer));
        EXPECT_TRUE(client->IsValid());
        EXPECT_TRUE(served && served->IsValid());
        // The server's end gets 5 s whatever the client was given, so tests with a client time-out
        // of 0 or 1 affect one side only. The check is needed because a failed EXPECT above does
        // not stop the function.
        if (served) served->SetReadTimeout(5);
        return {client, served};
    }

    CObjectPtr<CTcpListener> listener;
    // The bound address with its real port, not the 0 that was asked for. A copy of it still names
    // the port after the server is destroyed.
    CTcpAddress address;
};

TEST(TcpAddressTest, FamiliesPortsAndText) {
    CTcpAddress v4(CTcpAddress::eIPv4, 8080);
    EXPECT_TRUE(v4.IsValid());
    EXPECT_EQ(v4.GetPort(), 8080);
    // The sizes are those of the socket structures: 16 bytes for IPv4 here and 28 for IPv6 below.
    // An address without a family still has the capacity of the general storage type, 128.
    EXPECT_EQ(v4.GetSize(), 16);
    EXPECT_EQ(AddressText(v4), "0.0.0.0");
    v4.SetPort(21);
    EXPECT_EQ(v4.GetPort(), 21);

    CTcpAddress v6(CTcpAddress::eIPv6, 443);
    EXPECT_EQ(v6.GetSize(), 28);
    EXPECT_EQ(v6.GetPort(), 443);
    EXPECT_EQ(AddressText(v6), "::");
    char exact[3], shorter[7];
    EXPECT_EQ(v6.GetAddressString(exact, sizeof(exact)), 3u);
    EXPECT_EQ(v4.GetAddressString(shorter, sizeof(shorter)), 0u);
    EXPECT_EQ(CTcpAddress().GetCapacity(), 128);
}

TEST(TcpAddressTest, OtherFamiliesMakeAnEmptyAddress) {
    CLogCapture log;
    // The cast forces a family that the enum does not offer. The address falls back to
    // eUnspecified, and SetPort then has no effect, so the port stays 0. The single log record
    // shows that the later calls do not complain again.
    CTcpAddress address(static_cast<CTcpAddress::TFamily>(AF_UNIX), 80);
    EXPECT_FALSE(address.IsValid());
    EXPECT_EQ(address.GetFamily(), CTcpAddress::eUnspecified);
    address.SetPort(99);
    EXPECT_EQ(address.GetPort(), 0);
    EXPECT_EQ(address.GetSize(), 0);
    EXPECT_EQ(log.Records(),
              std::vector<std::string>{"Invalid address family, cannot determine size of address."});
    char text[64];
    EXPECT_EQ(address.GetAddressString(text, sizeof(text)), 0u);
}

TEST(TcpAddressResolverTest, NumericHostsAndLocalhost) {
    CTcpAddressResolver numeric("127.0.0.1", 8080, CTcpAddress::eUnspecified);
    ASSERT_TRUE(numeric.IsResolved());
    EXPECT_EQ(LastCode(), 0u);
    EXPECT_EQ(numeric.GetAddress().GetFamily(), CTcpAddress::eIPv4);
    EXPECT_EQ(numeric.GetAddress().GetPort(), 8080);
    EXPECT_EQ(AddressText(numeric.GetAddress()), "127.0.0.1");
    // A numeric host yields one result, so the first step already runs past the end. Reset goes
    // back to the start without a new resolver.
    EXPECT_FALSE(numeric.FindNext());
    EXPECT_FALSE(numeric.HasCurrent());
    EXPECT_EQ(AddressText(numeric.GetAddress()), "127.0.0.1");  // the last address stays
    EXPECT_TRUE(numeric.Reset());
    EXPECT_TRUE(numeric.HasCurrent());
    EXPECT_EQ(numeric.GetAddress().GetPort(), 8080);

    CTcpAddressResolver localhost("localhost", 0, CTcpAddress::eUnspecified);
    ASSERT_TRUE(localhost.IsResolved());
    int count = 0;
    // A system may map localhost to IPv4, IPv6 or both, so the number of results is left open. The
    // limit of 64 ends the loop even if FindNext never reached the end.
    for (; localhost.HasCurrent() && count < 64; localhost.FindNext(), ++count) {
        const std::string text = AddressText(localhost.GetAddress());
        EXPECT_TRUE(text == "127.0.0.1" || text == "::1") << text;
        EXPECT_EQ(localhost.GetAddress().GetPort(), 0);
    }
    EXPECT_GT(count, 0);
}

TEST(TcpAddressResolverTest, FailureLeavesAnEmptyAddress) {
    CLogCapture log;
    // An IPv4 literal asked for as IPv6 fails without any name service.
    CTcpAddressResolver resolver("127.0.0.1", 80, CTcpAddress::eIPv6);
    EXPECT_FALSE(resolver.IsResolved());
    EXPECT_FALSE(resolver.HasCurrent());
    EXPECT_FALSE(resolver.GetAddress().IsValid());
    EXPECT_FALSE(resolver.Reset());
    EXPECT_FALSE(resolver.FindNext());
    // A second failing resolver makes its own error the last one, whatever Reset and FindNext did
    // to it before.
    CTcpAddressResolver again("127.0.0.1", 80, CTcpAddress::eIPv6);
    auto* error = dynamic_cast<CTcpAddressResolver::CError*>(static_cast<IError*>(IError::s_lastError));
    ASSERT_NE(error, nullptr);
    // The code is read as a signed number because resolver failures are negative, unlike the errno
    // values that the socket tests compare with.
    EXPECT_LT(static_cast<int>(error->GetErrorCode()), 0);
    EXPECT_EQ(error->GetLevel(), kLevelError);
    unsigned short text[128];
    EXPECT_GT(error->FormatMessage(text, 128), 1u);
    ASSERT_FALSE(log.Records().empty());
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // leaves the error number open.
    EXPECT_EQ(log.Records()[0].rfind("Resolving host '127.0.0.1' failed with error ", 0), 0u);
}

TEST(TcpStreamTest, EchoesThroughLoopbackAndSeesTheEnd) {
    CLoopbackServer server;
    auto [client, served] = server.Connect();
    CTcpAddress remote;
    ASSERT_TRUE(client->GetRemoteAddress(remote));
    EXPECT_EQ(remote.GetPort(), server.address.GetPort());
    EXPECT_TRUE(client->IsCleanForWriteWithFollowingRead());

    const std::string request = "ping\r\n";
    EXPECT_TRUE(client->WriteAll(reinterpret_cast<const unsigned char*>(request.data()), request.size()));
    CObjectPtr<CTCPInputStream> serverInput(new CTCPInputStream(served));
    char line[64];
    ASSERT_TRUE(serverInput->ReadLine(line, sizeof(line)));
    EXPECT_STREQ(line, "ping");
    const std::string answer = "pong";
    EXPECT_TRUE(served->WriteAll(reinterpret_cast<const unsigned char*>(answer.data()), answer.size()));
    // Waiting for the answer to arrive first makes the next check dependable: without it the bytes
    // could still be on their way and the connection would look idle.
    EXPECT_EQ(client->SelectRead(5), 1);
    EXPECT_FALSE(client->IsCleanForWriteWithFollowingRead());  // unread bytes
    unsigned char buffer[16];
    // Read2 returns what is there instead of waiting to fill the 16 bytes.
    EXPECT_EQ(client->Read2(buffer, sizeof(buffer)), 4);
    EXPECT_EQ(std::string(buffer, buffer + 4), "pong");

    serverInput = nullptr;
    served->Close();
    // An orderly close is an end, not a failure: Read2 gives 0 rather than -1 and the last error
    // code stays 0.
    EXPECT_TRUE(client->PeekEOS());
    EXPECT_FALSE(client->IsCleanForWriteWithFollowingRead());  // the peer has closed
    EXPECT_EQ(client->Read2(buffer, sizeof(buffer)), 0);
    EXPECT_TRUE(client->IsEOS());
    EXPECT_EQ(LastCode(), 0u);
}

// The connection delivers `wire` and then closes; lines are read with `size`.
std::vector<std::pair<std::string, bool>> ReadLines(const std::string& wire, int size, int lines) {
    CLoopbackServer server;
    auto [client, served] = server.Connect();
    EXPECT_TRUE(served->WriteAll(reinterpret_cast<const unsigned char*>(wire.data()), wire.size()));
    // Closing before the first read puts both the data and the end in the client's queue, so no
    // read has to wait for the time-out. The texts are short enough for the socket buffers to take
    // them without a reader.
    served->Close();
    CObjectPtr<CTCPInputStream> input(new CTCPInputStream(client));
    std::vector<std::pair<std::string, bool>> result;
    // The buffer is reused for each line, so ReadLine must terminate it even when it fails:
    // otherwise the text of the line before would show up in the result.
    std::vector<char> buffer(size + 1, '?');
    for (int i = 0; i < lines; ++i) {
        const bool ok = input->ReadLine(buffer.data(), size);
        result.emplace_back(buffer.data(), ok);
        EXPECT_EQ(LastCode(), ok ? 0u : 0x80300040u) << i;
    }
    return result;
}

TEST(TcpInputStreamTest, ReadLineFollowsTheCrLfRules) {
    using TLines = std::vector<std::pair<std::string, bool>>;
    const std::string longLine(200, 'L');
    struct Case {
        const char* name;
        std::string wire;
        int size;
        // The expected text and return value of successive calls; the length of this list also
        // sets how many calls are made.
        TLines lines;
    };
    // The size includes the NUL, so 128 takes 127 of the 200 letters and the next call gets the
    // other 73. With size 4, "ab" and the CR fill the buffer before the byte after the CR counts,
    // so the CR is kept as text and the next line starts at "d". In "a\r\r\nb" the second CR is
    // used up as the byte after the first, so the LF behind it does not end the line.
    const Case cases[] = {
        {"CR LF ends a line", "abc\r\n", 128, {{"abc", true}, {"", false}}},
        {"lone LF is a byte", "a\nb\r\n", 128, {{"a\nb", true}}},
        {"CR before another byte is kept", "a\rb\r\n", 128, {{"a\rb", true}}},
        {"byte after CR not looked at again", "a\r\r\nb\r\n", 128, {{"a\r\r\nb", true}}},
        {"empty line", "\r\nx\r\n", 128, {{"", true}, {"x", true}}},
        {"end inside a line", "abc", 128, {{"abc", false}}},
        {"CR at the end", "abc\r", 128, {{"abc", true}, {"", false}}},
        {"long line is cut",
         longLine + "\r\n",
         128,
         {{longLine.substr(0, 127), true}, {longLine.substr(0, 73), true}}},
        {"only the CR fits", "ab\rd\r\n", 4, {{"ab\r", true}, {"d", true}}},
        {"size below 2", "abc\r\n", 1, {{"", true}, {"", true}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadLines(c.wire, c.size, static_cast<int>(c.lines.size())), c.lines) << c.name;
}

TEST(TcpInputStreamTest, BuffersTheSourceAndRefusesWrites) {
    CLogCapture log;
    auto* source = new CTestStream(Pattern(8192));
    // Capping each read at 4096 makes the refills visible: a request for 100 bytes takes 4096 from
    // the source, while Tell counts just the 100 handed out.
    source->m_maxPerRead = 4096;
    CObjectPtr<CTCPInputStream> input(new CTCPInputStream(source));
    unsigned char buffer[100];
    EXPECT_EQ(input->Read2(buffer, sizeof(buffer)), 100);
    EXPECT_EQ(source->m_position, 4096u);
    EXPECT_EQ(input->Tell(), 100);
    unsigned char big[5000];
    // 3996 bytes are left from the first refill, so the other 1004 come from a second one, which
    // makes two reads in total.
    EXPECT_EQ(input->Read(big, sizeof(big)), 5000u);  // waits across refills
    EXPECT_EQ(source->m_reads, 2);
    EXPECT_EQ(input->Write(buffer, 1), 0u);
    EXPECT_EQ(log.Records(), std::vector<std::string>{"ERROR: Writing to input stream not allowed."});
    source->m_failReads = true;
    // 3092 bytes of the second refill are still buffered and would hide the failure. This read
    // uses them up, so that the next one has to go to the source and reports -1.
    input->Read(big, sizeof(big));
    EXPECT_EQ(input->Read2(buffer, sizeof(buffer)), -1);
}

TEST(TcpStreamTest, ReadTimeOutFires) {
    CLoopbackServer server;
    // Zero is included to show that it means giving up at once, not waiting without limit.
    for (int seconds : {0, 1}) {
        CLogCapture log;
        auto [client, served] = server.Connect(seconds);
        unsigned char buffer[8];
        EXPECT_EQ(client->Read2(buffer, sizeof(buffer)), -1);
        EXPECT_EQ(LastCode(), Errno(ETIMEDOUT));
        EXPECT_EQ(log.Records(), std::vector<std::string>{"[" + std::to_string(client->GetConnectionId()) +
                                                          "] Timeout during read."});
        // A silent peer that is still connected is not an end of stream, so running out of time
        // gives false.
        EXPECT_FALSE(client->PeekEOS());  // waits no longer than the time-out either
    }
}

TEST(TcpStreamTest, WritingToAClosedPeerFailsWithoutASignal) {
    CLogCapture log;
    CLoopbackServer server;
    auto [client, served] = server.Connect();
    // Dropping the last reference closes the server's end.
    served = nullptr;
    const std::vector<unsigned char> data(65536, 'w');
    unsigned long written = 1;
    // The first writes may succeed, because the kernel accepts data before it learns that the peer
    // is gone. Repeating up to 100 blocks of 64 KiB gives the reset time to arrive and still ends
    // if it never does.
    for (int i = 0; i < 100 && written != 0; ++i) written = client->Write(data.data(), data.size());
    EXPECT_EQ(written, 0u);
    // Which of the two codes appears depends on when the reset is noticed. Reaching this line at
    // all shows that no SIGPIPE ended the process.
    EXPECT_TRUE(LastCode() == Errno(EPIPE) || LastCode() == Errno(ECONNRESET)) << LastCode();
    ASSERT_FALSE(log.Records().empty());
    EXPECT_NE(log.Records().back().find("Send failed with error"), std::string::npos);
}

TEST(TcpStreamTest, RefusedConnectionIsInvalid) {
    CLogCapture log;
    CTcpAddress address;
    {
        // The server lives just long enough to obtain a port; leaving the block closes the
        // listener, so connecting there is refused.
        CLoopbackServer closed;
        address = closed.address;
    }
    CObjectPtr<CTCPStream> client(new CTCPStream(address, 1));
    EXPECT_FALSE(client->IsValid());
    EXPECT_EQ(LastCode(), Errno(ECONNREFUSED));
    unsigned char buffer[4];
    EXPECT_EQ(client->Read2(buffer, 4), -1);
    EXPECT_EQ(client->Write(buffer, 4), 0u);
    // Reading and writing on the invalid stream fail without logging, so the failed connection
    // remains the one record.
    ASSERT_EQ(log.Records().size(), 1u);
    EXPECT_NE(
        log.Records()[0].find("] Connection to [127.0.0.1]:" + std::to_string(address.GetPort()) + " failed"),
        std::string::npos);
}

TEST(TcpListenerTest, PortInUseAndNothingPending) {
    CLoopbackServer server;
    {
        CLogCapture log;
        CObjectPtr<CTcpListener> second(new CTcpListener(server.address, 5));
        EXPECT_FALSE(second->IsValid());
        EXPECT_EQ(LastCode(), Errno(EADDRINUSE));
        ASSERT_EQ(log.Records().size(), 1u);
        EXPECT_NE(
            log.Records()[0].find("] Listening on [127.0.0.1]:" + std::to_string(server.address.GetPort()) +
                                  " failed with error " + std::to_string(EADDRINUSE)),
            std::string::npos);
    }
    CLogCapture log;
    // With a blocking listener the Accept below would wait forever, since no client connects. An
    // empty queue gives null and EAGAIN but no log record, unlike a real failure.
    ASSERT_TRUE(server.listener->SetBlocking(false));
    CTcpAddress peer;
    EXPECT_EQ(server.listener->Accept(peer), nullptr);
    EXPECT_EQ(LastCode(), Errno(EAGAIN));
    EXPECT_TRUE(log.Records().empty());
}

TEST(TcpSelectTest, ReportsReadableAndWritable) {
    CLoopbackServer server;
    auto [client, served] = server.Connect();
    CTcpSelect select;
    EXPECT_EQ(select.Add(*client, CTcpSelect::eRead), 0);
    // Add returns the index that HasEvent takes later. The same stream may be added twice, and
    // Select counts entries, not sockets: 1 while just the second is writable, 2 once a byte has
    // arrived.
    EXPECT_EQ(select.Add(*client, CTcpSelect::eRead | CTcpSelect::eWrite), 1);
    EXPECT_EQ(select.Select(0), 1);  // writable only
    EXPECT_FALSE(select.HasEvent(0, CTcpSelect::eRead));
    // Being writable does not satisfy the mask 3, so HasEvent wants all of the requested bits, not
    // one of them.
    EXPECT_FALSE(select.HasEvent(1, 3));
    EXPECT_TRUE(select.HasEvent(1, CTcpSelect::eWrite));
    const unsigned char byte = 'x';
    EXPECT_EQ(served->Write(&byte, 1), 1u);
    EXPECT_EQ(select.Select(5), 2);
    EXPECT_TRUE(select.HasEvent(0, CTcpSelect::eRead));
    EXPECT_TRUE(select.HasEvent(1, 3));
    select.Clear();
    EXPECT_EQ(select.Select(0), 0);
}

TEST(TcpPairTest, PairConnectsBothWays) {
    CObjectPtr<CTCPStream> first, second;
    ASSERT_TRUE(CTCPStream::CreatePair(first, second));
    ASSERT_TRUE(first->IsValid());
    ASSERT_TRUE(second->IsValid());
    first->SetReadTimeout(5);
    second->SetReadTimeout(5);
    CTcpAddress local, remote;
    ASSERT_TRUE(first->GetAddress(local));
    ASSERT_TRUE(second->GetRemoteAddress(remote));
    // The local end of one stream is the remote end of the other, which shows that the two are
    // joined to each other and not to a third party.
    EXPECT_EQ(local.GetPort(), remote.GetPort());
    EXPECT_EQ(AddressText(local), AddressText(remote));

    unsigned char buffer[8];
    EXPECT_TRUE(first->WriteAll(reinterpret_cast<const unsigned char*>("abc"), 3));
    EXPECT_EQ(second->Read2(buffer, sizeof(buffer)), 3);
    EXPECT_TRUE(second->WriteAll(reinterpret_cast<const unsigned char*>("xy"), 2));
    EXPECT_EQ(first->Read2(buffer, sizeof(buffer)), 2);
    EXPECT_EQ(std::string(buffer, buffer + 2), "xy");
}

TEST(TcpEventTest, SignalWaitAndReset) {
    CTcpEvent event;
    ASSERT_GE(event.GetID(), 0);
    CTcpSelect select;
    select.Add(event, CTcpSelect::eRead);
    EXPECT_EQ(select.Select(0), 0);
    // Reset reports whether it removed a signal, so it gives false on an event that was not
    // signalled.
    EXPECT_FALSE(event.Reset());  // nothing to drain

    EXPECT_TRUE(event.Signal());
    EXPECT_TRUE(event.Wait());
    EXPECT_EQ(select.Select(5), 1);
    EXPECT_TRUE(select.HasEvent(0, CTcpSelect::eRead));
    EXPECT_TRUE(event.Wait());  // waiting does not consume the signal
    event.Reset();
    EXPECT_EQ(select.Select(0), 0);

    // Signals do not add up: one Reset clears all three, and the event is no longer readable
    // afterwards.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(event.Signal());
    EXPECT_EQ(select.Select(5), 1);
    event.Reset();
    EXPECT_EQ(select.Select(0), 0);
}

}  // namespace
}  // namespace ZAZ
