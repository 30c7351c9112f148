#pragma once

#include <QWidget>

class QComboBox;
class UserDefaults;

// The appearance row of the general settings: "主题" and a pop-up with one item per AppTheme.
// Choosing an item writes its raw value to "appTheme"; the theme provider applies it at once.
class ThemePreferencePicker : public QWidget
{
    Q_OBJECT
public:
    explicit ThemePreferencePicker(UserDefaults &defaults, QWidget *parent = nullptr);

    // The pop-up, objectName "appThemePicker".
    [[nodiscard]] QComboBox *picker() const { return m_picker; }

private:
    void refresh();
    void onActivated(int index);

    UserDefaults &m_defaults;
    QComboBox *m_picker;
};
