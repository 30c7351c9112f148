#pragma once

#include <QAbstractButton>

// One colour of the folder palette: a 26 px circle in a 32 × 32 button, with a white check
// while it is the chosen colour.
class ColorSwatch : public QAbstractButton
{
    Q_OBJECT

public:
    ColorSwatch(const QString &key, const QString &name, QWidget *parent = nullptr);

    [[nodiscard]] QString key() const { return m_key; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_key;
};
