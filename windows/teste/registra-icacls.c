/* Stands in for icacls.exe in the Windows tests (Wine grants no access rights, and its icacls does nothing): each
 * call appends its command line, as the installer gave it, to the UTF-8 file in VELMORA_ICACLS_REGISTRO, and ends
 * with 1332 (the account is unknown) when the line holds the text in VELMORA_ICACLS_FALHA, 0 otherwise. */
#include <stdio.h>
#include <wchar.h>
#include <windows.h>

int wmain(void)
{
    const wchar_t* linha = GetCommandLineW();
    const wchar_t* registro = _wgetenv(L"VELMORA_ICACLS_REGISTRO");
    const wchar_t* falha = _wgetenv(L"VELMORA_ICACLS_FALHA");
    if (registro) {
        FILE* f = _wfopen(registro, L"ab");
        if (!f)
            return 5;
        char utf8[8192];
        const int n = WideCharToMultiByte(CP_UTF8, 0, linha, -1, utf8, sizeof utf8, NULL, NULL);
        if (n > 0)
            fprintf(f, "%s\n", utf8);
        fclose(f);
    }
    return falha && *falha && wcsstr(linha, falha) ? 1332 : 0;
}
