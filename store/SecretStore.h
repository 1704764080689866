// The desktop's secret store: a Secret Service (gnome-keyring, KeePassXC,
// ...) on the user's session bus, reached through libsecret. The login store
// keeps a remembered password there, not in its file, where one runs.
//
// A service "runs" when it holds its name on the session bus now: nothing is
// started for it (a bus that could start one on demand may start one that
// asks for a keyring password in a window nobody expects). Without a session
// bus there is none.
//
// Every call waits a bounded time (kSecretWaitMs) on a thread of its own, so
// a service that hangs costs the caller that long once: the run then gives
// up on it (kFailed from then on). Secrets are bytes (the program's GBK text),
// stored under two attributes: the login store's file and the account.
#pragma once

#include <string>

enum class SecretResult {
    kDone,      // done (a lookup that found nothing is done too, with "")
    kNoService, // no secret service runs
    kFailed,    // a service runs but refused, failed or did not answer in time
};

inline constexpr int kSecretWaitMs = 5000;

// What does the work: the service over libsecret, or a test's stand-in.
struct SecretBackend {
    virtual ~SecretBackend() = default;
    virtual SecretResult Put(const std::string& store, const std::string& account, const std::string& secret) = 0;
    virtual SecretResult Get(const std::string& store, const std::string& account, std::string& secret) = 0;
    virtual SecretResult Forget(const std::string& store, const std::string& account) = 0;
};

// store: the login store's path (GBK); account: GBK.
SecretResult secret_store_put(const std::string& store, const std::string& account, const std::string& secret);
SecretResult secret_store_get(const std::string& store, const std::string& account, std::string& secret);
SecretResult secret_store_forget(const std::string& store, const std::string& account);

// Tests: every call goes to backend until it is set back to nullptr (the
// desktop's service). Also forgets that the run gave up on the service.
void secret_store_use(SecretBackend* backend);
