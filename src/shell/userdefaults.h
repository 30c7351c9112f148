#pragma once

#include <QObject>
#include <QVariant>

#include <memory>

class QSettings;

// The user's settings ("appTheme", "voiceAIEnabled", "voiceAIModel"), in QSettings under fixed
// organisation and application names, so the file's place depends on XDG_CONFIG_HOME alone
// and not on whatever names the running program set. Views follow changes through valueChanged.
class UserDefaults : public QObject
{
    Q_OBJECT
public:
    explicit UserDefaults(QObject *parent = nullptr);
    ~UserDefaults() override;

    // The one instance the application wires into its views.
    [[nodiscard]] static UserDefaults &standard();

    [[nodiscard]] QString fileName() const;
    [[nodiscard]] bool contains(const QString &key) const;
    [[nodiscard]] QVariant value(const QString &key) const;
    // The stored text, or the fallback when the key is absent or holds no text.
    [[nodiscard]] QString stringValue(const QString &key, const QString &fallback = QString()) const;
    // The stored Boolean, or the fallback when the key is absent or holds no Boolean.
    [[nodiscard]] bool boolValue(const QString &key, bool fallback = false) const;

    // Both emit valueChanged only when the stored value really changes.
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);

Q_SIGNALS:
    void valueChanged(const QString &key);

private:
    void writeThrough();

    std::unique_ptr<QSettings> const m_settings;
};
