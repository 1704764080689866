// Stands in for GetPrivateProfileString / WritePrivateProfileString.
//
// Windows semantics that the program relies on:
// - section and key names match without regard to ASCII case; the first
//   matching key of the first matching section wins;
// - white space around names and values is trimmed, and one pair of matching
//   quotes around a value is removed;
// - a missing file, section or key reads as the default;
// - a read into a buffer of n bytes returns at most n - 1 bytes;
// - a write creates the file and the section when missing, replaces the key's
//   line or adds it at the end of its section, and keeps every other line;
// - CR LF and LF files both read; a write keeps the file's line ending
//   (CR LF for a new file).
// - a leading UTF-8 byte-order mark is skipped by both (a write keeps it).
// A value written never spans lines: CR and LF in it are dropped, so a value
// that came from a server cannot add keys or sections. Other control bytes
// (TAB aside) are dropped too: the file stays one IniTextReadable accepts.
// Writers in one process are serialised, and whole-file replacement means a
// reader never sees a half-written file.
#pragma once

#include <string>
#include <string_view>

namespace platform {

constexpr size_t kProfileBufferSize = 260; // bytes, as the program's MAX_PATH buffers

std::string IniRead(std::string_view gbkFile, std::string_view section, std::string_view key,
                    std::string_view defaultValue = {}, size_t bufferSize = kProfileBufferSize);

// Whether the bytes read as a profile file, as this program and its earlier
// versions write one and as a person editing one keeps it. What cannot be:
// - a NUL or another control character (TAB, CR and LF aside; one end-of-file
//   mark 0x1A may close the text): random bytes, a file with a hole, UTF-16;
// - a line that is neither blank, a comment (';' or '#'), a section header
//   "[name]" nor a "key=value" line: a cut header or key, or no text at all.
// A leading UTF-8 byte-order mark is allowed. A last line without its line
// end stays readable: editors write such files, and a value cut short cannot
// be told from a whole one. An empty file is readable.
bool IniTextReadable(std::string_view bytes);

// Returns false when the file could not be written.
bool IniWrite(std::string_view gbkFile, std::string_view section, std::string_view key,
              std::string_view value);

} // namespace platform
