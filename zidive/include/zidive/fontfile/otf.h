// OpenType fonts whose outlines are a CFF font program: the sfnt container
// with the CFF table held as raw bytes. Whoever works on the CFF font takes
// the table's bytes and puts new ones back (Alloc, then copy); nothing here
// parses them.
#pragma once

#include <cstdint>
#include <memory>

#include "radeze/bseobject.h"
#include "zidive/fontfile/ttf.h"

namespace OTF {

// The 'CFF ' table: bytes only, neither parsed nor rebuilt.
class COTF_CFF : public TTF::CTable {};

// A 'CFF ' table whose bytes stay in the font's source when the sfnt is
// read (15 MB in a CJK font): the CFF font reads from there what it needs.
// Writing the sfnt with the table as read takes them from the source then
// (OnStore), unless new bytes were put into the table meanwhile.
class CSourceCFFTable : public TTF::CTable {
public:
    CSourceCFFTable();
    ~CSourceCFFTable() override;

    bool StaysInSource() const override { return true; }
    // Where the bytes lie: length bytes at offset in stream, which must be
    // owned by references (a CObject made with new) and is kept.
    void SetSource(ZAZ::CBufferedInputStream* stream, std::uint32_t offset, std::uint32_t length);
    void ForgetSource();
    // The bytes from the source; false without one or when it no longer
    // gives them all.
    bool OnStore(TTF::CTTF* font) override;

private:
    ZAZ::CObjectPtr<ZAZ::CBufferedInputStream> m_pSource;
    std::uint32_t m_nOffset = 0;
    std::uint32_t m_nSourceLength = 0;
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
