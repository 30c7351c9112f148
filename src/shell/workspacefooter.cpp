/*
 * Shows the store's save status beside a settings button and paints a status symbol in the left
 * margin the layout leaves for it. The label is refreshed on Store::statusChanged and on palette
 * changes. isSaved compares the store's status with one exact text: a match gives the short saved
 * wording and a green check, and anything else shows the store's own text with an orange warning
 * symbol.
 */
#include "workspacefooter.h"

#include "data/store/store.h"
#include "symbolbutton.h"
#include "symbolfont.h"
#include "themecolors.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>

namespace {

const QString kSaved = QStringLiteral("所有更改已保存");
constexpr int kSymbolSize = 10;

} // namespace

WorkspaceFooter::WorkspaceFooter(Store &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_status(new QLabel(this))
    , m_settings(new SymbolButton(QStringLiteral("gearshape"), QString(), this))
{
    setObjectName(QStringLiteral("workspaceFooter"));
    m_status->setObjectName(QStringLiteral("footerStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    QFont statusFont = m_status->font();
    statusFont.setPixelSize(10);
    m_status->setFont(statusFont);
    // Caps the wrapped status at two lines plus 2 px.
    m_status->setMaximumHeight(QFontMetrics(statusFont).lineSpacing() * 2 + 2);
    m_status->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_settings->setObjectName(QStringLiteral("settingsButton"));
    m_settings->setPixelSizes(13, 13);
    m_settings->setFixedSize(28, 28);
    // Appends Ctrl+Comma in the platform's own notation.
    m_settings->setToolTip(QStringLiteral("设置与备份 · ") + QKeySequence(Qt::CTRL | Qt::Key_Comma).toString(QKeySequence::NativeText));
    m_settings->setAccessibleName(QStringLiteral("设置与备份"));
    // The button only sets the store's preferences flag.
    connect(m_settings, &SymbolButton::clicked, this, [this] { m_store.setShowPreferences(true); });

    auto *layout = new QHBoxLayout(this);
    // The left margin reserves room for the symbol painted at x = 16: 16 + 10 + 7 = 33 px before
    // the label starts.
    layout->setContentsMargins(16 + kSymbolSize + 7, 12, 16, 12);
    layout->setSpacing(7);
    layout->addWidget(m_status, 1);
    layout->addWidget(m_settings);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(&m_store, &Store::statusChanged, this, &WorkspaceFooter::refresh);
    // Fills the label before any statusChanged arrives.
    refresh();
}

bool WorkspaceFooter::isSaved() const
{
    // Any other status text, even one that differs slightly, counts as unsaved.
    return m_store.status() == kSaved;
}

QString WorkspaceFooter::statusText() const
{
    return isSaved() ? QStringLiteral("已保存到本机") : m_store.status();
}

QString WorkspaceFooter::statusSymbol() const
{
    return isSaved() ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.circle");
}

void WorkspaceFooter::paintEvent(QPaintEvent *)
{
    const ThemeColors &colors = ThemeColors::current();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(isSaved() ? colors.green : colors.orange);
    // Follows the label's geometry so the symbol stays level with the status whether it takes one
    // line or two.
    SymbolFont::shared().paint(painter, QRectF(16, m_status->geometry().top(), kSymbolSize, m_status->geometry().height()), statusSymbol(), kSymbolSize);
}

void WorkspaceFooter::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A new look changes secondaryText, which refresh sets on the label by hand.
    if (event->type() == QEvent::PaletteChange) {
        refresh();
    }
}

void WorkspaceFooter::refresh()
{
    m_status->setText(statusText());
    m_status->setAccessibleName(statusText());
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText, ThemeColors::current().secondaryText);
    m_status->setPalette(palette);
    // Repaints the symbol, whose shape and colour follow isSaved.
    update();
}
