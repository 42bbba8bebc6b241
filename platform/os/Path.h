#pragma once
// Paths as UTF-8 text on every system, and the running program's folder.

#include <filesystem>
#include <string>

// The program keeps paths as UTF-8 text. Each system's file calls take them through these: on Windows a narrow
// file name goes through the ANSI code page, which mangles a folder with an accent ("C:\Users\João").

namespace os {

std::filesystem::path pathFromUtf8(const std::string& utf8);
std::string utf8FromPath(const std::filesystem::path& path);

// The folder of the running executable, in UTF-8, ending with the system's separator ("/" or "\"); the working
// folder when the system does not say.
std::string executableFolder();

} // namespace os
