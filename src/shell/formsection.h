#pragma once

#include <QFrame>
#include <QLabel>
#include <QMargins>
#include <QScrollArea>

class QHBoxLayout;
class QVBoxLayout;

// Plain text in the secondary colour at a given pixel size; follows light and dark.
class SecondaryLabel : public QLabel
{
    Q_OBJECT

public:
    SecondaryLabel(const QString &text, int pixelSize, QWidget *parent = nullptr);
};

// One section of a grouped form: an optional header, rounded box of rows separated by thin
// lines, and an optional footer.
class FormSection : public QWidget
{
    Q_OBJECT

public:
    explicit FormSection(const QString &header = QString(), QWidget *parent = nullptr);

    // Adds a row holding `widget` alone; returns the row.
    QWidget *addRow(QWidget *widget);
    // A label at the leading edge and `value` at the trailing edge; returns the row.
    QWidget *addLabeledRow(const QString &label, QWidget *value);
    void setFooter(const QString &footer);

private:
    [[nodiscard]] QHBoxLayout *newRow();

    QFrame *m_box;
    QVBoxLayout *m_rows;
    QVBoxLayout *m_layout;
};

// The box of a section: the control background with a soft border.
class FormBox : public QFrame
{
    Q_OBJECT

public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A scrolling column of sections on the window background.
class FormPage : public QScrollArea
{
    Q_OBJECT

public:
    explicit FormPage(QWidget *parent = nullptr);

    // Around the column and between its sections; panes built elsewhere use the same.
    static constexpr QMargins kMargins { 24, 20, 24, 20 };
    static constexpr int kSpacing = 18;

    FormSection *addSection(const QString &header = QString());

private:
    QVBoxLayout *m_column;
};
