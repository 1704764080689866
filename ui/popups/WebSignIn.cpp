/*
 * Reads navigation addresses for the web pop-up. It turns "%40" into "@", splits a sign-in address
 * into its four parameters, and recognises two access-denied endings.
 */
#include "ui/popups/WebSignIn.h"

namespace {

constexpr const char* kAccessDenied =
    "error=access_denied&error_description=The+end-user+or+authorization+server+denied+the+request.";

}  // namespace

std::string WebAddressUnescapeAt(std::string address) {
  // The search resumes just after each replacement; for example, "a%40b%40c" becomes "a@b@c".
  for (size_t p = address.find("%40"); p != std::string::npos; p = address.find("%40", p + 1))
    address.replace(p, 3, "@");
  return address;
}

WebSignInResult ParseWebSignIn(const std::string& address) {
  WebSignInResult r;
  if (address.find(kAccessDenied) != std::string::npos) {
    r.close = true;
    return r;
  }
  // Each marker is 8 characters long and is searched for after the previous one. If any of the
  // first four is missing, nothing is filled and close stays false.
  const size_t p1 = address.find("?param1=");
  if (p1 == std::string::npos) return r;
  const size_t p2 = address.find("&param2=", p1);
  if (p2 == std::string::npos) return r;
  const size_t p3 = address.find("&param3=", p2);
  if (p3 == std::string::npos) return r;
  const size_t p4 = address.find("&param4=", p3);
  if (p4 == std::string::npos) return r;
  const size_t p5 = address.find("&param5=", p4);
  r.param1 = address.substr(p1 + 8, p2 - (p1 + 8));
  r.param2 = address.substr(p2 + 8, p3 - (p2 + 8));
  r.param3 = address.substr(p3 + 8, p4 - (p3 + 8));
  r.param4 = address.substr(p4 + 8, (p5 == std::string::npos ? address.size() : p5) - (p4 + 8));
  r.close = true;
  // The pop-up closes whenever all four markers are found, but signs in only when param1 and
  // param2 are both nonempty.
  r.signIn = !r.param1.empty() && !r.param2.empty();
  return r;
}

bool IsSinaDenied(const std::string& address) {
  return address.find("/sinawblogin_red.html") != std::string::npos &&
         address.find("error_uri") != std::string::npos &&
         address.find("&error=access_denied&error_description") != std::string::npos;
}

