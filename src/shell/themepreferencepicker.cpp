/*
 * Shows the stored "appTheme" choice in a combo box and writes the user's picks back to
 * UserDefaults. The combo box is filled once from AppTheme's cases, with each raw value as item
 * data. refresh() selects the item matching the stored value, both at construction and whenever
 * that key changes; onActivated() writes only when the user makes a choice.
 */
#include "themepreferencepicker.h"

#include "apptheme.h"
#include "symbollabel.h"
#include "userdefaults.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSpacerItem>

namespace {

const QString kAppThemeKey = QStringLiteral("appTheme");

} // namespace

ThemePreferencePicker::ThemePreferencePicker(UserDefaults &defaults, QWidget *parent)
    : QWidget(parent)
    , m_defaults(defaults)
    , m_picker(new QComboBox(this))
{
    auto *label = new SymbolLabel(QStringLiteral("moon"), QStringLiteral("主题"), this);
    // The pop-up carries the name; the visible label would only say it twice.
    label->setAccessibleName(QString());

    for (const AppTheme theme : AppTheme::allCases()) {
        m_picker->addItem(theme.label(), theme.rawValue());
    }
    m_picker->setObjectName(QStringLiteral("appThemePicker"));
    m_picker->setAccessibleName(QStringLiteral("主题"));
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    // An expanding spacer of at least 12 pixels pushes the pop-up to the trailing edge.
    layout->addSpacerItem(new QSpacerItem(12, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(m_picker, 0, Qt::AlignVCenter);

    // Only the user's choice writes; a refresh from the stored value never writes back.
    connect(m_picker, &QComboBox::activated, this, &ThemePreferencePicker::onActivated);
    // Any change of the key, from this picker or from elsewhere, re-selects the stored value.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == kAppThemeKey) {
            refresh();
        }
    });
    refresh();
}

void ThemePreferencePicker::refresh()
{
    const QString stored = m_defaults.stringValue(kAppThemeKey, QStringLiteral("system"));
    // A missing or unknown stored value shows the System item.
    const AppTheme theme = AppTheme::fromRawValue(stored).value_or(AppTheme::System);
    // Blocks the combo box's signals so that the programmatic selection emits no index-change
    // signals to other listeners.
    const QSignalBlocker blocker(m_picker);
    // findData returns -1 when no item carries the raw value, which leaves nothing selected.
    m_picker->setCurrentIndex(m_picker->findData(theme.rawValue()));
}

void ThemePreferencePicker::onActivated(int index)
{
    const QString rawValue = m_picker->itemData(index).toString();
    // An item without string data writes nothing.
    if (!rawValue.isEmpty()) {
        m_defaults.setValue(kAppThemeKey, rawValue);
    }
}
