// Helpers shared by the tests of the unit streams (byte order, charsets): a
// stream of 16- or 32-bit units over a vector and draining any unit stream.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "radeze/bseobject.h"
#include "radeze/bsestream.h"

namespace ZAZ::Testing {

// Units over a vector: forward reads of at most m_maxPerRead units.
template <class T>
class CUnitStream : public CObject, public IBasicStream<T> {
public:
    explicit CUnitStream(std::vector<T> units = {}) : m_units(std::move(units)) {}

    using IBasicStream<T>::IsValid;

    bool OnIsValid() const override { return true; }
    long long OnGetLength() const override {
        return m_lengthKnown ? static_cast<long long>(m_units.size()) : -1;
    }
    bool OnIsSeekable() const override { return false; }
    bool OnReset() override {
        m_position = 0;
        return true;
    }
    long long OnTell() const override { return static_cast<long long>(m_position); }
    bool OnSeek(long long) override { return false; }
    unsigned long OnGetPreferredBufferSize() const override { return m_preferred; }
    unsigned long OnRead(T* buffer, unsigned long count) override {
        const size_t got = std::min({static_cast<size_t>(count), m_units.size() - m_position, m_maxPerRead});
        if (got) std::memcpy(buffer, m_units.data() + m_position, got * sizeof(T));
        m_position += got;
        return static_cast<unsigned long>(got);
    }

    std::vector<T> m_units;
    size_t m_position = 0;
    size_t m_maxPerRead = ~size_t{0};
    unsigned long m_preferred = 64;
    bool m_lengthKnown = true;
};

// Everything the stream delivers, read in pieces of `piece` units.
template <class T>
std::vector<T> ReadAllUnits(IBasicStream<T>* stream, size_t piece = 100) {
    std::vector<T> result, chunk(piece);
    while (unsigned long got = stream->Read(chunk.data(), chunk.size()))
        result.insert(result.end(), chunk.begin(), chunk.begin() + got);
    return result;
}

}  // namespace ZAZ::Testing
