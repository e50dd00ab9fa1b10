/*
 * Checks that a scoped guard locks an object and, when asked to, unloads it as the scope ends,
 * judged by how often the fake file has to load it.
 */
#include "zidive/object/pdfcontent.h"

#include <gtest/gtest.h>

#include "pdffile_double.h"

namespace PDF {
namespace {

TEST(ObjectLockGuard, LocksForItsScopeAndUnloadsOnRequest) {
    Testing::CFakeFile file;
    file.Add(1, 100, [] { return CObjectPtr(new CIntegerObject(5)); });
    const CObjectPtr object = file.GetObject(1, 0);
    for (const bool unload : {false, true}) {
        EXPECT_EQ(object->GetIntegerValue(), 5);
        const int loads = file.m_nLoads;
        {
            const CObjectLockGuard guard(object, unload);
            EXPECT_TRUE(object->IsLocked());
            // A locked object keeps its value.
            object->Unload();
            EXPECT_EQ(object->GetIntegerValue(), 5);
            EXPECT_EQ(file.m_nLoads, loads);
        }
        EXPECT_FALSE(object->IsLocked());
        EXPECT_EQ(object->GetIntegerValue(), 5);
        // Unloading shows only at the next read: with unload set the value is loaded once more,
        // without it the count stays.
        EXPECT_EQ(file.m_nLoads, loads + (unload ? 1 : 0)) << unload;
    }
    // A null object must be accepted, even with unload set.
    const CObjectLockGuard ignored(CObjectPtr(), true);
}

}  // namespace
}  // namespace PDF
