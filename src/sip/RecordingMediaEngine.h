// A media engine that plays no audio and records every operation asked of it,
// for tests of call control and the facade.
// Tests raise media events with Emit, as the engine's event thread would.
#pragma once

#include "src/sip/PhoneMediaEngine.h"

#include <mutex>
#include <string>
#include <vector>

class RecordingMediaEngine : public PhoneMediaEngine {
public:
    int Init() override;
    int Uninit() override;
    int RegisterCallback(MediaEventCallback callback) override;
    int StartAudio(const MediaStreamInfo& info) override;
    int StopAudio() override;
    int StartRecord(const std::string& path, int type) override;
    int StopRecord() override;
    int SendDtmf(char key) override;
    int GetVersion(std::string* version) override;
    int GetState() override;
    int SetState(int state) override;
    bool IsCodecSupported(const std::string& encodingName) override;
    int SetPlayoutOnStart(int on) override;
    int RestartAudio() override;

    // Raises one media event through the registered callback (any thread).
    void Emit(int category, int code, const std::string& text);

    std::vector<std::string> Calls() const;        // operation names in order
    std::vector<MediaStreamInfo> Starts() const;   // every StartAudio record
    bool Has(const std::string& call) const;
    void SetStateForTest(int state);
    int recordResult = 0;  // what StartRecord answers

private:
    void Note(const std::string& what);
    mutable std::mutex m_lock;
    std::mutex m_callbackLock;  // held while an event is delivered, so Uninit waits for it
    MediaEventCallback m_callback;
    std::vector<std::string> m_calls;
    std::vector<MediaStreamInfo> m_starts;
    int m_state = 0;
};
