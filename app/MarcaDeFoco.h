#pragma once
// A clear mark around the control with the keyboard focus, in every window and under every style.

#include <QObject>
#include <QPointer>

class QWidget;

// Follows the keyboard focus through the application and rings the control that has it in the highlight colour,
// two pixels wide just outside it: a widget of its own above the control, whatever the style draws (Fusion's faint
// outline, nothing at all on a radio button or a list under Windows'). Made once, with the application.
class MarcaDeFoco : public QObject
{
public:
    static constexpr int kEspessura = 2; // the ring's width
    static constexpr int kFolga = 1; // between the ring and the control

    explicit MarcaDeFoco(QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void seguir(QWidget* alvo);
    void posicionar();

    QPointer<QWidget> m_alvo;
    QPointer<QWidget> m_anel; // goes with the window it is in; made again for the next
};
