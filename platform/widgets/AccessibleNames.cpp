// Controls announced by the caption of the label that names them.
#include "platform/widgets/AccessibleNames.h"

#include <QLabel>

namespace {

// "&&" stands for one "&"; a single "&" only marks the mnemonic.
QString withoutMnemonic(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            // Consuming both characters of a pair keeps one: "A&&B" gives "A&B", while a lone "&"
            // at the end is dropped.
            if (i + 1 < caption.size() && caption[i + 1] == u'&')
                out.append(caption[++i]);
            continue;
        }
        out.append(caption[i]);
    }
    return out;
}

} // namespace

void NameControlsAfterLabels(QWidget* window)
{
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        QWidget* control = label->buddy();
        if (control && control->accessibleName().isEmpty())
            control->setAccessibleName(withoutMnemonic(label->text()).trimmed());
    }
}
