// The markup operations the C interface and the Java binding hand over,
// one test each: changed, saved as an update and read back.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "annotation_support.h"
#include "zidive/annotation/pdffileattachmentannotation.h"
#include "zidive/annotation/pdfmarkupannotation.h"
#include "zidive/annotation/pdftextannotation.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/document/pdfembeddedfile.h"
#include "zidive/document/pdffilereference.h"

namespace PDF {
namespace {

using Testing::Body;
using Testing::CAnnotatedDocument;
using Testing::Text;

// Note 4, file attachment 5, caret 6 with its pop-up 7.
std::string File() {
    // The order in the array is what Annot(index) sees: note 0, attachment 1, caret 2, pop-up 3.
    // The rectangles matter too, since the position tests are worked out from them. The note is 18
    // by 20, so SetPosition to (100, 200), which places the top left corner, must give 100 180 118
    // 200. The attachment is 10 by 20 and gives 100 180 110 200.
    return Testing::AnnotatedFile(
        "[4 0 R 5 0 R 6 0 R 7 0 R]",
        {Body("<</Type /Annot /Subtype /Text /Rect [10 10 28 30] /T (Alice)>>"),
         Body("<</Type /Annot /Subtype /FileAttachment /Rect [40 10 50 30] /Name /Paperclip>>"),
         Body("<</Type /Annot /Subtype /Caret /Rect [60 10 70 30] /Popup 7 0 R>>"),
         Body("<</Type /Annot /Subtype /Popup /Rect [100 100 280 220] /Parent 6 0 R>>")});
}

// Looks the note up afresh on each call, so the same helper serves the edited and the reopened
// document. The cast yields null when annotation 0 is of another class.
CTextAnnotation* Note(CAnnotatedDocument& file) {
    return dynamic_cast<CTextAnnotation*>(file.Annot(0));
}

// Index 1 is object 5 of File(); null if it was not read as a file attachment.
CFileAttachmentAnnotation* Attachment(CAnnotatedDocument& file) {
    return dynamic_cast<CFileAttachmentAnnotation*>(file.Annot(1));
}

// A caret is reached through the general markup class, which is enough for the intent, reply and
// pop-up operations tested on it.
CMarkupAnnotation* Caret(CAnnotatedDocument& file) {
    return dynamic_cast<CMarkupAnnotation*>(file.Annot(2));
}

// The date is parsed by the assignment from a string in PDF form, D:YYYYMMDDHHmmSS and a zone,
// here Z for UTC.
CDate Date(const char* text) {
    CDate date;
    date = CString(text);
    return date;
}

// One operation: change runs on the document built from File(), check on a second document opened
// from the saved bytes. They share nothing but those bytes, so check has to look up its
// annotations itself.
struct THandOver {
    const char* name;
    std::function<void(CAnnotatedDocument&)> change;
    std::function<void(CAnnotatedDocument&)> check;
};

// Needs no state of its own; each row of kHandOvers arrives through GetParam().
class MarkupHandOver : public ::testing::TestWithParam<THandOver> {};

// The first document lives in the inner block and is gone before the second is opened, so check
// can't be satisfied by values still held in memory.
TEST_P(MarkupHandOver, SurvivesSavingAndReopening) {
    std::string written;
    {
        // The casts are asserted before change runs because the rows use Note, Attachment and
        // Caret without testing for null.
        CAnnotatedDocument file(File());
        ASSERT_TRUE(file.opened);
        ASSERT_NE(Note(file), nullptr);
        ASSERT_NE(Attachment(file), nullptr);
        ASSERT_NE(Caret(file), nullptr);
        GetParam().change(file);
        // Every annotation is stored before the file is written, not just the edited one, as a
        // change may touch two of them, such as the caret and its pop-up. Count() is asked on each
        // pass because a change can add or delete annotations.
        for (int index = 0; index < file.Count(); ++index) file.Annot(index)->Store(nullptr);
        written = file.Written();
    }
    CAnnotatedDocument reopened(written);
    ASSERT_TRUE(reopened.opened);
    GetParam().check(reopened);
}

// A new row is a new test. Checks compare with literal values, so a row must set something that
// differs from what File() already holds.
const THandOver kHandOvers[] = {
    {"Author", [](CAnnotatedDocument& f) { Note(f)->SetTextLabel(CString("Ann")); },
     [](CAnnotatedDocument& f) { EXPECT_EQ(Text(Note(f)->GetTextLabel()), "Ann"); }},
    {"Subject", [](CAnnotatedDocument& f) { Note(f)->SetSubject(CString("Topic")); },
     [](CAnnotatedDocument& f) { EXPECT_EQ(Text(Note(f)->GetSubject()), "Topic"); }},
    {"CreationDate", [](CAnnotatedDocument& f) { Note(f)->SetCreationDate(Date("D:20250607080910Z")); },
     [](CAnnotatedDocument& f) {
         // The assertion leaves the lambda on null, before the next lines dereference the date.
         ASSERT_NE(Note(f)->GetCreationDate(), nullptr);
         EXPECT_EQ(Note(f)->GetCreationDate()->GetYear(), 2025);
         // Year and second are the two ends of D:20250607080910Z, so both the date and the time
         // part have to survive.
         EXPECT_EQ(Note(f)->GetCreationDate()->GetSecond(), 10);
     }},
    {"ModificationDate", [](CAnnotatedDocument& f) { Note(f)->SetDate(Date("D:20230405060708Z")); },
     [](CAnnotatedDocument& f) { EXPECT_EQ(Note(f)->GetDate().GetYear(), 2023); }},
    {"Opacity", [](CAnnotatedDocument& f) { Note(f)->SetOpacity(0.25); },
     [](CAnnotatedDocument& f) { EXPECT_DOUBLE_EQ(Note(f)->GetOpacity(), 0.25); }},
    {"Intent", [](CAnnotatedDocument& f) { Caret(f)->SetIntent("Replace"); },
     [](CAnnotatedDocument& f) { EXPECT_STREQ(Caret(f)->GetIntent(), "Replace"); }},
    {"IrtAnnotWithReplyType",
     [](CAnnotatedDocument& f) {
         // The caret becomes a reply to the note, and the group type then makes it a member of the
         // note's group.
         Caret(f)->SetIrtAnnot(Note(f));
         Caret(f)->SetReplyType(ePDFAnnotReplyGroup);
     },
     [](CAnnotatedDocument& f) {
         // Compares pointers: the reference read from the file must resolve to the very object
         // that the page's list holds.
         EXPECT_EQ(Caret(f)->GetIrtAnnot(), Note(f));
         EXPECT_EQ(Caret(f)->GetReplyType(), ePDFAnnotReplyGroup);
         // A group member shows its primary's author.
         EXPECT_EQ(Text(Caret(f)->GetTextLabel()), "Alice");
     }},
    {"CreatePopupAnnot", [](CAnnotatedDocument& f) { ASSERT_NE(Note(f)->CreatePopupAnnot(true), nullptr); },
     [](CAnnotatedDocument& f) {
         // The four annotations of File() and the new pop-up.
         EXPECT_EQ(f.Count(), 5);
         CPopupAnnotation* popup = Note(f)->GetPopupAnnot();
         ASSERT_NE(popup, nullptr);
         EXPECT_TRUE(popup->IsOpen());
         EXPECT_EQ(popup->GetParent(), Note(f));
         // The new pop-up is 180 wide and 120 high, and its lower edge is at 10 like the note's.
         EXPECT_EQ(Testing::Corners(popup->GetRect()), "110 10 290 130");
     }},
    {"GetPopupAnnot", [](CAnnotatedDocument&) {},
     [](CAnnotatedDocument& f) {
         CPopupAnnotation* popup = Caret(f)->GetPopupAnnot();
         ASSERT_NE(popup, nullptr);
         // Nothing was changed here, so this shows that the caret's Popup entry, 7 0 R, leads to
         // the fourth annotation of the page.
         EXPECT_EQ(popup, f.Annot(3));
         EXPECT_EQ(popup->GetParent(), Caret(f));
     }},
    {"DeletePopupAnnot", [](CAnnotatedDocument& f) { Caret(f)->DeletePopupAnnot(); },
     [](CAnnotatedDocument& f) {
         // The pop-up has left the page's list as well as the caret. It was the last entry, so
         // indexes 0 to 2 still fit the helpers.
         EXPECT_EQ(f.Count(), 3);
         EXPECT_EQ(Caret(f)->GetPopupAnnot(), nullptr);
     }},
    {"NoteSetPosition", [](CAnnotatedDocument& f) { Note(f)->SetPosition(ZAZ::CPoint(100, 200)); },
     [](CAnnotatedDocument& f) { EXPECT_EQ(Testing::Corners(Note(f)->GetRect()), "100 180 118 200"); }},
    {"NoteIconName", [](CAnnotatedDocument& f) { Note(f)->SetIconName("Help"); },
     [](CAnnotatedDocument& f) { EXPECT_STREQ(Note(f)->GetIconName(), "Help"); }},
    {"NoteState",
     [](CAnnotatedDocument& f) {
         Note(f)->SetState(CString("Accepted"));
         Note(f)->SetStateModel(CString("Review"));
     },
     [](CAnnotatedDocument& f) {
         EXPECT_EQ(Text(Note(f)->GetState()), "Accepted");
         EXPECT_EQ(Text(Note(f)->GetStateModel()), "Review");
     }},
    {"SetAttachedFile",
     [](CAnnotatedDocument& f) {
         // UTF-16 units closed by a zero, which marks the end of the name.
         const unsigned short name[] = {'x', '.', 't', 'x', 't', 0};
         const ZAZ::CObjectPtr<CEmbeddedFile> file = CEmbeddedFile::Create(
             Testing::Memory("bytes"), nullptr, name, -1, nullptr, nullptr, nullptr, nullptr);
         ASSERT_TRUE(Attachment(f)->SetAttachedFile(file.Get()));
     },
     [](CAnnotatedDocument& f) {
         ZAZ::CBasicString<unsigned short> name;
         ASSERT_TRUE(CFileSpec(Attachment(f)->GetAttachedFile()).GetSystemIndependentFileName(name, nullptr));
         // Reads the decoded stream, so the comparison holds whatever filter the saved file uses.
         EXPECT_EQ(Testing::ReadAll(CFileSpec(Attachment(f)->GetAttachedFile())
                                        .GetEmbeddedFile(nullptr)
                                        ->GetDecodedStream()
                                        .Get()),
                   "bytes");
     }},
    {"AttachmentSetPosition",
     [](CAnnotatedDocument& f) { Attachment(f)->SetPosition(ZAZ::CPoint(100, 200)); },
     [](CAnnotatedDocument& f) { EXPECT_EQ(Testing::Corners(Attachment(f)->GetRect()), "100 180 110 200"); }},
    {"AttachmentIconName", [](CAnnotatedDocument& f) { Attachment(f)->SetIconName("Tag"); },
     [](CAnnotatedDocument& f) { EXPECT_STREQ(Attachment(f)->GetIconName(), "Tag"); }},
};

// The row's name becomes the end of the test name, as in
// Operations/MarkupHandOver.SurvivesSavingAndReopening/Author. GoogleTest wants these unique and
// made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Operations, MarkupHandOver, ::testing::ValuesIn(kHandOvers),
                         [](const ::testing::TestParamInfo<THandOver>& info) { return info.param.name; });

}  // namespace
}  // namespace PDF
