/*
 * Maps the symbol names the views use to code points of an icon font and draws them as text in
 * that font. The name table is fixed and shared by every instance; a SymbolFont adds only the font
 * family, loaded from a file at construction and left empty when loading fails. Callers normally
 * go through shared(), which loads the default file once per process. codepoint() answers without
 * the font, while paint(), pixmap() and icon() need both a known name and a loaded family.
 * pixmap() draws through paint(), and icon() draws through pixmap().
 */
#include "symbolfont.h"

#include <QColor>
#include <QFontDatabase>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace {

// System-symbol name → Material Icons code point (names from the font's own codepoint list).
const QHash<QString, char16_t> &glyphTable()
{
    // Built on the first call and kept for the process. Several names map to the same code point,
    // so symbolNames() can list more names than there are distinct glyphs. A lookup matches the
    // whole name exactly and case-sensitively.
    static const QHash<QString, char16_t> s_table = {
        { QStringLiteral("arrow.clockwise"), 0xe5d5 }, // refresh
        { QStringLiteral("arrow.right"), 0xe5c8 }, // arrow_forward
        { QStringLiteral("arrow.triangle.2.circlepath"), 0xe627 }, // sync
        { QStringLiteral("arrow.turn.up.left"), 0xe166 }, // undo
        { QStringLiteral("arrow.up.arrow.down"), 0xe8d5 }, // swap_vert
        { QStringLiteral("arrow.uturn.backward.circle"), 0xe8ba }, // settings_backup_restore
        { QStringLiteral("bubble.left.and.text.bubble.right"), 0xe0bf }, // forum
        { QStringLiteral("calendar"), 0xe935 }, // calendar_today
        { QStringLiteral("checklist"), 0xe6b1 }, // checklist
        { QStringLiteral("checkmark"), 0xe5ca }, // check
        { QStringLiteral("checkmark.circle"), 0xe92d }, // check_circle_outline
        { QStringLiteral("checkmark.circle.fill"), 0xe86c }, // check_circle
        { QStringLiteral("checkmark.square.fill"), 0xe834 }, // check_box
        { QStringLiteral("chevron.down"), 0xe5cf }, // expand_more
        { QStringLiteral("chevron.left"), 0xe5cb }, // chevron_left
        { QStringLiteral("chevron.right"), 0xe5cc }, // chevron_right
        { QStringLiteral("circle"), 0xe836 }, // radio_button_unchecked
        { QStringLiteral("clock"), 0xe8b5 }, // schedule
        { QStringLiteral("doc.on.doc"), 0xe14d }, // content_copy
        { QStringLiteral("ellipsis"), 0xe5d3 }, // more_horiz
        { QStringLiteral("exclamationmark"), 0xe645 }, // priority_high
        { QStringLiteral("exclamationmark.circle"), 0xe001 }, // error_outline
        { QStringLiteral("externaldrive"), 0xe1db }, // storage
        { QStringLiteral("flag"), 0xe16e }, // outlined_flag
        { QStringLiteral("flag.fill"), 0xe153 }, // flag
        { QStringLiteral("folder"), 0xe2c8 }, // folder_open
        { QStringLiteral("folder.badge.plus"), 0xe2cc }, // create_new_folder
        { QStringLiteral("folder.fill"), 0xe2c7 }, // folder
        { QStringLiteral("gearshape"), 0xe8b8 }, // settings
        { QStringLiteral("hand.draw"), 0xe155 }, // gesture
        { QStringLiteral("hand.raised"), 0xe925 }, // pan_tool
        { QStringLiteral("icloud"), 0xe2c2 }, // cloud_queue
        { QStringLiteral("info.circle"), 0xe88f }, // info_outline
        { QStringLiteral("info.circle.fill"), 0xe88e }, // info
        { QStringLiteral("line.3.horizontal.decrease"), 0xe152 }, // filter_list
        { QStringLiteral("line.3.horizontal.decrease.circle"), 0xe152 }, // filter_list
        { QStringLiteral("minus.circle"), 0xe15d }, // remove_circle_outline
        { QStringLiteral("moon"), 0xe51c }, // dark_mode
        { QStringLiteral("pause.circle"), 0xe036 }, // pause_circle_outline
        { QStringLiteral("pencil"), 0xe3c9 }, // edit
        { QStringLiteral("plus"), 0xe145 }, // add
        { QStringLiteral("plus.circle"), 0xe148 }, // add_circle_outline
        { QStringLiteral("plus.circle.fill"), 0xe147 }, // add_circle
        { QStringLiteral("sparkles"), 0xe65f }, // auto_awesome
        { QStringLiteral("square"), 0xe835 }, // check_box_outline_blank
        { QStringLiteral("square.and.arrow.up"), 0xe6b8 }, // ios_share
        { QStringLiteral("stop.fill"), 0xe047 }, // stop
        { QStringLiteral("sun.max"), 0xe430 }, // wb_sunny
        { QStringLiteral("sun.max.fill"), 0xe430 }, // wb_sunny
        { QStringLiteral("sunrise"), 0xe1c6 }, // wb_twilight
        { QStringLiteral("text.alignleft"), 0xe236 }, // format_align_left
        { QStringLiteral("trash"), 0xe92e }, // delete_outline
        { QStringLiteral("tray.full.fill"), 0xe156 }, // inbox
        { QStringLiteral("waveform"), 0xe1b8 }, // graphic_eq
        { QStringLiteral("xmark"), 0xe5cd }, // close
        { QStringLiteral("xmark.circle.fill"), 0xe5c9 }, // cancel
    };
    return s_table;
}

} // namespace

QString SymbolFont::defaultPath()
{
    return QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
}

const SymbolFont &SymbolFont::shared()
{
    // A function-local static: the file is loaded on the first call only, and the same object is
    // returned afterwards. C++ guarantees this initialisation runs once even when first calls are
    // concurrent.
    static const SymbolFont s_font(defaultPath());
    return s_font;
}

SymbolFont::SymbolFont(const QString &fontPath)
{
    // The id is negative when the file cannot be loaded; m_family then stays empty, isAvailable()
    // is false, and paint(), pixmap() and icon() draw nothing.
    const int id = QFontDatabase::addApplicationFont(fontPath);
    if (id < 0) {
        return;
    }
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (!families.isEmpty()) {
        // A font file may declare several families; only the first is used.
        m_family = families.constFirst();
    }
}

std::optional<char16_t> SymbolFont::codepoint(const QString &name)
{
    // Static and independent of the loaded font, so a known name gets a code point even when the
    // font is missing.
    const auto found = glyphTable().constFind(name);
    if (found == glyphTable().constEnd()) {
        return std::nullopt;
    }
    return found.value();
}

QStringList SymbolFont::symbolNames()
{
    QStringList names = glyphTable().keys();
    // Hash order is unspecified; sorting gives callers a stable order.
    std::sort(names.begin(), names.end());
    return names;
}

QFont SymbolFont::font(int pixelSize) const
{
    QFont font(m_family);
    // Clamped to at least 1 because QFont does not accept a pixel size of zero or less; for
    // example, 0 becomes 1.
    font.setPixelSize(std::max(1, pixelSize));
    // A missing glyph must not be drawn from some other font as a stray character.
    font.setStyleStrategy(QFont::NoFontMerging);
    // Keeps the glyph outlines unhinted, so the symbol is scaled smoothly instead of being fitted
    // to the pixel grid.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

bool SymbolFont::paint(QPainter &painter, const QRectF &rect, const QString &name, int pixelSize) const
{
    const std::optional<char16_t> glyph = codepoint(name);
    // Both checks run before the painter is touched, so a false return leaves the painter
    // unchanged.
    if (!isAvailable() || !glyph) {
        return false;
    }
    // Saved and restored so the caller's font survives. The pen is left alone, which is how the
    // caller's pen colour tints the glyph.
    painter.save();
    painter.setFont(font(pixelSize));
    painter.drawText(rect, Qt::AlignCenter, QString(QChar(*glyph)));
    painter.restore();
    return true;
}

QPixmap SymbolFont::pixmap(const QString &name, int pixelSize, const QColor &color, qreal devicePixelRatio) const
{
    // Returns a null pixmap for an unknown name, a missing font, a size outside 1..4096, or a
    // ratio that is not finite or lies outside (0, 16]. This keeps the allocation bounded.
    if (!isAvailable() || !codepoint(name) || pixelSize <= 0 || pixelSize > 4096 || !std::isfinite(devicePixelRatio) || devicePixelRatio <= 0
        || devicePixelRatio > 16) {
        return QPixmap();
    }
    // The side is in device pixels, rounded up: 13 logical pixels at ratio 1.5 give ceil(19.5) =
    // 20.
    const int side = static_cast<int>(std::ceil(pixelSize * devicePixelRatio));
    QPixmap pixmap(side, side);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap's content is undefined, so it is cleared first; only the glyph ends up opaque.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color);
    // With the device pixel ratio set, this rectangle is in logical pixels, so the glyph fills the
    // whole pixmap at any ratio.
    paint(painter, QRectF(0, 0, pixelSize, pixelSize), name, pixelSize);
    return pixmap;
}

QIcon SymbolFont::icon(const QString &name, int pixelSize, const QColor &color) const
{
    QIcon icon;
    // One pixmap at ratio 1 and one at ratio 2, so the icon has a sharp image on high-density
    // screens.
    for (const qreal ratio : { 1.0, 2.0 }) {
        const QPixmap image = pixmap(name, pixelSize, color, ratio);
        if (image.isNull()) {
            // If either pixmap cannot be made, an empty icon is returned rather than one with a
            // single resolution.
            return QIcon();
        }
        icon.addPixmap(image);
    }
    return icon;
}
