// Engine start and stop, channels, sockets and the start and stop of
// sending, receiving and playout.
#pragma once

#include "media/voe/VoiceTypes.h"

namespace voe {

class VoiceBase {
public:
    virtual ~VoiceBase() = default;
    virtual int RegisterVoiceEngineObserver(VoiceEngineObserver& observer) = 0;
    virtual int DeRegisterVoiceEngineObserver() = 0;
    // 0 ready, 2 the microphone failed, 4 the speaker failed, -1 failure.
    // A machine without a sound server runs on the Null device.
    virtual int Init() = 0;
    virtual int Terminate() = 0;
    // A channel number, or -1.
    virtual int CreateChannel() = 0;
    virtual int DeleteChannel(int channel) = 0;
    // Binds the channel's RTP socket (and RTCP on port + 1 when rtcp_port is
    // -1). Port 0 lets the system choose; GetLocalReceiver tells which.
    // ip: local address to bind, null for every interface.
    virtual int SetLocalReceiver(int channel, int port, int rtcp_port = -1, const char* ip = nullptr) = 0;
    virtual int GetLocalReceiver(int channel, int& port) = 0;
    // source_port is not supported and must be -1; rtcp_port -1 is port + 1.
    virtual int SetSendDestination(int channel, int port, const char* ip, int source_port = -1, int rtcp_port = -1) = 0;
    virtual int StartReceive(int channel) = 0;
    virtual int StopListen(int channel) = 0;
    virtual int StartPlayout(int channel) = 0;
    virtual int StopPlayout(int channel) = 0;
    virtual int StartSend(int channel) = 0;
    virtual int StopSend(int channel) = 0;
    // The code of the last failure on any thread (8000s), 0 when none.
    virtual int LastError() = 0;
};

} // namespace voe
