#include "app/Encerramento.h"

#include <QGuiApplication>
#include <QSessionManager>

void EncerrarAoSinal(std::function<void()> encerrar)
{
    // Windows asks a windowed program to end its session through the toolkit, not by a signal.
    static std::function<void()> s_encerrar;
    s_encerrar = std::move(encerrar);
    static bool ligado = false;
    if (ligado)
        return;
    ligado = true;
    QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest, qGuiApp, [](QSessionManager&) {
        if (s_encerrar)
            s_encerrar();
    });
}

void ReterSinaisDeEncerramento()
{
    // Windows sends a windowed program no such signal.
}
