#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// What support asks first: which program, on which toolkit, talking to which client and server, and where the log
// is.
struct InformacoesDoPrograma
{
    QString versao; // the program's, with its commit
    QString toolkit; // Qt's version at run time
    QString cliente; // the Firebird client library's, or why it did not load
    QString servidor; // the server's, or why it could not be asked
    QString registro; // the log's file
};

// Those as lines of text, the way the box shows them and "Copiar" copies them.
QString TextoDoSobre(const InformacoesDoPrograma& informacoes);

// Where the operator's manual is: the HTML the Windows installer puts beside the executable, else, in a build from
// the source tree, its Markdown in docs/; empty when neither is there.
QString CaminhoDoManual(const QString& pastaDoExecutavel, const QString& pastaDasFontes);

// The About box: the program's name and those lines, selectable, with "Copiar" and "Fechar".
class TFrmSobre : public QDialog
{
public:
    TFrmSobre(const InformacoesDoPrograma& informacoes, QWidget* parent = nullptr);

    QLabel* LblTexto;
    QPushButton* BTNCopiar;
    QPushButton* BTNFechar;
};
