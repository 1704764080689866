// The call-control side's own log: the phone API, call control, the signalling
// layer, the SIP transport and the user agent write a line for each SIP event
// and each step they take. The program keeps these lines nowhere (they would
// fill vps.log, which the phone facade and server detection write): a line
// reaches a handler only when one is installed, by a developer's run
// (TARVO_SIP_LOG, see Zuv_init) or by a test. Any thread.
#pragma once

using SipLogHandler = void (*)(const char* line);

// nullptr: lines are dropped (the default).
void sip_log_set_handler(SipLogHandler handler);
void sip_log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
