#include "zidive/object/pdfsemantic.h"

#include <gtest/gtest.h>

#include "zidive/object/pdfcontainers.h"

namespace PDF {
namespace {

TEST(SemanticObject, LoadMarksModifiedAndStoreClearsIt) {
    CObjectPtr dictionary = new CDictionaryObject;
    ZAZ::CObjectPtr<CSemanticObject> semantic = new CSemanticObject;
    EXPECT_FALSE(semantic->IsModified());
    EXPECT_TRUE(semantic->Load(dictionary));
    EXPECT_TRUE(semantic->IsModified());
    EXPECT_EQ(semantic->GetObject(), dictionary.Get());
    EXPECT_EQ(dictionary->OnGetRefCount(), 2);
    EXPECT_EQ(semantic->Store(nullptr), nullptr);
    EXPECT_FALSE(semantic->IsModified());
    semantic = nullptr;
    EXPECT_EQ(dictionary->OnGetRefCount(), 1);
}

TEST(TypedObject, ReadsAndWritesTypeNames) {
    CObjectPtr dictionary = new CDictionaryObject;
    dictionary->AddEntry("Type", new CStringObject(CString("Page")));
    CTypedObject typed(dictionary);
    EXPECT_FALSE(typed.TypeIs("Page"));
    EXPECT_EQ(typed.GetType(), nullptr);

    typed.SetType("Page");
    typed.SetSubtype("Form");
    typed.SetSubtype("Image");
    EXPECT_TRUE(typed.TypeIs("Page"));
    EXPECT_STREQ(typed.GetType(), "Page");
    EXPECT_TRUE(typed.SubtypeIs("Image"));
    EXPECT_FALSE(typed.SubtypeIs(nullptr));
    EXPECT_EQ(dictionary->GetSize(), 2);

    CTypedObject none{CObjectPtr()};
    none.SetType("Page");
    EXPECT_EQ(none.GetType(), nullptr);
    EXPECT_FALSE(none.TypeIs("Page"));
}

}  // namespace
}  // namespace PDF
