// Paths as UTF-8 text on every system, and the running program's folder.
#include "platform/os/Path.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace os {

std::filesystem::path pathFromUtf8(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8FromPath(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

namespace {

    std::filesystem::path runningExecutable(std::error_code& error)
    {
#ifdef _WIN32
        // The module's own name, however long (the ANSI call would mangle accents and stop at MAX_PATH).
        std::wstring name(MAX_PATH, L'\0');
        for (;;) {
            const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
            if (length == 0) {
                error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
                return {};
            }
            if (length < name.size()) {
                name.resize(length);
                return std::filesystem::path(name);
            }
            name.resize(name.size() * 2);
        }
#else
        return std::filesystem::read_symlink("/proc/self/exe", error);
#endif
    }

} // namespace

std::string executableFolder()
{
    std::error_code error;
    const auto exe = runningExecutable(error);
    std::string folder = utf8FromPath(error ? std::filesystem::current_path() : exe.parent_path());
    const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
    if (folder.empty() || (folder.back() != separator && folder.back() != '/'))
        folder += separator;
    return folder;
}

} // namespace os
