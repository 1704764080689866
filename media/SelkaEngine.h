// The media engine call control loads: it keeps no state of its own and
// works on the process's Conductor, answering fixed values while there is none.
#pragma once

#include "media/MediaEngineInterface.h"

namespace qo_media_engine {

class ConductorRuntime;

class SelkaEngine : public MediaEngineInterface {
public:
    // runtime: the process's by default; tests pass their own.
    explicit SelkaEngine(ConductorRuntime* runtime = nullptr);

    int Init() override;
    int Uninit() override;
    int RegisterCallback(const MediaEventCallback* callback) override;
    int StartAudio(const MediaStreamInfo* info) override;
    int StopAudio() override;
    int StartVideo(const MediaStreamInfo* info) override;
    int StopVideo() override;
    int StartRecord(const char* path, int type) override;
    int StopRecord() override;
    bool HasChannel() override;
    // Not one of the interface's operations: false while the Conductor runs
    // on the voice engine's null device; true without a Conductor.
    bool HasSoundDevice();
    int SendDtmf(char key) override;
    int SetMicMute(int mute) override;
    int SetLoudspeaker(int on) override;
    int SetTraceFilter(unsigned mask) override;
    int GetVersion(char* buffer) override;
    int GetState() override;
    void SetState(int state) override;
    int IsCodecSupported(const char* codec, int byNumber) override;
    int GetCodecList(CodecList* list) override;
    int SetTraceFile(const char* file) override;
    int GetNetworkStatistics(CallStatistics* stats) override;
    int GetRtt() override;
    int SelectRttSlot(int slot) override;
    int SetPlayoutOnStart(int on) override;
    int RestartAudio() override;
    int GetMediaConfig(NetworkFlags* network, int32_t* reserved, AudioSwitches* audio, RtpSettings* rtp) override;
    int SetMediaConfig(const NetworkFlags* network, const int32_t* reserved, const AudioSwitches* audio,
                       const RtpSettings* rtp) override;
    int SetAudioDevice(int recordingIndex, int playoutIndex) override;
    int SetSpeakerVolume(unsigned volume) override;
    int SetMicVolume(unsigned volume) override;
    int PlayFile(const char* file, int format) override;
    int StopPlayFile(int flag) override;
    int NotSupported(long a, long b, long c, long d) override;
    int NoOperation() override;
    ~SelkaEngine() override;

private:
    ConductorRuntime* m_rt; // not owned
    bool m_initialised = false; // an Init not yet matched by Uninit or the destructor
};

} // namespace qo_media_engine
