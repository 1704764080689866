// Addresses that web pages send the web pop-up: the sign-in reader must stay
// inside the text and give values that are pieces of it, and the line the
// pop-up logs must hold no value of the address's query, so that nothing of
// the password it read can reach the log.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/AddressForLog.h"
#include "ui/popups/WebSignIn.h"

namespace {

// True when name stands in the query as a field's name: after '?' or '&',
// before '='.
bool IsFieldNameOf(const std::string& query, const std::string& name) {
  for (size_t p = query.find(name + "="); p != std::string::npos; p = query.find(name + "=", p + 1))
    if (p == 0 || query[p - 1] == '&') return true;
  return false;
}

// The logged form: the address's text before its query, then at most "?"
// and names of the query's own fields, no '=' among them.
void CheckLogged(const std::string& address, const std::string& logged) {
  const size_t cut = address.find_first_of("?#");
  const size_t loggedCut = logged.find('?');
  if (loggedCut == std::string::npos) return;
  if (cut == std::string::npos || address[cut] != '?') std::abort();  // a query out of nothing
  std::string query = address.substr(cut + 1);
  query = query.substr(0, query.find('#'));
  const std::string names = logged.substr(loggedCut + 1);
  if (names.find('=') != std::string::npos || names.find('?') != std::string::npos) std::abort();
  size_t start = 0;
  while (start < names.size()) {
    const size_t amp = names.find('&', start);
    const std::string name = names.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    if (name.empty() || !IsFieldNameOf(query, name)) std::abort();
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  const std::string address = WebAddressUnescapeAt(raw);
  const WebSignInResult r = ParseWebSignIn(address);
  for (const std::string* v : {&r.param1, &r.param2, &r.param3, &r.param4})
    if (!v->empty() && address.find(*v) == std::string::npos) std::abort();
  if (r.signIn && (r.param1.empty() || r.param2.empty() || !r.close)) std::abort();
  const std::string logged = AddressForLog(address);
  CheckLogged(address, logged);
  if (r.signIn && r.param2.find_first_of("&#") == std::string::npos) {
    // A password that holds no field of its own is a value and nothing else:
    // the logged line is the same whatever its characters are.
    const size_t p2 = address.find("&param2=", address.find("?param1="));
    std::string other = address;
    for (size_t i = p2 + 8; i < p2 + 8 + r.param2.size(); ++i) other[i] = other[i] == 'x' ? 'y' : 'x';
    if (ParseWebSignIn(other).param2.size() == r.param2.size() && AddressForLog(other) != logged) std::abort();
  }
  IsSinaDenied(address);
  return 0;
}
