// OpenType fonts whose outlines are a CFF font program: the sfnt container
// with the CFF table held as raw bytes. Whoever works on the CFF font takes
// the table's bytes and puts new ones back (Alloc, then copy); nothing here
// parses them.
#pragma once

#include <cstdint>
#include <memory>

#include "zidive/fontfile/ttf.h"

namespace OTF {

// The 'CFF ' table: bytes only, neither parsed nor rebuilt.
class COTF_CFF : public TTF::CTable {};

// A 'CFF ' table whose bytes, once read, move into a block that others
// share (the CFF font read from them views it in place): the table then
// holds no bytes of its own, and writing the sfnt copies the block's back
// into it (OnStore), unless new bytes were put into the table meanwhile.
class CSharedCFFTable : public TTF::CTable {
public:
    // Moves the bytes read into the shared block, replacing the one before;
    // the table is then empty. Without bytes the block is let go.
    void Share();
    // The bytes of the block; false when there is none.
    bool OnStore(TTF::CTTF* font) override;

    std::shared_ptr<unsigned char[]> m_pShared;
    std::uint32_t m_nSharedLength = 0;
};

// Room for a VORG table. It is not registered: a VORG table read from a file
// stays in a plain table the directory owns (GetTable finds it).
class COTF_VORG : public TTF::CTable {};

// Reads 'CFF ' into m_cff and writes the version 'OTTO' unless the caller
// changes m_iWriteVersion first.
class COTF : public TTF::CTTF {
public:
    COTF();

    COTF_CFF m_cff;
    COTF_VORG m_vorg;
};

}  // namespace OTF
