#pragma once

#include <QWidget>

class QLabel;
class SymbolButton;

// The address and the copy button side by side when both fit at their natural size with at
// least 12 pixels between them, else stacked with 8 pixels between.
class FeedbackAddressRow : public QWidget
{
    Q_OBJECT

public:
    FeedbackAddressRow(QLabel *address, SymbolButton *copy, QWidget *parent = nullptr);

    [[nodiscard]] bool isStacked() const { return m_stacked; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    // Places both for the current width.
    void arrange();

    static constexpr int kRowGap = 12;
    static constexpr int kColumnGap = 8;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] bool fitsOnOneRow(int width) const;

    QLabel *m_address;
    SymbolButton *m_copy;
    bool m_stacked = false;
};

// The feedback block of the about pane: the maker's address, selectable, and a button that
// copies it as plain text. The button keeps its copied look while the block lives.
class FeedbackContactView : public QWidget
{
    Q_OBJECT

public:
    explicit FeedbackContactView(const QString &address, QWidget *parent = nullptr);

    [[nodiscard]] bool isCopied() const { return m_copied; }
    [[nodiscard]] FeedbackAddressRow *addressRow() const { return m_row; }

    // Replaces the clipboard's contents by the address alone; copied when reading it back gives
    // the address.
    void copyAddress();

private:
    void refreshButton();

    QString m_address;
    bool m_copied = false;
    SymbolButton *m_copy;
    FeedbackAddressRow *m_row;
};
