/*
 * Checks that two NamedMutex objects with one name exclude each other in one process, that
 * relocking while held succeeds, that Unlock or destruction frees the name, and that another name
 * is independent.
 */
#include "platform/NamedMutex.h"
#include "tests/platform/RuntimeTestEnv.h"

#include <gtest/gtest.h>

using platform::NamedMutex;

TEST(NamedMutex, ExcludesAnotherHolderUntilUnlockedOrDestroyed)
{
    tarvo_test::RuntimeEnv env;
    NamedMutex other("doravud");
    {
        NamedMutex a("doravud");
        ASSERT_TRUE(a.Lock(0));
        EXPECT_TRUE(a.Lock(0)) << "locking again while held is a no-op";
        EXPECT_FALSE(other.Lock(0));
        EXPECT_FALSE(other.Lock(20)) << "a bounded wait gives up";
        a.Unlock();
        EXPECT_TRUE(other.Lock(0));
        other.Unlock();
        ASSERT_TRUE(a.Lock(0));
    } // destruction unlocks
    EXPECT_TRUE(other.Lock(0));
    NamedMutex unrelated("another");
    EXPECT_TRUE(unrelated.Lock(0));
}
