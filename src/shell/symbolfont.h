#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

#include <optional>

class QColor;
class QIcon;
class QPainter;
class QPixmap;
class QRectF;

// Draws the symbols the views name (system-symbol names such as "folder.fill") with glyphs of
// the Material Design icon font. No icon theme is involved: there is none under Xvfb or in CI.
// Without the font every call draws nothing, so the views still work, only without symbols.
class SymbolFont
{
public:
    // Where Debian's fonts-material-design-icons-iconfont installs the font.
    [[nodiscard]] static QString defaultPath();
    // The font loaded from defaultPath(), once per process. Needs a QGuiApplication.
    [[nodiscard]] static const SymbolFont &shared();

    explicit SymbolFont(const QString &fontPath);

    // The glyph of a symbol name; none for a name no view uses.
    [[nodiscard]] static std::optional<char16_t> codepoint(const QString &name);
    [[nodiscard]] static QStringList symbolNames();

    [[nodiscard]] bool isAvailable() const { return !m_family.isEmpty(); }
    [[nodiscard]] QFont font(int pixelSize) const;
    // Centres the symbol in the rectangle, tinted by the painter's pen colour.
    // Returns whether anything was drawn.
    bool paint(QPainter &painter, const QRectF &rect, const QString &name, int pixelSize) const;
    // A square pixmap of pixelSize logical pixels; null without the font or for an unknown name.
    [[nodiscard]] QPixmap pixmap(const QString &name, int pixelSize, const QColor &color, qreal devicePixelRatio = 1.0) const;
    [[nodiscard]] QIcon icon(const QString &name, int pixelSize, const QColor &color) const;

private:
    QString m_family;
};
