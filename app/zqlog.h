// The program's log files in the log folder: log.log (general events and
// server requests), vps.log (the phone layer) and temp.html (a scratch page
// that the advertisement strip shows, replaced whole on every write).
//
// One lock serialises log.log and vps.log together; temp.html has its own.
// A file larger than 1 MB (1,048,576 bytes) is deleted before the next line,
// which then starts a new file. Every failure is silent. Lines are GBK text
// behind the local-time prefix "[YYYY-MM-DD hh:mm:ss] ", ended by CR LF.
// Passwords, digests, tokens, session keys and signatures never go into a
// line in clear: callers redact them first.
#pragma once

#include <cstdint>

// Creates the locks; with a folder (GBK, ending in '/'), builds the three paths.
void zqlog_init(const char* folder);
// After this nothing is logged any more; a late line from another thread is dropped.
void zqlog_uninit();

void zqlog_write(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void zqlog_write_vps(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void zqlog_write_html(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

constexpr int64_t kLogSizeLimit = 0x100000; // bytes: a larger file is deleted before the next line
