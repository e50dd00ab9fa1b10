// Paths held in memory, belonging to no document: the vertices of a path
// resource reach a file only inside the content streams that paint them.
// Element extraction makes one for the box of a group it takes apart, and
// the PDF adapter uses the same class for every path it reads or creates.
//
// The vertex extractor and generator point into their path without holding
// a reference: neither may outlive the path. One thread at a time.
#pragma once

#include <cstdint>

#include "cvrndoc/docpath.h"
#include "radeze/bsegraphics.h"
#include "radeze/bseobject.h"

namespace PDF::Edit {

class CPath : public ZAZ::CObject, public DOC::IPath {
public:
    // The kind that ends a walk over the vertices.
    static constexpr std::uint8_t kEndOfPath = 4;

    CPath() = default;
    explicit CPath(const ZAZ::CPath& vertices) : m_vertices(vertices) {}

    bool OnIsValid() const override { return true; }

    // The vertices in order, then at every further call the end vertex
    // (0, 0) of kind kEndOfPath. The context is not used.
    ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CVertex> > GetVertexExtractor(ZAZ::IErrorContext* context) override;
    // Appends each vertex at the end. The context is not used.
    ZAZ::CObjectPtr<DOC::IGenerator<ZAZ::CVertex> > GetVertexGenerator(ZAZ::IErrorContext* context) override;
    // Of the vertices first to end (-1: the last), control points included.
    void GetBBox(ZAZ::CRect& box, int first, int end) const { m_vertices.GetBBox(box, first, end); }
    // Of all vertices transformed by matrix.
    void GetBBox(ZAZ::CRect& box, const ZAZ::CTransformMatrix& matrix) const {
        m_vertices.GetBBox(box, matrix);
    }
    // A path has nothing to complete.
    void Finalize() override {}

    const ZAZ::CPath& GetVertices() const { return m_vertices; }

private:
    ZAZ::CPath m_vertices;
};

class CVertexExtractor : public ZAZ::CObject, public DOC::IExtractor<ZAZ::CVertex> {
public:
    explicit CVertexExtractor(const ZAZ::CPath* vertices) : m_pVertices(vertices) {}

    bool OnIsValid() const override { return true; }
    void Reset() override { m_nNext = 0; }
    ZAZ::CVertex GetNext() override;

private:
    const ZAZ::CPath* m_pVertices;
    int m_nNext = 0;
};

class CVertexGenerator : public ZAZ::CObject, public DOC::IGenerator<ZAZ::CVertex> {
public:
    explicit CVertexGenerator(ZAZ::CPath* vertices) : m_pVertices(vertices) {}

    bool OnIsValid() const override { return true; }
    void Append(ZAZ::CVertex vertex) override { m_pVertices->Add(vertex); }

private:
    ZAZ::CPath* m_pVertices;
};

}  // namespace PDF::Edit
