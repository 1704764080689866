/*
 * Tests building the local SDP offer, reading SDP text, and the offer/answer rules.
 * SipBuildCodecList keeps the profile's codecs that a CodecSupport engine reports, and
 * SipLocalDescription puts them in one stream with an address and port. SdpWrite and SdpRead turn
 * a MediaDescription into text and back. SipAnswerOffer answers a far-end offer against the local
 * description, SipReadAnswer merges the far end's answer with it, and SipHasUsableAudio says
 * whether the result carries speech.
 */
#include "src/sip/SipCodecs.h"
#include "src/sip/SipOfferAnswer.h"
#include "src/sip/SipSdp.h"

#include <gtest/gtest.h>

#include <set>
#include <strings.h>

namespace {

// The media engine's supported-codec query, faked.
struct FakeEngine : CodecSupport {
    // Names match without regard to case, so "amr" stands for AMR.
    std::set<std::string> supported;
    bool IsCodecSupported(const std::string& name) const override
    {
        for (const auto& s : supported)
            if (strcasecmp(s.c_str(), name.c_str()) == 0)
                return true;
        return false;
    }
};

FakeEngine AllCodecs()
{
    FakeEngine e;
    // Every codec the profile uses: the audio ones and VP8 for video.
    e.supported = {"SILK", "AMR", "G729", "telephone-event", "VP8"};
    return e;
}

// Keeps the m= and a= lines of SDP text in their order; each line is taken to end in CRLF, as
// SdpWrite writes them.
std::vector<std::string> MediaLines(const std::string& sdp)
{
    std::vector<std::string> out;
    size_t p = 0;
    while (p < sdp.size()) {
        size_t e = sdp.find("\r\n", p);
        std::string line = sdp.substr(p, e - p);
        if (line.rfind("m=", 0) == 0 || line.rfind("a=", 0) == 0)
            out.push_back(line);
        p = e + 2;
    }
    return out;
}

TEST(SipCodecs, OfferListsTheProfileCodecsInPreferenceOrder)
{
    FakeEngine engine = AllCodecs();
    // Audio comes in the order SILK 106, AMR 107, G729 18, then telephone-event 101, which is
    // listed but not enabled. Video holds only VP8 as 120.
    auto audio = SipBuildCodecList(false, engine);
    ASSERT_EQ(audio.size(), 4u);
    EXPECT_EQ(audio[0].number, 106);
    EXPECT_EQ(audio[1].number, 107);
    EXPECT_EQ(audio[2].number, 18);
    EXPECT_EQ(audio[3].number, 101);
    EXPECT_FALSE(audio[3].enabled);
    auto video = SipBuildCodecList(true, engine);
    ASSERT_EQ(video.size(), 1u);
    EXPECT_EQ(video[0].number, 120);

    // The disabled telephone-event still appears in the m= line and gets its rtpmap and fmtp.
    std::string sdp = SdpWrite(SipLocalDescription("192.168.7.9", 15004, audio));
    EXPECT_EQ(MediaLines(sdp), (std::vector<std::string>{
                                   "m=audio 15004 RTP/AVP 106 107 18 101",
                                   "a=rtpmap:106 SILK/8000",
                                   "a=rtpmap:107 AMR/8000",
                                   "a=rtpmap:18 G729/8000",
                                   "a=fmtp:18 annexb=no",
                                   "a=rtpmap:101 telephone-event/8000",
                                   "a=fmtp:101 0-11",
                               }));
    EXPECT_NE(sdp.find("c=IN IP4 192.168.7.9\r\n"), std::string::npos);
    // No second c= line: the stream's address is the session's.
    EXPECT_EQ(sdp.find("c=", sdp.find("c=") + 1), std::string::npos);
}

TEST(SipCodecs, CodecsTheEngineLacksAreNotOffered)
{
    FakeEngine engine;
    // SILK is missing, so 106 is left out and the rest keep their order.
    engine.supported = {"amr", "G729", "telephone-event"};
    std::string sdp = SdpWrite(SipLocalDescription("10.0.0.1", 15006, SipBuildCodecList(false, engine)));
    EXPECT_EQ(MediaLines(sdp).front(), "m=audio 15006 RTP/AVP 107 18 101");
}

TEST(SipSdp, ReadBackWhatWasWrittenAndSkipsWhatItCannotRead)
{
    // The audio stream has its own c= line, a bandwidth, an unreadable ptime, a direction and a
    // crypto line. The video stream has port 0.
    std::string text = "v=0\r\no=x 1 1 IN IP4 1.2.3.4\r\ns=-\r\nc=IN IP4 1.2.3.4\r\nt=0 0\r\n"
                       "m=audio 4000 RTP/AVP 0 18 96 97\r\nc=IN IP4 5.6.7.8\r\nb=AS:64\r\n"
                       "a=rtpmap:97 AMR/8000/1\r\na=fmtp:18 annexb=yes\r\na=ptime:xx\r\na=sendonly\r\n"
                       "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:abc\r\n"
                       "m=video 0 RTP/AVP 120\r\na=rtpmap:120 VP8/90000\r\n";
    MediaDescription md;
    ASSERT_EQ(SdpRead(text, &md), 0);
    EXPECT_EQ(md.address, "1.2.3.4");
    ASSERT_EQ(md.streams.size(), 2u);
    const SdpStream& a = md.streams[0];
    // The stream's c= line overrides the session's 1.2.3.4.
    EXPECT_EQ(a.address, "5.6.7.8");
    EXPECT_EQ(a.port, 4000);
    EXPECT_EQ(a.bandwidth, 64);
    // ptime:xx cannot be read, so ptime stays 0 and the read as a whole still succeeds.
    EXPECT_EQ(a.ptime, 0);
    EXPECT_EQ(a.direction, SdpDirection::SendOnly);
    // 96 has no rtpmap and no static meaning: dropped.
    ASSERT_EQ(a.payloads.size(), 3u);
    // Payload 0 has no rtpmap but a static name, PCMU. Payload 18 takes its fmtp, and 97 its name,
    // from the attributes.
    EXPECT_EQ(a.payloads[0].name, "PCMU");
    EXPECT_EQ(a.payloads[1].fmtp, "annexb=yes");
    EXPECT_EQ(a.payloads[2].name, "AMR");
    EXPECT_EQ(md.streams[1].type, "video");
    // Text with no SDP lines is refused with -1.
    EXPECT_EQ(SdpRead("garbage", &md), -1);

    MediaDescription round;
    // Writing the local offer and reading it back keeps all four payloads and the fmtp of 101.
    ASSERT_EQ(SdpRead(SdpWrite(SipLocalDescription("9.9.9.9", 15010, SipBuildCodecList(false, AllCodecs()))), &round), 0);
    ASSERT_EQ(round.streams.size(), 1u);
    EXPECT_EQ(round.streams[0].payloads.size(), 4u);
    EXPECT_EQ(round.streams[0].payloads[3].fmtp, "0-11");
}

MediaDescription Offer(const std::string& mline, const std::string& attrs)
{
    MediaDescription md;
    EXPECT_EQ(SdpRead("v=0\r\nc=IN IP4 7.7.7.7\r\n" + mline + "\r\n" + attrs, &md), 0);
    return md;
}

TEST(SipOfferAnswer, AnsweringOffers)
{
    MediaDescription local = SipLocalDescription("10.0.0.2", 15004, SipBuildCodecList(false, AllCodecs()));
    struct Case {
        const char* name;
        std::string mline, attrs;
        bool usable;
        std::vector<int> numbers;
        SdpDirection direction;
    };
    // The answer keeps the offerer's numbers. Only the first offered codec we have is kept, plus
    // telephone-event, and G729A is matched by our G729. Sendonly is answered recvonly, and
    // RTP/SAVP is answered from our RTP/AVP stream. When telephone-event comes first, the payloads
    // are kept but the audio is not usable.
    std::vector<Case> cases = {
        {"PCMU only: nothing in common", "m=audio 5000 RTP/AVP 0", "", false, {}, SdpDirection::SendRecv},
        {"G729A taken by our G729, offerer's numbers kept", "m=audio 5000 RTP/AVP 98 100",
         "a=rtpmap:98 G729A/8000\r\na=rtpmap:100 telephone-event/8000\r\n", true, {98, 100}, SdpDirection::SendRecv},
        {"one matching codec only, telephone-event stays", "m=audio 5000 RTP/AVP 18 107 101",
         "a=rtpmap:107 AMR/8000\r\na=rtpmap:101 telephone-event/8000\r\n", true, {18, 101}, SdpDirection::SendRecv},
        {"send-only is answered receive-only", "m=audio 5000 RTP/AVP 107", "a=rtpmap:107 AMR/8000\r\na=sendonly\r\n",
         true, {107}, SdpDirection::RecvOnly},
        {"telephone-event first declines the stream", "m=audio 5000 RTP/AVP 101 18",
         "a=rtpmap:101 telephone-event/8000\r\n", false, {101, 18}, SdpDirection::SendRecv},
        {"RTP/SAVP falls back to our RTP/AVP stream", "m=audio 5000 RTP/SAVP 18", "", true, {18},
         SdpDirection::SendRecv},
    };
    for (const auto& c : cases) {
        MediaDescription ans = SipAnswerOffer(local, Offer(c.mline, c.attrs));
        ASSERT_EQ(ans.streams.size(), 1u) << c.name;
        EXPECT_EQ(SipHasUsableAudio(ans), c.usable) << c.name;
        std::vector<int> numbers;
        for (const auto& p : ans.streams[0].payloads)
            numbers.push_back(p.number);
        EXPECT_EQ(numbers, c.numbers) << c.name;
        EXPECT_EQ(ans.streams[0].direction, c.direction) << c.name;
        if (c.usable) {
            // Only a usable answer is checked for the local port 15004.
            EXPECT_EQ(ans.streams[0].port, 15004) << c.name;
        }
    }
    // An offered stream we have nothing for is declined with port 0.
    MediaDescription ans = SipAnswerOffer(local, Offer("m=video 6000 RTP/AVP 120", "a=rtpmap:120 VP8/90000\r\n"));
    ASSERT_EQ(ans.streams.size(), 1u);
    // Port 0 declines the stream while keeping its place in the answer.
    EXPECT_EQ(ans.streams[0].port, 0);
}

TEST(SipOfferAnswer, ReadingTheAnswerToOurOffer)
{
    MediaDescription local = SipLocalDescription("10.0.0.2", 15004, SipBuildCodecList(false, AllCodecs()));
    // The far end answers AMR under 96 instead of our 107, and telephone-event under 101.
    MediaDescription result = SipReadAnswer(local, Offer("m=audio 7078 RTP/AVP 96 101", "a=rtpmap:96 AMR/8000\r\n"
                                                         "a=rtpmap:101 telephone-event/8000\r\n"));
    ASSERT_EQ(result.streams.size(), 1u);
    const SdpStream& st = result.streams[0];
    EXPECT_EQ(st.address, "7.7.7.7");
    EXPECT_EQ(st.port, 7078);
    ASSERT_GE(st.payloads.size(), 2u);
    EXPECT_EQ(st.payloads[0].number, 96);       // the far end's number is used to send
    EXPECT_EQ(st.payloads[0].localNumber, 107); // ours is kept too
    EXPECT_TRUE(SipHasUsableAudio(result));
    // SILK and G729, left out of the answer, stay for receiving only.
    int receiveOnly = 0;
    // Each payload counts 0 or 1 here.
    for (const auto& p : st.payloads)
        receiveOnly += p.receiveOnly;
    EXPECT_EQ(receiveOnly, 2);

    // Port 0 in the answer means the audio was declined; an answer with telephone-event alone
    // carries no speech.
    MediaDescription none = SipReadAnswer(local, Offer("m=audio 0 RTP/AVP 18", ""));
    EXPECT_FALSE(SipHasUsableAudio(none));
    MediaDescription onlyDtmf = SipReadAnswer(local, Offer("m=audio 7078 RTP/AVP 101", "a=rtpmap:101 telephone-event/8000\r\n"));
    EXPECT_FALSE(SipHasUsableAudio(onlyDtmf));
}

TEST(SipOfferAnswer, SilenceFramesRefusedOnlyByAnnexBNo)
{
    struct Case {
        const char* fmtp;
        bool refused;
    } cases[] = {
        {"annexb=no", true},        {"AnnexB = NO", true},   {"annexb=yes;annexb=no", true},
        {"bitrate=8;annexb=no", true}, {"annexb=yes", false}, {"", false},
        {"annexb=none", false},     {"xannexb=no", false},
    };
    // Key and value compare without regard to case, with spaces allowed around '='. Any annexb=no
    // among the ';'-separated parameters refuses. A different key or value, such as xannexb or
    // none, does not.
    for (const Case& c : cases)
        EXPECT_EQ(c.refused, SilenceFramesRefused(c.fmtp)) << c.fmtp;
}

} // namespace
