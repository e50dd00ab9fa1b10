/*
 * Builds an OpenType font around a CFF table whose bytes are fetched, when the table is stored,
 * from a range of an input stream named earlier through SetSource.
 */
#include "zidive/fontfile/otf.h"

#include "radeze/bsebufferedstream.h"

namespace OTF {

COTF::COTF() {
    m_iVersion = TTF::MakeTag('O', 'T', 'T', 'O');
    m_iWriteVersion = m_iVersion;
    m_aKnownTables.push_back({TTF::MakeTag('C', 'F', 'F', ' '), &m_cff});
}

CSourceCFFTable::CSourceCFFTable() = default;

CSourceCFFTable::~CSourceCFFTable() = default;

void CSourceCFFTable::SetSource(ZAZ::CBufferedInputStream* stream, std::uint32_t offset,
                                std::uint32_t length) {
    // The stream is borrowed: it must stay open until OnStore has run or ForgetSource drops it.
    m_pSource = stream;
    m_nOffset = offset;
    m_nSourceLength = length;
}

void CSourceCFFTable::ForgetSource() {
    SetSource(nullptr, 0, 0);
}

bool CSourceCFFTable::OnStore(TTF::CTTF*) {
    if (m_pSource == nullptr || m_nSourceLength == 0) return false;
    AllocForRead(m_nSourceLength);
    if (m_pSource->Seek(m_nOffset) && m_pSource->ReadAll(m_pData, m_nSourceLength) == m_nSourceLength)
        return true;
    Alloc(0);
    return false;
}

}  // namespace OTF
