/*
 * Builds and takes apart push server packets. PushCrypt ciphers payloads with a key held under a
 * lock. BuildPushPacket puts the 8-byte header in front of a payload. The login path makes compact
 * JSON, enciphers it, then wraps it in a type 1 packet. ParsePushLoginAnswer turns a deciphered
 * answer into its result code. PushPacketAssembler keeps the unfinished tail of the byte stream
 * between calls to Feed.
 */
#include "service/PushPacket.h"
#include "app/JsonText.h"

#include "store/rc4.h"

#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <sstream>

namespace {

std::mutex g_keyLock;
std::string g_key{kDefaultPushKey}; // guarded by g_keyLock

} // namespace

std::string PushKey()
{
    std::lock_guard<std::mutex> guard(g_keyLock);
    return g_key;
}

void SetPushKey(std::string_view key)
{
    std::lock_guard<std::mutex> guard(g_keyLock);
    // A string_view of the key is copied here, so the caller's storage need not outlive the call.
    g_key.assign(key.empty() ? kDefaultPushKey : key);
}

void PushCrypt(unsigned char* data, size_t length)
{
    // The key is copied under the lock and ciphering runs outside it. Each call starts the
    // keystream again, so the same call both enciphers and deciphers one whole body.
    const std::string key = PushKey();
    rc4_crypt(reinterpret_cast<const unsigned char*>(key.data()), data, length, key.size());
}

std::string BuildPushPacket(uint8_t type, std::string_view payload)
{
    // The length must fit two bytes: a 65536-byte payload gives an empty packet.
    if (payload.size() > kPushMaxPayload)
        return {};
    std::string packet(kPushHeaderSize, '\0');
    // Bytes 4 and 5 keep the zero that the string was filled with.
    packet[0] = 0x20;
    packet[1] = 0x01;
    packet[2] = static_cast<char>(kPushOriginClient);
    packet[3] = static_cast<char>(type);
    // Big-endian length: a 300-byte payload gives byte 6 = 0x01 and byte 7 = 0x2C.
    packet[6] = static_cast<char>((payload.size() >> 8) & 0xFF);
    packet[7] = static_cast<char>(payload.size() & 0xFF);
    packet.append(payload);
    return packet;
}

std::string PushBrandId(std::string_view brand)
{
    if (brand == "tarvo")
        return "2";
    if (brand == "lumor")
        return "5";
    if (brand == "zq")
        return "0";
    return {};
}

std::string BuildPushLoginBody(const PushClientInfo& info, std::string_view uid, std::string_view password)
{
    Json::Value body(Json::objectValue);
    body["deviceid"] = info.deviceId;
    const std::string brandId = PushBrandId(info.brand);
    if (!brandId.empty())
        body["brandid"] = brandId;
    body["netmode"] = "0";
    body["pv"] = "0";
    body["v"] = info.version;
    // uid and password are views that may not end in a terminator, so their texts are built from
    // begin and end pointers.
    body["uid"] = Json::Value(uid.data(), uid.data() + uid.size());
    body["password"] = Json::Value(password.data(), password.data() + password.size());
    Json::Value root(Json::objectValue);
    root["body"] = body;

    // The compact writer of the old library: no blanks, members sorted (jsoncpp
    // keeps them so), bytes of the texts as they are, a final line feed.
    Json::StreamWriterBuilder builder;
    // An empty indentation gives the compact form with no line breaks.
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    std::ostringstream out;
    std::unique_ptr<Json::StreamWriter>(builder.newStreamWriter())->write(root, &out);
    // The line feed is added after the writer and counts in the enciphered length.
    out << '\n';
    return out.str();
}

std::string BuildPushLoginPacket(const PushClientInfo& info, std::string_view uid, std::string_view password)
{
    std::string body = BuildPushLoginBody(info, uid, password);
    // The body is enciphered before the header is made, so the header holds the length of the
    // enciphered bytes. RC4 keeps that the same as the plain body's length.
    PushCrypt(reinterpret_cast<unsigned char*>(body.data()), body.size());
    std::string packet = BuildPushPacket(kPushTypeLogin, body);
    // The body copy held the account's password; wipe it before it is freed.
    std::fill(body.begin(), body.end(), '\0');
    return packet;
}

int ParsePushLoginAnswer(std::string_view text, std::string& reason)
{
    reason.clear();
    Json::Value root;
    // The refusal reason holds the whole received text after the fixed prefix.
    if (!ReadJson(text, root) || !root.isObject()) {
        reason = "返回的不是json格式字符串" + std::string(text);
        return -1;
    }
    const Json::Value& result = root["result"];
    // A JSON object without an integer result gives -1 and leaves reason empty.
    if (!result.isInt())
        return -1;
    const int r = result.asInt();
    char line[128];
    // Codes 1 to 3 get their own reason text, and any other nonzero code the general one. In every
    // case the code itself is returned.
    switch (r) {
    case 0:
        return 0;
    case 1:
        snprintf(line, sizeof line, "错误码%d:业务码/功能码不存在", r);
        break;
    case 2:
        snprintf(line, sizeof line, "错误码%d:参数格式不正确或缺少参数", r);
        break;
    case 3:
        snprintf(line, sizeof line, "错误码%d:服务器处理异常", r);
        break;
    default:
        snprintf(line, sizeof line, "其他错误码%d,看文档...", r);
        break;
    }
    reason = line;
    return r;
}

bool PushPacketAssembler::Feed(const unsigned char* data, size_t length, std::vector<std::string>& out)
{
    m_buffer.append(reinterpret_cast<const char*>(data), length);
    size_t pos = 0;
    bool inStep = true;
    // Two bytes are enough to test the packet mark, so a bad start is caught before a whole header
    // has arrived.
    while (m_buffer.size() - pos >= 2) {
        const auto* p = reinterpret_cast<const unsigned char*>(m_buffer.data() + pos);
        if (p[0] != 0x20 || p[1] != 0x01) {
            inStep = false;
            break;
        }
        // A marked but incomplete header waits for the next Feed.
        if (m_buffer.size() - pos < kPushHeaderSize)
            break;
        const size_t payload = (static_cast<size_t>(p[6]) << 8) | p[7];
        if (m_buffer.size() - pos < kPushHeaderSize + payload)
            break;
        // Each packet is copied out with its header, so callers can read the origin and type
        // bytes.
        out.emplace_back(m_buffer, pos, kPushHeaderSize + payload);
        pos += kPushHeaderSize + payload;
    }
    // Out of step, every buffered byte is dropped. Packets already taken out in this call stay in
    // out.
    if (!inStep) {
        m_buffer.clear();
        return false;
    }
    // Only whole packets are removed. With one 11-byte packet followed by 5 bytes of the next, pos
    // is 11 and 5 bytes stay.
    m_buffer.erase(0, pos);
    return true;
}
