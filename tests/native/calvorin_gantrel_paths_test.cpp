// Paths built through the interface hold the points of their constructions,
// refuse numbers no content stream can carry, and extracted paths are walked
// subpath by subpath, closings of lines and curves alike.
#include "calvorin_gantrel_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "calvorin_gantrel_c.h"
#include "zidive/pdfdoc/pdfdocpath.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The path's points as "type:x,y" items.
std::vector<std::string> PointsOf(TQlxPdfContent_Path* path) {
    std::vector<std::string> points;
    // Reads m_path, which the generator functions fill. An extracted path keeps its points in
    // m_pExtracted instead.
    const PDF::CPath& built = path->m_path;
    for (int i = 0; i < built.m_nCount; ++i) {
        char item[64];
        // The type is printed in hexadecimal to keep its flags readable: 81 is a line point, 01,
        // with the closing flag 80. %g keeps six significant digits, so the expected strings are
        // rounded values.
        std::snprintf(item, sizeof item, "%02X:%g,%g", built.m_pTypes[i], built.m_pPoints[i].x,
                      built.m_pPoints[i].y);
        points.emplace_back(item);
    }
    return points;
}

// A new path and its generator, both released at the end.
struct BuiltPath {
    BuiltPath() : path(QlxPdfContent_Path_New()), generator(QlxPdfContent_PathGenerator_New(path)) {}
    ~BuiltPath() {
        // The generator goes before its path, since a generator whose path is gone fails in its
        // calls.
        Qlx_Release(generator);
        Qlx_Release(path);
    }
    // Must stay declared before generator: members are initialised in the order of their
    // declaration, and the generator is made from path.
    TQlxPdfContent_Path* path;
    TQlxPdfContent_PathGenerator* generator;
};

TEST(PathGenerator, ConstructionsAppendTheirPoints) {
    {
        BuiltPath built;
        const TQlxGeomReal_Point points[] = {{0, 0}, {10, 0}, {10, 10}, {20, 20}};
        ASSERT_TRUE(QlxPdfContent_PathGenerator_MoveTo(built.generator, &points[0]));
        ASSERT_TRUE(QlxPdfContent_PathGenerator_LineTo(built.generator, &points[1]));
        ASSERT_TRUE(QlxPdfContent_PathGenerator_LineTo(built.generator, &points[2]));
        // Closing adds no point. It sets the flag 80 on the last one, so 01:10,10 becomes
        // 81:10,10.
        ASSERT_TRUE(QlxPdfContent_PathGenerator_CloseSubpath(built.generator));
        // A line after a closing begins a new subpath where the closed one started, hence the
        // extra move 00:0,0 ahead of 01:20,20.
        ASSERT_TRUE(QlxPdfContent_PathGenerator_LineTo(built.generator, &points[3]));
        EXPECT_EQ(PointsOf(built.path),
                  (std::vector<std::string>{"00:0,0", "01:10,0", "81:10,10", "00:0,0", "01:20,20"}));
    }
    {
        BuiltPath built;
        const TQlxGeomReal_Rectangle rectangle = {0, 0, 10, 5};
        // Closing an empty path succeeds and leaves no trace: the rectangle's first corner is
        // still the first point.
        ASSERT_TRUE(QlxPdfContent_PathGenerator_CloseSubpath(built.generator));
        // The four corners carry the flag 40 on top of their type, and the last one is also
        // closed: 01 + 40 + 80 gives C1. No fifth point leads back to the start.
        ASSERT_TRUE(QlxPdfContent_PathGenerator_AddRectangle(built.generator, &rectangle));
        EXPECT_EQ(PointsOf(built.path), (std::vector<std::string>{"40:0,0", "41:10,0", "41:10,5", "C1:0,5"}));
    }
    {
        BuiltPath built;
        const TQlxGeomReal_Point centre = {0, 0};
        ASSERT_TRUE(QlxPdfContent_PathGenerator_AddCircle(built.generator, &centre, 10));
        const std::vector<std::string> points = PointsOf(built.path);
        // One move and four curves of three points each make 13. The first quarter ends at 0,10,
        // so the circle runs from the positive x axis towards positive y, and it ends on its start
        // with type 02, without the closing flag.
        ASSERT_EQ(points.size(), 13u);
        EXPECT_EQ(points[0], "00:10,0");
        EXPECT_EQ(points[3], "02:0,10");
        EXPECT_EQ(points[12], "02:10,0");
    }
    {
        BuiltPath arc;
        BuiltPath pie;
        const TQlxGeomReal_Rectangle box = {-10, -10, 10, 10};
        // Angles are in radians, and the box's corners put the centre at 0,0 with a radius of 10.
        ASSERT_TRUE(QlxPdfContent_PathGenerator_AddArc(arc.generator, &box, 0, kPi / 2));
        ASSERT_TRUE(QlxPdfContent_PathGenerator_AddPie(pie.generator, &box, 0, kPi / 2));
        const std::vector<std::string> arcPoints = PointsOf(arc.path);
        // One move and three points for each curve: 1 + 3 * 3 = 10.
        ASSERT_EQ(arcPoints.size(), 10u);  // three curves of 30 degrees
        EXPECT_EQ(arcPoints[0], "00:10,0");
        // The cosine of kPi / 2 is not quite 0 in floating point, so ten times it prints as
        // 6.12323e-16. Another way of computing the end point can change this string without
        // moving the point visibly.
        EXPECT_EQ(arcPoints[9], "02:6.12323e-16,10");
        const std::vector<std::string> piePoints = PointsOf(pie.path);
        // The pie adds the centre in front, 1 + 1 + 9 = 11 points: it moves to the centre, draws a
        // line to the start of the arc and then the same three curves. The flag in 82 closes it
        // back to the centre.
        ASSERT_EQ(piePoints.size(), 11u);
        EXPECT_EQ(piePoints[0], "00:0,0");
        EXPECT_EQ(piePoints[1], "01:10,0");
        EXPECT_EQ(piePoints[10], "82:6.12323e-16,10");
        // The 30-degree end of the first curve lies on the circle.
        const PDF::CPoint& first = arc.path->m_path.m_pPoints[3];
        // Point 3 is the end of the first curve, at about 8.66,5. It is compared with a tolerance
        // because it comes from trigonometric functions.
        EXPECT_NEAR(first.x, 10 * std::cos(kPi / 6), 1e-9);
        EXPECT_NEAR(first.y, 10 * std::sin(kPi / 6), 1e-9);
    }
}

TEST(PathGenerator, RefusesMissingAndNonFiniteArgumentsOnly) {
    BuiltPath built;
    TQlxPdfContent_PathGenerator* g = built.generator;
    const TQlxGeomReal_Point fine = {1, 2};
    // The bad value moves between the coordinates and takes both signs of infinity, so a check of
    // x alone or of positive infinity alone would be caught.
    const TQlxGeomReal_Point badPoints[] = {{kNaN, 0}, {0, kInf}, {-kInf, 0}};
    const TQlxGeomReal_Rectangle badBoxes[] = {{kNaN, 0, 1, 1}, {0, 0, kInf, 1}, {0, 0, 1, -kInf}};
    const TQlxGeomReal_Rectangle box = {0, 0, 4, 4};
    for (const TQlxGeomReal_Point& p : badPoints) {
        EXPECT_FALSE(QlxPdfContent_PathGenerator_MoveTo(g, &p));
        EXPECT_EQ(Qlx_GetLastError(), 3);
        EXPECT_FALSE(QlxPdfContent_PathGenerator_LineTo(g, &p));
        EXPECT_EQ(Qlx_GetLastError(), 3);
        // The first two points are good and the last is bad, so all three have to be checked
        // before one is appended.
        EXPECT_FALSE(QlxPdfContent_PathGenerator_BezierTo(g, &fine, &fine, &p));
        EXPECT_EQ(Qlx_GetLastError(), 3);
        EXPECT_FALSE(QlxPdfContent_PathGenerator_AddCircle(g, &p, 1));
        EXPECT_EQ(Qlx_GetLastError(), 3);
    }
    for (const TQlxGeomReal_Rectangle& r : badBoxes) {
        EXPECT_FALSE(QlxPdfContent_PathGenerator_AddRectangle(g, &r));
        EXPECT_EQ(Qlx_GetLastError(), 3);
        EXPECT_FALSE(QlxPdfContent_PathGenerator_AddEllipse(g, &r));
        EXPECT_EQ(Qlx_GetLastError(), 3);
        EXPECT_FALSE(QlxPdfContent_PathGenerator_AddPie(g, &r, 0, 1));
        EXPECT_EQ(Qlx_GetLastError(), 3);
    }
    for (const double number : {kNaN, kInf, -kInf}) {
        // The same number serves as a radius, a start angle and an end angle, with the other
        // arguments fine, so each refusal is due to that number.
        EXPECT_FALSE(QlxPdfContent_PathGenerator_AddCircle(g, &fine, number));
        EXPECT_EQ(Qlx_GetLastError(), 3);
        EXPECT_FALSE(QlxPdfContent_PathGenerator_AddArc(g, &box, number, 1));
        EXPECT_EQ(Qlx_GetLastError(), 3);
        EXPECT_FALSE(QlxPdfContent_PathGenerator_AddPie(g, &box, 0, number));
        EXPECT_EQ(Qlx_GetLastError(), 3);
    }
    EXPECT_FALSE(QlxPdfContent_PathGenerator_MoveTo(g, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), 3);
    EXPECT_FALSE(QlxPdfContent_PathGenerator_BezierTo(g, &fine, nullptr, &fine));
    EXPECT_EQ(Qlx_GetLastError(), 3);
    EXPECT_FALSE(QlxPdfContent_PathGenerator_AddArc(g, nullptr, 0, 1));
    EXPECT_EQ(Qlx_GetLastError(), 3);
    // Of all the refused calls above, none may have left a point behind, not even the first part
    // of a longer construction.
    EXPECT_TRUE(PointsOf(built.path).empty());
    // Zero and negative radii and sizes are taken as they are.
    const TQlxGeomReal_Rectangle turned = {4, 4, 0, 0};
    EXPECT_TRUE(QlxPdfContent_PathGenerator_AddCircle(g, &fine, -3));
    EXPECT_TRUE(QlxPdfContent_PathGenerator_AddCircle(g, &fine, 0));
    EXPECT_TRUE(QlxPdfContent_PathGenerator_AddRectangle(g, &turned));
    EXPECT_EQ(Qlx_GetLastError(), 0);
    // The negative radius is added to the centre as it is: 1 + -3 = -2, so the circle starts on
    // the left of its centre.
    EXPECT_EQ(PointsOf(built.path)[0], "00:-2,2");
}

TEST(PathGenerator, FailsOnceItOrItsPathIsGone) {
    const TQlxGeomReal_Point point = {1, 1};
    // The path is an argument here and answers 3. A generator that is closed or has lost its path
    // answers 2.
    EXPECT_EQ(QlxPdfContent_PathGenerator_New(nullptr), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), 3);
    TQlxPdfContent_Path* path = QlxPdfContent_Path_New();
    TQlxPdfContent_PathGenerator* closed = QlxPdfContent_PathGenerator_New(path);
    TQlxPdfContent_PathGenerator* orphan = QlxPdfContent_PathGenerator_New(path);
    // Close gives back one reference. The extra one keeps the handle valid for the call after it
    // and is given back by the last Qlx_Release of this test.
    Qlx_AddRef(closed);
    EXPECT_TRUE(QlxPdfContent_PathGenerator_Close(closed));
    EXPECT_FALSE(QlxPdfContent_PathGenerator_LineTo(closed, &point));
    EXPECT_EQ(Qlx_GetLastError(), 2);
    // Closing one generator leaves the path and its other generators working.
    EXPECT_TRUE(QlxPdfContent_PathGenerator_LineTo(orphan, &point));
    // A generator does not keep its path alive: when the caller's reference goes, later calls on
    // the generator fail but the generator itself must still be released.
    Qlx_Release(path);
    EXPECT_FALSE(QlxPdfContent_PathGenerator_LineTo(orphan, &point));
    EXPECT_EQ(Qlx_GetLastError(), 2);
    EXPECT_FALSE(QlxPdfContent_PathGenerator_CloseSubpath(orphan));
    EXPECT_EQ(Qlx_GetLastError(), 2);
    Qlx_Release(orphan);
    Qlx_Release(closed);
}

TEST(Path, BuiltPathsCompareByTheirPoints) {
    BuiltPath a;
    BuiltPath b;
    const TQlxGeomReal_Rectangle box = {0, 0, 3, 3};
    const TQlxGeomReal_Point point = {1, 1};
    ASSERT_TRUE(QlxPdfContent_PathGenerator_AddRectangle(a.generator, &box));
    ASSERT_TRUE(QlxPdfContent_PathGenerator_AddRectangle(b.generator, &box));
    EXPECT_TRUE(Qlx_Equals(a.path, b.path));
    // The hash is 0 although the path has points. A constant keeps equal paths at equal hashes
    // while their points can still change.
    EXPECT_EQ(Qlx_GetHashCode(a.path), 0u);
    ASSERT_TRUE(QlxPdfContent_PathGenerator_LineTo(b.generator, &point));
    EXPECT_FALSE(Qlx_Equals(a.path, b.path));
    // Only extracted paths can be walked.
    EXPECT_EQ(QlxPdfContent_Path_GetIterator(a.path), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), 3);
}

// One subpath as the iterator reports it.
struct Subpath {
    // The start point is kept apart from the segments, which hold just their end and control
    // points. The values are copied out, so they stay usable once the handles are released.
    TQlxGeomReal_Point start;
    bool closed;
    std::vector<TQlxPdfContent_PathSegment> segments;
};

// A path handle over an extracted path of the vertices, as content
// extraction makes it.
TQlxPdfContent_Path* ExtractedPath(const std::vector<ZAZ::CVertex>& vertices) {
    ZAZ::CPath stored;
    for (const ZAZ::CVertex& vertex : vertices) stored.Add(vertex);
    auto* path = new TQlxPdfContent_Path();
    // Made with new, so the reference that the caller later releases is taken here.
    path->OnAddRef();
    // Setting this member is what makes the path one that can be walked.
    path->m_pExtracted = new PDFDOC::CPath(stored);
    return path;
}

std::vector<Subpath> Walk(TQlxPdfContent_Path* path) {
    std::vector<Subpath> walked;
    TQlxPdfContent_PathIterator* iterator = QlxPdfContent_Path_GetIterator(path);
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_NE(iterator, nullptr);
    // Before the first MoveNext there is no current subpath: the answer is null, yet no error.
    EXPECT_EQ(QlxPdfContent_PathIterator_GetValue(iterator), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), 0);
    while (QlxPdfContent_PathIterator_MoveNext(iterator)) {
        TQlxPdfContent_Subpath* subpath = QlxPdfContent_PathIterator_GetValue(iterator);
        Subpath copy{};
        EXPECT_TRUE(QlxPdfContent_Subpath_GetStartPoint(subpath, &copy.start));
        copy.closed = QlxPdfContent_Subpath_IsClosed(subpath);
        const int count = QlxPdfContent_Subpath_GetCount(subpath);
        for (int i = 0; i < count; ++i) {
            TQlxPdfContent_PathSegment segment;
            EXPECT_TRUE(QlxPdfContent_Subpath_Get(subpath, i, &segment));
            copy.segments.push_back(segment);
        }
        walked.push_back(copy);
        // GetValue hands out a reference each time, so it is given back in each round.
        Qlx_Release(subpath);
    }
    // MoveNext answers false both at the end and on failure. The last error of 0 says that the
    // loop stopped at the end.
    EXPECT_EQ(Qlx_GetLastError(), 0);
    // Past the end the walk stays there and still shows the last subpath.
    EXPECT_FALSE(QlxPdfContent_PathIterator_MoveNext(iterator));
    TQlxPdfContent_Subpath* last = QlxPdfContent_PathIterator_GetValue(iterator);
    // After an empty walk there is no last subpath to show, so null is expected exactly when
    // nothing was walked.
    EXPECT_EQ(last != nullptr, !walked.empty());
    if (last != nullptr) {
        EXPECT_EQ(QlxPdfContent_Subpath_GetCount(last), int(walked.back().segments.size()));
    }
    Qlx_Release(last);
    Qlx_Release(iterator);
    return walked;
}

// "L x,y" for lines, "C x1,y1 x2,y2 x,y" for curves.
std::string Describe(const Subpath& subpath) {
    std::string text;
    // Six numbers of at most 13 characters, such as -1.23457e+100, with the letter and separators
    // take 86 characters, so the longest item fits.
    char item[96];
    std::snprintf(item, sizeof item, "%g,%g%s", subpath.start.x, subpath.start.y,
                  subpath.closed ? " closed" : "");
    text = item;
    for (const TQlxPdfContent_PathSegment& s : subpath.segments) {
        // Type 0 is a line. The control points are read for curves alone.
        if (s.type == 0)
            std::snprintf(item, sizeof item, " L %g,%g", s.end.x, s.end.y);
        else
            std::snprintf(item, sizeof item, " C %g,%g %g,%g %g,%g", s.control1.x, s.control1.y, s.control2.x,
                          s.control2.y, s.end.x, s.end.y);
        text += item;
    }
    return text;
}

TEST(PathIterator, WalksExtractedSubpaths) {
    struct Case {
        const char* name;
        // A vertex is x, y and a type: 0 moves, 1 is a line, 2 a quadratic and 3 a cubic curve
        // point, with 0x80 added where the subpath closes. Curve points of built paths are printed
        // as 02 instead, so the two encodings must not be mixed.
        std::vector<ZAZ::CVertex> vertices;
        std::vector<std::string> subpaths;
    };
    // Closing adds a line to the start unless the last point is already there: the curve ending at
    // 0,0 gets none, the one ending at 3,0 gets L 0,0. A quadratic curve is reported with its end
    // as the second control point, so 1,2 and 3,0 give C 1,2 3,0 3,0. A cubic curve with two of
    // its three points is dropped, and the line before it stays.
    const Case cases[] = {
        {"closing line", {{0, 0, 0}, {5, 0, 1}, {5, 5, 0x81}}, {"0,0 closed L 5,0 L 5,5 L 0,0"}},
        {"two moves", {{0, 0, 0}, {1, 0, 1}, {2, 2, 0}, {3, 2, 1}}, {"0,0 L 1,0", "2,2 L 3,2"}},
        {"lone moves are no subpaths", {{0, 0, 0}, {4, 4, 0}}, {}},
        {"empty", {}, {}},
        {"quadratic", {{0, 0, 0}, {1, 2, 2}, {3, 0, 2}}, {"0,0 C 1,2 3,0 3,0"}},
        {"curve closed where it starts",
         {{0, 0, 0}, {1, 1, 3}, {2, 1, 3}, {0, 0, 0x83}, {9, 9, 0}, {8, 8, 1}},
         {"0,0 closed C 1,1 2,1 0,0", "9,9 L 8,8"}},
        {"curve closed elsewhere",
         {{0, 0, 0}, {1, 1, 3}, {2, 1, 3}, {3, 0, 0x83}},
         {"0,0 closed C 1,1 2,1 3,0 L 0,0"}},
        {"curve cut short", {{0, 0, 0}, {1, 0, 1}, {1, 1, 3}, {2, 1, 3}}, {"0,0 L 1,0"}},
    };
    for (const Case& c : cases) {
        TQlxPdfContent_Path* path = ExtractedPath(c.vertices);
        std::vector<std::string> described;
        for (const Subpath& subpath : Walk(path)) described.push_back(Describe(subpath));
        EXPECT_EQ(described, c.subpaths) << c.name;
        Qlx_Release(path);
    }
}

TEST(PathIterator, SubpathsOutliveTheirIteratorAndCheckIndexes) {
    TQlxPdfContent_Path* path = ExtractedPath({{0, 0, 0}, {5, 0, 1}});
    TQlxPdfContent_PathIterator* iterator = QlxPdfContent_Path_GetIterator(path);
    ASSERT_TRUE(QlxPdfContent_PathIterator_MoveNext(iterator));
    TQlxPdfContent_Subpath* subpath = QlxPdfContent_PathIterator_GetValue(iterator);
    // Both are released before the subpath is used, so a subpath has to hold what it needs by
    // itself.
    Qlx_Release(iterator);
    Qlx_Release(path);
    // Subpaths do not support comparison: even the same handle is not equal to itself.
    EXPECT_FALSE(Qlx_Equals(subpath, subpath));
    // The 9 is no segment type and the 7s appear nowhere in the path, so a write by a refused call
    // would show.
    TQlxPdfContent_PathSegment segment = {{7, 7}, 9, {7, 7}, {7, 7}};
    // The path has one segment, so 0 is the one valid index, and 1 equals the count.
    for (const int index : {-1, 1}) {
        EXPECT_FALSE(QlxPdfContent_Subpath_Get(subpath, index, &segment));
        EXPECT_EQ(Qlx_GetLastError(), 3);
        char message[64];
        Qlx_GetLastErrorMessageA(message, sizeof message);
        EXPECT_STREQ(message, "Index out of bounds.");
    }
    EXPECT_EQ(segment.type, 9);
    EXPECT_FALSE(QlxPdfContent_Subpath_Get(subpath, 0, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), 3);
    ASSERT_TRUE(QlxPdfContent_Subpath_Get(subpath, 0, &segment));
    EXPECT_EQ(segment.end.x, 5);
    EXPECT_EQ(segment.type, 0);
    Qlx_Release(subpath);
    // A count cannot be -1, so a missing subpath is told from an empty one. Error 2 likewise
    // separates the false of a missing iterator from the end of a walk.
    EXPECT_EQ(QlxPdfContent_Subpath_GetCount(nullptr), -1);
    EXPECT_EQ(Qlx_GetLastError(), 2);
    EXPECT_FALSE(QlxPdfContent_PathIterator_MoveNext(nullptr));
    EXPECT_EQ(Qlx_GetLastError(), 2);
}

}  // namespace
