// Telephone events (RFC 4733) sent out of band.
#pragma once

namespace voe {

class VoiceDtmf {
public:
    virtual ~VoiceDtmf() = default;
    // event 0-16; length in ms (100-2000); attenuation in dB (0-36). Voice
    // packets pause while the event is sent. Only out of band is supported.
    virtual int SendTelephoneEvent(int channel, int event, bool out_of_band = true, int length_ms = 160,
                                   int attenuation_db = 10) = 0;
    virtual int SetSendTelephoneEventPayloadType(int channel, unsigned char type) = 0;
    virtual int GetSendTelephoneEventPayloadType(int channel, unsigned char& type) = 0;
    // The last event received on the channel (-1 when none) and how many
    // distinct events arrived.
    virtual int GetLastReceivedTelephoneEvent(int channel, int& event, int& count) = 0;
};

} // namespace voe
