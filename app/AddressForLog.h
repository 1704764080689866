// What of a web address may reach a log. Web pages, the operator's service
// and the program's own quick-login links put accounts, passwords and
// session keys into an address's query, in forms no reader can foresee (a
// page may leave '&', '=' or '%' unescaped inside a value). So the log never
// keeps a value of the query: it keeps what a reader of the log needs to see
// where the program went, and nothing that could hold a secret.
//
// Every log line that carries an address a web page or the service made goes
// through AddressForLog; no caller masks an address by itself.
#pragma once

#include <string>
#include <string_view>

// The address as a log line may hold it, however it is written:
//  - scheme, host (without any "user:password@" before it), port and path,
//    up to the first '?', '&', ';' or '=' (or one of them written "%XX"),
//    with control bytes written as "%XX" so that an address cannot start a
//    line of its own;
//  - when the fields start with '?', '&' or ';' (an address whose query
//    lacks its '?' too), that character and the names of the fields (parted
//    by '&') joined by '&': only fields written "name=value" count, and only
//    names of at most 32 letters, digits, '_', '-' or '.'; no value, ever;
//  - no fragment (it may carry tokens, and whatever follows a '#' inside a
//    value would otherwise come out as field names).
// Example: "http://u:pw@h/ok?param1=me&param2=pw#t=1" -> "http://h/ok?param1&param2".
std::string AddressForLog(std::string_view address);
