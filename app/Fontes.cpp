#include "app/Fontes.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QStringList>

#include <initializer_list>

namespace {

struct Substituta
{
    const char* familia;
    std::initializer_list<const char*> arquivos;
};

// Same widths as the faces they stand for, so no caption outgrows the place it was drawn for.
const Substituta kSubstitutas[] = {
    {"Arial", {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"}},
    {"Tahoma", {"tahoma.ttf", "tahomabd.ttf"}},
};

} // namespace

void CarregarFontesDoPrograma(const std::string& pasta)
{
    const QString fontes = QString::fromStdString(pasta) + QStringLiteral("fonts/");
    // Without the folder (a Linux build, where fontconfig maps the faces) the font database is left to load when
    // the window first needs it.
    if (!QDir(fontes).exists())
        return;
    for (const auto& s : kSubstitutas) {
        const QString familia = QString::fromLatin1(s.familia);
        if (QFontDatabase::hasFamily(familia))
            continue;
        QStringList carregadas;
        for (const char* arquivo : s.arquivos) {
            const int id = QFontDatabase::addApplicationFont(fontes + QString::fromLatin1(arquivo));
            if (id >= 0)
                carregadas += QFontDatabase::applicationFontFamilies(id);
        }
        carregadas.removeDuplicates();
        if (!carregadas.isEmpty() && !carregadas.contains(familia))
            QFont::insertSubstitutions(familia, carregadas);
    }
}
