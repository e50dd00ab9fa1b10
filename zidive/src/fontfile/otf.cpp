#include "zidive/fontfile/otf.h"

#include <cstdlib>
#include <cstring>

namespace OTF {

COTF::COTF() {
    m_iVersion = TTF::MakeTag('O', 'T', 'T', 'O');
    m_iWriteVersion = m_iVersion;
    m_aKnownTables.push_back({TTF::MakeTag('C', 'F', 'F', ' '), &m_cff});
}

void CSharedCFFTable::Share() {
    m_nSharedLength = m_pData != nullptr ? m_nLength : 0;
    m_pShared.reset(m_pData, [](unsigned char* data) { std::free(data); });
    if (m_nSharedLength == 0) m_pShared.reset();
    Init();
}

bool CSharedCFFTable::OnStore(TTF::CTTF*) {
    if (m_pShared == nullptr || m_nSharedLength == 0) return false;
    Alloc(m_nSharedLength);
    std::memcpy(m_pData, m_pShared.get(), m_nSharedLength);
    return true;
}

}  // namespace OTF
