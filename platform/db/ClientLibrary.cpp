#include "platform/db/ClientLibrary.h"

#include "platform/db/DbError.h"
#include "platform/db/Fb.h"

#include <ibase.h>

#ifdef _WIN32
#include "platform/os/Path.h"

#include <windows.h>
#else
#include <clocale>
#include <langinfo.h>
#include <string_view>
#endif

#include <atomic>
#include <mutex>

namespace db {

namespace {

#ifdef _WIN32

    constexpr const char* kLibrary = "fbclient.dll";

    // Where Firebird's installer records its default instance, for 64-bit programs.
    std::string registeredFirebirdFolder()
    {
        wchar_t folder[MAX_PATH * 2] = {};
        DWORD size = sizeof folder - sizeof(wchar_t);
        if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Firebird Project\\Firebird Server\\Instances",
                L"DefaultInstance", RRF_RT_REG_SZ, nullptr, folder, &size)
            != ERROR_SUCCESS)
            return {};
        std::string utf8 = os::utf8FromPath(std::filesystem::path(folder));
        if (!utf8.empty() && utf8.back() != '\\' && utf8.back() != '/')
            utf8 += '\\';
        return utf8;
    }

    ClientLibrary entriesOf(HMODULE module)
    {
        using Master = Firebird::IMaster* (*)();
        using PortableInteger = long long (*)(const unsigned char*, short);
        // Entries of a C library: their type is known from its header, not from GetProcAddress.
        const auto master
            = reinterpret_cast<Master>(reinterpret_cast<void*>(GetProcAddress(module, "fb_get_master_interface")));
        const auto portable = reinterpret_cast<PortableInteger>(
            reinterpret_cast<void*>(GetProcAddress(module, "isc_portable_integer")));
        if (!master || !portable)
            return {};
        return {master(), portable};
    }

#else

    // The client turns the UTF-8 paths it is given into the C library's character set and back; under the C locale
    // (a service's, a bare shell's) a path with an accent cannot be turned and the attachment fails. The program's
    // paths are UTF-8 whatever the locale says, as Qt's file names are.
    void pathsInUtf8()
    {
        if (std::string_view(nl_langinfo(CODESET)) != "UTF-8")
            std::setlocale(LC_CTYPE, "C.UTF-8");
    }

#endif

} // namespace

std::vector<std::string> clientLibraryPlaces()
{
#ifdef _WIN32
    std::vector<std::string> places {os::executableFolder() + kLibrary};
    const std::string firebird = registeredFirebirdFolder();
    if (!firebird.empty()) {
        places.push_back(firebird + kLibrary);
        places.push_back(firebird + "bin\\" + kLibrary);
    }
    places.emplace_back(kLibrary); // a bare name: the system's search path
    return places;
#else
    return {};
#endif
}

ClientLibrary loadClientLibrary(const std::vector<std::string>& places)
{
#ifdef _WIN32
    std::string looked;
    for (const auto& place : places) {
        const auto path = os::pathFromUtf8(place);
        const bool bare = !path.has_parent_path();
        std::string outcome;
        if (!bare && !std::filesystem::exists(path)) {
            outcome = "não existe";
        } else {
            // A full path takes the DLLs it needs from its own folder, as an installation has them.
            HMODULE module = LoadLibraryExW(path.c_str(), nullptr, bare ? 0 : LOAD_WITH_ALTERED_SEARCH_PATH);
            if (module) {
                ClientLibrary entries = entriesOf(module);
                if (entries.master)
                    return entries;
                FreeLibrary(module);
                outcome = "não é a biblioteca cliente do Firebird";
            } else {
                const DWORD code = GetLastError();
                if (bare && code == ERROR_MOD_NOT_FOUND)
                    outcome = "não encontrada";
                else if (code == ERROR_BAD_EXE_FORMAT) // a 32-bit client, common beside an old Firebird, or no DLL
                    outcome = "não é uma biblioteca de 64 bits (erro 193); o Velmora precisa do cliente de 64 bits";
                else
                    outcome = "não pôde ser carregada, erro " + std::to_string(code);
            }
        }
        looked += "\n- " + (bare ? "no caminho de busca do sistema" : place) + ": " + outcome;
    }
    throw ClientLibraryMissing(std::string("A biblioteca cliente do Firebird (") + kLibrary
        + ") não foi encontrada. O Velmora a procurou, nesta ordem:" + looked
        + "\nInstale o Velmora de novo (o instalador põe o " + kLibrary
        + " ao lado do velmora.exe), ou o cliente do Firebird de 64 bits, e abra o programa outra vez.");
#else
    (void)places;
    return {Firebird::fb_get_master_interface(), &isc_portable_integer};
#endif
}

namespace {

    // Loaded once, when first needed; a failure is told again at the next use.
    const ClientLibrary& client()
    {
        static std::mutex guard;
        static ClientLibrary loaded;
        static std::atomic<bool> ready {false};
        if (!ready.load(std::memory_order_acquire)) {
            std::lock_guard lock(guard);
            if (!ready.load(std::memory_order_relaxed)) {
#ifndef _WIN32
                pathsInUtf8();
#endif
                loaded = loadClientLibrary(clientLibraryPlaces());
                ready.store(true, std::memory_order_release);
            }
        }
        return loaded;
    }

} // namespace

Firebird::IMaster* master()
{
    return client().master;
}

long long portableInteger(const unsigned char* bytes, short length)
{
    return client().portableInteger(bytes, length);
}

} // namespace db
