/*
 * Adapts call control's PhoneMediaEngine seam onto the SelkaEngine, copying each request into the
 * engine's own record and forwarding it. Events reach call control through one process-wide
 * callback slot. RegisterCallback stores the std::function there and gives the engine a plain
 * function that reads the slot under the lock. Uninit and destruction empty the slot, and
 * MediaBridgeEngineOf unwraps a seam by dynamic cast.
 */
#include "src/sip/MediaBridge.h"

#include "media/SelkaEngine.h"

#include <cstring>
#include <mutex>

namespace {

// The engine reports through a plain function; the one bridge of the process
// keeps call control's callback here. Delivery holds the lock, so clearing it
// waits for an event being delivered.
std::mutex g_callbackLock;
MediaEventCallback g_callback;

void DeliverEngineEvent(int category, int code, const char* text)
{
    std::lock_guard lock(g_callbackLock);
    // A null text from the engine is passed on as an empty string, because the callback takes a
    // std::string reference.
    if (g_callback) g_callback(category, code, text ? text : "");
}

class MediaBridgeEngine : public PhoneMediaEngine {
public:
    explicit MediaBridgeEngine(qo_media_engine::ConductorRuntime* runtime) : m_engine(runtime) {}
    // Empties the slot even when Uninit was never called, so later deliveries find no callback.
    ~MediaBridgeEngine() override { DropCallback(); }

    qo_media_engine::SelkaEngine& Engine() { return m_engine; }

    int Init() override { return m_engine.Init(); }

    int Uninit() override
    {
        int r = m_engine.Uninit(); // the last release joins the event delivery
        // The slot is cleared only after the engine's Uninit, so events delivered while the engine
        // shuts down still reach the callback.
        DropCallback();
        return r;
    }

    int RegisterCallback(MediaEventCallback callback) override
    {
        {
            std::lock_guard lock(g_callbackLock);
            // The callback is stored before the engine registration, so the first event delivered
            // already finds it.
            g_callback = std::move(callback);
        }
        qo_media_engine::MediaEventCallback record;
        record.fn = DeliverEngineEvent;
        return m_engine.RegisterCallback(&record);
    }

    int StartAudio(const MediaStreamInfo& info) override
    {
        qo_media_engine::MediaStreamInfo record;
        record.payload_type = info.payloadType;
        // Copies at most the buffer size minus one, so a longer address is cut short.
        std::strncpy(record.remote_ip, info.remoteIp.c_str(), sizeof record.remote_ip - 1);
        record.remote_rtp_port = info.remoteRtpPort;
        // The port the call's SDP advertised: the far end sends there.
        record.local_rtp_port = info.localRtpPort;
        // The engine's flag is inverted: silenceScheme false, meaning the session refused silence
        // frames, gives no_dtx 1.
        record.no_dtx = info.silenceScheme ? 0 : 1;
        return m_engine.StartAudio(&record);
    }

    int StopAudio() override { return m_engine.StopAudio(); }
    int StartRecord(const std::string& path, int type) override { return m_engine.StartRecord(path.c_str(), type); }
    int StopRecord() override { return m_engine.StopRecord(); }
    int SendDtmf(char key) override { return m_engine.SendDtmf(key); }

    int GetVersion(std::string* version) override
    {
        char buf[12];
        int r = m_engine.GetVersion(buf);
        // The length is bounded by the buffer, so a result that fills all 12 bytes with no
        // terminator is taken whole rather than read past.
        if (version) version->assign(buf, strnlen(buf, sizeof buf));
        return r;
    }

    int GetState() override { return m_engine.GetState(); }

    int SetState(int state) override
    {
        m_engine.SetState(state);
        // The engine's result is not passed on, and this always returns 0.
        return 0;
    }

    bool IsCodecSupported(const std::string& encodingName) override
    {
        // Only an engine result of exactly 1 counts as supported.
        return m_engine.IsCodecSupported(encodingName.c_str(), 0) == 1;
    }

    int SetPlayoutOnStart(int on) override { return m_engine.SetPlayoutOnStart(on); }
    int RestartAudio() override { return m_engine.RestartAudio(); }
    bool HasSoundDevice() override { return m_engine.HasSoundDevice(); }

private:
    static void DropCallback()
    {
        std::lock_guard lock(g_callbackLock);
        g_callback = nullptr;
    }

    qo_media_engine::SelkaEngine m_engine;
};

} // namespace

std::unique_ptr<PhoneMediaEngine> MakeMediaBridgeEngine(qo_media_engine::ConductorRuntime* runtime)
{
    return std::make_unique<MediaBridgeEngine>(runtime);
}

qo_media_engine::MediaEngineInterface* MediaBridgeEngineOf(PhoneMediaEngine* seam)
{
    auto* bridge = dynamic_cast<MediaBridgeEngine*>(seam);
    return bridge ? &bridge->Engine() : nullptr;
}
