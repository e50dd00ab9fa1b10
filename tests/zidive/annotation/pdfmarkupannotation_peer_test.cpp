// Markup annotations, pop-ups and file attachments made and changed here, as
// qpdf, pikepdf (tests/data/annotation/annots.py), pdftoppm and pdfdetach
// read them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "annotation_support.h"
#include "pdfcopy/copier_support.h"
#include "pdffile_double.h"
#include "python_support.h"
#include "render_support.h"
#include "tool_support.h"
#include "zidive/annotation/pdffileattachmentannotation.h"
#include "zidive/annotation/pdfmarkupannotation.h"
#include "zidive/annotation/pdftextannotation.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfembeddedfile.h"

namespace PDF {
namespace {

namespace fs = std::filesystem;

const fs::path kScript = fs::path(CVRN_TEST_DATA_DIR) / "annotation" / "annots.py";

// Runs annots.py and returns what it prints. The script's own path is quoted here, but the
// arguments go to the shell as they are, so callers put quotes around each path they pass.
std::string Python(const std::string& arguments) {
    return Testing::Output(std::string(Testing::kPython) + " '" + kScript.string() + "' " + arguments);
}

// Asks for the tools one after another and stops at the first that fails. pdfdetach is not among
// them: the attachment test, which needs nothing else, looks for it itself.
bool HasPeers() {
    return Testing::HasPython("pikepdf") && Testing::Succeeds("qpdf --version") &&
           Testing::Succeeds("pdftoppm -v");
}

// The process id in the folder's name keeps two runs at the same time apart, and each test passes
// a name of its own. The tests remove their folder as the last step, so a failed ASSERT, which
// returns early, leaves its files there.
fs::path WorkFolder(const char* name) {
    const fs::path folder =
        fs::path(::testing::TempDir()) / (std::string(name) + "-" + std::to_string(getpid()));
    fs::create_directories(folder);
    return folder;
}

fs::path Saved(const fs::path& folder, const char* name, const std::string& bytes) {
    const fs::path path = folder / name;
    Testing::SaveFile(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    return path;
}

// Pages 3 and 4 of 300 by 300.
std::string TwoPages() {
    Testing::CPdfBuilder builder;
    builder.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    builder.Object(2, "<</Type /Pages /Kids [3 0 R 4 0 R] /Count 2>>");
    builder.Object(3, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 300 300]>>");
    builder.Object(4, "<</Type /Page /Parent 2 0 R /MediaBox [0 0 300 300]>>");
    builder.XRefTable("/Size 5 /Root 1 0 R");
    return builder.Text();
}

// Puts a note near the top of a page, with positions counted from 1. The local pointer lets go of
// the note on return, so the raw pointer handed back lives only because the page has taken the
// annotation; if the page refuses it, the result is null.
CTextAnnotation* AddNote(CDocument& document, int position, double x, const char* author) {
    CPage_new* page = document.GetPageNew(document.GetPage(position));
    const ZAZ::CObjectPtr<CTextAnnotation> note(new CTextAnnotation());
    note->SetPosition(ZAZ::CPoint(x, 280));
    note->SetTextLabel(CString(author));
    return page->AddAnnot(note.Get()) ? note.Get() : nullptr;
}

// One annotation as the script prints it, all links kept as text. "-" is what the script prints
// for an entry that is not there, while an empty string means the line had no such key at all. The
// page counts from 0, unlike the positions given to GetPage.
struct TLink {
    int page = -1;
    std::string subtype, P, IRT, RT, Popup, Parent, Open;
};

// annots.py links, by object number.
std::map<std::string, TLink> Links(const fs::path& file) {
    std::map<std::string, TLink> links;
    std::istringstream lines(Python("links '" + file.string() + "'"));
    for (std::string line; std::getline(lines, line);) {
        // A line holds the page word, the index, the subtype and then key=value words in any
        // order. The page word has one leading character before its number, which is cut off
        // before stoi.
        std::istringstream words(line);
        std::string page, index, word;
        TLink link;
        words >> page >> index >> link.subtype;
        link.page = std::stoi(page.substr(1));
        std::string number;
        while (words >> word) {
            // A word without '=' ends up as both key and value, because npos + 1 wraps to 0. It is
            // then dropped unless it happens to be one of the known keys.
            const std::size_t equal = word.find('=');
            const std::string key = word.substr(0, equal), value = word.substr(equal + 1);
            if (key == "obj") number = value;
            std::map<std::string, std::string*> fields = {{"P", &link.P},           {"IRT", &link.IRT},
                                                          {"RT", &link.RT},         {"Popup", &link.Popup},
                                                          {"Parent", &link.Parent}, {"Open", &link.Open}};
            if (fields.count(key) != 0) *fields[key] = value;
        }
        // Two lines with the same object number would leave one entry, so the count of the map
        // also tells whether each annotation has a number of its own.
        links[number] = link;
    }
    return links;
}

std::string Number(CAnnotation* annotation) {
    return std::to_string(annotation->GetObject()->GetObjNumber());
}

// Builds four notes and three pop-ups, saves, reopens, changes one note through another and saves
// again. Each document closes at the end of its block, so only the object numbers and the written
// bytes are carried over; both files must then show the same links.
TEST(MarkupAnnotationPeers, RepliesAndPopupsOverTwoPagesSurviveSavingAndReopening) {
    if (!HasPeers()) GTEST_SKIP() << "qpdf, poppler-utils or pikepdf missing";
    const fs::path folder = WorkFolder("markup-links");
    std::string note, popup, reply, member, memberPopup, far, farPopup;
    std::string first;
    {
        Testing::CUpdatedDocument file(TwoPages());
        ASSERT_TRUE(file.opened);
        CTextAnnotation* n = AddNote(file.document, 1, 10, "Alice");
        CTextAnnotation* r = AddNote(file.document, 1, 40, "Bob");
        CTextAnnotation* m = AddNote(file.document, 1, 70, "Carol");
        CTextAnnotation* f = AddNote(file.document, 2, 10, "Dave");
        ASSERT_TRUE(n != nullptr && r != nullptr && m != nullptr && f != nullptr);
        CPopupAnnotation* p = n->CreatePopupAnnot(true);
        // Bob's reply gets no reply type of its own and so stays a plain one, which is written
        // without RT; Carol's is made a group member after its target is set. Dave's answers a
        // note on the other page.
        r->SetIrtAnnot(n);
        m->SetIrtAnnot(n);
        m->SetReplyType(ePDFAnnotReplyGroup);
        CPopupAnnotation* mp = m->CreatePopupAnnot(false);
        f->SetIrtAnnot(n);
        CPopupAnnotation* fp = f->CreatePopupAnnot(false);
        ASSERT_TRUE(p != nullptr && mp != nullptr && fp != nullptr);
        for (CAnnotation* a : {static_cast<CAnnotation*>(n), static_cast<CAnnotation*>(r),
                               static_cast<CAnnotation*>(m), static_cast<CAnnotation*>(f)})
            a->Store(nullptr);
        // Object numbers are what identifies an annotation across saves, as the pointers die with
        // this document.
        note = Number(n), popup = Number(p), reply = Number(r), member = Number(m);
        memberPopup = Number(mp), far = Number(f), farPopup = Number(fp);
        first = file.Written();
    }
    // Reopened, the reply on the second page is read first and the note it
    // answers changed through it: the note stays on the first page.
    std::string second;
    {
        Testing::CUpdatedDocument file(first);
        ASSERT_TRUE(file.opened);
        // Only the second page is asked for here, so the note on the first page has to be found by
        // following the reply's IRT and not because its page was loaded before.
        CPage_new* page = file.document.GetPageNew(file.document.GetPage(2));
        auto* f = static_cast<CMarkupAnnotation*>(page->GetAnnot(0));
        ASSERT_NE(f, nullptr);
        CAnnotation* n = f->GetIrtAnnot();
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(Number(n), note);
        // The note must belong to the first page although it was reached from the second;
        // otherwise storing it would write the wrong page into its P entry, which is checked
        // below.
        EXPECT_EQ(n->GetPage(), file.document.GetPageNew(file.document.GetPage(1)));
        n->SetContents(CString("changed"));
        n->Store(nullptr);
        // Nothing in the reply is altered, but marking it as changed makes Store write its entries
        // again, so the links have to survive a rewrite too.
        f->SetModified(true);
        f->Store(nullptr);
        ASSERT_NE(f->GetPopupAnnot(), nullptr);
        EXPECT_EQ(Number(f->GetPopupAnnot()), farPopup);
        second = file.Written();
    }
    for (const auto& [name, bytes] :
         {std::pair<const char*, std::string>{"first.pdf", first}, {"second.pdf", second}}) {
        const fs::path path = Saved(folder, name, bytes);
        EXPECT_TRUE(Testing::Succeeds("qpdf --check '" + path.string() + "' >/dev/null")) << name;
        std::map<std::string, TLink> links = Links(path);
        // Four notes and three pop-ups. A pop-up or note entered twice, or lost during the second
        // save, would change this number or fail one of the lookups below.
        ASSERT_EQ(links.size(), 7u) << name;
        // The P entry of each annotation must name the page whose list it stands in, for pop-ups
        // as well as notes.
        for (const auto& [number, link] : links)
            EXPECT_EQ(link.P, std::to_string(link.page)) << name << " " << number;
        EXPECT_EQ(links[note].page, 0);
        EXPECT_EQ(links[note].Popup, popup);
        EXPECT_EQ(links[popup].Parent, note);
        EXPECT_EQ(links[popup].Open, "True");
        EXPECT_EQ(links[reply].IRT, note);
        EXPECT_EQ(links[reply].RT, "-");
        EXPECT_EQ(links[member].IRT, note);
        EXPECT_EQ(links[member].RT, "Group");
        EXPECT_EQ(links[member].Popup, memberPopup);
        EXPECT_EQ(links[memberPopup].Parent, member);
        EXPECT_EQ(links[far].page, 1);
        EXPECT_EQ(links[far].IRT, note);
        EXPECT_EQ(links[far].Popup, farPopup);
        EXPECT_EQ(links[farPopup].Parent, far);
        EXPECT_EQ(links[farPopup].page, 1);
    }
    fs::remove_all(folder);
}

TEST(MarkupAnnotationPeers, ColorChangesShowWhereTheAppearanceSetsTheOldColour) {
    if (!HasPeers()) GTEST_SKIP() << "qpdf, poppler-utils or pikepdf missing";
    const fs::path folder = WorkFolder("markup-colors");
    const fs::path fixture = folder / "colors.pdf";
    Python("colors '" + fixture.string() + "'");
    // Made before the document is opened, so that the messages from the whole run are counted.
    Testing::CLogCapture log;
    Testing::CUpdatedDocument file(Testing::ReadFileBytes(fixture));
    ASSERT_TRUE(file.opened);
    CPage_new* page = file.document.GetPageNew(file.document.GetPage(1));
    ASSERT_EQ(page->GetAnnotCount(), 4);
    CColor blue;
    blue.CreateRgbColor(0, 0, 1);
    // All four annotations get the same treatment; what differs is how their appearances set the
    // old colour, which decides whether the drawing can follow.
    for (int index = 0; index < 4; ++index) {
        page->GetAnnot(index)->SetColor(blue);
        page->GetAnnot(index)->Store(nullptr);
    }
    EXPECT_EQ(log.Count("Failed to adjust appearance stream of annotation: "), 2);
    EXPECT_EQ(log.Count("Color operator replacement: 1 0 0 rg -> 0 0 1 rg."), 3);
    const std::string written = file.Written();
    EXPECT_TRUE(Testing::QpdfAccepts(written));
    const std::optional<Testing::CRaster> raster = Testing::Render(Testing::TRenderer::ePoppler, written);
    ASSERT_TRUE(raster.has_value());
    // Blue pixels are the places that followed the change. 190000 is a red of 25 out of 255, about
    // 0.1: its setting is not the old colour 1 0 0 and stays as it was, and so does the green at
    // 20,30.
    const struct {
        int x, y;  // from the top
        const char* rgb;
    } pixels[] = {
        {20, 80, "0000ff"}, {70, 80, "190000"}, {20, 30, "00ff00"}, {65, 30, "0000ff"}, {75, 30, "0000ff"},
    };
    for (const auto& p : pixels) {
        const unsigned char* at = raster->At(p.x, p.y);
        // Six hex digits and the closing zero.
        char hex[7];
        std::snprintf(hex, sizeof hex, "%02x%02x%02x", at[0], at[1], at[2]);
        EXPECT_EQ(std::string(hex), p.rgb) << p.x << "," << p.y;
    }
    fs::remove_all(folder);
}

TEST(MarkupAnnotationPeers, AttachedFilesAreListedAndGiveTheirBytesBack) {
    if (!Testing::Succeeds("command -v pdfdetach")) GTEST_SKIP() << "poppler-utils missing";
    const fs::path folder = WorkFolder("markup-attachment");
    const std::string data = "attached data\n";
    std::string first;
    {
        Testing::CUpdatedDocument file(TwoPages());
        ASSERT_TRUE(file.opened);
        // The closing 0 ends the name, since -1 is passed where a length could be.
        const std::vector<unsigned short> name = {'n', 'o', 't', 'e', 's', '.', 't', 'x', 't', 0};
        const ZAZ::CObjectPtr<CEmbeddedFile> embedded = CEmbeddedFile::Create(
            Testing::Memory(data), nullptr, name.data(), -1, nullptr, nullptr, nullptr, nullptr);
        CPage_new* page = file.document.GetPageNew(file.document.GetPage(1));
        const ZAZ::CObjectPtr<CFileAttachmentAnnotation> attachment(new CFileAttachmentAnnotation());
        ASSERT_TRUE(page->AddAnnot(attachment.Get()));
        // A null file is refused and leaves the annotation able to take a real one right after.
        EXPECT_FALSE(attachment->SetAttachedFile(nullptr));
        ASSERT_TRUE(attachment->SetAttachedFile(embedded.Get()));
        EXPECT_TRUE(embedded->GetUsedInAnnot());
        attachment->SetPosition(ZAZ::CPoint(50, 250));
        attachment->SetIconName("Paperclip");
        attachment->Store(nullptr);
        first = file.Written();
    }
    const fs::path path = Saved(folder, "attached.pdf", first);
    EXPECT_NE(Testing::Output("pdfdetach -list '" + path.string() + "'").find("notes.txt"),
              std::string::npos);
    // pdfdetach writes each file under its stored name, so reading notes.txt back checks the name
    // and the bytes together.
    ASSERT_TRUE(Testing::Succeeds("pdfdetach -saveall -o '" + folder.string() + "' '" + path.string() + "'"));
    EXPECT_EQ(Testing::ReadFileBytes(folder / "notes.txt"), data);
    // Reopened, changed and stored, the icon name stays.
    Testing::CUpdatedDocument file(first);
    ASSERT_TRUE(file.opened);
    CPage_new* page = file.document.GetPageNew(file.document.GetPage(1));
    auto* attachment = static_cast<CFileAttachmentAnnotation*>(page->GetAnnot(0));
    EXPECT_STREQ(attachment->GetIconName(), "Paperclip");
    // The change has nothing to do with the icon. Store must therefore write back a name that was
    // only loaded, and the third document below reads it from the bytes, not from this object's
    // memory.
    attachment->SetContents(CString("see the file"));
    attachment->Store(nullptr);
    const std::string second = file.Written();
    Testing::CUpdatedDocument reopened(second);
    ASSERT_TRUE(reopened.opened);
    auto* again = static_cast<CFileAttachmentAnnotation*>(
        reopened.document.GetPageNew(reopened.document.GetPage(1))->GetAnnot(0));
    EXPECT_STREQ(again->GetIconName(), "Paperclip");
    EXPECT_NE(again->GetAttachedFile(), nullptr);
    fs::remove_all(folder);
}

}  // namespace
}  // namespace PDF
