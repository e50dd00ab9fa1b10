// OpenType fonts whose outlines are a CFF font program: the sfnt container
// with the CFF table held as raw bytes. Whoever works on the CFF font takes
// the table's bytes and puts new ones back (Alloc, then copy); nothing here
// parses them.
#pragma once

#include "zidive/fontfile/ttf.h"

namespace OTF {

// The 'CFF ' table: bytes only, neither parsed nor rebuilt.
class COTF_CFF : public TTF::CTable {};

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
