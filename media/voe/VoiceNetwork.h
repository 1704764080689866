// Network extras of a channel: the packet time-out and liveness notices,
// datagrams sent on the RTP socket, and a hook before each send.
#pragma once

#include "media/voe/VoiceTypes.h"

namespace voe {

class VoiceNetwork {
public:
    virtual ~VoiceNetwork() = default;
    // After seconds without packets on a connected channel the observer
    // gets 8035; after 3 s, once per silence, 8041.
    virtual int SetPacketTimeoutNotification(int channel, bool enable, int seconds = 2) = 0;
    // A connected channel starts watching for packets from now.
    virtual int SetConnectStatus(int channel, bool connected) = 0;
    // Sends bytes as they are to the send destination, from the RTP socket
    // (or the RTCP socket); transmitted gets the bytes sent.
    virtual int SendUDPPacket(int channel, const void* data, unsigned length, int& transmitted, bool use_rtcp_socket = false) = 0;
    // The hook sees every RTP packet of the channel before it is sent.
    virtual int RegisterSendHook(int channel, SendHook& hook) = 0;
    virtual int DeRegisterSendHook(int channel) = 0;
    // Mode 1 sends the packets of every channel of the engine with the
    // compact header (CompactHeader.h); any other mode, full RTP headers.
    virtual int SetPacketMode(int channel, int mode) = 0;
};

} // namespace voe
