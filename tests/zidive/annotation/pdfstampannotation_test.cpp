/*
 * Checks stamp annotations from the inside: how a name selects a predefined stamp, which text and
 * colour follow from it, and how rotations are read, stored and carried into the appearance's
 * Matrix. Stamps come either from small PDF files assembled as strings or from a new object added
 * to the page of an empty file. Changes go through the setters or Transform; the results are then
 * read from the getters, the modified flags, the annotation's dictionary after Store, and the
 * captured log. Most tests run a table of cases, each on a stamp of its own, so no state passes
 * from one row to the next.
 */
#include "zidive/annotation/pdfstampannotation.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

#include "annotation_support.h"
#include "object/pdfvalueaccess.h"
#include "pdffile_double.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

using Testing::Body;
using Testing::CAnnotatedDocument;
using Testing::Corners;
using Testing::Form;

// Counted in the captured log, so rewording one of these messages in the library makes the tests
// below fail.
constexpr const char* kMultiple = "Stamp annotation's rotate must be a multiple of 90.";
constexpr const char* kSkew = "Skewing stamp annotations is not implemented.";
constexpr const char* kAngle = "Rotating stamp annotations by arbitrary angle is not implemented.";

// Narrows each 16-bit unit to one char, which is right only for ASCII texts such as the English
// stamp texts. A null pointer gives an empty string, so a missing text shows up as a failed
// comparison and not as a crash.
std::string Utf8(const unsigned short* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text) out += static_cast<char>(*text);
    return out;
}

// The six numbers of a Matrix entry, rounded; "-" when there is none.
std::string MatrixOf(const CObjectPtr& form) {
    const CObjectPtr matrix = Entry(form, "Matrix");
    if (matrix == nullptr) return "-";
    std::string text;
    // Rounding keeps the tiny remainders of computed sines and cosines out of the comparison, but
    // it also hides fractions: 0.4 reads as 0. Expected matrices therefore have to be whole
    // numbers.
    for (int i = 0; i < matrix->GetSize(); ++i)
        text += (i > 0 ? " " : "") + std::to_string(std::lround(matrix->GetAt(i)->GetRealValue()));
    return text;
}

// Some endings contain others: "SBNotApproved" also ends in "Approved", and
// "SBNotForPublicRelease" in "ForPublicRelease". The longer ending has to win, or a stamp would
// turn into its opposite.
TEST(StampAnnotation, NamesSelectThePredefinedStampByTheirEnding) {
    const struct {
        const char* name;
        CStampAnnotation::TPredefinedName stamp;
        const char* stampName;  // what GetStampName answers
    } cases[] = {
        {"SBNotForPublicRelease", CStampAnnotation::eNotForPublicRelease, "SBNotForPublicRelease"},
        {"ForPublicRelease", CStampAnnotation::eForPublicRelease, "SBForPublicRelease"},
        {"SBNotApproved", CStampAnnotation::eNotApproved, "SBNotApproved"},
        {"Approved", CStampAnnotation::eApproved, "SBApproved"},
        {"MyOwnApproved", CStampAnnotation::eApproved, "SBApproved"},
        {"InformationOnly", CStampAnnotation::eInformationOnly, "SBInformationOnly"},
        // Endings compare exactly, case included.
        {"approved", CStampAnnotation::eCustom, "approved"},
        {"ApprovedX", CStampAnnotation::eCustom, "ApprovedX"},
        {"", CStampAnnotation::eCustom, ""},
        {nullptr, CStampAnnotation::eCustom, ""},
    };
    for (const auto& c : cases) {
        const char* label = c.name != nullptr ? c.name : "(null)";
        CStampAnnotation stamp;
        // Starts from a clear flag, so that IsModified below tells only what SetStampName did.
        stamp.SetModified(false);
        stamp.SetStampName(c.name);
        EXPECT_EQ(stamp.GetPredefinedStampName(), c.stamp) << label;
        EXPECT_STREQ(stamp.GetStampName(), c.stampName) << label;
        EXPECT_EQ(stamp.HasPredefinedName(), c.stamp != CStampAnnotation::eCustom) << label;
        // A new stamp is custom without a name: only the empty name leaves it.
        EXPECT_EQ(stamp.IsModified(), c.stampName[0] != '\0') << label;
    }
}

// A new stamp added to the page of an empty file.
struct CNewStamp {
    // EXPECT and not ASSERT, because a fatal assertion returns from its function, which GoogleTest
    // does not support in a constructor.
    CNewStamp() { EXPECT_TRUE(file.opened); }
    // Hands back the annotation's own dictionary. The tests keep it and see in it what a later
    // Store writes, without fetching it again.
    CObjectPtr Add() {
        EXPECT_TRUE(file.Page()->AddAnnot(&stamp));
        return CObjectPtr(stamp.GetObject());
    }

    CAnnotatedDocument file{Testing::AnnotatedFile("[]", {})};
    // Has to stay above the reference below: members are initialised in the order of their
    // declaration, and stamp is bound to what holder points to.
    ZAZ::CObjectPtr<CStampAnnotation> holder{new CStampAnnotation()};
    CStampAnnotation& stamp = *holder;
};

TEST(StampAnnotation, CustomNamesReplaceEachOtherAndKeepAcrossPredefinedEndings) {
    CNewStamp added;
    CStampAnnotation& stamp = added.stamp;
    stamp.SetStampName("Mine");
    const CObjectPtr stored = added.Add();
    // AddAnnot alone has already written the name; no Store was called.
    EXPECT_TRUE(NameIs(Entry(stored, "Name"), "Mine"));
    // Setting the name it already has is no change, so the flag left clear by adding the stamp
    // stays clear.
    stamp.SetStampName("Mine");
    EXPECT_FALSE(stamp.IsModified());
    stamp.SetStampName("Yours");
    EXPECT_TRUE(stamp.IsModified());
    EXPECT_TRUE(stamp.IsUserModified());
    stamp.Store(nullptr);
    EXPECT_TRUE(NameIs(Entry(stored, "Name"), "Yours"));
    // A predefined ending selects the stamp, but the custom text stays what
    // is stored.
    stamp.SetStampName("SBDraft");
    EXPECT_EQ(stamp.GetPredefinedStampName(), CStampAnnotation::eDraft);
    EXPECT_STREQ(stamp.GetStampName(), "SBDraft");
    stamp.Store(nullptr);
    EXPECT_TRUE(NameIs(Entry(stored, "Name"), "Yours"));
}

// "NotForPublicRelease" as "NOT FOR PUBLIC RELEASE".
std::string CamelWords(const std::string& name) {
    // Each capital after the first character starts a new word, so two capitals in a row would be
    // split: "AB" becomes "A B". This fits the table as long as its names have one capital per
    // word.
    std::string words;
    for (const char c : name) {
        if (std::isupper(static_cast<unsigned char>(c)) && !words.empty()) words += ' ';
        words += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return words;
}

TEST(StampAnnotation, PredefinedStampsCarryNameTextAndColour) {
    CNewStamp added;
    CStampAnnotation& stamp = added.stamp;
    // A new stamp is custom until a name is set: it has no text, and its colour has no components.
    EXPECT_EQ(stamp.GetPredefinedStampTextEn(), nullptr);
    EXPECT_EQ(stamp.GetColor().m_count, 0);
    stamp.SetPredefinedStampName(CStampAnnotation::eExpired);
    EXPECT_STREQ(stamp.GetStampName(), "SBExpired");
    EXPECT_EQ(Utf8(stamp.GetPredefinedStampTextEn()), "EXPIRED");
    // Fatal, since the next lines index three components.
    ASSERT_EQ(stamp.GetColor().m_count, 3);
    EXPECT_DOUBLE_EQ(stamp.GetColor().m_components[0], 0.56862);
    EXPECT_DOUBLE_EQ(stamp.GetColor().m_components[1], 0.05882);
    EXPECT_DOUBLE_EQ(stamp.GetColor().m_components[2], 0.01961);
    const CObjectPtr stored = added.Add();
    EXPECT_TRUE(NameIs(Entry(stored, "Name"), "SBExpired"));
    // A rotation of 0 is expressed by leaving the entry out.
    EXPECT_EQ(Entry(stored, "Rotate"), nullptr);
    // Every row of the tables: its text, and its set's frame as colour.
    for (int index = 0; index < CStampAnnotation::kPredefinedStamps; ++index) {
        const auto name = static_cast<CStampAnnotation::TPredefinedName>(index);
        CStampAnnotation row;
        row.SetPredefinedStampName(name);
        EXPECT_STREQ(row.GetStampName(), CStampAnnotation::m_aPredefinedStampNames[index]);
        // Skips the "SB" in front of the name: "SBExpired" gives "Expired", which CamelWords turns
        // into the expected "EXPIRED".
        const std::string text = CStampAnnotation::m_aPredefinedStampNames[index] + 2;
        EXPECT_EQ(Utf8(row.GetPredefinedStampTextEn()), CamelWords(text));
        // The colour takes two lookups: the stamp's index gives the number of a colour set, and
        // that set's frame entry is the stamp's colour. Reordering one of these tables without the
        // others breaks this.
        EXPECT_EQ(row.GetColor(),
                  CStampAnnotation::g_aStampColors[CStampAnnotation::m_aPredefinedStampColors[index]]
                                                  [CStampAnnotation::eFrame])
            << text;
        // A name made from the text selects the row again.
        CStampAnnotation named;
        // The name goes in without its "SB", so this also runs the matching of endings over the
        // whole table.
        named.SetStampName(text.c_str());
        EXPECT_EQ(named.GetPredefinedStampName(), name) << text;
    }
    // Outside the table the stamp turns custom and keeps its name.
    stamp.SetPredefinedStampName(static_cast<CStampAnnotation::TPredefinedName>(40));
    EXPECT_FALSE(stamp.HasPredefinedName());
    EXPECT_STREQ(stamp.GetStampName(), "SBExpired");
    EXPECT_EQ(stamp.GetPredefinedStampTextEn(), nullptr);
    stamp.SetCustomColor(CStampAnnotation::eStampGreen);
    EXPECT_EQ(stamp.GetColor(), CStampAnnotation::g_aStampColors[0][CStampAnnotation::eFrame]);
    // A value that names no colour set is ignored, and the green set before stays.
    stamp.SetCustomColor(static_cast<CStampAnnotation::TStampColor>(3));
    EXPECT_EQ(stamp.GetColor(), CStampAnnotation::g_aStampColors[0][CStampAnnotation::eFrame]);
}

// Only an integer multiple of 90 counts as a rotation, and it is reduced to 0 to 270: 450 gives 90
// and -90 gives 270. 45 and the real number 90.0 read as 0. So does -2147483648, which leaves a
// remainder of 38 on division by 90 and whose negation does not fit in an int. A Name given as a
// string, (SBDraft), is no name at all and leaves a custom stamp without one.
TEST(StampAnnotation, LoadKeepsTheNameAsReadAndOnlyQuarterTurns) {
    const struct {
        const char* entries;
        CStampAnnotation::TPredefinedName stamp;
        const char* stampName;
        int rotate;
        double opacity;
    } cases[] = {
        {"/Name /Approved", CStampAnnotation::eApproved, "SBApproved", 0, 1},
        {"/Name /SBNotApproved /Rotate 90", CStampAnnotation::eNotApproved, "SBNotApproved", 90, 1},
        {"/Name /Mine /Rotate 450 /CA 0.5", CStampAnnotation::eCustom, "Mine", 90, 0.5},
        {"/Name (SBDraft) /Rotate -90", CStampAnnotation::eCustom, "", 270, 1},
        {"/Rotate 45", CStampAnnotation::eCustom, "", 0, 1},
        {"/Name /SBVoid /Rotate 90.0", CStampAnnotation::eVoid, "SBVoid", 0, 1},
        {"/Name /SBVoid /Rotate -2147483648", CStampAnnotation::eVoid, "SBVoid", 0, 1},
    };
    for (const auto& c : cases) {
        CAnnotatedDocument file(Testing::AnnotatedFile(
            "[4 0 R]",
            {Body(std::string("<</Type /Annot /Subtype /Stamp /Rect [0 0 50 20] ") + c.entries + ">>")}));
        ASSERT_TRUE(file.opened) << c.entries;
        // The checked cast proves that the subtype /Stamp yields this class; the static casts in
        // the other tests build on that.
        auto* stamp = dynamic_cast<CStampAnnotation*>(file.Annot(0));
        ASSERT_NE(stamp, nullptr) << c.entries;
        EXPECT_EQ(stamp->GetType(), CAnnotation::eStamp);
        EXPECT_TRUE(stamp->IsStamp());
        EXPECT_EQ(stamp->GetPredefinedStampName(), c.stamp) << c.entries;
        EXPECT_STREQ(stamp->GetStampName(), c.stampName) << c.entries;
        EXPECT_EQ(stamp->GetRotate(), c.rotate) << c.entries;
        EXPECT_DOUBLE_EQ(stamp->GetOpacity(), c.opacity) << c.entries;
        // Reducing 450 to 90 while reading does not count as a change, so merely opening a file
        // leaves its stamps unmodified.
        EXPECT_FALSE(stamp->IsModified()) << c.entries;
        EXPECT_FALSE(stamp->IsUserModified()) << c.entries;
    }
}

TEST(StampAnnotation, StoreWritesTheNameAsReadAndTheReducedRotation) {
    CAnnotatedDocument file(Testing::AnnotatedFile(
        "[4 0 R 5 0 R]",
        {Body("<</Type /Annot /Subtype /Stamp /Rect [0 0 50 20] /Name /Approved>>"),
         Body("<</Type /Annot /Subtype /Stamp /Rect [0 0 50 20] /Name /Mine /Rotate 450>>")}));
    ASSERT_TRUE(file.opened);
    auto* approved = static_cast<CStampAnnotation*>(file.Annot(0));
    auto* mine = static_cast<CStampAnnotation*>(file.Annot(1));
    for (CStampAnnotation* stamp : {approved, mine}) {
        // Loading leaves the flag clear, so it is set by hand to make both stamps count as
        // changed.
        stamp->SetModified(true);
        stamp->Store(nullptr);
    }
    // The entry keeps the spelling of the file, although GetStampName answers "SBApproved" for
    // such a stamp.
    EXPECT_TRUE(NameIs(Entry(CObjectPtr(approved->GetObject()), "Name"), "Approved"));
    EXPECT_EQ(IntegerOf(Entry(CObjectPtr(mine->GetObject()), "Rotate")), 90);
}

// SetRotate takes an absolute angle, and the Matrix turns by the difference to the old one. From
// 90 to 270 that is 180 degrees, so 0 1 -1 0 becomes 0 -1 1 0. The offset 10 20 survives a turn,
// and a matrix that ends up as the identity is removed. 45 is refused with a message and changes
// nothing; 360 reduces to the 0 already set, so the scaling matrix stays untouched without a
// message.
TEST(StampAnnotation, TurnsTheMatrixOfItsNormalAppearance) {
    const struct {
        const char* matrix;  // of the appearance; empty: none
        int rotate;          // the stamp's before
        int angle;
        int after;
        const char* written;
        bool logged;
    } cases[] = {
        {"/Matrix [1 0 0 1 10 20]", 0, 270, 270, "0 -1 1 0 10 20", false},
        {"", 0, 90, 90, "0 1 -1 0 0 0", false},
        {"", 0, -90, 270, "0 -1 1 0 0 0", false},
        {"", 0, 450, 90, "0 1 -1 0 0 0", false},
        {"/Matrix [0 1 -1 0 0 0]", 90, 0, 0, "-", false},
        {"/Matrix [0 1 -1 0 0 0]", 90, 270, 270, "0 -1 1 0 0 0", false},
        {"/Matrix [2 0 0 2 0 0]", 0, 45, 0, "2 0 0 2 0 0", true},
        {"/Matrix [2 0 0 2 0 0]", 0, 360, 0, "2 0 0 2 0 0", false},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.matrix) + " by " + std::to_string(c.angle);
        CAnnotatedDocument file(Testing::AnnotatedFile(
            "[4 0 R]", {Body("<</Type /Annot /Subtype /Stamp /Rect [0 0 10 10] /Rotate " +
                             std::to_string(c.rotate) + " /AP <</N 5 0 R>>>>"),
                        Form(std::string("/BBox [0 0 10 10] ") + c.matrix)}));
        ASSERT_TRUE(file.opened) << label;
        auto* stamp = static_cast<CStampAnnotation*>(file.Annot(0));
        Testing::CLogCapture log;
        stamp->SetRotate(c.angle);
        EXPECT_EQ(stamp->GetRotate(), c.after) << label;
        // Read without a Store in between: the appearance is turned by SetRotate itself.
        EXPECT_EQ(MatrixOf(stamp->GetAppearance(eAnnotAPNormal, nullptr)), c.written) << label;
        EXPECT_EQ(log.Count(kMultiple), c.logged ? 1 : 0) << label;
        EXPECT_EQ(stamp->IsModified(), c.after != c.rotate) << label;
        // Unlike SetStampName, a rotation sets only the general flag and not the user's.
        EXPECT_FALSE(stamp->IsUserModified()) << label;
    }
}

TEST(StampAnnotation, RotationBackToZeroLeavesNoRotateAndNoMatrix) {
    std::string written;
    {
        CAnnotatedDocument file(Testing::AnnotatedFile(
            "[4 0 R]",
            {Body("<</Type /Annot /Subtype /Stamp /Rect [0 0 10 10] /AP <</N 5 0 R>>>>"), Form()}));
        ASSERT_TRUE(file.opened);
        auto* stamp = static_cast<CStampAnnotation*>(file.Annot(0));
        stamp->SetRotate(90);
        // Puts a Rotate entry into the dictionary first; otherwise its absence after reopening
        // would not show that going back to 0 removes it.
        stamp->Store(nullptr);
        EXPECT_EQ(IntegerOf(Entry(CObjectPtr(stamp->GetObject()), "Rotate")), 90);
        stamp->SetRotate(0);
        stamp->Store(nullptr);
        written = file.Written();
    }
    CAnnotatedDocument reopened(written);
    ASSERT_TRUE(reopened.opened);
    auto* stamp = static_cast<CStampAnnotation*>(reopened.Annot(0));
    EXPECT_EQ(stamp->GetRotate(), 0);
    EXPECT_EQ(Entry(CObjectPtr(stamp->GetObject()), "Rotate"), nullptr);
    EXPECT_EQ(MatrixOf(stamp->GetAppearance(eAnnotAPNormal, nullptr)), "-");
}

TEST(StampAnnotation, TransformAddsQuarterTurnsAndMovesTheRectangle) {
    // Using the same value four times keeps the rows of the matrix exactly perpendicular, so the
    // case is refused as an odd angle and not as a skew.
    const double c45 = std::cos(std::numbers::pi / 4);
    const struct {
        ZAZ::CTransformMatrix matrix;
        int times;
        bool done;
        int rotate;
        const char* rect;
        const char* message;
    } cases[] = {
        {{1, 0, 0, 1, 0, 0}, 1, true, 0, "10 20 50 40", nullptr},
        {{2, 0, 0, 2, 0, 0}, 1, true, 0, "20 40 100 80", nullptr},
        // A quarter turn counter-clockwise turns the stamp with it.
        {{0, 1, -1, 0, 0, 0}, 1, true, 90, "-40 10 -20 50", nullptr},
        {{0, 1, -1, 0, 0, 0}, 2, true, 180, "-50 -40 -10 -20", nullptr},
        {{0, -1, 1, 0, 0, 0}, 3, true, 90, "-40 10 -20 50", nullptr},
        {{c45, c45, -c45, c45, 0, 0}, 1, false, 0, "10 20 50 40", kAngle},
        {{1, 0, 1, 1, 0, 0}, 1, false, 0, "10 20 50 40", kSkew},
        {{0, 0, 0, 0, 0, 0}, 1, false, 0, "10 20 50 40", nullptr},
    };
    for (const auto& c : cases) {
        const std::string label =
            std::to_string(c.matrix.a) + " " + std::to_string(c.matrix.b) + " x" + std::to_string(c.times);
        Testing::CLogCapture log;
        CStampAnnotation stamp;
        stamp.SetRect(CRect(10, 20, 50, 40));
        stamp.SetModified(false);
        // The turns add up modulo 360: three clockwise ones make 3 * 270 = 810, which is 90. The
        // quarter turn 0 1 -1 0 maps (x, y) to (-y, x), so the rectangle 10 20 50 40 becomes -40
        // 10 -20 50 with its corners put back in order. A refused matrix leaves both rotation and
        // rectangle as they were.
        for (int i = 0; i < c.times; ++i) EXPECT_EQ(stamp.Transform(c.matrix), c.done) << label;
        EXPECT_EQ(stamp.GetRotate(), c.rotate) << label;
        EXPECT_EQ(Corners(stamp.GetRect()), c.rect) << label;
        // Adding both counts also catches the wrong message appearing next to the right one. The
        // all-zero matrix is refused without either.
        EXPECT_EQ(log.Count(kSkew) + log.Count(kAngle), c.message != nullptr ? 1 : 0) << label;
        if (c.message != nullptr) {
            EXPECT_EQ(log.Count(c.message), 1) << label;
        }
        // The identity succeeds but is no change, so it must not mark the stamp as modified.
        const bool changed = c.done && !c.matrix.IsIdentity();
        EXPECT_EQ(stamp.IsModified(), changed) << label;
        if (changed) {
            EXPECT_FALSE(stamp.IsUserModified()) << label;
        }
    }
}

}  // namespace
}  // namespace PDF
