// The credential answers of a call belong to that call. A refused call's
// signalling record is freed, and the allocator hands its storage to a later
// record more often than not; here it always does, so that nothing of the
// first call may be looked up by where its record stood.
#include "PhoneTestSupport.h"

#include "src/sip/SipSignalling.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

std::atomic<bool> g_reuse {false};
std::mutex g_keptLock;
void* g_kept = nullptr;  // the storage of the last signalling record freed

// While alive, a freed signalling record's storage is the next one's.
struct ReuseSipOpStorage {
    ReuseSipOpStorage() { g_reuse = true; }
    ~ReuseSipOpStorage()
    {
        g_reuse = false;
        std::lock_guard<std::mutex> g(g_keptLock);
        std::free(std::exchange(g_kept, nullptr));
    }
};

void* Allocate(std::size_t n)
{
    if (g_reuse.load(std::memory_order_relaxed) && n == sizeof(SipOp)) {
        std::lock_guard<std::mutex> g(g_keptLock);
        if (void* p = std::exchange(g_kept, nullptr))
            return p;
    }
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void Free(void* p, std::size_t n)
{
    if (p && n == sizeof(SipOp) && g_reuse.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> g(g_keptLock);
        if (!g_kept) {
            g_kept = p;
            return;
        }
    }
    std::free(p);
}

} // namespace

void* operator new(std::size_t n)
{
    return Allocate(n);
}
void operator delete(void* p) noexcept
{
    Free(p, 0);
}
void operator delete(void* p, std::size_t n) noexcept
{
    Free(p, n);
}
// The library's temporary buffers (std::stable_sort) come from the nothrow
// form and go back through the sized delete above: both forms are ours, or a
// sanitizer's allocator sees our free() of its storage.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Free(p, 0);
}

namespace {

using PhoneAuthCount = PhoneFixture;

// Each call answers the challenges of its own INVITE: a call challenged to
// the cap and then refused leaves nothing to the calls after it, which still
// answer their first challenge with credentials.
TEST_F(PhoneAuthCount, ChallengesOfARefusedCallAreNotCountedAgainstTheNext)
{
    Register(1);  // the credentials have worked: only the count of each INVITE bounds them
    ReuseSipOpStorage reuse;
    auto challenge = [&](const std::string& invite, int n) {
        server.Reply(SipTestPeer::Answer(invite, 407, "Proxy Authentication Required", "p",
                                         "Proxy-Authenticate: Digest realm=\"127.0.0.1\", nonce=\"c" +
                                             std::to_string(n) + "\"\r\n"));
    };
    int nonce = 0;
    for (int call = 0; call < 8; ++call) {
        SCOPED_TRACE("call " + std::to_string(call));
        std::string invite = Dial("13800000006");
        ASSERT_FALSE(invite.empty());
        // Challenged until the credentials run out for this INVITE, less one,
        // then refused: the count of this call stands at its highest.
        for (int answered = 0; answered < 3; ++answered) {
            challenge(invite, ++nonce);
            invite = server.ReceiveStarting("INVITE", 2000);
            ASSERT_FALSE(invite.empty()) << "challenge " << answered << " of this call went unanswered; "
                                         << UiRecorder::Get().Dump();
            EXPECT_NE(SipTestPeer::Header(invite, "Proxy-Authorization"), "");
        }
        server.Reply(SipTestPeer::Answer(invite, call % 2 ? 486 : 404, call % 2 ? "Busy Here" : "Not Found", "far"));
        ASSERT_TRUE(UiRecorder::Get().WaitCode(call % 2 ? PHONE_CALL_BUSY : PHONE_CALL_NOT_FOUND))
            << UiRecorder::Get().Dump();
        server.ReceiveStarting("ACK", 1000);
        EXPECT_EQ(zqphone_state.load(), 1);
    }
}

} // namespace
