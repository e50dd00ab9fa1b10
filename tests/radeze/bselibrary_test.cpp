/*
 * Exercises the CLibrary singleton: starting and ending modules through CLibraryHandle, and the
 * product identity, producer text, temp directory, proxy and random bytes it supplies. Initialize
 * runs a handle's start function until it succeeds once; Destroy on a handle ends that module, and
 * the static Destroy ends those still started, latest first. The start and end functions take no
 * captures, so they report through globals that the fixture resets before each of its tests.
 */
#include "radeze/bselibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "radeze/bsebuffer.h"
#include "radeze/bsestring.h"

namespace ZAZ {
namespace {

using W = CBasicString<unsigned short>;

// Goes through unsigned char, because a byte above 0x7F could otherwise count as negative and fill
// the upper half of the unit.
W Wide(const char* text) {
    W out;
    for (; *text; ++text) out += static_cast<unsigned short>(static_cast<unsigned char>(*text));
    return out;
}

// Counters shared with the captureless start and destroy functions.
std::atomic<int> g_starts{0};
std::atomic<bool> g_startSucceeds{true};
// Gets one character from each end function that runs, in call order. It has no lock, as the tests
// that fill it call Destroy from a single thread.
std::vector<char> g_destroyed;

bool SlowStart() {
    ++g_starts;
    // The pause keeps the first start running long enough for a second thread to reach Initialize,
    // so a race would show as two starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return g_startSucceeds.load();
}

class LibraryHandleTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_starts = 0;
        g_startSucceeds = true;
        g_destroyed.clear();
    }
    // gtest builds a new fixture for each test, so the reference is fetched again after a test
    // that called CLibrary::Destroy.
    CLibrary& library = *CLibrary::GetInstance();
};

TEST_F(LibraryHandleTest, ConcurrentFirstUseStartsOnce) {
    CLibraryHandle handle(SlowStart, nullptr);
    std::atomic<int> successes{0};
    // Each call adds 1 for success. Both threads must report it, although one start function run
    // serves the two of them.
    std::thread a([&] { successes += library.Initialize(&handle); });
    std::thread b([&] { successes += library.Initialize(&handle); });
    a.join();
    b.join();
    EXPECT_EQ(g_starts, 1);
    EXPECT_EQ(successes, 2);
    EXPECT_TRUE(library.Initialize(&handle));
    EXPECT_EQ(g_starts, 1);
    // Ends the module while its handle is still in scope, so the library is not left with a
    // started module whose handle is gone.
    library.Destroy(&handle);
}

TEST_F(LibraryHandleTest, FailedStartIsRetriedAtNextUse) {
    CLibraryHandle handle(SlowStart, nullptr);
    g_startSucceeds = false;
    EXPECT_FALSE(library.Initialize(&handle));
    EXPECT_FALSE(library.Initialize(&handle));
    // Two failed calls mean two starts, as a failure is not remembered. A success is: of the four
    // calls in this test, the last runs nothing, and the count ends at 3.
    EXPECT_EQ(g_starts, 2);
    EXPECT_FALSE(handle.IsStarted());
    g_startSucceeds = true;
    EXPECT_TRUE(library.Initialize(&handle));
    EXPECT_TRUE(library.Initialize(&handle));
    EXPECT_EQ(g_starts, 3);
    library.Destroy(&handle);
}

TEST_F(LibraryHandleTest, HandleWithoutStartFunctionNeverStarts) {
    CLibraryHandle handle(nullptr, nullptr);
    EXPECT_FALSE(library.Initialize(&handle));
    library.Destroy(&handle);  // never started: nothing happens
    EXPECT_FALSE(handle.IsStarted());
}

TEST_F(LibraryHandleTest, DestroyEndsModulesInReverseOrderAndAllowsRestart) {
    // Lambdas without captures convert to plain function pointers; each end function leaves its
    // own digit.
    CLibraryHandle first([] { return true; }, [] { g_destroyed.push_back('1'); });
    CLibraryHandle second([] { return true; }, [] { g_destroyed.push_back('2'); });
    CLibraryHandle third([] { return true; }, [] { g_destroyed.push_back('3'); });
    ASSERT_TRUE(library.Initialize(&first));
    ASSERT_TRUE(library.Initialize(&second));
    ASSERT_TRUE(library.Initialize(&third));

    library.Destroy(&second);  // from the middle of the registry
    EXPECT_EQ(std::string(g_destroyed.begin(), g_destroyed.end()), "2");
    EXPECT_FALSE(second.IsStarted());
    // Ending a module that is not started does nothing, so the record keeps its single entry.
    library.Destroy(&second);
    EXPECT_EQ(g_destroyed.size(), 1u);
    // The restart puts second behind third in the starting order.
    ASSERT_TRUE(library.Initialize(&second));

    CLibrary::Destroy();  // the singleton ends what is still started, latest first
    // The first 2 comes from the direct call. Then 2, 3 and 1 follow, since second was restarted
    // last and so ends first.
    EXPECT_EQ(std::string(g_destroyed.begin(), g_destroyed.end()), "2231");
    EXPECT_FALSE(first.IsStarted());
    EXPECT_NE(CLibrary::GetInstance(), nullptr);
}

TEST(LibraryTest, GetInstanceIsOneObject) {
    CLibrary* seen[2] = {};
    // Each thread writes its own slot, and both are joined before the slots are compared, so no
    // lock is needed.
    std::thread a([&] { seen[0] = CLibrary::GetInstance(); });
    std::thread b([&] { seen[1] = CLibrary::GetInstance(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], CLibrary::GetInstance());
}

TEST(LibraryTest, ProductIdentityAndProducerText) {
    CLibrary& library = *CLibrary::GetInstance();
    library.SetVersion(Wide("1.11.0.0"));
    W name = Wide("PDF Gantrel SDK");
    // Index 11 is just past the second word: 3 letters, a space and 7 letters.
    name.Insert(11, static_cast<unsigned short>(0x00AE));  // "PDF Gantrel® SDK"
    library.SetProductName(name);

    EXPECT_EQ(W(library.GetProductName()), name);
    // The narrow form spells the registered sign as (R).
    EXPECT_STREQ(library.GetProductNameA(), "PDF Gantrel(R) SDK");
    EXPECT_EQ(W(library.GetVersion()), Wide("1.11.0.0"));
    EXPECT_STREQ(library.GetVersionA(), "1.11.0.0");
    EXPECT_EQ(W(library.GetProducer()), name + Wide(" 1.11.0.0"));

    library.SetVersion(nullptr);
    EXPECT_EQ(library.GetVersion(), nullptr);
    EXPECT_EQ(library.GetVersionA(), nullptr);
    // Without a version the producer keeps the separating space after the name; without a name, as
    // below, it is empty altogether.
    EXPECT_EQ(W(library.GetProducer()), name + Wide(" "));

    library.SetProductName(nullptr);
    EXPECT_EQ(library.GetProductName(), nullptr);
    EXPECT_EQ(W(library.GetProducer()), W());

    struct Case {
        const char* name;
        const char* version;
        const char* producer;
    } cases[] = {{"App", "2.0", "App 2.0"}, {"App", nullptr, "App"}, {"", "2.0", "2.0"}};
    for (const Case& c : cases) {
        W version = c.version ? Wide(c.version) : W();
        // Given both parts directly, SetProducer puts the space in just when there is something on
        // either side: App without a version stays App, and an empty name gives 2.0.
        CLibrary::SetProducer(Wide(c.name),
                              c.version ? static_cast<const unsigned short*>(version) : nullptr);
        EXPECT_EQ(W(library.GetProducer()), Wide(c.producer)) << c.name;
    }
}

TEST(LibraryTest, TempDirectoryIsReadOnceFromTheEnvironment) {
    const CFile* directory = CLibrary::GetTempDirectory();
    ASSERT_NE(directory, nullptr);
    CFile expected;
    // The expected path is taken from the same environment, so the test holds on any machine's
    // setting.
    expected.SetTempDirectory();
    EXPECT_STREQ(directory->GetPath(), expected.GetPath());
    // The same pointer again shows that the directory is kept and not built anew.
    EXPECT_EQ(CLibrary::GetTempDirectory(), directory);
}

TEST(LibraryTest, ProxyIsReportedUntilCleared) {
    CLibrary* library = CLibrary::GetInstance();
    CUri out("http://untouched/");
    // Without a proxy the argument is left as it was, which its preset text makes visible.
    EXPECT_FALSE(library->GetProxy(out));
    EXPECT_EQ(out.GetText(), "http://untouched/");

    const CUri proxy("http://proxy.example:3128/");
    library->SetProxy(&proxy);
    ASSERT_TRUE(library->GetProxy(out));
    EXPECT_EQ(out.GetText(), "http://proxy.example:3128/");
    EXPECT_EQ(out.GetAuthority()->GetPort(), 3128);

    // Null clears the proxy, and GetProxy reports false again.
    library->SetProxy(nullptr);
    EXPECT_FALSE(library->GetProxy(out));
}

TEST(LibraryTest, RandomSeedsAndSecureBytes) {
    CLibrary& library = *CLibrary::GetInstance();
    // Seeds mix the clock with addresses; a thread's slot starts at 0.
    std::thread([&] { EXPECT_EQ(library.GetRandomSeedSlot().Get(), 0u); }).join();

    unsigned char a[32] = {}, b[32] = {};
    ASSERT_TRUE(library.GetSecureRandomBytes(a, sizeof(a)));
    ASSERT_TRUE(library.GetSecureRandomBytes(b, sizeof(b)));
    // Two draws of 32 random bytes agree by chance with odds of 1 in 2^256, so equal ones mean the
    // bytes are not random.
    EXPECT_NE(std::memcmp(a, b, sizeof(a)), 0);
    // Asking for no bytes succeeds even with a null target.
    EXPECT_TRUE(library.GetSecureRandomBytes(nullptr, 0));
    // More than the system hands out a call: every part is filled.
    std::vector<unsigned char> large(1000, 0);
    ASSERT_TRUE(library.GetSecureRandomBytes(large.data(), large.size()));
    // Looks at the first 32 bytes of every 200; a stretch of zeros would mean that part was left
    // unfilled. The last window, 800 to 832, still lies within the 1000 bytes.
    for (std::size_t part = 0; part < large.size(); part += 200)
        EXPECT_TRUE(std::any_of(large.begin() + part, large.begin() + part + 32, [](auto b) {
            return b != 0;
        })) << part;
}

}  // namespace
}  // namespace ZAZ

// Object buffers whose allocator flag is set go through the singleton on
// every allocation and free; they must work whether or not it exists yet.
TEST(LibraryBufferAllocator, BuffersWithTheFlagAllocateThroughTheSingleton) {
    // The second template argument is the allocator flag, and the strings added below are read
    // back through it.
    ZAZ::CObjectBuffer<std::string, true, 2> buffer;
    for (int i = 0; i < 5; ++i) buffer.emplace_back(std::to_string(i));
    EXPECT_EQ(buffer[4], "4");
    EXPECT_NE(ZAZ::CLibrary::GetInstance(), nullptr);
}
