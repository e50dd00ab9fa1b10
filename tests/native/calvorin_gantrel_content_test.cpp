// A content generator on a created page writes its operators into one new
// stream, before or after the page's content, restores every state the host
// left saved when it closes, and refuses what it cannot write; qpdf reads
// the pages it made.
#include "calvorin_gantrel_content.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "calvorin_gantrel_c.h"
#include "content_test_documents.h"

namespace {

using content_test::kInf;
using content_test::kNaN;
using content_test::LastMessage;

// Returns what the command prints to its standard output; a caller that needs the error output too
// adds 2>&1. If the pipe cannot be opened the result is empty, so a search in it finds nothing and
// the check fails.
std::string Run(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// The decoded content streams of the first page, in their order, joined.
std::string PageContent(const std::string& file) {
    // The QDF form holds streams uncompressed and puts a comment with the page number before the
    // content streams, which the loop below looks for.
    const std::string qdf = Run("qpdf --qdf --object-streams=disable '" + file + "' - 2>/dev/null");
    std::string content;
    for (std::size_t at = qdf.find("%% Contents for page 1"); at != std::string::npos;
         at = qdf.find("%% Contents for page 1", at + 1)) {
        // Skips the 7 characters of "stream" and its line end, so the text starts at the first
        // operator and the search for "endstream" starts behind it.
        const std::size_t begin = qdf.find("stream\n", at) + 7;
        content += qdf.substr(begin, qdf.find("endstream", begin) - begin);
    }
    return content;
}

// The drawing appended and written, read back by qpdf.
struct Drawing : content_test::Drawing {
    // Appends the page and writes the file; the page's content as qpdf
    // reads it.
    std::string Finish() {
        // The file is complete only after Close, so qpdf runs last: first its check of the whole
        // file, then the reading of the content.
        TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
        EXPECT_TRUE(QlxPdf_PageList_Add(pages, page)) << LastMessage();
        Qlx_Release(pages);
        Release();
        EXPECT_TRUE(Close());
        EXPECT_NE(
            Run("qpdf --check '" + file.string() + "' 2>&1").find("No syntax or stream encoding errors"),
            std::string::npos);
        return PageContent(file);
    }
};

TEST(ContentGenerator, PaintsPathsIntoAStreamOfItsOwn) {
    Drawing drawing;
    // false puts the new stream after the page's content, true before it.
    TQlxPdfContent_ContentGenerator* g = QlxPdfContent_ContentGenerator_New(drawing.content, false);
    ASSERT_NE(g, nullptr) << LastMessage();
    EXPECT_TRUE(QlxPdfContent_ContentGenerator_PaintPath(g, drawing.path, drawing.fill, drawing.stroke));
    EXPECT_TRUE(QlxPdfContent_ContentGenerator_Save(g));
    const TQlxGeomReal_AffineTransform shift = {1, 0, 0, 1, 100, 0};
    // The shift sits between Save and Restore, so it holds for the clip and the second painting
    // alone; it shows up in the stream as 1 0 0 1 100 0 cm.
    EXPECT_TRUE(QlxPdfContent_ContentGenerator_Transform(g, &shift));
    EXPECT_TRUE(QlxPdfContent_ContentGenerator_ClipWithPath(g, drawing.path, 1));
    EXPECT_TRUE(QlxPdfContent_ContentGenerator_PaintPath(g, drawing.path, drawing.fill, nullptr));
    EXPECT_TRUE(QlxPdfContent_ContentGenerator_Restore(g));
    EXPECT_TRUE(QlxPdfContent_ContentGenerator_Close(g));
    const std::string content = drawing.Finish();
    EXPECT_NE(content.find("10 10 50 30 re"), std::string::npos) << content;
    // W* is the even-odd clip, chosen by the last argument 1 of ClipWithPath.
    EXPECT_NE(content.find("W*"), std::string::npos) << content;
    EXPECT_NE(content.find("1 0 0 1 100 0 cm"), std::string::npos) << content;
    // B fills and strokes in one operator; the line ends around it keep B* from matching.
    EXPECT_NE(content.find("\nB\n"), std::string::npos) << content;
}

TEST(ContentGenerator, ClosingRestoresWhatTheHostLeftSaved) {
    Drawing drawing;
    TQlxPdfContent_ContentGenerator* after = QlxPdfContent_ContentGenerator_New(drawing.content, false);
    ASSERT_TRUE(QlxPdfContent_ContentGenerator_PaintPath(after, drawing.path, nullptr, drawing.stroke));
    ASSERT_TRUE(QlxPdfContent_ContentGenerator_Close(after));
    TQlxPdfContent_ContentGenerator* before = QlxPdfContent_ContentGenerator_New(drawing.content, true);
    // Nothing has been saved yet, so there is no state of the host's to go back to.
    EXPECT_FALSE(QlxPdfContent_ContentGenerator_Restore(before));
    EXPECT_EQ(Qlx_GetLastError(), 3);
    const TQlxGeomReal_AffineTransform scale = {2, 0, 0, 2, 0, 0};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(QlxPdfContent_ContentGenerator_Save(before));
        ASSERT_TRUE(QlxPdfContent_ContentGenerator_Transform(before, &scale));
    }
    ASSERT_TRUE(QlxPdfContent_ContentGenerator_PaintPath(before, drawing.path, drawing.fill, nullptr));
    ASSERT_TRUE(QlxPdfContent_ContentGenerator_Close(before));
    const std::string content = drawing.Finish();
    // The prepended stream comes first and leaves as many states as it saved.
    const std::size_t fill = content.find("\nf\n");
    const std::size_t stroke = content.find("\nS\n");
    ASSERT_NE(fill, std::string::npos) << content;
    ASSERT_NE(stroke, std::string::npos) << content;
    EXPECT_LT(fill, stroke);
    // The three saves left open give three Q, and the state the generator opened for itself a
    // fourth. A missing run makes find return npos, the largest value, so the comparison fails
    // then as well.
    EXPECT_LT(content.find("f\nQ\nQ\nQ\nQ\n"), stroke) << content;
    const auto count = [&](const char* op) {
        int n = 0;
        for (std::size_t at = content.find(op); at != std::string::npos; at = content.find(op, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("q\n"), count("Q\n")) << content;
}

TEST(ContentGenerator, RefusesWhatItCannotWrite) {
    Drawing drawing;
    Drawing other;
    TQlxPdfContent_ContentGenerator* g = QlxPdfContent_ContentGenerator_New(drawing.content, false);
    struct Case {
        const char* name;
        TQlxPdfContent_Fill* fill;
        TQlxPdfContent_Stroke* stroke;
        const char* message;
    };
    // The rows reach their checks in turn: the foreign stroke comes with a good fill, and the last
    // row passes a stroke handle as a fill, which is refused by its kind since the cast changes
    // nothing at run time.
    const Case cases[] = {
        {"neither", nullptr, nullptr, "Either a fill or a stroke parameter must be provided."},
        {"foreign fill", other.fill, nullptr, "The fill object belongs to a different document."},
        {"foreign stroke", drawing.fill, other.stroke, "The stroke object belongs to a different document."},
        {"no fill", reinterpret_cast<TQlxPdfContent_Fill*>(drawing.stroke), nullptr,
         "The fill object is not valid."},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(QlxPdfContent_ContentGenerator_PaintPath(g, drawing.path, c.fill, c.stroke)) << c.name;
        EXPECT_EQ(Qlx_GetLastError(), 3) << c.name;
        EXPECT_EQ(LastMessage(), c.message) << c.name;
    }
    TQlxPdfContent_Transparency* multiply = QlxPdfContent_Transparency_New(1);
    QlxPdfContent_Transparency_SetBlendMode(multiply, 1);
    TQlxPdfContent_Paint* paint = QlxPdfContent_Fill_GetPaint(drawing.fill);
    TQlxPdfContent_ColorSpace* gray = QlxPdfContent_Paint_GetColorSpace(paint);
    const double level = 0;
    TQlxPdfContent_Paint* blended = QlxPdfContent_Paint_Create(drawing.document, gray, &level, 1, multiply);
    // The stroke now blends differently from the fill. PDF keeps one blend mode in the graphics
    // state for both, unlike opacity, so a single painting operator cannot apply two.
    ASSERT_TRUE(QlxPdfContent_Stroke_SetPaint(drawing.stroke, blended));
    EXPECT_FALSE(QlxPdfContent_ContentGenerator_PaintPath(g, drawing.path, drawing.fill, drawing.stroke));
    EXPECT_EQ(LastMessage(), "The blend mode for fill and stroke must be the same.");
    for (void* handle : {static_cast<void*>(multiply), static_cast<void*>(paint), static_cast<void*>(gray),
                         static_cast<void*>(blended)})
        Qlx_Release(handle);
    // Four of these hold a value that is no finite number; the last has the determinant 1 × 4 − 2
    // × 2 = 0, so it would flatten the plane onto a line and has no inverse.
    const TQlxGeomReal_AffineTransform refused[] = {{kNaN, 0, 0, 1, 0, 0},
                                                    {1, 0, 0, kInf, 0, 0},
                                                    {1, 0, 0, 1, kInf, 0},
                                                    {1, 0, 0, 1, 0, kNaN},
                                                    {1, 2, 2, 4, 0, 0}};
    for (const TQlxGeomReal_AffineTransform& t : refused) {
        EXPECT_FALSE(QlxPdfContent_ContentGenerator_Transform(g, &t));
        EXPECT_EQ(Qlx_GetLastError(), 3);
    }
    EXPECT_FALSE(QlxPdfContent_ContentGenerator_Transform(g, nullptr));
    EXPECT_FALSE(QlxPdfContent_ContentGenerator_ClipWithPath(g, nullptr, 0));
    EXPECT_EQ(Qlx_GetLastError(), 3);
    EXPECT_FALSE(QlxPdfContent_ContentGenerator_PaintText(g, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), 3);
    // Keeps the handle alive past Close, so that Save can be tried on a generator that is closed
    // but not yet destroyed.
    Qlx_AddRef(g);
    EXPECT_TRUE(QlxPdfContent_ContentGenerator_Close(g));
    EXPECT_FALSE(QlxPdfContent_ContentGenerator_Save(g));
    EXPECT_EQ(Qlx_GetLastError(), 2);
    Qlx_Release(g);
    // An appended page takes no further content.
    drawing.Finish();
    EXPECT_EQ(QlxPdfContent_ContentGenerator_New(nullptr, false), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), 3);
    // The page is added without Finish, which would also close the document; here it stays open
    // and the refusal comes from the appended page.
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(other.document);
    QlxPdf_PageList_Add(pages, other.page);
    Qlx_Release(pages);
    EXPECT_EQ(QlxPdfContent_ContentGenerator_New(other.content, false), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), 3);
    EXPECT_EQ(LastMessage(),
              "The page or group associated with the content argument has already been appended.");
}

TEST(ContentGenerator, ContentsOfOnePageAreEqual) {
    Drawing drawing;
    TQlxPdfContent_Content* again = QlxPdf_Page_GetContent(drawing.page);
    // Two calls give two handles; equality and hash code go by the page's content behind them, not
    // by address as with the default hash.
    EXPECT_NE(again, drawing.content);
    EXPECT_TRUE(Qlx_Equals(again, drawing.content));
    EXPECT_EQ(Qlx_GetHashCode(again), Qlx_GetHashCode(drawing.content));
    Qlx_Release(again);
    EXPECT_EQ(QlxPdf_Page_GetContent(nullptr), nullptr);
    // A null page gives code 2, where a null content handed to the generator gave 3.
    EXPECT_EQ(Qlx_GetLastError(), 2);
}

}  // namespace
