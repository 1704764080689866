// The SDP offer/answer of a call: answering the far end's offer, and reading
// the far end's answer to ours.
#pragma once

#include "src/sip/SipSdp.h"

// Same encoding name (any case; a local "G729" also takes "G729A") and clock
// rate; for H264 also the same packetization-mode.
bool SipPayloadMatches(const SdpPayload& local, const SdpPayload& remote);

// Answer to an offer (incoming call): per offered stream the local one of the
// same protocol and type (RTP/SAVP falls back to RTP/AVP), else declined with
// port 0; payloads in the offer's order with the offerer's numbers; with
// oneMatchingCodec only the first match besides telephone-event stays;
// direction mirrored; a stream left with no payload, or telephone-event first, gets port 0.
MediaDescription SipAnswerOffer(const MediaDescription& local, const MediaDescription& offer,
                                bool oneMatchingCodec = true);

// Result of our offer and the far end's answer (outgoing call): the answered
// address and port, the answered payloads we know (both numbers kept when they
// differ), our payloads the answer left out kept for receiving only; the
// direction is this side's.
MediaDescription SipReadAnswer(const MediaDescription& local, const MediaDescription& answer);

// True when the result's audio stream has a port and a payload other than telephone-event.
bool SipHasUsableAudio(const MediaDescription& result);

// True when format parameters (one payload's, or several joined by ';') say
// "annexb=no": the G.729 stream carries no silence descriptors, so silence is
// sent as ordinary frames.
bool SilenceFramesRefused(const std::string& fmtp);
