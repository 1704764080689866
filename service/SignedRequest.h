// Signed API requests: the common parameters, the signature, the request
// address, the send with retries, the answer head and the token renewal.
//
// A request operation calls SignedRequest with its auth type ("key" or
// "uid"), its own parameters as a form text and its path, then PraseJsonHead
// on the final answer and reads the fields it needs:
//
//   SignedRequest(run, "uid", "", "/user/wallet", false);
//   Json::Value answer;
//   int head = PraseJsonHead(answer, run);
//   if (head != 0) return LogHeadFailure("Balance", head);
#pragma once

#include "service/TaskRun.h"

#include <json/value.h>

#include <string>
#include <string_view>

// One request's parameter record.
struct TRequestParams {
    std::string authType;   // "key" or "uid"
    std::string data;       // the request's own parameters, a form text (may be empty)
    std::string signSource; // text to sign, built by BuildCommonParams
    std::string query;      // "name=value&...&", built by BuildCommonParams
};

// A fresh 16-character nonce: "%08X%04X%04x" of a random identifier's first fields.
std::string MakeNonce();
// Fills signSource and query from the nine common parameters (nonce and
// time stamp fresh), sorted by name, empty values left out; "uid" requests
// append the password digest to the text to sign.
void BuildCommonParams(TRequestParams& params);
// The full request address: base (https ? mAgwHttps : mAgwHttp) + brand +
// path + "?" + query + "sign=" + signature.
std::string BuildSignedUrl(TRequestParams& params, std::string_view path, bool https);

// Builds, signs and sends (each attempt of the retries a new request with a
// fresh nonce and signature; a changing task's request is sent once, see
// TaskRun::Send); on a 403 answer takes the new token, algorithm and
// key number, signs anew and sends once more over the same transport. The
// answer is left in run.mRecvBuffer (empty after a transport failure).
void SignedRequest(TaskRun& run, const char* auth, const std::string& data, const char* path, bool https,
                   bool post = false);

// The answer head: 0 success; the non-zero "result" or "code"; 101 when the
// answer is empty, not JSON, or no object with an integer result or code or
// a string result. Never throws. The run's
// form keeps a refusal's "reason" in run.mReason (the window shows it with
// the result), cleared for every answer.
int PraseJsonHead(Json::Value& out, TaskRun& run);
int PraseJsonHead(Json::Value& out, std::string_view answer);
// The same; reasonOut (when given) gets a refusal's "reason".
int PraseJsonHead(Json::Value& out, std::string_view answer, std::string* reasonOut);

// Takes "tk" (string), "an" and "kn" (integers) of a 403 answer into the
// signing state; missing or mistyped members keep their value.
void TakeSignGrant(const Json::Value& answer);

// Logs "<word> PraseJsonHead return!" and returns head (the operations'
// common failure path).
int LogHeadFailure(const char* logWord, int head);

// The common shape of a task's request: record the path for the log lines,
// send the signed GET, check the answer head. 0, or the head's failure
// (logged with logWord).
int SignedJsonRequest(TaskRun& run, const char* auth, const std::string& data, const char* path,
                      const char* logWord, Json::Value& answer);

// The member of an object, or nullptr (also for a non-object).
const Json::Value* JsonMember(const Json::Value& obj, const char* key);

// Answer-field readers: true and out set when the key holds that JSON type.
bool JsonString(const Json::Value& obj, const char* key, std::string& out);
bool JsonInt(const Json::Value& obj, const char* key, int& out);
// An id the service writes as a string or as a JSON integer (0 or more):
// out is its text ("1001" either way). A fraction or a negative number is
// no id.
bool JsonIdText(const Json::Value& obj, const char* key, std::string& out);
