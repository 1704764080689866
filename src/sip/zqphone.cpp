// The phone facade.
//
// zqphone_state:
//   any -> 0      zqphone_init; zqphone_unregister; an event with sub-state 0
//   0 -> 1        registration success          1 -> 3  zqphone_call
//   3 -> 1        bad number; call failed; call ended
//   3 -> 4        answered                      1 -> 2  incoming call
//   2, 4 -> 1     call ended                    (quality reports change nothing)
#include "src/sip/zqphone.h"

#include "src/sip/RecordingMediaEngine.h"
#include "src/sip/SipProbe.h"
#include "src/sip/Zuv.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "store/StoreTrouble.h"
#include "store/md5.h"
#include "store/zqerrlog.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

std::atomic<int> zqphone_state{0};

namespace {

struct Facade {
    std::function<std::unique_ptr<PhoneMediaEngine>()> factory;
    std::unique_ptr<PhoneMediaEngine> engine;
    std::atomic<ZqphoneCallback> callback{nullptr};
    std::atomic<int> callbacksRunning{0}; // calls of callback under way, on any thread
    std::mutex lock;           // uid, password, probe thread
    std::string uid;           // account uid (GBK), also the prefix of recordings
    std::string sipPassword;   // MD5 hex of the account password; never logged
    std::string number;        // the dialled number
    std::jthread probe;        // the VPS probe thread, or none
    bool registering = false;  // a registration was asked for since the last unregister
    ZqphoneProbeTiming timing;
};

Facade& F()
{
    static Facade f;
    return f;
}

// Calls the UI callback, counted, so that zqphone_stop_events can wait for a
// call under way. The count goes up before the callback is read: a stop that
// clears it afterwards sees the count and waits.
int CallUi(int event, int code, const char* text)
{
    F().callbacksRunning.fetch_add(1);
    int result = 0;
    if (ZqphoneCallback cb = F().callback)
        result = cb(event, code, text);
    F().callbacksRunning.fetch_sub(1);
    return result;
}

void StopProbe()
{
    std::jthread old;
    {
        std::lock_guard<std::mutex> g(F().lock);
        old = std::move(F().probe);
    }
    if (old.joinable()) {
        old.request_stop();
        old.join();  // bounded: each wait is ZqphoneProbeTiming::waitMs
    }
}

// Sends a probe to every server and port, then registers with the first that
// echoes its own probe back.
void ProbeVps(std::stop_token st, std::vector<std::string> ips, std::vector<int> ports, std::string uid,
              std::string password, ZqphoneProbeTiming timing)
{
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    struct Probed {
        std::string ip;
        int port;
    };
    std::vector<Probed> probed;
    for (const std::string& ip : ips) {
        for (int port : ports) {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(static_cast<uint16_t>(port));
            if (inet_pton(AF_INET, ip.c_str(), &to.sin_addr) != 1)
                continue;
            std::string text = SipProbeText(ip, port);
            sendto(fd, text.c_str(), text.size() + 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
            zqlog_write_vps("zqphone:send = %s", text.c_str());
            probed.push_back({ip, port});
        }
    }
    for (int attempt = 0; attempt < timing.attempts && !st.stop_requested();) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timing.waitMs) <= 0) {
            ++attempt;
            continue;
        }
        char buf[128] = {};
        sockaddr_in from{};
        socklen_t len = sizeof from;
        ssize_t n = recvfrom(fd, buf, sizeof buf - 1, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0) {
            ++attempt;
            continue;
        }
        zqlog_write_vps("zqphone:recv = %s", buf);
        const Probed* match = nullptr;
        for (const Probed& c : probed)
            if (SipProbeIsEcho(buf, static_cast<size_t>(n), from, c.ip, c.port))
                match = &c;
        if (!match) {
            ++attempt;  // anything else is ignored, and a flood of it cannot hold the thread
            continue;
        }
        std::string hostPort = match->ip + ":" + std::to_string(match->port);
        gValue.mBest.Set(TBestServer{match->ip, match->port});
        zqlog_write_vps("zqphone:will register, param = %s, %s", hostPort.c_str(), uid.c_str());
        Zuv_register(hostPort.c_str(), uid.c_str(), password.c_str(), "", 1);
        break;
    }
    close(fd);
}

} // namespace

void zqphone_set_engine_factory(std::function<std::unique_ptr<PhoneMediaEngine>()> factory)
{
    F().factory = std::move(factory);
}

PhoneMediaEngine* zqphone_engine()
{
    return F().engine.get();
}

void zqphone_set_probe_timing(ZqphoneProbeTiming timing)
{
    std::lock_guard<std::mutex> g(F().lock);
    F().timing = timing;
}

int zqphone_init(const char* brandid, const char* cversion, char* sp_version)
{
    zqphone_state = 0;
    zqlog_write_vps("==================== zqphone_init ====================");
    if (!brandid || !cversion || !sp_version) {
        zqlog_write_vps("参数为空:platform=%s brandid=%s cversion=%s ", "windows", brandid ? brandid : "(null)",
                        cversion ? cversion : "(null)");
        return 1;
    }
    // The program installs the media bridge (ShellWiring); without a factory,
    // as in the facade's own tests, the recording engine stands in.
    F().engine = F().factory ? F().factory() : std::make_unique<RecordingMediaEngine>();
    if (Zuv_load_media_engine(F().engine.get()) != 0) {
        zqlog_write_vps("Zuv_load_media_engine:失败");
        F().engine.reset();
        return 1;
    }
    if (Zuv_callback_register(softphone_callback) != 0) {
        zqlog_write_vps("Zuv_callback_register:失败");
        return 2;
    }
    Zuv_log_callback_register(log_callback);
    if (Zuv_init(0, "windows", brandid, cversion) != 0) {
        zqlog_write_vps("Zuv_init:失败");
        return 3;
    }
    if (Zuv_get_version(sp_version) != 0) {
        zqlog_write_vps("Zuv_get_version:失败");
        return 4;
    }
    zqlog_write_vps("sp_version=%s", sp_version);
    return 0;
}

int zqphone_register(const char* server, const char* uid, const char* password, ZqphoneCallback callback,
                     const void*, const void*)
{
    if (!uid || !password || !*uid || !*password)
        return 1;
    if (std::strlen(uid) > 63)
        return 1;
    std::string hex = Md5Hex(password);
    ZqphoneProbeTiming timing;
    {
        std::lock_guard<std::mutex> g(F().lock);
        F().uid = uid;
        F().sipPassword = hex;
        F().registering = true;
        timing = F().timing;
    }
    F().callback = callback;
    TBestServer best = gValue.mBest.Get();
    if (server && *server && best.mBestPort != 0) {
        std::string address = std::string(server) + ":" + std::to_string(best.mBestPort);
        Zuv_register(address.c_str(), uid, hex.c_str(), "", 1);
        zqlog_write_vps("注册到vps:%s", address.c_str());
        return 0;
    }
    StopProbe();  // one probe at a time
    const TSipServers servers = gValue.mSipServers.Get();
    std::lock_guard<std::mutex> g(F().lock);
    F().probe = std::jthread(ProbeVps, servers.mSipIp, servers.mSipPort, std::string(uid), hex, timing);
    return 0;
}

bool zqphone_check_number(const std::string& number, std::string* dialled)
{
    if (number == "8000" || number == "8801") {
        *dialled = number;
        return true;
    }
    if (number.size() < 6 || number.size() > 62)
        return false;
    *dialled = number[0] == '0' ? number : "0" + number;
    return true;
}

int zqphone_call(const char* number)
{
    if (!number)
        return 1;
    int idle = 1;
    if (!zqphone_state.compare_exchange_strong(idle, 3))
        return 2;
    std::string dialled;
    bool ok = zqphone_check_number(number, &dialled);
    {
        std::lock_guard<std::mutex> g(F().lock);
        F().number = ok ? dialled : number;
    }
    if (ok) {
        Zuv_call(dialled.c_str());
    } else {
        zqphone_state = 1;
        CallUi(3, PHONE_CALL_BAD_NUMBER, "zqphone: number format is error");
    }
    return 0;
}

std::string zqphone_record_path(const std::string& folder, const std::string& uid, const std::tm& t)
{
    char path[260];
    int n = std::snprintf(path, sizeof path, "%s/%s-%04d%02d%02d-%02d%02d%02d.wav", folder.c_str(), uid.c_str(),
                          t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    if (n < 0 || n >= static_cast<int>(sizeof path))
        return {};
    std::string out;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' && !out.empty() && out.back() == '/')
            continue;
        out += *p;
    }
    return out;
}

int zqphone_record_start(const char* folder)
{
    if (!folder)
        return 1;
    if (zqphone_state != 4)
        return 0;
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    zqlog_write_vps("录音目录：%s", folder);
    std::string uid;
    {
        std::lock_guard<std::mutex> g(F().lock);
        uid = F().uid;
    }
    std::string path = zqphone_record_path(folder, uid, t);
    zqlog_write_vps("录音文件：%s", path.c_str());
    // The recording's files would be made and stay empty: nothing starts.
    std::string probeFolder = folder;
    if (probeFolder.empty() || probeFolder.back() != '/')
        probeFolder += '/';
    if (!path.empty() && !store_folder_writable(probeFolder)) {
        zqlog_write_vps("录音文件错误：%s cannot be written", folder);
        return 3;
    }
    int r = path.empty() ? -1 : Zuv_record_start(path.c_str(), 0);
    if (r != 0) {
        zqlog_write_vps("录音文件错误：%s error:%d ", path.c_str(), r);
        return 2;
    }
    zqlog_write_vps("Zuv_record_start开始录音,Path=%s", path.c_str());
    return 0;
}

int zqphone_record_stop()
{
    if (Zuv_record_stop() != 0)
        return 1;
    zqlog_write_vps("Zuv_record_stop:停止录音!");
    return 0;
}

int zqphone_unregister()
{
    // A probe or a REGISTER not yet answered is withdrawn as well: once this
    // returns, nothing registers until the next zqphone_register.
    StopProbe();
    bool asked;
    {
        std::lock_guard<std::mutex> g(F().lock);
        asked = std::exchange(F().registering, false);
        // The account's identity goes with it; the next account registers
        // with its own (call control drops the old credentials then, after
        // the un-REGISTER that may need them for a challenge).
        F().uid.clear();
        F().sipPassword.clear();
    }
    if (zqphone_state == 0 && !asked)
        return 0;
    if (Zuv_unregister() != 0) {
        std::lock_guard<std::mutex> g(F().lock);
        F().registering = true;
        return 1;
    }
    zqphone_state = 0;
    zqlog_write_vps("zqphone_unregister:注销成功!");
    return 0;
}

int zqphone_uninit()
{
    StopProbe();
    if (Zuv_uninit() != 0)
        return 1;
    Zuv_unload_media_engine();
    F().engine.reset();
    zqlog_write_vps("zqphone_uninit:退出成功!");
    zqlog_write_vps("==================== zqphone_uninit ====================");
    return 0;
}

int PhoneEventCodeFor(int event, int code)
{
    struct Row {
        int event, code, app;
    };
    static const Row kRows[] = {
        {0, 200, PHONE_READY},           {0, -1, PHONE_INIT_FAILED},
        {1, 200, PHONE_REG_OK},          {1, 403, PHONE_REG_FORBIDDEN},
        {1, 408, PHONE_REG_TIMEOUT},     {1, 503, PHONE_REG_SERVER_ERROR},
        {2, 200, PHONE_UNREG_OK},        {2, 408, PHONE_UNREG_TIMEOUT},
        {3, 183, PHONE_CALL_PROGRESS},   {3, 180, PHONE_CALL_RINGING},
        {3, 200, PHONE_CALL_ANSWERED},   {3, 402, PHONE_CALL_NO_BALANCE},
        {3, 403, PHONE_CALL_BARRED},     {3, 407, PHONE_CALL_AUTH_FAILED},
        {3, 404, PHONE_CALL_NOT_FOUND},  {3, 408, PHONE_CALL_TIMEOUT},
        {3, 480, PHONE_CALL_DECLINED},   {3, 486, PHONE_CALL_BUSY},
        {3, 487, PHONE_CALL_CANCELLED},  {3, 488, PHONE_CALL_NOT_ACCEPTED},
        {3, 502, PHONE_CALL_ACCOUNT_FROZEN}, {3, 503, PHONE_CALL_ACCOUNT_EXPIRED},
        {3, 530, PHONE_CALL_UNREACHABLE}, {4, 101, PHONE_INCOMING},
        {6, 0, PHONE_CONNECTED},         {5, 0, PHONE_HANGUP_LOCAL},
        {5, 1, PHONE_HANGUP_REMOTE},     {5, 2, PHONE_HANGUP_RTP_TIMEOUT},
        {5, 3, PHONE_HANGUP_NO_BALANCE}, {7, 0, PHONE_QUALITY_FAIR},
        {7, 1, PHONE_QUALITY_GOOD},      {7, 2, PHONE_QUALITY_POOR},
    };
    for (const Row& r : kRows)
        if (r.event == event && r.code == code)
            return r.app;
    return 0;
}

void zqphone_stop_events()
{
    F().callback = nullptr;
    // A callback only posts to the UI thread; one under way ends at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (F().callbacksRunning.load() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int softphone_callback(int event, int sub_state, const char* text, int code)
{
    zqlog_write_vps("softphone_callback :state=%d, event=%d, code=%d, something=%s", sub_state, event, code,
                    text ? text : "");
    // Registered, the phone hears again of its registration (the refreshes and
    // their answers): those repeat what the screens know. Only registration
    // events are held back here; a call's 408 is its time-out and reaches the
    // dial pad like any other failure.
    const bool registration = event == 1 || event == 2;
    if (registration && zqphone_state > 0) {
        if (sub_state == 1 && code == 200) {
            zqlog_write_vps("屏蔽掉注册消息");
            return 0;
        }
        if (sub_state == 1 && code == 408) {
            zqlog_write_vps("屏蔽掉注销消息ev_state==2");
            return 0;
        }
        if (sub_state == 2 && code == 200) {
            zqlog_write_vps("屏蔽掉注销消息ev_state==2");
            return 0;
        }
    }
    if (event != 7)
        zqphone_state = sub_state;
    int app = PhoneEventCodeFor(event, code);
    if (app)
        return CallUi(event, app, text ? text : "");
    return 0;
}

void log_callback(const char* summary, char* detail, int level)
{
    zqlog_write_vps("log_callback sumary:%s,detail:%s,level:%d", summary ? summary : "", detail ? detail : "", level);
    if (level == 4) {
        zqlog_write("sumary:%s,detail:%s,level:%d", summary ? summary : "", detail ? detail : "", level);
        zqerrlog_add(level, summary ? summary : "", detail ? detail : "");
    }
}
