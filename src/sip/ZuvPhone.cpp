// The phone API's state: the core, its event queue and its two threads.
//
// Threads: the "idlecall thread" runs CallCore::Iterate whenever call control
// has work (events of the SIP stack, a registration to send, a removed one to
// clear) and sleeps in between; the "event thread" takes one event at a time
// from the queue, sleeping while it is empty, and hands it to the sink (state
// callback, flow record, log callback). Producers (the idlecall thread through
// the core's listener, callers of Zuv_* through the core, the engine's event
// thread) append under the queue lock. Both threads are
// std::jthreads owned by ZuvPhone, stopped by their stop tokens and joined in
// Terminate before the core is freed.
#include "src/sip/Zuv.h"

#include "src/sip/CallControl.h"
#include "src/sip/SipFlow.h"
#include "src/sip/SipMessageChanges.h"
#include "src/sip/ZuvStatus.h"

#include "src/sip/ua/SipLog.h"

#include "app/zqlog.h"
#include "media/MediaEventQueue.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace {

// A developer's run (TARVO_SIP_LOG set) keeps the call-control side's lines in vps.log.
void SipLineToVpsLog(const char* line)
{
    std::string text = line;
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    zqlog_write_vps("%s", text.c_str());
}

class ZuvPhone : public CallCoreListener {
public:
    ZuvPhone(PhoneMediaEngine* engine, ZuvStateCallback state, ZuvLogCallback log, const ZuvNetwork& net)
        : m_engine(engine), m_state(state), m_log(log)
    {
        CallCoreConfig config;
        config.localIp = net.localIp;
        config.sipPort = net.sipPort;
        config.framed = net.framed;
        config.loopbackOnly = net.loopbackOnly;
        config.audioPortBase = net.audioPortBase;
        if (net.registerRetryS > 0)
            config.registerRetryMs = static_cast<int64_t>(net.registerRetryS) * 1000;
        m_core = std::make_unique<CallCore>(engine, this, config);
    }

    ~ZuvPhone() override { Terminate(); }

    int Start(const char* brandid, const char* cversion)
    {
        int result = 0;
        if (const char* debug = std::getenv("TARVO_SIP_LOG"); debug && *debug)
            sip_log_set_handler(&SipLineToVpsLog);
        sip_log("linphonec_init is beginning state = %d\n", m_engine ? m_engine->GetState() : -1);
        media::ms_init();
        m_mediaLayerUp = true;
        m_eventThread = std::jthread([this](std::stop_token st) { EventLoop(st); });
        if (!m_engine || m_engine->RegisterCallback([this](int c, int code, const std::string& t) {
                OnEngineEvent(c, code, t);
            }) < 0) {
            sip_log("linphone_core_ZUV_register_callback Failed\n");
            result = -1;
        }
        if (!m_engine || m_engine->Init() < 0) {
            sip_log("linphone_core_engine_init failure\n");
            result = -1;
        }
        sip_log("linphone_core_engine_init ok\n");
        std::string engineVersion;
        if (m_engine)
            m_engine->GetVersion(&engineVersion);
        SipClientInfo info = SipMakeClientInfo("windows", brandid, cversion, engineVersion.c_str());
        if (m_core->Init(info) != 0)
            result = -1;
        sip_log("linphonec_init is OK!!\n");
        m_idleThread = std::jthread([this](std::stop_token st) { IdleLoop(st); });
        sip_log("start_thread is OK!!\n");
        return result;
    }

    void Terminate()
    {
        sip_log("Terminating...\n");
        if (m_eventThread.joinable()) {
            m_eventThread.request_stop();
            m_queueCv.notify_all();
            m_eventThread.join();
        }
        if (m_idleThread.joinable()) {
            m_idleThread.request_stop();
            m_idleThread.join();
        }
        // An engine that was never ready keeps its callback past its Uninit: drop it, so
        // that no media event reaches this object once it is gone.
        if (m_engine)
            m_engine->RegisterCallback(nullptr);
        if (m_core)
            m_core->Uninit();
        if (m_mediaLayerUp) {
            m_mediaLayerUp = false;
            media::ms_exit();
        }
        std::lock_guard<std::mutex> g(m_queueLock);
        m_queue.clear();
    }

    CallCore* Core() { return m_core.get(); }

    // CallCoreListener: called under the core's call mutex; only queues.
    void DisplayStatus(const std::string& text, int code) override
    {
        ZuvEvent e;
        bool connected = false;
        if (!ZuvMapStatus(text, code, &e, &connected))
            return;
        if (connected && m_engine)
            m_engine->SetState(4);
        Push(std::move(e));
    }

    void CallStateChanged(int state, const std::string& message) override
    {
        if (state == 17)
            DisplayStatus(message, 200);
    }

    void Push(ZuvEvent e)
    {
        {
            std::lock_guard<std::mutex> g(m_queueLock);
            m_queue.push_back(std::move(e));
        }
        m_queueCv.notify_one();
    }

private:
    void OnEngineEvent(int category, int code, const std::string& text)
    {
        ZuvEvent e;
        e.code = code;
        e.text = text.substr(0, kZuvEventTextMax);
        switch (category) {
        case kMediaEventRtpTimeout:
            e.type = kZuvCallEnded;
            e.code = 2;
            e.fromMedia = true;
            break;
        case kMediaEventUplinkSinglePass:
            sip_log("%s\n", text.c_str());
            e.type = kZuvUplinkSinglePass;
            break;
        case kMediaEventRtpSinglePass:
            sip_log("%s\n", text.c_str());
            if (code == 9 && m_engine)
                m_engine->RestartAudio();
            e.type = kZuvRtpSinglePass;
            break;
        case kMediaEventQuality:
            sip_log("%s\n", text.c_str());
            e.type = kZuvQuality;
            break;
        case kMediaEventFirstRtp:
            e.type = kZuvCallProgress;
            e.code = 180;
            e.fromMedia = true;
            break;
        case kMediaEventFailureText:
            e.type = kZuvMediaFailure;
            break;
        default:
            sip_log("voe event [%s]!\n", text.c_str());
            return;
        }
        Push(std::move(e));
    }

    void IdleLoop(std::stop_token st)
    {
        // Call control runs when there is work: an event of the SIP stack, a
        // registration to send, a removed one to clear at its time. Between
        // them the thread sleeps; the stop wakes it.
        std::stop_callback wake(st, [this] { m_core->WakeIdle(); });
        while (!st.stop_requested()) {
            m_core->Iterate();
            if (st.stop_requested())
                break;
            m_core->WaitForWork(m_core->NextStepMs());
        }
        if (m_engine && m_engine->GetState() != 0)
            m_engine->Uninit();
        sip_log("idlecall thread end\n");
    }

    void EventLoop(std::stop_token st)
    {
        while (true) {
            ZuvEvent e;
            {
                std::unique_lock<std::mutex> l(m_queueLock);
                m_queueCv.wait(l, st, [this] { return !m_queue.empty(); });
                if (st.stop_requested())
                    break;
                e = std::move(m_queue.front());
                m_queue.pop_front();
            }
            if (e.type == kZuvCallEnded && e.code == 2) {
                // Ended before the application hears of it: a call it places in
                // answer to this event must not be the one terminated here.
                // The engine's time-out of a call already over ends nothing.
                if (!e.fromMedia || ZuvCallIsUp(m_sinkState)) {
                    m_core->TerminateAll();
                    sip_log("RTP recv timeout!!\n");
                }
            }
            Deliver(e);
        }
        sip_log("event thread end\n");
    }

    void Deliver(const ZuvEvent& e)
    {
        if (!m_state || (e.type > kZuvCallUpdated && e.type != kZuvCallPlaced))
            return;
        ZuvSinkAction a = ZuvSinkStep(e, &m_sinkState);
        if (a.callState)
            m_state(e.type, a.subState, e.text.c_str(), e.code);
        if (a.record) {
            std::string rec = e.type == kZuvCallEnded ? "(E)" + e.text : SipFlowRecordFailure(e.code, e.text);
            flow_buffer_append(rec.c_str(), rec.size());
            if (m_log) {
                std::string detail = SipFlowBufferInstance().Text();
                m_log(e.text.c_str(), detail.data(), a.logLevel);
            }
        }
        if (a.logOnly && m_log) {
            size_t colon = e.text.find(':');
            std::string summary = e.text.substr(0, colon);
            std::string detail = colon == std::string::npos ? "" : e.text.substr(colon + 1);
            m_log(summary.c_str(), detail.data(), a.logLevel);
        }
    }

    PhoneMediaEngine* m_engine;
    ZuvStateCallback m_state;
    ZuvLogCallback m_log;
    std::unique_ptr<CallCore> m_core;
    bool m_mediaLayerUp = false;  // ms_init done, ms_exit owed
    std::mutex m_queueLock;
    std::condition_variable_any m_queueCv;
    std::deque<ZuvEvent> m_queue;  // events in the order they were produced
    int m_sinkState = 0;           // event thread only
    std::jthread m_eventThread;
    std::jthread m_idleThread;
};

// API state. The callbacks and the engine are set before Zuv_init and read by
// its threads; the phone object itself is created and destroyed by the caller
// of Zuv_init and Zuv_uninit (the UI thread).
std::mutex g_apiLock;
PhoneMediaEngine* g_engine = nullptr;
ZuvStateCallback g_state = nullptr;
ZuvLogCallback g_log = nullptr;
ZuvNetwork g_network;
std::unique_ptr<ZuvPhone> g_phone;

void ArgError(const char* summary, const char* detail)
{
    if (g_log) {
        std::string d = detail;
        g_log(summary, d.data(), 4);
    }
}

} // namespace

void Zuv_set_network(const ZuvNetwork& network)
{
    std::lock_guard<std::mutex> g(g_apiLock);
    g_network = network;
}

int Zuv_load_media_engine(PhoneMediaEngine* engine)
{
    if (!engine)
        return -1;
    std::lock_guard<std::mutex> g(g_apiLock);
    g_engine = engine;
    return 0;
}

int Zuv_unload_media_engine()
{
    std::lock_guard<std::mutex> g(g_apiLock);
    g_engine = nullptr;
    return 0;
}

int Zuv_callback_register(ZuvStateCallback callback)
{
    if (!callback)
        return -1;
    std::lock_guard<std::mutex> g(g_apiLock);
    g_state = callback;
    return 0;
}

int Zuv_log_callback_register(ZuvLogCallback callback)
{
    if (!callback)
        return -1;
    std::lock_guard<std::mutex> g(g_apiLock);
    g_log = callback;
    return 0;
}

int Zuv_init(int, const char*, const char* brandid, const char* cversion)
{
    std::lock_guard<std::mutex> g(g_apiLock);
    if (g_phone)
        return 0;
    g_phone = std::make_unique<ZuvPhone>(g_engine, g_state, g_log, g_network);
    return g_phone->Start(brandid, cversion);
}

int Zuv_uninit()
{
    std::unique_ptr<ZuvPhone> phone;
    {
        std::lock_guard<std::mutex> g(g_apiLock);
        phone = std::move(g_phone);
    }
    if (phone) {
        phone->Core()->TerminateAll();
        phone->Terminate();
    }
    return 0;
}

int Zuv_register(const char* server, const char* uid, const char* password, const char* display_name,
                 unsigned char do_register)
{
    flow_buffer_reset();
    std::lock_guard<std::mutex> g(g_apiLock);
    // The argument named is the last one missing, as the checks run server, uid, password.
    const char* nullName = nullptr;
    if (!password)
        nullName = "password is NULL";
    else if (!uid)
        nullName = "uid is NULL";
    else if (!server)
        nullName = "server is NULL";
    if (nullName) {
        ArgError(nullName, "must have a valid value");
        return -1;
    }
    const char* empty = !*password ? "password is a space string" : !*uid ? "uid is a space string"
                                                                           : !*server ? "server is a space string" : nullptr;
    if (empty) {
        ArgError(empty, "must have a valid value");
        return -1;
    }
    std::string u = std::string(uid).substr(0, 20);
    std::string pw = std::string(password).substr(0, 63);
    std::string name = display_name ? std::string(display_name).substr(0, 63) : u;
    std::string srv = server;
    std::string host = srv.substr(0, srv.find(':'));
    if (host.empty()) {
        ArgError("invalid server", "domain must like ip:port");
        return -1;
    }
    if (!g_phone)
        return -1;
    std::string identity = "\"" + name + "\"<sip:" + u + "@" + srv + ">";
    return g_phone->Core()->SetupRegistration("sip:" + srv, identity, u, pw, host, do_register != 0);
}

int Zuv_unregister()
{
    flow_buffer_reset();
    std::lock_guard<std::mutex> g(g_apiLock);
    if (!g_phone)
        return 0;
    g_phone->Core()->TerminateAll();
    return g_phone->Core()->UnregisterAll();
}

int Zuv_call(const char* number)
{
    flow_buffer_reset();
    if (!number)
        return -1;
    std::lock_guard<std::mutex> g(g_apiLock);
    if (g_phone) {
        ZuvEvent placed;
        placed.type = kZuvCallPlaced;
        g_phone->Push(std::move(placed));
        g_phone->Core()->PlaceCall(number);
    }
    return 0;
}

int Zuv_hangup_call()
{
    std::lock_guard<std::mutex> g(g_apiLock);
    if (g_phone)
        g_phone->Core()->TerminateAll();
    return 0;
}

int Zuv_send_dtmf(char key)
{
    std::lock_guard<std::mutex> g(g_apiLock);
    return g_engine ? g_engine->SendDtmf(key) : -1;
}

int Zuv_record_start(const char* path, int type)
{
    std::lock_guard<std::mutex> g(g_apiLock);
    return g_engine && path ? g_engine->StartRecord(path, type) : -1;
}

int Zuv_record_stop()
{
    std::lock_guard<std::mutex> g(g_apiLock);
    return g_engine ? g_engine->StopRecord() : -1;
}

int Zuv_get_version(char* buf)
{
    std::lock_guard<std::mutex> g(g_apiLock);
    if (!g_engine || !buf)
        return -1;
    std::string v;
    int r = g_engine->GetVersion(&v);
    std::snprintf(buf, 64, "%s", v.c_str());
    return r;
}

int Zuv_sip_port()
{
    std::lock_guard<std::mutex> g(g_apiLock);
    return g_phone ? g_phone->Core()->SipPort() : 0;
}

int Zuv_current_call_state()
{
    std::lock_guard<std::mutex> g(g_apiLock);
    return g_phone ? g_phone->Core()->CurrentCallState() : -1;
}
