// What makes a write survive a power cut, on Linux.
#include "generation/Disco.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

bool ForcarArquivo(QFileDevice& arquivo)
{
    return arquivo.flush() && ::fdatasync(arquivo.handle()) == 0;
}

void ForcarPasta(const QString& pasta)
{
    const int fd = ::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
