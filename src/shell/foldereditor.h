#pragma once

#include "data/model/taskfolder.h"

#include <QDialog>

#include <optional>

class ColorSwatch;
class QLineEdit;
class QPushButton;
class Store;

// The sheet that names a folder and picks its colour, for a new folder (no `existing`) or an
// existing one. Return confirms through the default button only, so one Return is one folder;
// Escape and "取消" close without any change. A colour key outside the palette checks no
// swatch and is kept unless the user picks one.
class FolderEditor : public QDialog
{
    Q_OBJECT

public:
    FolderEditor(Store &store, const std::optional<TaskFolder> &existing, QWidget *parent = nullptr);

    // The palette keys in the order shown.
    [[nodiscard]] static QStringList paletteKeys();
    // The Chinese name of a palette key; any other key is its own name.
    [[nodiscard]] static QString colorName(const QString &key);

    [[nodiscard]] QString name() const;
    [[nodiscard]] QString color() const { return m_color; }
    void setColor(const QString &key);

    // Trims the name; a blank one does nothing. Otherwise creates or updates and closes,
    // whatever the store made of it (a refusal shows in the store's error alert).
    void save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void onNameEdited();

    Store &m_store;
    std::optional<TaskFolder> m_existing;
    QString m_color;
    QLineEdit *m_nameField;
    QPushButton *m_confirm;
    QList<ColorSwatch *> m_swatches;
};
