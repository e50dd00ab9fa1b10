// Serving reads of any size from a decoder that produces whole rows.
//
// A decoder that can only produce a row at a time would otherwise have to
// refuse reads shorter than a row, and with them every seek or skip to a
// position inside a row. The carry keeps the rest of the one row a read could
// not take and hands it out first on the next read.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace ZAZ {

class CRowCarry {
public:
    // Fills `buffer` with up to `count` bytes: the carried bytes, then whole
    // rows that `decodeRows(target, rows)` writes straight into the buffer
    // (it returns the rows written, fewer only at the end of the data), then
    // the head of one more row decoded into the carry. Returns the bytes
    // delivered, fewer than `count` only at the end of the data.
    template <class TDecodeRows>
    unsigned long Read(unsigned char* buffer, unsigned long count, unsigned long rowSize,
                       TDecodeRows decodeRows) {
        unsigned long done = TakeCarried(buffer, count);
        if (done == count || rowSize == 0) return done;
        const unsigned long rows = (count - done) / rowSize;
        if (rows > 0) {
            const unsigned long decoded = decodeRows(buffer + done, rows);
            done += decoded * rowSize;
            if (decoded < rows) return done;
        }
        if (done == count || !Allocate(rowSize) || decodeRows(m_row.get(), 1ul) != 1) return done;
        m_next = 0;
        m_end = rowSize;
        return done + TakeCarried(buffer + done, count - done);
    }

    // Drops what is carried (the decoder starts over).
    void Clear() { m_next = m_end = 0; }

private:
    unsigned long TakeCarried(unsigned char* buffer, unsigned long count) {
        const unsigned long taken = std::min(count, m_end - m_next);
        if (taken > 0) std::memcpy(buffer, m_row.get() + m_next, taken);
        m_next += taken;
        return taken;
    }

    // Room for one row, made when a read first ends inside a row.
    bool Allocate(unsigned long rowSize) {
        if (m_size != rowSize) {
            m_row.reset(new (std::nothrow) unsigned char[rowSize]);
            m_size = m_row ? rowSize : 0;
        }
        return m_row != nullptr;
    }

    std::unique_ptr<unsigned char[]> m_row;
    unsigned long m_size = 0;
    unsigned long m_next = 0;
    unsigned long m_end = 0;
};

}  // namespace ZAZ
