#pragma once

#include <QElapsedTimer>
#include <QWidget>

// The run's progress: a horizontal bar, black on white, with its percentage written across it (white where the
// bar has passed, black elsewhere). A screen reader meets it as a progress bar with its value.
class Gauge : public QWidget
{
public:
    explicit Gauge(QWidget* parent = nullptr);

    int progress() const { return m_progress; }
    int maxValue() const { return m_max; }
    void setProgress(int value);
    void setMaxValue(int value);
    void addProgress(int delta) { setProgress(m_progress + delta); }
    int percent() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int filledWidth() const;

    int m_min = 0;
    int m_max = 100;
    int m_progress = 0;
    QElapsedTimer m_ultimaPintura;
};
