// Groups through the C interface: created in a conformance, filled by a
// content generator and painted into a page plain, into a rectangle and with
// transparency; their attributes, their refusals, and pages copied into
// groups.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "calvorin_gantrel_c.h"
#include "content_test_documents.h"

namespace {

using content_test::LastMessage;

// Runs a shell command and returns what it wrote to standard output; the exit status is not passed
// on, so callers judge by the text. A command that also needs its error output read must add 2>&1
// itself. If the pipe cannot be opened, the result is empty.
std::string Run(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        // Blocks of up to 4096 bytes are appended by their count, not as C strings, so zero bytes
        // inside a PDF's streams do not cut the output short.
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// The match is exact in case and spacing, so an expected string has to be spelled the way qpdf
// prints it.
bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A drawing whose page paints groups; written on Finish, which answers the
// file as qpdf's uncompressed form after checking it.
struct GroupDrawing : content_test::Drawing {
    // Conformance 0 keeps the document the base has made; any other value replaces it through
    // Reopen.
    explicit GroupDrawing(TQlxPdf_Conformance conformance = 0) {
        if (conformance != 0) Reopen(conformance);
    }

    // A group of 100 x 50 with the drawing's rectangle, content written.
    TQlxPdfContent_Group* FilledGroup() { return Fill(NewGroup()); }
    // The group comes back with its content unwritten. Attributes can still be set on it, but a
    // page refuses it until Fill has run. The caller releases the handle.
    TQlxPdfContent_Group* NewGroup() {
        const TQlxGeomReal_Size size = {100, 50};
        TQlxPdfContent_Group* group = QlxPdfContent_Group_Create(document, &size);
        EXPECT_NE(group, nullptr) << LastMessage();
        return group;
    }
    // Closing the generator is what writes the group's content: from then on the group can be
    // painted and its attributes can no longer be set. The same handle is returned, not a new one,
    // so a call can wrap the creation, and it is still the caller's to release.
    TQlxPdfContent_Group* Fill(TQlxPdfContent_Group* group) {
        TQlxPdfContent_Content* groupContent = QlxPdfContent_Group_GetContent(group);
        TQlxPdfContent_ContentGenerator* generator = QlxPdfContent_ContentGenerator_New(groupContent, false);
        EXPECT_TRUE(QlxPdfContent_ContentGenerator_PaintPath(generator, path, fill, nullptr));
        EXPECT_TRUE(QlxPdfContent_ContentGenerator_Close(generator));
        Qlx_Release(groupContent);
        return group;
    }
    // Made on first use and shared by later calls, so that everything a test paints lands in one
    // content stream, in call order. Finish closes it.
    TQlxPdfContent_ContentGenerator* PageGenerator() {
        if (generator == nullptr) generator = QlxPdfContent_ContentGenerator_New(content, false);
        return generator;
    }
    // Ends the drawing, and the order matters: the page's content is closed before the page is
    // added, the handles are released before the document is closed, and qpdf reads the file only
    // after that. The drawing's document and handles are not usable afterwards.
    std::string Finish() {
        if (generator != nullptr) {
            EXPECT_TRUE(QlxPdfContent_ContentGenerator_Close(generator));
        }
        // Cleared so that the closed generator cannot be handed out or closed again.
        generator = nullptr;
        TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(document);
        EXPECT_TRUE(QlxPdf_PageList_Add(pages, page)) << LastMessage();
        Qlx_Release(pages);
        Release();
        EXPECT_TRUE(Close());
        // The error output is folded in because Run reads standard output only. The sentence
        // looked for is the one qpdf prints when the file's syntax and streams hold up.
        EXPECT_TRUE(Contains(Run("qpdf --check '" + file.string() + "' 2>&1"),
                             "No syntax or stream encoding errors"));
        // With streams uncompressed and object streams taken apart, operators and dictionary keys
        // stand as plain text that Contains can find. Warnings are dropped so that they do not mix
        // with the file.
        return Run("qpdf --qdf --object-streams=disable '" + file.string() + "' - 2>/dev/null");
    }

    // The page's generator, null until PageGenerator is first called. Fill has a local of the same
    // name that hides it, so a group's generator never ends up here.
    TQlxPdfContent_ContentGenerator* generator = nullptr;

private:
    // The drawing made again in a document of that conformance, at the
    // same file.
    void Reopen(TQlxPdf_Conformance conformance) {
        // The base has already built a document on this file, so its handles and the document go
        // first; only then can the same path be opened again.
        Release();
        Close();
        // Set by hand because the stream is opened here and not by the base.
        streamOpen = true;
        QlxSys_PathStreamDescriptor_CreateA(&stream, file.c_str(), false);
        document = QlxPdf_Document_Create(&stream, &conformance, nullptr);
        // The gray space takes one component, hence a single double and a count of 1 in the paint
        // made from it.
        TQlxPdfContent_ColorSpace* gray = Process(1);
        const double level = 0.5;
        TQlxPdfContent_Paint* gray50 = QlxPdfContent_Paint_Create(document, gray, &level, 1, nullptr);
        Qlx_Release(gray);
        // Twice the group's 100 x 50 in both directions, which leaves the right half free as a
        // target for a scaled group.
        const TQlxGeomReal_Size size = {200, 100};
        page = QlxPdf_Page_Create(document, &size);
        content = QlxPdf_Page_GetContent(page);
        fill = QlxPdfContent_Fill_New(gray50);
        stroke = QlxPdfContent_Stroke_New(gray50, 2);
        Qlx_Release(gray50);
        path = QlxPdfContent_Path_New();
        TQlxPdfContent_PathGenerator* builder = QlxPdfContent_PathGenerator_New(path);
        // Rectangles are given by their corners, not by origin and size: this one is 50 wide and
        // 30 high and lies within both the page and a group of 100 x 50.
        const TQlxGeomReal_Rectangle box = {10, 10, 60, 40};
        QlxPdfContent_PathGenerator_AddRectangle(builder, &box);
        QlxPdfContent_PathGenerator_Close(builder);
    }
};

// A group is a transparency group from the start unless the conformance
// forbids transparency; then it is refused transparent painting, and
// painted plainly it carries no group attributes into the file.
TEST(Groups, TransparencyGroupOnlyWhereTheConformanceAllowsIt) {
    struct Case {
        TQlxPdf_Conformance conformance;
        // Whether painting with transparency should succeed, and with it whether the group
        // attributes, blend mode and alpha should appear in the file.
        bool transparency;
    } cases[] = {{0, true}, {0x1700, true}, {0x1701, true}, {0x1300, false}, {0x1401, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conformance);
        GroupDrawing drawing(c.conformance);
        TQlxPdfContent_Group* group = drawing.FilledGroup();
        TQlxGeomReal_Size size = {};
        EXPECT_TRUE(QlxPdfContent_Group_GetSize(group, &size));
        EXPECT_EQ(size.width, 100);
        EXPECT_EQ(size.height, 50);

        // These two settings are looked for in the file below: the alpha as /ca 0.5, blend mode 1
        // as /BM /Multiply.
        TQlxPdfContent_Transparency* half = QlxPdfContent_Transparency_New(0.5);
        QlxPdfContent_Transparency_SetBlendMode(half, 1);
        TQlxPdfContent_ContentGenerator* generator = drawing.PageGenerator();
        EXPECT_TRUE(QlxPdfContent_ContentGenerator_PaintGroup(generator, group, nullptr, nullptr));
        // From x 100 to 200 and y 0 to 100, so the scale is 100 / 100 = 1 across and 100 / 50 = 2
        // up, with an offset of 100, 0.
        const TQlxGeomReal_Rectangle into = {100, 0, 200, 100};
        EXPECT_TRUE(QlxPdfContent_ContentGenerator_PaintGroup(generator, group, &into, nullptr));
        // The third painting of the same group: one group may be painted repeatedly. Where it is
        // refused, the generator stays usable and the file must still pass Finish, without a trace
        // of the blend mode or alpha.
        EXPECT_EQ(QlxPdfContent_ContentGenerator_PaintGroup(generator, group, &into, half), c.transparency);
        if (!c.transparency) {
            // Read straight after the refused call, since a later call replaces the last error.
            EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_CONFORMANCE);
            EXPECT_EQ(LastMessage(), "Transparency is not supported by the requested conformance level.");
        }
        Qlx_Release(half);
        Qlx_Release(group);

        const std::string written = drawing.Finish();
        EXPECT_EQ(Contains(written, "/S /Transparency"), c.transparency);
        // The rectangle's scale: the box of 100 x 50 onto 100 x 100.
        EXPECT_TRUE(Contains(written, "1 0 0 2 100 0 cm"));
        EXPECT_EQ(Contains(written, "/BM /Multiply"), c.transparency);
        EXPECT_EQ(Contains(written, "/ca 0.5"), c.transparency);
    }
}

// Isolation and knockout start false, take only 1 as true, belong to the
// one group they are set on, and are refused once the group was painted.
TEST(Groups, IsolatedAndKnockoutUntilPainted) {
    // One conformance with transparency and one without: the setters and getters behave alike in
    // both, and only the written file differs.
    for (TQlxPdf_Conformance conformance : {0x1700, 0x1300}) {
        SCOPED_TRACE(conformance);
        GroupDrawing drawing(conformance);
        // Left unfilled on purpose, as the attributes must be set before the content is written;
        // the other group is filled at once to show the refusal.
        TQlxPdfContent_Group* group = drawing.NewGroup();
        TQlxPdfContent_Group* other = drawing.FilledGroup();
        EXPECT_FALSE(QlxPdfContent_Group_GetIsolated(group));
        EXPECT_TRUE(QlxPdfContent_Group_SetIsolated(group, true));
        EXPECT_TRUE(QlxPdfContent_Group_SetKnockout(group, true));
        EXPECT_TRUE(QlxPdfContent_Group_GetIsolated(group));
        EXPECT_TRUE(QlxPdfContent_Group_GetKnockout(group));
        EXPECT_FALSE(QlxPdfContent_Group_GetIsolated(other));
        EXPECT_FALSE(QlxPdfContent_Group_GetKnockout(other));
        // Knockout is taken back while isolation stays, which shows that the two are kept apart:
        // the file may hold /I true but not /K true.
        EXPECT_TRUE(QlxPdfContent_Group_SetKnockout(group, false));
        EXPECT_FALSE(QlxPdfContent_Group_GetKnockout(group));
        drawing.Fill(group);
        // The other's form is written: attributes of its own would be lost.
        EXPECT_FALSE(QlxPdfContent_Group_SetIsolated(other, true));
        EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);

        EXPECT_TRUE(
            QlxPdfContent_ContentGenerator_PaintGroup(drawing.PageGenerator(), group, nullptr, nullptr));
        EXPECT_FALSE(QlxPdfContent_Group_SetKnockout(group, true));
        EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);
        // A refused setter changes nothing: isolation still reads true after the attempt to clear
        // it.
        EXPECT_FALSE(QlxPdfContent_Group_SetIsolated(group, false));
        EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);
        EXPECT_TRUE(QlxPdfContent_Group_GetIsolated(group));
        Qlx_Release(other);
        Qlx_Release(group);
        const std::string written = drawing.Finish();
        // Without transparency the group still answers that it is isolated, but no group
        // attributes are written, so the key is absent.
        EXPECT_EQ(Contains(written, "/I true"), conformance == 0x1700);
        EXPECT_FALSE(Contains(written, "/K true"));
    }
}

// Handles over the same form are equal; the refusals give their codes.
TEST(Groups, EqualityAndRefusals) {
    // The codes follow a pattern: a null group whose own method is called gives an illegal state,
    // while a null or unusable argument, including a null group passed to PaintGroup, gives an
    // illegal argument.
    GroupDrawing drawing;
    const TQlxGeomReal_Size size = {100, 50};
    EXPECT_EQ(QlxPdfContent_Group_Create(nullptr, &size), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(QlxPdfContent_Group_Create(drawing.document, nullptr), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_FALSE(QlxPdfContent_Group_GetIsolated(nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);
    EXPECT_EQ(QlxPdfContent_Group_GetContent(nullptr), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);

    // Content not written yet: the page refuses the group.
    TQlxPdfContent_Group* open = QlxPdfContent_Group_Create(drawing.document, &size);
    TQlxPdfContent_ContentGenerator* generator = drawing.PageGenerator();
    // The refusal is not lasting: the same generator paints this same group further down, once its
    // content is closed.
    EXPECT_FALSE(QlxPdfContent_ContentGenerator_PaintGroup(generator, open, nullptr, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_FALSE(QlxPdfContent_ContentGenerator_PaintGroup(generator, nullptr, nullptr, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    TQlxGeomReal_Size got;
    EXPECT_FALSE(QlxPdfContent_Group_GetSize(open, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_FALSE(QlxPdfContent_Group_GetSize(nullptr, &got));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);

    // A group of another document.
    content_test::CreatedDocument elsewhere;
    TQlxPdfContent_Group* foreign = QlxPdfContent_Group_Create(elsewhere.document, &size);
    EXPECT_FALSE(QlxPdfContent_ContentGenerator_PaintGroup(generator, foreign, nullptr, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);

    TQlxPdfContent_Content* first = QlxPdfContent_Group_GetContent(open);
    // Nothing is painted through this generator. Closing it is enough to count the content as
    // written, so an empty group can be painted.
    TQlxPdfContent_ContentGenerator* filler = QlxPdfContent_ContentGenerator_New(first, false);
    EXPECT_TRUE(QlxPdfContent_ContentGenerator_Close(filler));
    EXPECT_TRUE(QlxPdfContent_ContentGenerator_PaintGroup(generator, open, nullptr, nullptr))
        << LastMessage();
    // Targets that give no usable matrix: not finite, or a flat box.
    const TQlxGeomReal_Size flatSize = {0, 50}, infinite = {content_test::kInf, 1};
    // A size that is not finite is refused at creation, unlike the zero width below, which is
    // refused only when the group has to be scaled.
    EXPECT_EQ(QlxPdfContent_Group_Create(drawing.document, &infinite), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    // An ordinary group of 100 x 50; what makes its painting fail is the rectangle. The one with
    // no width is flatGroup.
    TQlxPdfContent_Group* flat = drawing.FilledGroup();
    TQlxPdfContent_Group* flatGroup = drawing.Fill(QlxPdfContent_Group_Create(drawing.document, &flatSize));
    const TQlxGeomReal_Rectangle nan = {0, 0, content_test::kNaN, 10}, into = {0, 0, 10, 10};
    EXPECT_FALSE(QlxPdfContent_ContentGenerator_PaintGroup(generator, flat, &nan, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    // Fitting a width of 0 into 10 would need a scale of 10 / 0, so there is no matrix to write.
    EXPECT_FALSE(QlxPdfContent_ContentGenerator_PaintGroup(generator, flatGroup, &into, nullptr));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    // Without a rectangle no scale is worked out, and the same flat group is accepted.
    EXPECT_TRUE(QlxPdfContent_ContentGenerator_PaintGroup(generator, flatGroup, nullptr, nullptr));
    Qlx_Release(flat);
    Qlx_Release(flatGroup);
    // The casts give the handles one common type, which the braced list needs.
    for (void* handle : {static_cast<void*>(first), static_cast<void*>(foreign), static_cast<void*>(open)})
        Qlx_Release(handle);
    // The returned text is not needed here; Finish itself checks that the file is still valid
    // after all the refusals.
    drawing.Finish();
}

// Reads in binary so that no byte is altered. A file that cannot be opened gives an empty string,
// not an error.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A page of an opened document copied into a group keeps the page's
// content; it is refused as a page copy is.
TEST(Groups, CopyFromPage) {
    TQlxSys_StreamDescriptor in;
    ASSERT_TRUE(QlxSys_MemoryStreamDescriptor_Create(&in));
    const std::string bytes = ReadFile(std::filesystem::path(CVRN_TEST_DATA_DIR) / "splmrg/tagged.pdf");
    QlxSys_StreamDescriptor_Write(&in, bytes.data(), bytes.size());
    TQlxPdf_Document* input = QlxPdf_Document_OpenA(&in, nullptr);
    ASSERT_NE(input, nullptr);
    TQlxPdf_PageList* pages = QlxPdf_Document_GetPages(input);
    TQlxPdf_Page* source = QlxPdf_PageList_Get(pages, 0);

    GroupDrawing drawing;
    EXPECT_EQ(QlxPdfContent_Group_CopyFromPage(drawing.document, nullptr, nullptr), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    // A document opened from a stream can be a source but not a target, so even its own page is
    // refused.
    EXPECT_EQ(QlxPdfContent_Group_CopyFromPage(input, source, nullptr), nullptr);
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(LastMessage(), "The document is not writable.");

    // The defaults, which copy form fields, serve as well.
    TQlxPdfContent_Group* withDefaults = QlxPdfContent_Group_CopyFromPage(drawing.document, source, nullptr);
    EXPECT_NE(withDefaults, nullptr);
    // A successful call resets the last error, which the refusals above had set.
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_SUCCESS);
    Qlx_Release(withDefaults);
    TQlxPdf_PageCopyOptions* options = QlxPdf_PageCopyOptions_New();
    QlxPdf_PageCopyOptions_SetFormFields(options, 2);
    QlxPdf_PageCopyOptions_SetUnsignedSignatures(options, 2);
    TQlxPdfContent_Group* group = QlxPdfContent_Group_CopyFromPage(drawing.document, source, options);
    // The options serve the copying call alone and can go before the group is used.
    Qlx_Release(options);
    ASSERT_NE(group, nullptr) << LastMessage();
    TQlxGeomReal_Size size = {};
    EXPECT_TRUE(QlxPdfContent_Group_GetSize(group, &size));
    // The size comes from the source page, so only its being positive is checked.
    EXPECT_GT(size.width, 0);
    const TQlxGeomReal_Rectangle into = {0, 0, 200, 100};
    // No Fill is needed: the copied content is already written, so the group can be painted at
    // once. The rectangle scales it, whatever the source page's size.
    EXPECT_TRUE(QlxPdfContent_ContentGenerator_PaintGroup(drawing.PageGenerator(), group, &into, nullptr))
        << LastMessage();
    Qlx_Release(group);
    Qlx_Release(source);
    Qlx_Release(pages);
    const std::string written = drawing.Finish();
    // The page's text came with the form.
    EXPECT_TRUE(Contains(written, "Tj") || Contains(written, "TJ"));
    // Closed only after the drawing is written, and before the memory stream it was opened from.
    QlxPdf_Document_Close(input);
    QlxSys_MemoryStreamDescriptor_Close(&in);
}

}  // namespace
