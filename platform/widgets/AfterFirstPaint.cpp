// Slow work started once a window has been painted.
#include "platform/widgets/AfterFirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

// A window shown but never painted (minimised at once, say) still gets its work done.
constexpr int kAtTheLatestMs = 1000;

class FirstPaintWatcher : public QObject
{
public:
    FirstPaintWatcher(QWidget* window, std::function<void()> work)
        : QObject(window)
        , m_window(window)
        , m_work(std::move(work))
    {
        window->installEventFilter(this);
        QTimer::singleShot(kAtTheLatestMs, this, [this] { start(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Paint)
            start();
        return false;
    }

private:
    void start()
    {
        if (!m_work)
            return;
        m_window->removeEventFilter(this);
        // Queued: the paint under way, and the flush of the whole window to the screen, end first.
        QTimer::singleShot(0, m_window, std::move(m_work));
        m_work = nullptr;
        deleteLater();
    }

    QWidget* m_window;
    std::function<void()> m_work;
};

} // namespace

void RunAfterFirstPaint(QWidget* window, std::function<void()> work)
{
    new FirstPaintWatcher(window, std::move(work));
}
