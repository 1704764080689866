// The push server's wire format: an 8-byte header and a payload.
//
//   byte 0, 1  0x20 0x01
//   byte 2     origin: 0x00 client, 0xC0 server answer, 0x06 pushed message
//   byte 3     type: 1 login (answer / pushed message), 2 heartbeat, 3 forced offline, 4 logout
//   byte 4, 5  0
//   byte 6, 7  payload length, 16-bit big-endian
//
// The login body is the compact JSON of the client information enciphered
// with RC4 under the push key; the login answer is RC4 of {"result": n};
// pushed messages are plain JSON. Everything here is pure and thread-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kPushHeaderSize = 8;       // bytes
inline constexpr size_t kPushMaxPayload = 0xFFFF;  // bytes: the length field's range
inline constexpr uint8_t kPushOriginClient = 0x00;
inline constexpr uint8_t kPushOriginServer = 0xC0;
inline constexpr uint8_t kPushOriginPushed = 0x06;
inline constexpr uint8_t kPushTypeLogin = 1;
inline constexpr uint8_t kPushTypeHeartbeat = 2;
inline constexpr uint8_t kPushTypeOffline = 3;
inline constexpr uint8_t kPushTypeLogout = 4;

// The default push key: 25 ASCII characters, used without a terminator. The
// key is a setting: tcp_start takes appconfig.ini [sysconfig] pc_push_key
// when it is there (the server must know the same key), else this default.
inline constexpr std::string_view kDefaultPushKey = "Rm8uQz3Lw+Ja5cBvN0tYe2Hs=";
// The key in use; the default until SetPushKey is given another.
std::string PushKey();
// An empty key goes back to the default.
void SetPushKey(std::string_view key);
// Enciphers (or deciphers) in place with the push key, from the keystream's start.
void PushCrypt(unsigned char* data, size_t length);

// A client packet (origin 0x00): header of that type and the payload's length,
// then the payload. Empty when the payload does not fit the length field.
std::string BuildPushPacket(uint8_t type, std::string_view payload = {});

// What the login body says besides the account.
struct PushClientInfo {
    std::string deviceId; // MAC address text "00-11-22-33-44-55"
    std::string brand;    // brand name given to tcp_start ("tarvo")
    std::string version;  // client version ("1.0.0")
};

// "tarvo" gives "2", "lumor" "5", "zq" "0"; any other brand "" (no brandid member).
std::string PushBrandId(std::string_view brand);
// The login body before enciphering: compact JSON, members in name order,
// ending in a line feed. Texts go in as their bytes (GBK).
std::string BuildPushLoginBody(const PushClientInfo& info, std::string_view uid, std::string_view password);
// The whole login packet: header type 1 and the enciphered body.
std::string BuildPushLoginPacket(const PushClientInfo& info, std::string_view uid, std::string_view password);

// The "result" of a deciphered login answer: -1 when the text is not JSON or
// its result is not an integer. `reason` gets the log text for a refusal.
int ParsePushLoginAnswer(std::string_view text, std::string& reason);

// Splits the received byte stream into packets by their length field, so
// that several packets in one receive, a packet spread over several receives
// and payloads of any length up to 65535 bytes each come out whole.
class PushPacketAssembler {
public:
    // Appends bytes; every packet now complete (header and payload) is appended
    // to `out`. False when the stream does not start with a packet mark: the
    // stream is out of step and the connection should be dropped; the buffer
    // is emptied then.
    bool Feed(const unsigned char* data, size_t length, std::vector<std::string>& out);
    void Reset() { m_buffer.clear(); }
    size_t Pending() const { return m_buffer.size(); }

private:
    std::string m_buffer; // bytes of the packet not yet complete
};
