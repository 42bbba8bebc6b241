/* For the Windows tests: what Windows reads of a program's version resource and icons, one "name=value" line each,
 * in UTF-8: its four numbers, the strings the tests check, and how many icons it carries. */
#include <stdio.h>
#include <wchar.h>
#include <windows.h>

/* The length of -1 makes each conversion include the terminating null, which printf needs to find
   the end. */
static void escrever(const wchar_t* nome, const wchar_t* valor)
{
    char a[512], b[2048];
    WideCharToMultiByte(CP_UTF8, 0, nome, -1, a, sizeof a, NULL, NULL);
    WideCharToMultiByte(CP_UTF8, 0, valor, -1, b, sizeof b, NULL, NULL);
    printf("%s=%s\n", a, b);
}

/* Called once per resource name; `n` carries the address of the caller's int, and returning FALSE
   would end the count early. */
static BOOL CALLBACK contar(HMODULE modulo, LPCWSTR tipo, LPWSTR nome, LONG_PTR n)
{
    (void)modulo;
    (void)tipo;
    (void)nome;
    ++*(int*)n;
    return TRUE;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2) {
        fprintf(stderr, "uso: versao-do-arquivo ARQUIVO\n");
        return 2;
    }
    DWORD tamanho = GetFileVersionInfoSizeW(argv[1], NULL);
    if (tamanho == 0) {
        fprintf(stderr, "sem recurso de versão (erro %lu)\n", GetLastError());
        return 1;
    }
    /* VerQueryValueW hands back pointers into this buffer, not copies, so it must stay unchanged
       while they are read. */
    static unsigned char dados[1 << 16];
    if (tamanho > sizeof dados || !GetFileVersionInfoW(argv[1], 0, tamanho, dados))
        return 1;
    VS_FIXEDFILEINFO* fixo = NULL;
    UINT n = 0;
    if (VerQueryValueW(dados, L"\\", (void**)&fixo, &n) && fixo) {
        wchar_t numeros[64];
        /* Each 32-bit half packs two numbers: 0x00010002 in the MS half prints as "1.2". */
        swprintf(numeros, 64, L"%u.%u.%u.%u", HIWORD(fixo->dwFileVersionMS), LOWORD(fixo->dwFileVersionMS),
            HIWORD(fixo->dwFileVersionLS), LOWORD(fixo->dwFileVersionLS));
        escrever(L"numeros", numeros);
    }
    WORD* traducao = NULL;
    /* The value is an array of language and code page pairs; 4 bytes is one pair, and only the
       first is used. */
    if (VerQueryValueW(dados, L"\\VarFileInfo\\Translation", (void**)&traducao, &n) && n >= 4) {
        const wchar_t* nomes[]
            = {L"ProductName", L"ProductVersion", L"FileVersion", L"CompanyName", L"FileDescription", L"Commit"};
        for (size_t i = 0; i < sizeof nomes / sizeof *nomes; ++i) {
            wchar_t caminho[128];
            /* The pair 0x0409, 0x04b0 gives \StringFileInfo\040904b0\ProductName; a string the
               resource lacks prints no line. */
            swprintf(caminho, 128, L"\\StringFileInfo\\%04x%04x\\%ls", traducao[0], traducao[1], nomes[i]);
            wchar_t* valor = NULL;
            if (VerQueryValueW(dados, caminho, (void**)&valor, &n) && valor)
                escrever(nomes[i], valor);
        }
    }
    int icones = 0;
    /* Mapped as data, so none of the program's code runs. */
    HMODULE modulo = LoadLibraryExW(argv[1], NULL, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (modulo) {
        /* Counts icon groups, so one icon stored in several sizes counts once. */
        EnumResourceNamesW(modulo, (LPCWSTR)RT_GROUP_ICON, contar, (LONG_PTR)&icones);
        FreeLibrary(modulo);
    }
    printf("icones=%d\n", icones);
    return 0;
}
