#pragma once

#include <QApplication>

#include <exception>
#include <functional>

// The general error report: an error that no handler catches ends that handler, its text is shown in a message
// box and the window stays open and usable.
void MostrarErro(const std::exception& erro);

// Runs one handler; whatever it throws ends it and reaches the general error report, never Qt.
void ExecutarTratador(const std::function<void()>& tratador);

// The application object. Its event dispatch is the last line of the report: no exception escapes into Qt.
class Aplicacao : public QApplication
{
public:
    Aplicacao(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
