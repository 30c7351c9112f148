#pragma once

#include <QWidget>

class QLabel;
class Store;
class SymbolButton;

// The save state and the way into the settings, at the bottom of the side columns.
class WorkspaceFooter : public QWidget
{
    Q_OBJECT

public:
    explicit WorkspaceFooter(Store &store, QWidget *parent = nullptr);

    // The status as shown: "已保存到本机" while everything is saved, else the status itself.
    [[nodiscard]] QString statusText() const;
    // "checkmark.circle.fill" while everything is saved, else "exclamationmark.circle".
    [[nodiscard]] QString statusSymbol() const;
    [[nodiscard]] SymbolButton *settingsButton() const { return m_settings; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    [[nodiscard]] bool isSaved() const;

    Store &m_store;
    QLabel *m_status;
    SymbolButton *m_settings;
};
