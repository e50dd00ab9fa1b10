// The adapter's paths: made empty by the document or as a copy, walked by
// vertex extractors, filled by vertex generators and measured.
#include "zidive/pdfdoc/pdfdocpath.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "radeze/bsememorystream.h"
#include "zidive/pdfdoc/pdfdoc.h"

namespace PDFDOC {
namespace {

// "x y kind" per vertex, up to and with the first end vertex (at most 16).
std::string Walk(DOC::IPath& path) {
    // Makes a fresh extractor for each walk, so walking a path leaves other extractors on it where
    // they were. The limit of 16 keeps a walk without an end vertex finite.
    const auto extractor = path.GetVertexExtractor(nullptr);
    std::string walked;
    for (int i = 0; i < 16; ++i) {
        const ZAZ::CVertex vertex = extractor->GetNext();
        // The casts drop fractions, so the tests use whole coordinates. The type is printed as a
        // number: 0x81 comes out as 129.
        walked += std::to_string(static_cast<int>(vertex.x)) + " " +
                  std::to_string(static_cast<int>(vertex.y)) + " " + std::to_string(vertex.type) + ";";
        // The test comes after the append, so the end vertex is part of the text and an empty path
        // walks as "0 0 4;".
        if (vertex.type == CPath::kEndOfPath) break;
    }
    return walked;
}

ZAZ::CVertex Vertex(double x, double y, std::uint8_t type) {
    ZAZ::CVertex vertex;
    vertex.x = x;
    vertex.y = y;
    vertex.type = type;
    return vertex;
}

TEST(AdapterPath, MadeWalkedAndFilled) {
    ZAZ::CObjectPtr<PDF::IByteStream> output = new ZAZ::CMemoryStream();
    const ZAZ::CObjectPtr<CDocument> document = CDocument::Create(output, nullptr);
    const ZAZ::CObjectPtr<DOC::IPath> made = document->CreatePath();
    ASSERT_NE(dynamic_cast<CPath*>(made.Get()), nullptr);
    EXPECT_EQ(Walk(*made), "0 0 4;");

    ZAZ::CPath vertices;
    vertices.Add(Vertex(1, 2, 0));
    vertices.Add(Vertex(3, 4, 1));
    vertices.Add(Vertex(5, 6, 0x81));
    const ZAZ::CObjectPtr<CPath> copy = new CPath(vertices);
    // Made before the walk below and still at the first vertex after it. Three of the five calls
    // that follow take the vertices and two take the end, so the sixth shows that the end goes on
    // repeating.
    const auto extractor = copy->GetVertexExtractor(nullptr);
    EXPECT_EQ(Walk(*copy), "1 2 0;3 4 1;5 6 129;0 0 4;");
    // The end repeats, and Reset starts again.
    for (int i = 0; i < 5; ++i) extractor->GetNext();
    EXPECT_EQ(extractor->GetNext().type, CPath::kEndOfPath);
    extractor->Reset();
    EXPECT_EQ(extractor->GetNext().x, 1);

    // Appends to the path that walked as empty above. The next walk sees both vertices, followed
    // by an end vertex that nobody appended.
    const auto generator = made->GetVertexGenerator(nullptr);
    generator->Append(Vertex(7, 8, 0));
    generator->Append(Vertex(9, 10, 3));
    EXPECT_EQ(Walk(*made), "7 8 0;9 10 3;0 0 4;");
}

TEST(AdapterPath, BoundingBoxes) {
    ZAZ::CPath vertices;
    vertices.Add(Vertex(1, 2, 0));
    vertices.Add(Vertex(-3, 8, 3));
    vertices.Add(Vertex(5, -6, 1));
    const ZAZ::CObjectPtr<CPath> path = new CPath(vertices), empty = new CPath();
    const ZAZ::CTransformMatrix twice(2, 0, 0, 2, 0, 0);
    // The index arguments are inclusive: 0 to 1 covers (1, 2) and (-3, 8) and gives -3, 2, 1, 8,
    // while -1 as the last index runs to the end. The boxes span the vertices themselves, whatever
    // their type. With the matrix each vertex is doubled, so -3 becomes -6, and a path without
    // vertices measures as four zeros.
    struct Case {
        const char* what;
        std::function<void(ZAZ::CRect&)> measure;
        std::vector<double> expected;
    } cases[] = {
        {"all", [&](ZAZ::CRect& box) { path->GetBBox(box, 0, -1); }, {-3, -6, 5, 8}},
        {"first two", [&](ZAZ::CRect& box) { path->GetBBox(box, 0, 1); }, {-3, 2, 1, 8}},
        {"scaled by 2", [&](ZAZ::CRect& box) { path->GetBBox(box, twice); }, {-6, -12, 10, 16}},
        {"empty", [&](ZAZ::CRect& box) { empty->GetBBox(box, twice); }, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        ZAZ::CRect box;
        c.measure(box);
        EXPECT_EQ(std::vector<double>({box.left, box.bottom, box.right, box.top}), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace PDFDOC
