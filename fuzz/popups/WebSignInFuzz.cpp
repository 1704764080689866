// Addresses that web pages send the web pop-up: the sign-in reader must stay
// inside the text, give values that are pieces of it, and the logged form
// must never carry the password it read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/popups/WebSignIn.h"

namespace {
std::string WithoutPercent(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '%') out += c;
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  const std::string address = WebAddressUnescapeAt(raw);
  const WebSignInResult r = ParseWebSignIn(address);
  for (const std::string* v : {&r.param1, &r.param2, &r.param3, &r.param4})
    if (!v->empty() && address.find(*v) == std::string::npos) std::abort();
  if (r.signIn && (r.param1.empty() || r.param2.empty() || !r.close)) std::abort();
  const std::string logged = LoggableWebAddress(address);
  if (r.signIn) {
    const std::string secret = "&param2=" + WithoutPercent(r.param2) + "&param3=";
    if (WithoutPercent(r.param2) != "***" && logged.find(secret) != std::string::npos) std::abort();
  }
  IsSinaDenied(address);
  return 0;
}
