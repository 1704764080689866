// The secret store over libsecret's synchronous calls, each run on a thread
// of its own with a cancellable, while the caller waits a bounded time.
#include "store/SecretStore.h"

#include "app/zqlog.h"
#include "platform/Text.h"

#include <libsecret/secret.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace {

// The bus name ServiceRuns asks NameHasOwner about; a service counts as running only while it
// holds this name.
constexpr const char* kServiceName = "org.freedesktop.secrets";

const SecretSchema* Schema()
{
    // Built once in a function-local static. Each call passes the two attributes, store then
    // account, as its lookup key.
    static const SecretSchema schema = [] {
        SecretSchema s {};
        s.name = "org.tarvo.LoginPassword";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"store", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// Read by Backend on every call. Null selects the libsecret service, and secret_store_use sets it.
std::atomic<SecretBackend*> g_backend {nullptr};
std::atomic<bool> g_gaveUp {false}; // a call did not come back in time: the service is not asked again

// Whether the session has a bus at all. Without one GLib would start a bus
// of its own (X11 autolaunch), which would outlive the program.
bool SessionBusKnown()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // A non-empty address counts as a bus without being checked. Otherwise a socket named "bus" in
    // the runtime directory must exist.
    if (address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    return runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

void LogError(const char* what, GError* error)
{
    // The error or its message may be null, so a fixed text stands in.
    zqlog_write("SecretStore: %s failed, %s", what, error && error->message ? error->message : "no reason given");
}

// Whether a secret service holds its name on the bus now (none is started).
SecretResult ServiceRuns(GCancellable* cancel)
{
    GError* error = nullptr;
    // The cancellable lets a cancelled job stop waiting for the bus connection too.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancel, &error);
    if (!bus) {
        g_clear_error(&error);
        return SecretResult::kNoService;
    }
    // NameHasOwner only asks the bus daemon, so no service is activated. The reply is awaited at
    // most kSecretWaitMs.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", kServiceName), G_VARIANT_TYPE("(b)"),
                                                  G_DBUS_CALL_FLAGS_NONE, kSecretWaitMs, cancel, &error);
    g_object_unref(bus);
    if (!reply) {
        g_clear_error(&error);
        // Any failure to reach the bus or get an answer is reported as kNoService, not kFailed.
        return SecretResult::kNoService;
    }
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned ? SecretResult::kDone : SecretResult::kNoService;
}

// Shared between caller and worker through a shared_ptr. A detached worker that finishes after
// RunBounded returned still writes into live memory.
struct Job {
    std::mutex lock;
    std::condition_variable doneSignal;
    bool done = false;                          // under lock
    SecretResult result = SecretResult::kFailed; // under lock
    std::string secret;                         // under lock: what a lookup found
};

using Work = std::function<SecretResult(GCancellable* cancel, std::string& secret)>;

// Runs work on a thread of its own once a service is found on the bus, and
// waits for it at most kSecretWaitMs.
SecretResult RunBounded(const Work& work, std::string* found)
{
    if (!SessionBusKnown())
        return SecretResult::kNoService;
    // Once set, only secret_store_use clears g_gaveUp, so after one timeout every later call fails
    // at once.
    if (g_gaveUp.load())
        return SecretResult::kFailed;
    auto job = std::make_shared<Job>();
    GCancellable* cancel = g_cancellable_new();
    // Two references now exist: the worker releases one when done, the caller releases the other
    // before returning.
    g_object_ref(cancel); // the worker's
    // job, cancel and a copy of work are captured by value, so a detached worker keeps all three
    // alive.
    std::thread worker([job, cancel, work] {
        std::string secret;
        SecretResult result = ServiceRuns(cancel);
        // The real call runs only when ServiceRuns finds the name owned; otherwise its kNoService
        // is the result.
        if (result == SecretResult::kDone)
            result = work(cancel, secret);
        g_object_unref(cancel);
        std::lock_guard<std::mutex> guard(job->lock);
        job->result = result;
        job->secret = std::move(secret);
        job->done = true;
        job->doneSignal.notify_all();
    });
    std::unique_lock<std::mutex> guard(job->lock);
    const auto isDone = [&job] { return job->done; };
    if (!job->doneSignal.wait_for(guard, std::chrono::milliseconds(kSecretWaitMs), isDone)) {
        // Set before cancelling, so calls from now on return kFailed without starting a thread.
        g_gaveUp.store(true);
        zqlog_write("SecretStore: the secret service did not answer in %d ms; it is not asked again", kSecretWaitMs);
        g_cancellable_cancel(cancel);
        // A cancelled call comes back at once as a rule; one that does not
        // finishes on its own, with what it shares kept alive by it.
        const bool back = job->doneSignal.wait_for(guard, std::chrono::seconds(1), isDone);
        guard.unlock();
        // Joined only when the worker has signalled. One still blocked is detached and ends on its
        // own.
        if (back)
            worker.join();
        else
            worker.detach();
        g_object_unref(cancel);
        return SecretResult::kFailed;
    }
    // Read under the lock. The secret is moved out only when found is given; Put and Forget pass
    // nullptr.
    const SecretResult result = job->result;
    if (found)
        *found = std::move(job->secret);
    guard.unlock();
    worker.join();
    g_object_unref(cancel);
    return result;
}

class ServiceBackend final : public SecretBackend {
public:
    SecretResult Put(const std::string& store, const std::string& account, const std::string& secret) override
    {
        // Attributes are strings, so store and account are converted from GBK to UTF-8. The secret
        // itself is stored as binary bytes, unconverted.
        const std::string storeUtf8 = platform::GbkToUtf8(store), accountUtf8 = platform::GbkToUtf8(account);
        return RunBounded(
            [storeUtf8, accountUtf8, secret](GCancellable* cancel, std::string&) {
                // The label the service shows for the item.
                const std::string label = "Tarvo: " + accountUtf8;
                SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()),
                                                      "application/octet-stream");
                GError* error = nullptr;
                const gboolean stored = secret_password_store_binary_sync(
                    Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, cancel, &error, "store",
                    storeUtf8.c_str(), "account", accountUtf8.c_str(), nullptr);
                secret_value_unref(value);
                if (!stored) {
                    LogError("store", error);
                    g_clear_error(&error);
                    return SecretResult::kFailed;
                }
                return SecretResult::kDone;
            },
            nullptr);
    }

    SecretResult Get(const std::string& store, const std::string& account, std::string& secret) override
    {
        const std::string storeUtf8 = platform::GbkToUtf8(store), accountUtf8 = platform::GbkToUtf8(account);
        // Cleared first, so every result other than a kDone lookup that found a value leaves
        // secret empty.
        secret.clear();
        return RunBounded(
            [storeUtf8, accountUtf8](GCancellable* cancel, std::string& found) {
                GError* error = nullptr;
                SecretValue* value = secret_password_lookup_binary_sync(Schema(), cancel, &error, "store",
                                                                        storeUtf8.c_str(), "account",
                                                                        accountUtf8.c_str(), nullptr);
                // The error, not a null value, decides failure. A null value with no error means
                // nothing is stored: kDone with "".
                if (error) {
                    LogError("lookup", error);
                    g_clear_error(&error);
                    if (value)
                        secret_value_unref(value);
                    return SecretResult::kFailed;
                }
                if (value) {
                    gsize length = 0;
                    const gchar* bytes = secret_value_get(value, &length);
                    // A null byte pointer gives the empty text rather than reading from null.
                    found.assign(bytes ? bytes : "", bytes ? length : 0);
                    secret_value_unref(value);
                }
                return SecretResult::kDone;
            },
            &secret);
    }

    SecretResult Forget(const std::string& store, const std::string& account) override
    {
        const std::string storeUtf8 = platform::GbkToUtf8(store), accountUtf8 = platform::GbkToUtf8(account);
        return RunBounded(
            [storeUtf8, accountUtf8](GCancellable* cancel, std::string&) {
                GError* error = nullptr;
                // The returned boolean is not read; only an error counts as failure, so clearing
                // an absent entry is kDone.
                secret_password_clear_sync(Schema(), cancel, &error, "store", storeUtf8.c_str(), "account",
                                           accountUtf8.c_str(), nullptr);
                if (error) {
                    LogError("clear", error);
                    g_clear_error(&error);
                    return SecretResult::kFailed;
                }
                return SecretResult::kDone;
            },
            nullptr);
    }
};

SecretBackend& Backend()
{
    // The service object is a function-local static; a test backend, whenever set, takes
    // precedence on each call.
    static ServiceBackend service;
    SecretBackend* test = g_backend.load();
    return test ? *test : service;
}

} // namespace

SecretResult secret_store_put(const std::string& store, const std::string& account, const std::string& secret)
{
    return Backend().Put(store, account, secret);
}

SecretResult secret_store_get(const std::string& store, const std::string& account, std::string& secret)
{
    return Backend().Get(store, account, secret);
}

SecretResult secret_store_forget(const std::string& store, const std::string& account)
{
    return Backend().Forget(store, account);
}

void secret_store_use(SecretBackend* backend)
{
    g_backend.store(backend);
    // The only place g_gaveUp becomes false again, so switching backends also lets the service be
    // asked anew.
    g_gaveUp.store(false);
}
