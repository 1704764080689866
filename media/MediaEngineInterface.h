// What call control drives: the media engine's operations, in the fixed order
// of their slots, and the records that cross them. The only implementation is
// SelkaEngine (SelkaEngine.h); every operation works on the process's
// Conductor and answers a fixed value while there is none.
#pragma once

#include "media/MediaEvent.h"

#include <cstdint>

namespace qo_media_engine {

// One stream to start; call control fills it on the stack.
struct MediaStreamInfo {
    int32_t payload_type = -1;    // RTP payload type of the send codec
    char remote_ip[32] = {};      // far end's RTP address, dotted text
    int32_t remote_rtp_port = 0;  // far end's RTP port
    int32_t local_rtp_port = 0;   // 0: the engine chooses its port
    uint8_t no_dtx = 0;           // 1: the codec's silence scheme was refused (G.729 "annexb=no"): send every frame
    uint8_t video = 0;            // caller's flag for a video start
};

using MediaEventCallback = media::MediaEventCallback;

// One codec row as GetCodecList gives it.
struct CodecDescription {
    int32_t payload_type = 0;
    char name[32] = {};
    int32_t sampling_rate = 0; // Hz
    int32_t packet_size = 0;   // samples
    int32_t channels = 0;
    int32_t bit_rate = 0;      // bit/s
};

struct CodecListRow {
    CodecDescription codec;
    int32_t enabled = 0; // always 1
};

constexpr int kCodecListRows = 20;

struct CodecList {
    int32_t count = 0;
    CodecListRow rows[kCodecListRows];
};

struct StatisticsGroup {
    int32_t valid = 0;
    int32_t count = 0;
    double sum = 0, average = 0, minimum = 0, maximum = 0, last = 0;
};

// Groups in this order: MOS, round trip (ms), loss (%), burst ratio, codec impairment.
struct CallStatistics {
    StatisticsGroup mos;
    StatisticsGroup rtt;
    StatisticsGroup loss;
    StatisticsGroup burst;
    StatisticsGroup ie;
};

// Read and written as one 32-bit word.
struct NetworkFlags {
    uint8_t packet_mode = 0;
    uint8_t reserved1 = 0;
    uint8_t reserved2 = 0;
    uint8_t call_statistics = 1;
};
static_assert(sizeof(NetworkFlags) == 4);

struct AudioSwitches {
    uint8_t echo_cancellation = 1;
    uint8_t gain_control = 1;
    uint8_t noise_suppression = 1;
    uint8_t rx_gain_control = 0;
    uint8_t rx_noise_suppression = 0;
};
static_assert(sizeof(AudioSwitches) == 5);

struct RtpSettings {
    int32_t rtp_timeout_s = 20;   // seconds without RTP before the call is hung up
    int32_t fix_low_payload = 0;  // fixed low bit rate and long packets
};

// Pending-configuration bits.
constexpr int kPendingAudio = 1;
constexpr int kPendingRtp = 4;
constexpr int kPendingNetwork = 8;

class MediaEngineInterface {
public:
    virtual int Init() = 0;
    virtual int Uninit() = 0;
    virtual int RegisterCallback(const MediaEventCallback* callback) = 0;
    virtual int StartAudio(const MediaStreamInfo* info) = 0;
    virtual int StopAudio() = 0;
    virtual int StartVideo(const MediaStreamInfo* info) = 0;
    virtual int StopVideo() = 0;
    virtual int StartRecord(const char* path, int type) = 0;
    virtual int StopRecord() = 0;
    virtual bool HasChannel() = 0;
    virtual int SendDtmf(char key) = 0;
    virtual int SetMicMute(int mute) = 0;
    virtual int SetLoudspeaker(int on) = 0;
    virtual int SetTraceFilter(unsigned mask) = 0;
    // buffer: at least 12 bytes.
    virtual int GetVersion(char* buffer) = 0;
    virtual int GetState() = 0;
    virtual void SetState(int state) = 0;
    virtual int IsCodecSupported(const char* codec, int byNumber) = 0;
    virtual int GetCodecList(CodecList* list) = 0;
    virtual int SetTraceFile(const char* file) = 0;
    virtual int GetNetworkStatistics(CallStatistics* stats) = 0;
    virtual int GetRtt() = 0;
    virtual int SelectRttSlot(int slot) = 0;
    virtual int SetPlayoutOnStart(int on) = 0;
    virtual int RestartAudio() = 0;
    virtual int GetMediaConfig(NetworkFlags* network, int32_t* reserved, AudioSwitches* audio, RtpSettings* rtp) = 0;
    virtual int SetMediaConfig(const NetworkFlags* network, const int32_t* reserved, const AudioSwitches* audio,
                               const RtpSettings* rtp) = 0;
    virtual int SetAudioDevice(int recordingIndex, int playoutIndex) = 0;
    virtual int SetSpeakerVolume(unsigned volume) = 0;
    virtual int SetMicVolume(unsigned volume) = 0;
    virtual int PlayFile(const char* file, int format) = 0;
    virtual int StopPlayFile(int flag) = 0;
    virtual int NotSupported(long a, long b, long c, long d) = 0;
    virtual int NoOperation() = 0;
    virtual ~MediaEngineInterface() = default;
};

} // namespace qo_media_engine
