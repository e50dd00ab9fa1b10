// Path resources and the parameters of the operator that paints a path.
#pragma once

#include "cvrndoc/docgraphics.h"
#include "radeze/bsegraphics.h"

namespace DOC {

class IPath : public IResource {
public:
    // The path's vertices in order.
    virtual ZAZ::CObjectPtr<IExtractor<ZAZ::CVertex> > GetVertexExtractor(ZAZ::IErrorContext* context) = 0;
    // Appends vertices to the path.
    virtual ZAZ::CObjectPtr<IGenerator<ZAZ::CVertex> > GetVertexGenerator(ZAZ::IErrorContext* context) = 0;

protected:
    ~IPath() = default;
};

struct CPaintPathParams : CPathParams {
    explicit CPaintPathParams(IPath* path) : m_pPath(path) {}
    CPaintPathParams(IPath* path, const CPathParams& params) : CPathParams(params), m_pPath(path) {}

    ZAZ::CObjectPtr<IPath> m_pPath;
};

}  // namespace DOC
