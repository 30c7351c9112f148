#pragma once

#include "themecolors.h"

#include <QList>
#include <QObject>
#include <QPalette>
#include <QString>

#include <utility>

class QAbstractButton;
class QWidget;

// Keeps colour roles of one widget's palette on named colours of the look in effect: set now and
// again on every palette change, so switching between light and dark while the widget is open
// never leaves a colour of the old look behind. (Qt 6.4 sends ApplicationPaletteChange to
// windows only; widgets inside them hear of a new look as PaletteChange.)
class ThemeTint : public QObject
{
    Q_OBJECT

public:
    // Replaces an earlier tint of the same role.
    static void apply(QWidget *widget, QPalette::ColorRole role, ThemeColors::Named colour);
    // The button's icon: a symbol in a named colour, drawn again on every palette change.
    static void applyIcon(QAbstractButton *button, const QString &symbol, int pixelSize, ThemeColors::Named colour);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ThemeTint(QWidget *widget);
    [[nodiscard]] static ThemeTint *of(QWidget *widget);
    void refresh();

    QWidget *m_widget;
    QList<std::pair<QPalette::ColorRole, ThemeColors::Named>> m_roles;
    QString m_iconSymbol;
    int m_iconSize = 0;
    ThemeColors::Named m_iconColour = nullptr;
    bool m_applying = false;
};
