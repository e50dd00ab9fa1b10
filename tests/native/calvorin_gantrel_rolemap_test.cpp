// The role map's walk of a chain of mappings from inside: a map that holds
// a cycle already (as one read from a file may) ends the walk of an
// insertion after as many steps as it has entries, refusing it as a cycle,
// and a mapping met on the way that is no name gives code 2.
#include <gtest/gtest.h>

#include "calvorin_gantrel_c.h"
#include "calvorin_gantrel_structure.h"
#include "content_test_documents.h"
#include "zidive/object/pdfcontainers.h"

namespace {

using content_test::CreatedDocument;
using content_test::LastMessage;

class RoleMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_tree = QlxPdfStructure_Tree_New(m_created.document);
        ASSERT_NE(m_tree, nullptr);
        m_map = QlxPdfStructure_Tree_GetRoleMap(m_tree);
        ASSERT_NE(m_map, nullptr);
    }
    void TearDown() override {
        Qlx_Release(m_map);
        Qlx_Release(m_tree);
    }
    // Stores an entry as a file could hold it, past the insertion's checks.
    void Store(const char* key, const PDF::CObjectPtr& value) { m_map->m_pMap->AddEntry(key, value); }
    static PDF::CObjectPtr NameOf(const char* name) { return PDF::CObjectPtr(new PDF::CNameObject(name)); }

    CreatedDocument m_created;
    TQlxPdfStructure_Tree* m_tree = nullptr;
    TQlxPdfStructure_RoleMap* m_map = nullptr;
};

TEST_F(RoleMapTest, AWalkIntoACycleOfTheMapEndsAsACycle) {
    Store("A", NameOf("B"));
    Store("B", NameOf("A"));
    const unsigned short key[] = {'N', 'e', 'w', 0};
    const unsigned short value[] = {'A', 0};
    EXPECT_FALSE(QlxPdfStructure_RoleMap_SetW(m_map, key, value));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_ARGUMENT);
    EXPECT_EQ(LastMessage(), "Circular reference of tag names.");
    EXPECT_EQ(QlxPdfStructure_RoleMap_GetCount(m_map), 2);
}

TEST_F(RoleMapTest, AMappingThatIsNoNameEndsTheWalkWithCode2) {
    Store("A", PDF::CObjectPtr(new PDF::CIntegerObject(7)));
    const unsigned short key[] = {'N', 'e', 'w', 0};
    const unsigned short value[] = {'A', 0};
    EXPECT_FALSE(QlxPdfStructure_RoleMap_SetW(m_map, key, value));
    EXPECT_EQ(Qlx_GetLastError(), QLX_ERROR_ILLEGAL_STATE);
    EXPECT_EQ(QlxPdfStructure_RoleMap_GetCount(m_map), 1);
}

}  // namespace
