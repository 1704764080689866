// The secret store against a secret service that takes its name on the bus
// and then never answers: a call comes back after its bounded wait, and the
// run asks that service no more, so the program never freezes on it. A
// program of its own: GLib keeps one session bus per process, and this one
// is a private bus made here.
#include "store/SecretStore.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A dbus-daemon of the test's own; its address, "" when none could start.
class PrivateBus {
public:
    PrivateBus()
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>("dbus-daemon"), const_cast<char*>("--session"),
                        const_cast<char*>("--nofork"), const_cast<char*>("--print-address=1"), nullptr};
        if (posix_spawnp(&m_pid, "dbus-daemon", &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (m_pid > 0) {
            char line[512];
            FILE* in = fdopen(out[0], "r");
            if (in && fgets(line, sizeof line, in)) {
                m_address = line;
                while (!m_address.empty() && (m_address.back() == '\n' || m_address.back() == '\r'))
                    m_address.pop_back();
            }
            if (in)
                fclose(in);
            else
                close(out[0]);
        } else {
            close(out[0]);
        }
    }
    ~PrivateBus()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    const std::string& Address() const { return m_address; }

private:
    pid_t m_pid = -1;
    std::string m_address;
};

// Drops every call made to this connection: no answer ever comes.
GDBusMessage* DropCalls(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer)
{
    if (incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL) {
        g_object_unref(message);
        return nullptr;
    }
    return message;
}

} // namespace

TEST(SecretStoreWaits, AServiceThatNeverAnswersCostsOneBoundedWaitPerRun)
{
    PrivateBus bus;
    if (bus.Address().empty())
        GTEST_SKIP() << "no dbus-daemon here";
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);

    GError* error = nullptr;
    GDBusConnection* service = g_dbus_connection_new_for_address_sync(
        bus.Address().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    ASSERT_NE(service, nullptr) << (error ? error->message : "");
    GVariant* owned = g_dbus_connection_call_sync(service, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "RequestName",
                                                  g_variant_new("(su)", "org.freedesktop.secrets", 4u),
                                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
                                                  &error);
    ASSERT_NE(owned, nullptr) << (error ? error->message : "");
    g_variant_unref(owned);
    g_dbus_connection_add_filter(service, DropCalls, nullptr, nullptr);

    using Clock = std::chrono::steady_clock;
    std::string secret = "left over";
    const auto start = Clock::now();
    EXPECT_EQ(secret_store_get("/data/logininfo.db", "1001", secret), SecretResult::kFailed);
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(kSecretWaitMs));
    EXPECT_LT(waited, std::chrono::milliseconds(kSecretWaitMs + 3000));
    EXPECT_EQ(secret, "");

    // Given up on for the run: the next calls come back at once.
    const auto again = Clock::now();
    EXPECT_EQ(secret_store_put("/data/logininfo.db", "1001", "pw"), SecretResult::kFailed);
    EXPECT_EQ(secret_store_forget("/data/logininfo.db", "1001"), SecretResult::kFailed);
    EXPECT_LT(Clock::now() - again, std::chrono::milliseconds(500));

    g_dbus_connection_close_sync(service, nullptr, nullptr);
    g_object_unref(service);
}
