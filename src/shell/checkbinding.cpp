#include "checkbinding.h"

#include <QAbstractButton>
#include <QPointer>
#include <QSignalBlocker>

namespace CheckBinding {

void onToggled(QAbstractButton *button, QObject *context, std::function<void(bool)> changed)
{
    QObject::connect(button, &QAbstractButton::toggled, context, [changed = std::move(changed)](bool checked) { changed(checked); });
}

void bindChoice(QAbstractButton *button, QObject *context, std::function<void()> choose, std::function<bool()> isCurrent)
{
    button->setCheckable(true);
    QObject::connect(button, &QAbstractButton::toggled, context,
                     [guard = QPointer<QAbstractButton>(button), choose = std::move(choose), isCurrent = std::move(isCurrent)] {
                         choose();
                         // Choosing may have closed the view the button lives in.
                         if (guard) {
                             show(guard, isCurrent());
                         }
                     });
}

void show(QAbstractButton *button, bool checked)
{
    if (button->isChecked() == checked) {
        return;
    }
    // Blocking the signals leaves the accessibility state event in place: setChecked sends it
    // directly.
    const QSignalBlocker blocker(button);
    button->setChecked(checked);
}

} // namespace CheckBinding
