// Helpers shared by the stream tests: byte patterns, draining a stream, and a
// scripted source whose answers the test chooses.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "radeze/bselog.h"
#include "radeze/bseobject.h"
#include "radeze/bsestream.h"

namespace ZAZ::Testing {

using TBytes = std::vector<unsigned char>;

// Bytes that differ from their neighbours and from block to block.
inline TBytes Pattern(size_t size, unsigned seed = 7) {
    TBytes bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>((i * 31 + seed + i / 251) & 0xFF);
    return bytes;
}

// Reads from the current position to the end in pieces of `piece` bytes.
inline TBytes ReadRest(IBasicStream<unsigned char>* stream, size_t piece = 1000) {
    TBytes result, chunk(piece);
    while (unsigned long got = stream->Read(chunk.data(), chunk.size()))
        result.insert(result.end(), chunk.begin(), chunk.begin() + got);
    return result;
}

// A byte stream over a vector with configurable answers: preferred size,
// whether the length is known, seekability, short reads and read failures,
// short writes and a capacity after which writes take nothing.
class CTestStream : public CObject, public IBasicStream<unsigned char> {
public:
    explicit CTestStream(TBytes data = {}) : m_data(std::move(data)) {}

    using IBasicStream<unsigned char>::IsValid;

    bool OnIsValid() const override { return m_valid; }
    long long OnGetLength() const override {
        return m_lengthKnown ? static_cast<long long>(m_data.size()) : -1;
    }
    bool OnIsSeekable() const override { return m_seekable; }
    bool OnReset() override {
        ++m_resets;
        if (!m_canReset) return false;
        m_position = 0;
        return true;
    }
    bool OnSkip(unsigned long count) override {
        return OnSeek(count == kSkipToEnd ? static_cast<long long>(m_data.size())
                                          : static_cast<long long>(m_position + count));
    }
    long long OnTell() const override { return static_cast<long long>(m_position); }
    bool OnSeek(long long position) override {
        if (!m_seekable || position < 0) return false;
        m_position = std::min<size_t>(static_cast<size_t>(position), m_data.size());
        return true;
    }
    unsigned long OnGetPreferredBufferSize() const override { return m_preferred; }
    unsigned long OnRead(unsigned char* buffer, unsigned long count) override {
        const long got = OnRead2(buffer, count);
        return got < 0 ? 0 : static_cast<unsigned long>(got);
    }
    long OnRead2(unsigned char* buffer, unsigned long count) override {
        ++m_reads;
        if (m_failReads) return -1;
        const size_t got = std::min({static_cast<size_t>(count), m_data.size() - m_position, m_maxPerRead});
        if (got) std::memcpy(buffer, m_data.data() + m_position, got);
        m_position += got;
        return static_cast<long>(got);
    }
    unsigned long OnWrite(const unsigned char* data, unsigned long count) override {
        m_writeSizes.push_back(count);
        count = static_cast<unsigned long>(
            std::min({static_cast<size_t>(count), m_maxPerWrite, m_writeCapacity - m_written}));
        m_written += count;
        if (m_position + count > m_data.size()) m_data.resize(m_position + count);
        if (count) std::memcpy(m_data.data() + m_position, data, count);
        m_position += count;
        return count;
    }

    TBytes m_data;
    size_t m_position = 0;
    unsigned long m_preferred = kNeutralBufferSize;
    size_t m_maxPerRead = ~size_t{0};
    size_t m_maxPerWrite = ~size_t{0};
    // Bytes taken in all, and how many it takes before every write fails.
    size_t m_written = 0;
    size_t m_writeCapacity = ~size_t{0};
    bool m_valid = true;
    bool m_lengthKnown = true;
    bool m_seekable = true;
    bool m_failReads = false;
    bool m_canReset = true;
    int m_reads = 0;
    int m_resets = 0;
    std::vector<unsigned long> m_writeSizes;
};

// Collects the records of the "radeze" logger at the level given (error by
// default) while it lives; the registry is configured from the environment
// again afterwards.
class CLogCapture {
public:
    explicit CLogCapture(Logging::Level level = Logging::Level::Error) {
        Logging::CLogger::InitializeCallback(
            [this](const Logging::LogMessage& message) { m_records.emplace_back(message.message); });
        Logging::CLogger::GetInstance().SetLogLevel(Logging::sz_Radeze, level);
    }
    ~CLogCapture() { Logging::CLogger::InitializeFromEnv(); }
    CLogCapture(const CLogCapture&) = delete;
    CLogCapture& operator=(const CLogCapture&) = delete;

    const std::vector<std::string>& Records() const { return m_records; }

private:
    std::vector<std::string> m_records;
};

}  // namespace ZAZ::Testing
