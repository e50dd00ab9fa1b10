// The path handles: a built path with its generator, and the walk over the
// vertices of an extracted path.
#pragma once

#include <cstdint>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_handles.h"
#include "cvrndoc/docpath.h"
#include "radeze/bsegraphics.h"
#include "zidive/content/pdfpath.h"

// A path: the points a generator appends to, and the extracted path it was
// read from, if any, which only an iterator walks.
struct TQlxPdfContent_Path : CApiObject {
    explicit TQlxPdfContent_Path(CApiObject* parent = nullptr) : CApiObject(parent), m_path(kInitialPoints) {}
    // Detaches the generators, which point at the built path.
    ~TQlxPdfContent_Path() override { DoCloseChildren(); }

    bool OnIsValid() const override { return true; }
    bool DoClose() override {
        m_pExtracted = nullptr;
        return true;
    }
    // 0 for a built path, else of the extracted path's address.
    std::uint32_t GetHashCode() const override;
    bool Equals(CApiObject* other) override { return EqualsAs(this, other); }
    // The same extracted path, or (neither having one) equal built paths.
    bool IsEqualTo(TQlxPdfContent_Path* other);

    // Most paths drawn through the interface are a few shapes long.
    static constexpr int kInitialPoints = 32;

    PDF::CPath m_path;
    ZAZ::CObjectPtr<DOC::IPath> m_pExtracted;
};

// A generator appending to the built path of its parent.
struct TQlxPdfContent_PathGenerator : CApiObject {
    explicit TQlxPdfContent_PathGenerator(TQlxPdfContent_Path* path) : CApiObject(path), m_pPath(path) {}

    bool OnIsValid() const override { return m_pPath != nullptr; }
    bool DoClose() override {
        m_pPath = nullptr;
        return true;
    }

    // The parent, not referenced: it detaches its children when it is
    // closed or destroyed.
    TQlxPdfContent_Path* m_pPath;
};

// One subpath of an extracted path, an independent copy.
struct TQlxPdfContent_Subpath : CApiObject {
    bool OnIsValid() const override { return true; }
    bool DoClose() override {
        std::vector<TQlxPdfContent_PathSegment>().swap(m_segments);
        return true;
    }
    // Not even equal to itself.
    bool Equals(CApiObject*) override { return false; }

    TQlxGeomReal_Point m_start = {0, 0};
    std::vector<TQlxPdfContent_PathSegment> m_segments;
    bool m_closed = false;
};

// The walk over the vertices of an extracted path, one subpath per step,
// with one vertex always read ahead.
struct TQlxPdfContent_PathIterator : CApiObject {
    TQlxPdfContent_PathIterator(DOC::IPath* path, ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CVertex> > extractor);

    bool OnIsValid() const override { return m_pExtractor != nullptr; }
    bool DoClose() override {
        m_pCurrent = nullptr;
        return true;
    }

    // Builds the next subpath and makes it the current one; false at the end.
    bool MoveNext();

    // Held so that the extractor, which points into it, stays usable.
    ZAZ::CObjectPtr<DOC::IPath> m_pPath;
    ZAZ::CObjectPtr<DOC::IExtractor<ZAZ::CVertex> > m_pExtractor;
    ZAZ::CVertex m_ahead;
    ZAZ::CObjectPtr<TQlxPdfContent_Subpath> m_pCurrent;

private:
    void ReadAhead() { m_ahead = m_pExtractor->GetNext(); }
    // Makes the collected subpath current.
    bool Finish(TQlxPdfContent_Subpath* subpath, bool closed);
};
