// Folders and file names. Stands in for GetModuleFileName, SHGetSpecialFolderPath
// (CSIDL_PERSONAL), CreateDirectory, DeleteFile and GetFileAttributes.
//
// Paths inside the program are GBK text with '/' as the separator; they are
// converted to UTF-8 only at the system call (FsPath).
//
// Environment overrides, for the build tree and tests:
//   TARVO_APP_DIR    the program folder (default: the executable's folder)
//   TARVO_DOCUMENTS  the user's documents folder (default: XDG documents folder, else $HOME)
//   TARVO_SHARED_DIR the fixed shared resource folder (default: TARVO_DEFAULT_SHARED_DIR)
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A GBK path as the system's (UTF-8) path.
std::filesystem::path FsPath(std::string_view gbk);

// The program folder without a trailing '/' (GBK).
std::string AppFolder();

// The folder of the running executable (a system path; empty when unknown).
// Unlike AppFolder, never moved by TARVO_APP_DIR: for files built beside
// the program, such as its helper programs.
std::filesystem::path ExecutableFolder();

// The running program file itself (GBK; empty when unknown). Unlike
// AppFolder + AppFileName, never moved by TARVO_APP_DIR: what starts this
// program again (a start-up entry).
std::string ExecutablePath();

// The overrides above that this run was started with, each as
// "NAME=absolute path" in the system's text: what a start-up entry passes on
// so that the program it starts finds the same folders. Empty without any.
std::vector<std::string> FolderOverrides();

// The program file's name, e.g. "tarvo" (GBK).
std::string AppFileName();

// The user's documents folder without a trailing '/' (GBK).
std::string DocumentsFolder();

// The fixed shared resource folder without a trailing '/' (GBK).
std::string SharedResourceFolder();

// Creates, left to right, the folder before every '/' of the path unless it
// exists; the part after the last '/' is not created. New folders are 0700.
void CreateFolderPath(std::string_view gbkPath);

bool FileExists(std::string_view gbkPath);
bool FolderExists(std::string_view gbkPath);
// Size in bytes, or -1 when the file cannot be read.
int64_t FileSize(std::string_view gbkPath);
// Removes a file; true when it is gone afterwards.
bool DeleteFile(std::string_view gbkPath);

// Whole-file helpers. WriteFileAtomic writes a temporary file beside the
// target and renames it over the target, so readers see the old or the new
// file, never a part; mode applies to a newly created file.
// The new file reaches the disk before the rename, so that even a power cut
// leaves the old file or the new one, never a part; the folder is synced
// after the rename. A write that fails (disk full, read-only) returns false,
// leaves the old file as it was and no temporary file behind.
bool ReadFile(std::string_view gbkPath, std::string& out);
bool WriteFileAtomic(std::string_view gbkPath, std::string_view bytes, unsigned mode = 0600);

// Renames a file within its file system unless the new name is taken: false
// (and nothing moved) when it is taken or the rename fails.
bool MoveFileNoReplace(std::string_view gbkFrom, std::string_view gbkTo);

} // namespace platform
