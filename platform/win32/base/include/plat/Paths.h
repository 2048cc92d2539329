// Windows paths and the machine root: drive X is <root>/drive_x, "\\server\share" is
// <root>/unc/server/share, and a network drive letter of machine.ini [Connections] is its share's
// folder. Names that do not exist as written are looked up case-insensitively.
#pragma once
#include <string>
#include <string_view>

namespace plat {

// Absolute, normalised Windows form: upper-case drive letter, backslashes, "." and ".." resolved
// (never above the drive or share root), repeated separators collapsed, trailing dots and blanks of
// names dropped. Relative paths are taken from the current directory; "\x" is rooted on its drive.
std::string FullWindowsPath(std::string_view path);

// The Linux path a Windows path stands for; always inside the machine root. Existing components
// get their stored spelling, missing ones stay as written. Empty for a device path ("\\.\LPT1").
std::string ToLinuxPath(std::string_view windowsPath);

// The Windows path of a Linux path inside the root (lexically); empty when it is outside.
std::string ToWindowsPath(const std::string& linuxPath);

// The current directory in Windows form, without a trailing backslash except at a drive root.
std::string CurrentDirectory();

// Drive letter ('C') of a full Windows path, or 0 for a UNC path.
char DriveOf(std::string_view fullWindowsPath);

}  // namespace plat
