// Small stateless helpers that the whole program shares: folders and paths,
// shell services, the program's own resources, the MAC address, version and
// time texts, conversions between GBK and UTF-8, the URL codecs, the in-app
// link parser and the classifiers of what the user typed.
//
// Every text is GBK in std::string unless its name says UTF-8. Paths use '/'
// as their separator (the platform layer converts them at the system call).
// None of these report errors: each gives its empty result instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// ---- Folders, files and shell ------------------------------------------

// The program file's folder, without a trailing '/'.
std::string GetAppFolder();
// The program file's name, and its folder with a trailing '/'.
void SplitModulePath(std::string& fileName, std::string& folder);

// Shell folder ids the program asks for (the Windows CSIDL numbers).
constexpr int kCsidlPersonal = 0x0005; // the user's documents folder
constexpr int kCsidlStartup = 0x0007;  // programs started at log-in: the XDG autostart folder
// The folder's path without a trailing '/'; empty for an unknown id or a
// missing folder. The autostart folder is created when missing, since the
// desktop reads it only once something is in it.
std::string GetSpecialFolder(int csidl);

// The documents folder + '/' + relative; every folder on the way is created
// (CreateFolderPath), so the last part, a file name, is not.
std::string GetDocumentsPath(std::string_view relative);
// Creates, left to right, the folder before every '/' unless it exists; the
// part after the last '/' is not created.
void CreateFolderPath(std::string_view path);

// A shortcut that starts targetPath. Stands in for a shell link: on Linux it
// is a desktop entry, so a link path ending in ".lnk" is written as
// ".desktop" (the autostart folder reads only those). Failures are silent.
void CreateShortcut(std::string_view linkPath, std::string_view targetPath);
// The same for a program that runs with settings of its environment
// ("NAME=value", as the system holds them): the entry starts it through env
// with them, so that it starts with the folders it runs with now.
void CreateShortcut(std::string_view linkPath, std::string_view targetPath,
                    const std::vector<std::string>& environment);

// The window layer fills these in when it starts; until then BrowseFolder
// gives the empty text and ActivateWindow does nothing.
// owner is the window id of the dialog's owner; start the folder it opens at
// (empty: the picker's own choice).
using BrowseFolderHook = std::string (*)(uintptr_t owner, const std::string& title, const std::string& start);
using ActivateWindowHook = void (*)(const std::string& caption);
void SetBrowseFolderHook(BrowseFolderHook hook);
void SetActivateWindowHook(ActivateWindowHook hook);
// The folder picker titled "请选择文件夹", opened at start (the folder in use);
// the chosen folder, empty when cancelled.
std::string BrowseFolder(uintptr_t owner, const std::string& start = {});
// Restores the top-level window with that caption and brings it to the front.
void ActivateWindow(std::string_view caption);

// A value of the program's version data: "ProductVersion", "ProductName",
// "CompanyName", "FileVersion", "LegalCopyright". A Linux program file has no
// version block: the values are those the build defined (TARVO_PRODUCT_VERSION,
// ...), else empty. An empty name gives "9.9.1", as it always has.
std::string GetFileVersion(std::string_view name);

// The bytes of the resource ("PNG", id) when they are a PNG file; empty on
// any failure. The bytes live as long as the program; the window layer
// decodes them into its image type.
std::span<const unsigned char> LoadPngResource(int id);
// Writes the number-location table (resource "DAT" 131) to the path,
// replacing the file. 1 on success, 0 on any failure.
int WriteResourceToFile(std::string_view path);

// ---- Machine and time -------------------------------------------------

// The first non-loopback network interface with a non-zero hardware address
// as "%02X-%02X-%02X-%02X-%02X-%02X"; "UnKnown" when there is none.
std::string GetMacAddress();
// Now in seconds since 1970, as decimal text and as a 32-bit number.
std::string GetTimeString();
int32_t GetTimeSeconds();

// ---- Text conversions (a null input gives the empty text) --------------

std::string Utf8ToAnsi(const char* utf8);
std::string Utf8ToAnsi(std::string_view utf8);
std::string AnsiToUtf8(const char* gbk);
std::string AnsiToUtf8(std::string_view gbk);
// The same as Utf8ToAnsi: every thread of the program uses the GBK code page.
std::string Utf8ToAnsiThread(const char* utf8);
std::string Utf8ToAnsiThread(std::string_view utf8);
std::string ToCString(const char* text);

// Replaces every "\u" and the (up to) four characters after it by the
// character whose UTF-16 code those characters begin with in hex, in GBK;
// by nothing when they begin with no hex digit or give code 0. Escapes that a
// replacement forms are replaced too. Servers send names escaped so.
std::string DecodeUnicodeEscapes(std::string_view text);

// ---- URL codecs ---------------------------------------------------------

// Request parameters: ASCII letters and digits stay, white space becomes '+',
// every other byte "%XX" (upper-case hex).
std::string UrlEncode(std::string_view text);
// Feedback text: 0-9, a-z, A-Z, '/' and '.' stay, every other byte "%XX".
std::string UrlEscape(std::string_view text);
// "%XX" becomes the byte (no '+' rule); the result is read as UTF-8 and given as GBK.
std::string UrlDecode(std::string_view text);
// The IPv4 text of a URL's host ("http://host:port/path" or a bare host),
// resolved when it is a name; empty when it does not resolve.
std::string UrlToIp(std::string_view url);

// ---- In-app links and classifiers --------------------------------------

// The page number of an in-app link: the JSON after the first "param=" whose
// member "page" is a string. Links without "inline" are logged and give "".
std::string ParseInlineLink(std::string_view url);
// The page action a link's page text names: true with the number when the
// text is one to nine decimal digits and nothing else. An empty or broken
// page ("", "abc", "30x", "-1") names none, and a link naming none does
// nothing (it is not page 0, the call history).
bool PageActionOf(std::string_view page, int* action);

// "email", "mobile", "number" or "unknown" for a typed account.
std::string GetAccountType(std::string_view text);
// Upper-cases the search text and cuts it to its leading run of digits
// ("number"), letters ("kuaipin": pinyin initials) or Chinese characters
// ("name"); anything else is "unknown" and the text is only upper-cased.
std::string GetSearchType(std::string& text);

// What the dial pad shows when the number dialled is the account's own mobile.
std::string OwnNumberMessage();
