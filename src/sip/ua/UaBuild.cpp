// Building requests and responses. Callers write a request's header lines as
// text; the request itself is assembled as a libosip2 message, header by
// header, without writing the whole text and parsing it back (that round trip
// cost as much as parsing what the far end sends). Only the ACK of a 2xx is
// kept as text, to be sent again as it is. Responses are copied from their
// request's headers.
#include "src/sip/ua/SipUa_internal.h"

#include <cstring>
#include <strings.h>

OsipMessagePtr UaParseMessage(const std::string& text)
{
    osip_message_t* m = nullptr;
    if (osip_message_init(&m) != 0)
        return nullptr;
    if (osip_message_parse(m, text.data(), text.size()) != 0) {
        osip_message_free(m);
        return nullptr;
    }
    return OsipMessagePtr(m);
}

bool UaSafeText(const std::string& text)
{
    // Rejects any CR, LF or NUL, so a value can't end its header line early or add lines of its
    // own. The search set is built with length 3 because the literal alone would stop at its NUL
    // and search only for CR and LF.
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

std::string UaLocalHost(SipUa* ua)
{
    // An empty configured host falls back to the loopback address, used alike in Via, in Contact
    // and in generated Call-IDs.
    return ua->options.localHost.empty() ? std::string("127.0.0.1") : ua->options.localHost;
}

std::string UaViaLine(SipUa* ua)
{
    std::string v = "Via: SIP/2.0/UDP " + UaLocalHost(ua) + ":" + std::to_string(ua->transport->LocalPort());
    if (ua->options.rport)
        v += ";rport";
    v += ";branch=z9hG4bK" + UaRandomToken(ua) + "\r\n";
    return v;
}

std::string UaDefaultContact(SipUa* ua, const std::string& user)
{
    std::string c = "sip:";
    if (!user.empty())
        c += user + "@";
    // Gives "sip:alice@host:port", or "sip:host:port" when user is empty.
    return c + UaLocalHost(ua) + ":" + std::to_string(ua->transport->LocalPort());
}

std::string UaUriOf(const std::string& nameAddr)
{
    // With angle brackets, the URI is what they enclose: "Bob <sip:bob@h>;tag=1" gives
    // "sip:bob@h". A missing '>' takes the rest of the text.
    size_t lt = nameAddr.find('<');
    if (lt != std::string::npos) {
        size_t gt = nameAddr.find('>', lt);
        return nameAddr.substr(lt + 1, gt == std::string::npos ? std::string::npos : gt - lt - 1);
    }
    // Without brackets, everything from the first ';' is cut and trailing spaces are dropped:
    // "sip:bob@h;tag=1" gives "sip:bob@h".
    size_t semi = nameAddr.find(';');
    std::string u = nameAddr.substr(0, semi);
    while (!u.empty() && u.back() == ' ')
        u.pop_back();
    return u;
}

std::string UaUserOf(const std::string& uri)
{
    std::string u = UaUriOf(uri);
    size_t colon = u.find(':');
    size_t at = u.find('@');
    // "sip:alice@h" gives "alice". With no ':', no '@', or an '@' before the first ':', there is
    // no user and the result is empty.
    if (colon == std::string::npos || at == std::string::npos || at < colon)
        return {};
    return u.substr(colon + 1, at - colon - 1);
}

bool UaHostPortOf(const std::string& uriText, std::string* host, int* port)
{
    // Checked before parsing, so CR, LF or NUL inside the text never reach the URI parser.
    if (!UaSafeText(uriText))
        return false;
    std::string u = UaUriOf(uriText);
    osip_uri_t* uri = nullptr;
    if (osip_uri_init(&uri) != 0)
        return false;
    bool ok = osip_uri_parse(uri, u.c_str()) == 0 && uri->host;
    if (ok) {
        *host = uri->host;
        *port = uri->port ? std::atoi(uri->port) : 5060;
        // A missing port means 5060. A port that atoi reads as 0, such as a non-numeric one, or
        // one outside 1..65535 fails; host and port have already been written by then.
        if (*port <= 0 || *port > 65535)
            ok = false;
    }
    osip_uri_free(uri);
    return ok;
}

namespace {

// A request's text around its Via line ("Via: ...\r\n").
std::string RequestText(SipUa* ua, const std::string& via, const std::string& method, const std::string& requestUri,
                        const std::string& headers, const std::string& contentType, const std::string& body)
{
    // Header order is fixed: request line, Via, Max-Forwards 70, the caller's lines, User-Agent,
    // Content-Type only with a body, then Content-Length always. A 129-byte body gives
    // "Content-Length: 129\r\n\r\n" followed by the body.
    std::string t;
    t.reserve(method.size() + requestUri.size() + via.size() + headers.size() + body.size() + 128);
    t += method;
    t += ' ';
    t += requestUri;
    t += " SIP/2.0\r\n";
    t += via;
    t += "Max-Forwards: 70\r\n";
    t += headers;
    if (!ua->options.userAgent.empty())
        t += "User-Agent: " + ua->options.userAgent + "\r\n";
    if (!body.empty())
        t += "Content-Type: " + contentType + "\r\n";
    t += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    t += body;
    return t;
}

}  // namespace

std::string UaRequestText(SipUa* ua, const std::string& method, const std::string& requestUri,
                          const std::string& headers, const std::string& contentType, const std::string& body)
{
    // Each call writes a new Via with a new branch, so the text is a new request, not a copy of an
    // earlier one.
    return RequestText(ua, UaViaLine(ua), method, requestUri, headers, contentType, body);
}

OsipMessagePtr UaBuildRequest(SipUa* ua, const std::string& method, const std::string& requestUri,
                              const std::string& headers, const std::string& contentType, const std::string& body)
{
    // headers is not checked here; it is split on CRLF below, and a line without a colon fails the
    // build.
    if (!UaSafeText(method) || !UaSafeText(requestUri) || !UaSafeText(contentType))
        return nullptr;
    osip_message_t* m = nullptr;
    if (osip_message_init(&m) != 0)
        return nullptr;
    // From here the smart pointer owns the message, so each early return below frees it.
    OsipMessagePtr request(m);
    osip_message_set_method(m, osip_strdup(method.c_str()));
    osip_message_set_version(m, osip_strdup("SIP/2.0"));
    osip_uri_t* uri = nullptr;
    if (osip_uri_init(&uri) != 0)
        return nullptr;
    if (osip_uri_parse(uri, requestUri.c_str()) != 0) {
        osip_uri_free(uri);
        return nullptr;
    }
    osip_message_set_uri(m, uri);
    std::string via = UaViaLine(ua);  // "Via: ...\r\n"
    // Strips "Via: " (5 characters) and the closing CRLF (2) to leave only the value, hence size
    // minus 7.
    if (osip_message_set_via(m, via.substr(5, via.size() - 7).c_str()) != 0)
        return nullptr;
    osip_message_set_max_forwards(m, "70");
    // One "Name: value" line at a time, each through the library's setter for that header.
    std::string name, value;
    // Each line is "Name: value" ended by CRLF or by the end of headers. p = end + 2 steps past
    // the CRLF; on the last line it passes the end and the loop stops.
    for (size_t p = 0; p < headers.size();) {
        size_t end = headers.find("\r\n", p);
        if (end == std::string::npos)
            end = headers.size();
        size_t colon = headers.find(':', p);
        // A line with no colon before its CRLF, including an empty line, fails the whole request
        // rather than being dropped.
        if (colon == std::string::npos || colon >= end)
            return nullptr;
        name.assign(headers, p, colon - p);
        size_t v = colon + 1;
        // Only spaces after the colon are skipped; the value runs to the CRLF.
        while (v < end && headers[v] == ' ')
            ++v;
        value.assign(headers, v, end - v);
        // std::string keeps a NUL after its data, so both pass as C strings. A value the library
        // rejects fails the build.
        if (osip_message_set_multiple_header(m, name.data(), value.data()) != 0)
            return nullptr;
        p = end + 2;
    }
    if (!ua->options.userAgent.empty())
        osip_message_set_header(m, "User-Agent", ua->options.userAgent.c_str());
    if (!body.empty()) {
        if (osip_message_set_content_type(m, contentType.c_str()) != 0 ||
            osip_message_set_body(m, body.data(), body.size()) != 0)
            return nullptr;
    }
    // Written even for an empty body, as "0".
    osip_message_set_content_length(m, std::to_string(body.size()).c_str());
    // The same request as text, handed to the library as the message's built
    // form: the first send copies it instead of writing the message out again
    // (what the library does for a retransmission). Its setters drop that form
    // when they change the message; nothing changes a request's fields behind
    // them between here and its transaction's start.
    const std::string text = RequestText(ua, via, method, requestUri, headers, contentType, body);
    char* built = static_cast<char*>(osip_malloc(text.size() + 1));
    // If the copy can't be allocated, the request is still returned, only without its built form.
    if (built) {
        std::memcpy(built, text.data(), text.size() + 1);
        osip_free(m->message);
        m->message = built;
        m->message_length = text.size();
        m->message_property = 1;
    }
    return request;
}

OsipMessagePtr UaBuildResponse(SipUa* ua, const osip_message_t* request, int status, const std::string& toTag,
                               const std::string& contact, const std::string& contentType, const std::string& body)
{
    osip_message_t* r = nullptr;
    if (osip_message_init(&r) != 0)
        return nullptr;
    OsipMessagePtr resp(r);
    osip_message_set_version(r, osip_strdup("SIP/2.0"));
    osip_message_set_status_code(r, status);
    const char* phrase = osip_message_get_reason(status);
    // Statuses the library has no phrase for get "Unknown".
    osip_message_set_reason_phrase(r, osip_strdup(phrase ? phrase : "Unknown"));
    // From, To, Call-ID and CSeq come from the request's parsed fields; failing any clone gives
    // null.
    if (osip_from_clone(request->from, &r->from) != 0 || osip_to_clone(request->to, &r->to) != 0 ||
        osip_call_id_clone(request->call_id, &r->call_id) != 0 || osip_cseq_clone(request->cseq, &r->cseq) != 0)
        return nullptr;
    osip_generic_param_t* tag = nullptr;
    osip_to_get_tag(r->to, &tag);
    // A tag is added only when the request's To had none, a tag was given and the status is above
    // 100. So 100 never carries one, and a tag already in a request inside a dialog is kept.
    if (!tag && !toTag.empty() && status > 100)
        osip_to_set_tag(r->to, osip_strdup(toTag.c_str()));
    // All Vias are copied in their order; one that fails to clone is left out.
    for (int i = 0; i < osip_list_size(&request->vias); ++i) {
        osip_via_t* v = static_cast<osip_via_t*>(osip_list_get(&request->vias, i));
        osip_via_t* copy = nullptr;
        if (osip_via_clone(v, &copy) == 0)
            osip_list_add(&r->vias, copy, -1);
    }
    // Record-Route is copied only for 101 to 299, the answers that can set up a dialog.
    if (status > 100 && status < 300) {
        for (int i = 0; i < osip_list_size(&request->record_routes); ++i) {
            auto* rr = static_cast<osip_record_route_t*>(osip_list_get(&request->record_routes, i));
            osip_record_route_t* copy = nullptr;
            if (osip_record_route_clone(rr, &copy) == 0)
                osip_list_add(&r->record_routes, copy, -1);
        }
    }
    if (!contact.empty())
        osip_message_set_contact(r, contact.c_str());
    if (!ua->options.userAgent.empty())
        osip_message_set_header(r, "User-Agent", ua->options.userAgent.c_str());
    if (!body.empty()) {
        osip_message_set_content_type(r, contentType.c_str());
        osip_message_set_body(r, body.c_str(), body.size());
    }
    return resp;
}

namespace {

// Headers libosip2 parses into fields of its own (long and compact names);
// every other header is in its list of headers as it came.
bool ParsedIntoField(const char* name)
{
    // Compact forms are listed beside the long names. The comparison ignores case, so "CALL-ID"
    // and "call-id" match alike.
    static const char* const kNames[] = {
        "accept", "accept-encoding", "accept-language", "alert-info", "allow", "authentication-info",
        "authorization", "call-id", "call-info", "contact", "content-encoding", "content-length",
        "content-type", "cseq", "error-info", "from", "mime-version", "proxy-authenticate",
        "proxy-authentication-info", "proxy-authorization", "record-route", "route", "to", "via",
        "www-authenticate", "i", "m", "e", "l", "c", "f", "t", "v"};
    for (const char* n : kNames) {
        if (strcasecmp(n, name) == 0)
            return true;
    }
    return false;
}

} // namespace

std::string UaHeaderValue(const osip_message_t* m, const char* name, int pos)
{
    osip_header_t* h = nullptr;
    // A header in the library's plain list is returned directly; pos picks its occurrence counting
    // from 0.
    if (osip_message_header_get_byname(m, name, pos, &h) >= 0 && h)
        return h->hvalue ? h->hvalue : "";
    // Not in the list: absent, unless it is one the library keeps in a field.
    // Those are read from the message's text (written out only for them).
    if (!ParsedIntoField(name))
        return {};
    char* s = nullptr;
    size_t len = 0;
    // The whole message is written out to find the value; a failure gives empty.
    if (osip_message_to_str(const_cast<osip_message_t*>(m), &s, &len) != 0 || !s)
        return {};
    std::string text(s, len);
    osip_free(s);
    size_t nameLen = std::strlen(name);
    size_t p = 0;
    int seen = 0;
    while (p < text.size()) {
        size_t e = text.find("\r\n", p);
        // The empty line ending the headers stops the scan, so the body is never searched.
        if (e == std::string::npos || e == p)
            break;
        // The line must start with the name as asked, ignoring case, then optional spaces and a
        // colon. For "to", "To : x" matches but "Token: x" doesn't. Long and compact names aren't
        // mapped to each other, and seen counts matching lines so pos selects among them.
        if (e - p > nameLen && strncasecmp(text.c_str() + p, name, nameLen) == 0) {
            size_t q = p + nameLen;
            while (q < e && text[q] == ' ')
                ++q;
            if (q < e && text[q] == ':' && seen++ == pos) {
                ++q;
                while (q < e && text[q] == ' ')
                    ++q;
                return text.substr(q, e - q);
            }
        }
        p = e + 2;
    }
    return {};
}

std::string UaToTag(const osip_message_t* m)
{
    osip_generic_param_t* tag = nullptr;
    if (m->to)
        osip_to_get_tag(m->to, &tag);
    // Empty when the header, its tag or the tag's value is missing.
    return tag && tag->gvalue ? tag->gvalue : "";
}

std::string UaFromTag(const osip_message_t* m)
{
    osip_generic_param_t* tag = nullptr;
    if (m->from)
        osip_from_get_tag(m->from, &tag);
    return tag && tag->gvalue ? tag->gvalue : "";
}

std::string UaBody(const osip_message_t* m, std::string* contentType)
{
    // Cleared first so a message without a body leaves an empty content type.
    contentType->clear();
    osip_body_t* b = nullptr;
    // Only the first body part is read.
    if (osip_message_get_body(m, 0, &b) < 0 || !b || !b->body)
        return {};
    if (m->content_type && m->content_type->type) {
        *contentType = m->content_type->type;
        if (m->content_type->subtype)
            *contentType += std::string("/") + m->content_type->subtype;
    }
    // Built with its stored length, so bytes after a NUL are kept.
    return std::string(b->body, b->length);
}

bool UaRecordChallenges(UaAuthState* auth, const osip_message_t* response)
{
    std::vector<UaAuthState::Entry> fresh;
    // WWW-Authenticate headers give entries with proxy false, Proxy-Authenticate with proxy true.
    // Each is written out as text and reparsed by UaParseChallenge; one that fails either step is
    // skipped.
    for (bool proxy : {false, true}) {
        const osip_list_t* list = proxy ? &response->proxy_authenticates : &response->www_authenticates;
        for (int i = 0; i < osip_list_size(list); ++i) {
            auto* wa = static_cast<osip_www_authenticate_t*>(osip_list_get(list, i));
            char* s = nullptr;
            if (osip_www_authenticate_to_str(wa, &s) != 0 || !s)
                continue;
            UaAuthState::Entry e;
            e.proxy = proxy;
            bool ok = UaParseChallenge(s, &e.challenge);
            osip_free(s);
            if (ok)
                fresh.push_back(e);
        }
    }
    // With no usable challenge, the stored state is untouched.
    if (fresh.empty())
        return false;
    // A challenge for a realm already answered replaces the old one.
    for (auto& f : fresh) {
        bool replaced = false;
        for (auto& e : auth->entries) {
            // Every stored entry with the same proxy flag and realm is overwritten. A second fresh
            // challenge for the same realm in one response replaces the first one just added.
            if (e.proxy == f.proxy && e.challenge.realm == f.challenge.realm) {
                e = f;
                replaced = true;
            }
        }
        if (!replaced)
            auth->entries.push_back(f);
    }
    return true;
}

namespace {

// The credentials for a challenge: those of its realm, else those for any realm.
const UaCredentials* CredentialsFor(SipUa* ua, const UaChallenge& challenge)
{
    // An exact realm match wins; otherwise credentials with an empty realm serve any realm.
    for (const auto& c : ua->credentials)
        if (c.realm == challenge.realm)
            return &c;
    for (const auto& c : ua->credentials)
        if (c.realm.empty())
            return &c;
    return nullptr;
}

} // namespace

bool UaCanAnswer(SipUa* ua, const UaAuthState& auth)
{
    // True on an empty list, so a request with no stored challenges counts as answerable and gets
    // no lines.
    for (const auto& e : auth.entries)
        if (!CredentialsFor(ua, e.challenge))
            return false;
    return true;
}

bool UaAuthLines(SipUa* ua, UaAuthState* auth, const std::string& method, const std::string& uri,
                 std::string* lines)
{
    lines->clear();
    if (!UaCanAnswer(ua, *auth))
        return false;
    for (auto& e : auth->entries) {
        const UaCredentials* found = CredentialsFor(ua, e.challenge);
        // Each use of a challenge raises its nonce count by one and draws a new client nonce, so a
        // retried request never repeats the previous values.
        ++e.nonceCount;
        std::string cnonce = UaRandomToken(ua);
        *lines += std::string(e.proxy ? "Proxy-Authorization: " : "Authorization: ") +
                  UaAuthorizationValue(e.challenge, found->username, found->password, method, uri, e.nonceCount,
                                       cnonce) +
                  "\r\n";
    }
    return true;
}

osip_transaction_t* UaStartClient(SipUa* ua, OsipMessagePtr message, UaOwner owner)
{
    osip_transaction_t* tr = nullptr;
    // INVITE runs as an invite client transaction, anything else as a non-invite one.
    osip_fsm_type_t type = MSG_IS_INVITE(message.get()) ? ICT : NICT;
    if (osip_transaction_init(&tr, type, ua->osip, message.get()) != 0)
        return nullptr;
    // The owner is recorded before the event is queued, so any answer to the transaction finds it.
    ua->owners[tr] = owner;
    // release() hands the message to the event. eventsQueued tells the processing side there is
    // work.
    osip_transaction_add_event(tr, osip_new_outgoing_sipmessage(message.release()));
    ua->eventsQueued = true;
    return tr;
}

void UaRespond(SipUa* ua, osip_transaction_t* tr, OsipMessagePtr response)
{
    if (!tr || !response)
        return;
    osip_event_t* evt = osip_new_outgoing_sipmessage(response.release());
    // The transaction id ties the event to tr.
    evt->transactionid = tr->transactionid;
    osip_transaction_add_event(tr, evt);
    ua->eventsQueued = true;
}
