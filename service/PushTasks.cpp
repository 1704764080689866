#include "service/PushTasks.h"

#include "app/ZQValue.h"
#include "app/zqsettings.h"
#include "service/AccountTasks.h"
#include "service/SocketOps.h"
#include "service/TaskRun.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kDefaultPushPort = 8098;
constexpr int kServerWaitMs = 1000;  // between looks for the push server's address
constexpr int kConnectWaitMs = 2000; // between looks for the connection

// A sign-in while the push client is logged in logs it out first.
void LogoutBeforeSignIn()
{
    if (tcp_is_logged_in())
        tcp_logout();
}

} // namespace

int TaskTcpLink(TaskRun& run)
{
    SetPushTargetWindow(run.Owner());
    SetPushLogoutHook(LogoutBeforeSignIn);

    // The operator's push server is a fixed address in its installation; here
    // it is a setting, and without one the address the static configuration
    // brought is used.
    std::string server, port;
    zqappcfg_read("pc_push_server", server);
    zqappcfg_read("pc_push_port", port);
    if (!server.empty()) {
        int p = std::atoi(port.c_str());
        gValue.mPushServer.Set({server, p > 0 ? p : kDefaultPushPort});
    }

    TPushServer target = gValue.mPushServer.Get();
    while (target.mPushServerIp.empty() || target.mPushServerPort == 0) {
        if (!run.Pause(kServerWaitMs))
            return 0;
        target = gValue.mPushServer.Get();
    }
    if (tcp_start(target.mPushServerIp.c_str(), gValue.mBrandId.c_str(), target.mPushServerPort,
                  gValue.mVersion.c_str()) == 0)
        tcp_set_push_callback(OnPushPacket);
    return 0;
}

int TaskTcpLogin(TaskRun& run)
{
    while (tcp_is_connected() != 1) {
        if (!run.Pause(kConnectWaitMs))
            return 0;
    }
    // The account and its password are the session's: read under its claim,
    // which the sign-out takes whole when it replaces them.
    if (!run.ClaimSession()) {
        run.ReleaseSession();
        return 0;
    }
    const std::string uid = gValue.mUid.Get();
    std::string password = gValue.mPassword;
    run.ReleaseSession();
    // The client sends it only while the session runs (SocketOps.h).
    tcp_login(uid.c_str(), password.c_str(), run.Session());
    std::fill(password.begin(), password.end(), '\0');
    return 0;
}
