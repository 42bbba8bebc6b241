#pragma once

#include <QApplication>
#include <QStringList>

#include <exception>
#include <functional>

// The general error report: an error that no handler catches ends that handler, its text is shown in a message
// box and the window stays open and usable.
void MostrarErro(const std::exception& erro);

// Runs one handler; whatever it throws ends it and reaches the general error report, never Qt.
void ExecutarTratador(const std::function<void()>& tratador);

// Where the toolkit's Brazilian Portuguese translation (qtbase_pt_BR.qm) is looked for, in this order: the folder
// "translations" beside the executable (the Windows build ships it there), then the toolkit's own.
QStringList PastasDaTraducao();

// The application object. Its event dispatch is the last line of the report: no exception escapes into Qt. It
// speaks Brazilian Portuguese: the toolkit's own texts (file dialogs, standard buttons) and its numbers and dates.
class Aplicacao : public QApplication
{
public:
    Aplicacao(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The folder the toolkit's translation was loaded from; empty when none was found (its texts stay in English).
    const QString& pastaDaTraducao() const { return m_pastaDaTraducao; }

private:
    QString m_pastaDaTraducao;
};
