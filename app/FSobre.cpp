/*
 * Builds the About box from facts its caller has already gathered, and finds the operator's manual
 * on disk. The constructor formats those facts once; the label shows that text, and the copy
 * button hands out the same lines. Nothing here asks the server anything or opens the manual: the
 * lookup only returns a path.
 */
#include "app/FSobre.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString TextoDoSobre(const InformacoesDoPrograma& i)
{
    // All five values go in through one arg() call, so a "%1" inside a path or an error text stays
    // as it is; chained calls would replace it.
    return QStringLiteral("Versão %1\nQt %2\nCliente Firebird: %3\nServidor Firebird: %4\nRegistro (log): %5")
        .arg(i.versao, i.toolkit, i.cliente, i.servidor, i.registro);
}

QString CaminhoDoManual(const QString& pastaDoExecutavel, const QString& pastaDasFontes)
{
    const QString html = QDir(pastaDoExecutavel).filePath(QStringLiteral("manual-do-operador.html"));
    if (QFileInfo(html).isFile())
        return html;
    // An empty folder is skipped because QDir would take it for the current directory, where an
    // unrelated docs folder could match.
    if (!pastaDasFontes.isEmpty()) {
        const QString markdown = QDir(pastaDasFontes).filePath(QStringLiteral("docs/manual-do-operador.md"));
        if (QFileInfo(markdown).isFile())
            return markdown;
    }
    return {};
}

TFrmSobre::TFrmSobre(const InformacoesDoPrograma& informacoes, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSobre"));
    setWindowTitle(QStringLiteral("Sobre o Velmora"));
    auto* nome = new QLabel(QStringLiteral("Velmora"), this);
    QFont grande = nome->font();
    // Scaled from the font the label starts with, so the title follows its size: 10 points become
    // 16.
    grande.setPointSizeF(grande.pointSizeF() * 1.6);
    grande.setBold(true);
    nome->setFont(grande);
    auto* para = new QLabel(QStringLiteral("Notas fiscais de saída (modelo 55) com o estoque da loja."), this);
    LblTexto = new QLabel(TextoDoSobre(informacoes), this);
    LblTexto->setObjectName(QStringLiteral("LblTexto"));
    // Plain text keeps a "<" in an error message from being read as markup.
    LblTexto->setTextFormat(Qt::PlainText);
    LblTexto->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    LblTexto->setWordWrap(true);

    BTNCopiar = new QPushButton(QStringLiteral("&Copiar"), this);
    BTNCopiar->setObjectName(QStringLiteral("BTNCopiar"));
    BTNCopiar->setToolTip(QStringLiteral("Copia estas informações, para colar numa mensagem ao suporte."));
    BTNFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    BTNFechar->setObjectName(QStringLiteral("BTNFechar"));
    BTNFechar->setDefault(true);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BTNCopiar);
    botoes->addWidget(BTNFechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(nome);
    layout->addWidget(para);
    layout->addSpacing(8);
    layout->addWidget(LblTexto);
    layout->addStretch();
    layout->addLayout(botoes);

    // Captured by value: the clipboard gets the text as it stood here, whatever the label shows
    // later.
    const QString texto = QStringLiteral("Velmora\n") + LblTexto->text();
    connect(BTNCopiar, &QPushButton::clicked, this, [texto] { QApplication::clipboard()->setText(texto); });
    connect(BTNFechar, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(420);
}
