/*
 * Turns a task's own form parameters into a signed request address, sends it through the TaskRun
 * and reads the head of the JSON answer. SignedRequest hands TaskRun::Send a lambda that calls
 * BuildSignedUrl, which fills the common parameters through BuildCommonParams and signs their text
 * with the grant held in gValue.mSign. A 403 head makes TakeSignGrant write the answer's new grant
 * into gValue.mSign, and one more send follows, signed with that grant. The Json readers below
 * check a member's type before reading it, so a mistyped member reads as missing.
 */
#include "service/SignedRequest.h"
#include "app/JsonText.h"

#include "app/ZQValue.h"
#include "app/zqlog.h"
#include "app/zqutil.h"
#include "platform/Clock.h"
#include "store/request_sign.h"

#include <json/reader.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

namespace {

// Fallback nonces when no random source can be had.
std::atomic<int> gNonceCounter {0};

// Tick count plus a counter that returns to 0 after 10000 calls, so nonces made within one tick
// still differ: tick 5000 and counter 3 give "5003".
std::string FallbackNonce()
{
    int n = gNonceCounter.fetch_add(1);
    if (n >= 10000) {
        gNonceCounter.store(0);
        n = 0;
    }
    return std::to_string(platform::GetTickCount64() + static_cast<uint64_t>(n));
}

} // namespace

std::string MakeNonce()
{
    // std::random_device throws when no random source can be opened; the fallback then gives a
    // numeric nonce instead.
    try {
        std::random_device rd;
        uint32_t data1 = rd();
        uint32_t words = rd();
        char text[17];
        // An identifier's first three fields: 32 bits, 16 bits, 16 bits; the last in lower case.
        std::snprintf(text, sizeof text, "%08X%04X%04x", data1, words & 0xFFFFu, (words >> 16) & 0xFFFFu);
        return text;
    } catch (...) {
        return FallbackNonce();
    }
}

void BuildCommonParams(TRequestParams& params)
{
    std::map<std::string, std::string> common; // ordered byte-wise by name
    common["auth_type"] = params.authType;
    common["data"] = params.data;
    common["invitedby"] = gValue.mInvitedBy;
    // invitedway is "ad" whenever mInvitedFlag is "1", whatever mInvitedWay holds.
    common["invitedway"] = gValue.mInvitedFlag == "1" ? std::string("ad") : gValue.mInvitedWay;
    common["nonce"] = MakeNonce();
    common["pv"] = "mini";
    common["ts"] = GetTimeString();
    common["uid"] = gValue.mUid.Get();
    common["v"] = gValue.mVersion;

    // Pieces follow each other with nothing between: "auth_type=uiddata=..."
    params.signSource.clear();
    for (const auto& [name, value] : common)
        if (!value.empty())
            params.signSource += name + "=" + value;
    // The digest ends the signed text but is never put into the query.
    if (params.authType == "uid")
        params.signSource += gValue.mPasswordMd5;

    // The signed text holds data raw and the query holds it URL-encoded; every query pair ends in
    // "&", so BuildSignedUrl appends "sign=" directly.
    common["data"] = UrlEncode(params.data);
    params.query.clear();
    for (const auto& [name, value] : common)
        if (!value.empty())
            params.query += name + "=" + value + "&";
}

std::string BuildSignedUrl(TRequestParams& params, std::string_view path, bool https)
{
    BuildCommonParams(params);
    // Copied afresh on each call, so the send after TakeSignGrant signs with the grant it took.
    const TSignToken grant = gValue.mSign.Get();
    const std::string sign = request_sign(params.signSource.data(), params.signSource.size(), grant.mToken.data(),
                                          grant.mToken.size(), grant.mKeyNo, grant.mSignType);
    std::string url = https ? gValue.mAgwHttps : gValue.mAgwHttp;
    url += gValue.mBrandId;
    url += path;
    url += "?" + params.query + "sign=" + sign;
    return url;
}

void SignedRequest(TaskRun& run, const char* auth, const std::string& data, const char* path, bool https, bool post)
{
    TRequestParams params;
    params.authType = auth;
    params.data = data;
    // Every attempt, the retries too, is signed anew with a fresh nonce.
    const auto signedUrl = [&] { return BuildSignedUrl(params, path, https); };
    run.Send(post, signedUrl, https);

    Json::Value answer;
    // This read also clears run.mReason and claims the session; a 101 from an ended session, any
    // head other than 403, or a stop leaves the first answer in run.mRecvBuffer.
    if (PraseJsonHead(answer, run) != 403 || run.StopRequested())
        return;
    // The signature was refused: the answer carries the grant to sign with.
    TakeSignGrant(answer);
    run.Send(post, signedUrl, https);
}

void TakeSignGrant(const Json::Value& answer)
{
    // A non-object leaves the grant as it was; inside Update each member changes only when the
    // answer has it with the right type.
    if (!answer.isObject())
        return;
    gValue.mSign.Update([&](TSignToken& grant) {
        std::string tk;
        int an = 0, kn = 0;
        if (JsonString(answer, "tk", tk))
            grant.mToken = tk;
        if (JsonInt(answer, "an", an))
            grant.mSignType = an;
        if (JsonInt(answer, "kn", kn))
            grant.mKeyNo = kn;
    });
}

int SignedJsonRequest(TaskRun& run, const char* auth, const std::string& data, const char* path,
                      const char* logWord, Json::Value& answer)
{
    run.mInterface = path;
    // Always a GET over the plain transport: https is false and post keeps its default.
    SignedRequest(run, auth, data, path, false);
    int head = PraseJsonHead(answer, run);
    return head != 0 ? LogHeadFailure(logWord, head) : 0;
}

const Json::Value* JsonMember(const Json::Value& obj, const char* key)
{
    if (!obj.isObject())
        return nullptr;
    return obj.find(key, key + std::char_traits<char>::length(key));
}

bool JsonString(const Json::Value& obj, const char* key, std::string& out)
{
    if (!obj.isObject())
        return false;
    const Json::Value* v = obj.find(key, key + std::char_traits<char>::length(key));
    if (!v || !v->isString())
        return false;
    out = v->asString();
    return true;
}

bool JsonIdText(const Json::Value& obj, const char* key, std::string& out)
{
    const Json::Value* v = JsonMember(obj, key);
    if (!v)
        return false;
    if (v->isString()) {
        out = v->asString();
        return true;
    }
    // A negative intValue or any fraction is refused; 1001 and "1001" both give "1001".
    if (v->type() == Json::uintValue || (v->type() == Json::intValue && v->asLargestInt() >= 0)) {
        out = std::to_string(v->asLargestUInt());
        return true;
    }
    return false;
}

// isInt also refuses integers beyond int's range, such as 3000000000, which then read as missing.
bool JsonInt(const Json::Value& obj, const char* key, int& out)
{
    if (!obj.isObject())
        return false;
    const Json::Value* v = obj.find(key, key + std::char_traits<char>::length(key));
    // A JSON integer only: 1.0 is a number but not an integer answer.
    if (!v || !(v->type() == Json::intValue || v->type() == Json::uintValue) || !v->isInt())
        return false;
    out = v->asInt();
    return true;
}

int PraseJsonHead(Json::Value& out, std::string_view answer)
{
    return PraseJsonHead(out, answer, nullptr);
}

int PraseJsonHead(Json::Value& out, std::string_view answer, std::string* reasonOut)
{
    const std::string text = DecodeUnicodeEscapes(answer);
    out = Json::Value();
    if (text.empty())
        return 101;
    if (!ReadJson(text, out) || !out.isObject())
        return 101;

    int code = 0;
    std::string reason;
    // "result" is tried before "code"; {"result":5,"reason":"busy"} returns 5 and stores "busy",
    // while a zero code leaves reasonOut untouched.
    if (JsonInt(out, "result", code) || JsonInt(out, "code", code)) {
        if (code != 0 && JsonString(out, "reason", reason) && reasonOut)
            *reasonOut = reason;
        return code;
    }
    // A string result such as {"result":"ok"} counts as success; "result" + 6 is the end of the
    // literal.
    const Json::Value* result = out.find("result", "result" + 6);
    if (result && result->isString())
        return 0;
    return 101;
}

int PraseJsonHead(Json::Value& out, TaskRun& run)
{
    // Each answer read anew: a reason stays only while it is this answer's.
    run.mReason.clear();
    // What an ended session's answer carries is not read: the operation
    // stops here and writes nothing (and its result is not posted).
    if (!run.ClaimSession())
        return 101;
    return PraseJsonHead(out, run.mRecvBuffer, &run.mReason);
}

int LogHeadFailure(const char* logWord, int head)
{
    zqlog_write("%s PraseJsonHead return!\n", logWord);
    return head;
}
