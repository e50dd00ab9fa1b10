/*
 * Hands out extractors and generators that work directly on the path's vertex list.
 */
#include "zidive/content/pdfinmemorypath.h"

namespace PDF::Edit {

ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CVertex> > CPath::GetVertexExtractor(ZAZ::IErrorContext*) {
    return new CVertexExtractor(&m_vertices);
}

ZAZ::CObjectPtr<DOC::IGenerator<ZAZ::CVertex> > CPath::GetVertexGenerator(ZAZ::IErrorContext*) {
    return new CVertexGenerator(&m_vertices);
}

ZAZ::CVertex CVertexExtractor::GetNext() {
    // Past the last vertex the position stays put, so each further call returns kEndOfPath again.
    if (m_nNext >= m_pVertices->GetCount()) {
        ZAZ::CVertex end;
        end.type = CPath::kEndOfPath;
        return end;
    }
    ZAZ::CVertex vertex;
    m_pVertices->GetAt(m_nNext++, vertex);
    return vertex;
}

}  // namespace PDF::Edit
