// What makes a write survive a power cut, on Windows.
#include "generation/Disco.h"

#include <QFileDevice>

#include <io.h>
#include <windows.h>

bool ForcarArquivo(QFileDevice& arquivo)
{
    if (!arquivo.flush())
        return false;
    const auto sistema = reinterpret_cast<HANDLE>(::_get_osfhandle(arquivo.handle()));
    return sistema != INVALID_HANDLE_VALUE && ::FlushFileBuffers(sistema) != 0;
}

void ForcarPasta(const QString&)
{
    // NTFS records a rename in its journal together with the file: there is no folder to flush.
}
