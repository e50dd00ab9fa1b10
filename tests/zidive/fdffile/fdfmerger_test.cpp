#include "zidive/fdffile/fdfmerger.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "fdf_support.h"
#include "hang_bound.h"
#include "tool_support.h"
#include "zidive/document/pdfdocument.h"
#include "zidive/file/pdffile.h"
#include "zidive/file/pdfsecurity.h"

namespace PDF::Testing {
namespace {

using TNames = std::vector<std::string>;

// base.pdf with annots.fdf and second.fdf, in that order.
class FdfMergerTest : public ::testing::Test {
protected:
    void SetUp() override {
        merged = Merge(Fixture("base.pdf"), {Fixture("annots.fdf"), Fixture("second.fdf")}, "", &map);
        ASSERT_FALSE(merged.empty());
        copy = std::make_unique<COpenedCopy>(merged);
        ASSERT_TRUE(copy->opened);
    }
    CObjectPtr Annot(int page, const char* name) {
        const CObjectPtr annots = copy->Page(page)->GetEntry("Annots");
        for (int index = 0; index < annots->GetSize(); ++index) {
            const CObjectPtr nm = annots->GetAt(index)->GetEntry("NM");
            if (nm != nullptr && nm->GetStringValue() == CString(name)) return annots->GetAt(index);
        }
        return CObjectPtr();
    }

    FDF::CMerger::TObjectNumberMap map;
    std::string merged;
    std::unique_ptr<COpenedCopy> copy;
};

// The page's own annotations keep their places, the replaced one's taken by
// its namesake and its popup's slot gone with it; then each file's in file
// order, each followed by its popup.
TEST_F(FdfMergerTest, OrdersEachPagesAnnotations) {
    EXPECT_EQ(AnnotNames(copy->Page(1)),
              (TNames{"note-1", "Link", "reply-1", "fdf-note", "Popup", "fdf-square", "fdf-highlight",
                      "fdf-link", "second-square"}));
    // A page without Annots gets them.
    EXPECT_EQ(AnnotNames(copy->Page(2)), (TNames{"fdf-stamp"}));
    EXPECT_EQ(AnnotNames(copy->Page(3)), (TNames{"fdf-ink"}));
    EXPECT_EQ(Annot(1, "note-1")->GetEntry("Contents")->GetStringValue(), CString("replaced"));
    // The reply answers the replacement, not the orphan.
    EXPECT_EQ(Annot(1, "reply-1")->GetEntry("IRT")->GetObjNumber(), Annot(1, "note-1")->GetObjNumber());
}

TEST_F(FdfMergerTest, BindsEveryAnnotationAndPopupToItsPage) {
    for (int page = 1; page <= 3; ++page) {
        const CObjectPtr annots = copy->Page(page)->GetEntry("Annots");
        for (int index = 0; index < annots->GetSize(); ++index) {
            const CObjectPtr annotation = annots->GetAt(index);
            EXPECT_EQ(annotation->GetEntry("Page"), nullptr) << page << ":" << index;
            EXPECT_EQ(annotation->GetEntry("P")->GetObjNumber(), copy->Page(page)->GetObjNumber())
                << page << ":" << index;
        }
    }
    const CObjectPtr popup = Annot(1, "fdf-note")->GetEntry("Popup");
    EXPECT_EQ(popup->GetEntry("Parent")->GetObjNumber(), Annot(1, "fdf-note")->GetObjNumber());
    // Where each came from.
    EXPECT_EQ(map.at(Annot(1, "fdf-note")->GetObjNumber()), 2);
    EXPECT_EQ(map.at(popup->GetObjNumber()), 2);
    EXPECT_EQ(map.at(Annot(1, "second-square")->GetObjNumber()), 3);
    EXPECT_EQ(map.at(Annot(1, "reply-1")->GetObjNumber()), 0);
}

// Markup annotations without an appearance get one; a stamp keeps its own;
// a link gets none. The page's own Rotate is carried as it stands.
TEST_F(FdfMergerTest, GivesMarkupAnnotationsAnAppearance) {
    for (const char* name : {"fdf-square", "fdf-highlight", "fdf-note", "second-square"})
        EXPECT_NE(Annot(1, name)->GetEntry("AP"), nullptr) << name;
    EXPECT_NE(Annot(3, "fdf-ink")->GetEntry("AP"), nullptr);
    EXPECT_EQ(Annot(1, "fdf-link")->GetEntry("AP"), nullptr);
    const CObjectPtr stamp = Annot(2, "fdf-stamp")->GetEntry("AP")->GetEntry("N");
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->GetEntry("BBox")->GetAt(2)->GetRealValue(), 60);
    EXPECT_EQ(copy->Page(3)->GetEntry("Rotate")->GetIntegerValue(), 90);
    EXPECT_EQ(copy->Page(1)->GetEntry("Rotate"), nullptr);
}

// A replacement with a popup: the popup takes the replaced one's slot.
TEST(FdfMerger, PutsTheReplacementsPopupInTheReplacedPopupsSlot) {
    COpenedCopy copy(Merge(Fixture("base.pdf"), {Fixture("replacepopup.fdf")}));
    ASSERT_TRUE(copy.opened);
    EXPECT_EQ(AnnotNames(copy.Page(1)), (TNames{"note-1", "Popup", "Link", "reply-1"}));
    const CObjectPtr annots = copy.Page(1)->GetEntry("Annots");
    EXPECT_EQ(annots->GetAt(0)->GetEntry("Popup")->GetObjNumber(), annots->GetAt(1)->GetObjNumber());
    EXPECT_EQ(annots->GetAt(1)->GetEntry("Parent")->GetObjNumber(), annots->GetAt(0)->GetObjNumber());
    EXPECT_EQ(annots->GetAt(1)->GetEntry("Rect")->GetAt(0)->GetRealValue(), 50);
}

// Hostile files end quickly: a page index of 2^31 - 1 and a popup naming its
// parent, itself and a reply chain back into its parent. Counts asserted: the
// annotations of each page, each once; the time is a hang bound only, the
// speed is bench/zidive/fdfmerger_bench.cpp's.
TEST(FdfMerger, EndsOnHostileFiles) {
    const auto start = std::chrono::steady_clock::now();
    const std::string merged = Merge(Fixture("base.pdf"), {Fixture("hostile.fdf")});
    EXPECT_TRUE(PDF::Testing::BeforeHangBound(start));
    ASSERT_FALSE(merged.empty());
    COpenedCopy copy(merged);
    ASSERT_TRUE(copy.opened);
    EXPECT_EQ(AnnotNames(copy.Page(1)), (TNames{"note-1", "Popup", "Link", "reply-1", "Text", "Popup"}));
    EXPECT_EQ(copy.Page(2)->GetEntry("Annots"), nullptr);
}

// The merged copy of an encrypted file opened with password: its
// permissions, key length and methods kept, opened again with the same
// password with the same rights (qpdf tells whose password it is).
void ExpectEncryptionKept(const std::string& input, const char* password, const std::string& label) {
    SCOPED_TRACE(label);
    const std::string merged = Merge(input, {Fixture("annots.fdf")}, password);
    ASSERT_FALSE(merged.empty());
    CDocument original(static_cast<ZAZ::IErrorContext*>(nullptr));
    ASSERT_TRUE(original.Open(Memory(input), CTextString(password), false));
    const auto* before = dynamic_cast<const CStandardSecurityHandler*>(original.GetFile()->GetHandler());
    COpenedCopy copy(merged, password);
    ASSERT_TRUE(copy.opened);
    const auto* after = dynamic_cast<const CStandardSecurityHandler*>(copy.document.GetFile()->GetHandler());
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetP(), before->GetP());
    EXPECT_EQ(after->GetKeyLength(), before->GetKeyLength());
    EXPECT_STREQ(after->GetStreamAlgorithm()->GetName(), before->GetStreamAlgorithm()->GetName());
    EXPECT_STREQ(after->GetStringAlgorithm()->GetName(), before->GetStringAlgorithm()->GetName());
    const TNames names = AnnotNames(copy.Page(1));
    EXPECT_NE(std::find(names.begin(), names.end(), "fdf-square"), names.end());
    if (*password != 0) {
        EXPECT_FALSE(COpenedCopy(merged, "").opened);
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("cvrn-fdf-" + std::to_string(getpid()) + ".pdf");
    SaveFile(path, std::vector<unsigned char>(merged.begin(), merged.end()));
    const std::string shown = Output("qpdf --show-encryption --password='" + std::string(password) + "' " +
                                     path.string() + " 2>&1");
    std::filesystem::remove(path);
    EXPECT_NE(shown.find("Supplied password is user password"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("Supplied password is owner password"), std::string::npos) << shown;
}

// qpdf's copies of base.pdf with print forbidden, and the encrypted files of
// tests/data, each opened with its user password.
TEST(FdfMerger, KeepsTheInputsEncryption) {
    const std::filesystem::path encrypted =
        std::filesystem::temp_directory_path() / ("cvrn-fdf-encrypted-" + std::to_string(getpid()) + ".pdf");
    for (const char* bits : {"40 --print=n", "128 --use-aes=y --print=none", "256 --print=none"}) {
        const std::string command = "qpdf --allow-weak-crypto --encrypt user owner " + std::string(bits) +
                                    " -- " + FdfData("base.pdf").string() + " " + encrypted.string();
        ASSERT_TRUE(Succeeds(command)) << command;
        ExpectEncryptionKept(ReadFileBytes(encrypted), "user", bits);
    }
    std::filesystem::remove(encrypted);
    const std::filesystem::path folder = std::filesystem::path(CVRN_TEST_DATA_DIR) / "pdffiles" / "encrypted";
    for (const char* name : {"rc4-40.pdf", "rc4-128.pdf", "rc4-128-clear.pdf", "aes-128.pdf", "aes-256.pdf",
                             "aes-256-objstm.pdf"})
        ExpectEncryptionKept(ReadFileBytes(folder / name), std::string(name) == "rc4-40.pdf" ? "" : "user",
                             name);
}

// An FDF without annotations for a page, and one without any: the pages as
// they were.
TEST(FdfMerger, LeavesPagesWithoutExchangeAnnotationsAsTheyWere) {
    const std::string merged = Merge(Fixture("base.pdf"), {Fixture("nofile.fdf")});
    COpenedCopy copy(merged);
    ASSERT_TRUE(copy.opened);
    EXPECT_EQ(AnnotNames(copy.Page(1)), (TNames{"note-1", "Popup", "Link", "reply-1"}));
    EXPECT_EQ(copy.Page(2)->GetEntry("Annots"), nullptr);
    EXPECT_EQ(copy.Page(1)->GetEntry("Annots")->GetAt(0)->GetEntry("P")->GetObjNumber(),
              copy.Page(1)->GetObjNumber());
}

}  // namespace
}  // namespace PDF::Testing
