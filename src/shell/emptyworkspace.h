#pragma once

#include <QWidget>

class QTextLayout;

// The empty-state placeholder: a symbol on a soft accent tile, a title and a centred detail
// text, centred in all the space it is given. Painted; screen readers get the title as its
// name and the detail as its description.
class EmptyWorkspace : public QWidget
{
    Q_OBJECT
public:
    EmptyWorkspace(const QString &symbol, const QString &title, const QString &detail, QWidget *parent = nullptr);

    [[nodiscard]] QString symbol() const { return m_symbol; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString detail() const { return m_detail; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont titleFont() const;
    [[nodiscard]] QFont detailFont() const;
    // Lays the text out in lines centred within the width; returns the height used.
    static qreal layoutLines(QTextLayout &layout, qreal width, qreal lineSpacing);
    [[nodiscard]] qreal contentHeight(qreal width) const;

    QString m_symbol;
    QString m_title;
    QString m_detail;
};
