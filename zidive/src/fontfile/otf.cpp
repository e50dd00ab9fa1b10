#include "zidive/fontfile/otf.h"

namespace OTF {

COTF::COTF() {
    m_iVersion = TTF::MakeTag('O', 'T', 'T', 'O');
    m_iWriteVersion = m_iVersion;
    m_aKnownTables.push_back({TTF::MakeTag('C', 'F', 'F', ' '), &m_cff});
}

}  // namespace OTF
