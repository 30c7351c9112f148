/*
 * Builds the result card: an icon label, a word-wrapped plain-text message, an undo text button
 * and a close symbol button in one row, on a rounded card with a drop shadow. The constructor
 * connects both buttons to stored callbacks, then lets setUndo and setMessage set the undo
 * button's visibility and the text. updateIcon picks the check or information symbol from the
 * current text and recolours the icon, the undo text and the close button from the theme. It runs
 * on every new message and every palette change, and it reaches both buttons, so they must exist
 * before setMessage is first called.
 */
#include "voice/ui/voiceresultnotice.h"

#include "shell/symbolbutton.h"
#include "shell/symbolfont.h"
#include "shell/themecolors.h"
#include "voice/ui/voicecardeffect.h"
#include "voice/ui/voicedecoration.h"
#include "voice/ui/voicelook.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <algorithm>

VoiceResultNotice::VoiceResultNotice(const QString &message, std::function<void()> close, std::function<void()> undo, QWidget *parent)
    : QWidget(parent)
    , m_close(std::move(close))
{
    setObjectName(QStringLiteral("voiceResultNotice"));
    VoiceDecoration::makeCard(this);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 8, 4, 8);
    layout->setSpacing(12);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(22, 22);
    // The message says what the icon shows.
    VoiceDecoration::mark(m_icon);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("voiceToast"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    QFont font = m_message->font();
    font.setWeight(QFont::Medium);
    m_message->setFont(font);
    layout->addWidget(m_message, 1, Qt::AlignVCenter);
    m_undoButton = new QPushButton(QStringLiteral("撤销"), this);
    m_undoButton->setObjectName(QStringLiteral("undoVoiceActions"));
    m_undoButton->setAccessibleName(QStringLiteral("撤销"));
    m_undoButton->setFlat(true);
    // A frameless text button: as wide as its text, at least a 44-point target.
    m_undoButton->setFixedSize(std::max(44, m_undoButton->fontMetrics().horizontalAdvance(m_undoButton->text()) + 16), 44);
    m_undoButton->setCursor(Qt::PointingHandCursor);
    // The action is looked up at click time, so a later setUndo swaps it without reconnecting; an
    // empty action makes the click do nothing.
    connect(m_undoButton, &QPushButton::clicked, this, [this] {
        if (m_undo) {
            m_undo();
        }
    });
    layout->addWidget(m_undoButton, 0, Qt::AlignVCenter);
    m_closeButton = new SymbolButton(QStringLiteral("xmark"), QString(), this);
    m_closeButton->setObjectName(QStringLiteral("dismissVoiceToast"));
    m_closeButton->setAccessibleName(QStringLiteral("关闭提示"));
    m_closeButton->setToolTip(QStringLiteral("关闭提示"));
    m_closeButton->setBoxSide(44);
    m_closeButton->setSymbolSize(14);
    // m_close is only set in the constructor; an empty one leaves the button without effect.
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] {
        if (m_close) {
            m_close();
        }
    });
    layout->addWidget(m_closeButton, 0, Qt::AlignVCenter);

    auto *shadow = new VoiceCardEffect(this);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 41));
    setGraphicsEffect(shadow);

    // Runs last because setMessage goes through updateIcon, which reads both buttons built above.
    setUndo(std::move(undo));
    setMessage(message);
}

void VoiceResultNotice::setMessage(const QString &message)
{
    m_message->setText(message);
    // The accessible name follows each new text, so screen readers hear the current message.
    m_message->setAccessibleName(message);
    updateIcon();
}

QString VoiceResultNotice::message() const
{
    return m_message->text();
}

void VoiceResultNotice::setUndo(std::function<void()> undo)
{
    m_undo = std::move(undo);
    // An empty std::function tests false, so passing one hides the button and the row layout hands
    // its width to the message.
    m_undoButton->setVisible(bool(m_undo));
}

void VoiceResultNotice::updateIcon()
{
    // Colours come from the widget's current palette, so they follow a light or dark theme.
    const ThemeColors colors = ThemeColors::forPalette(palette());
    const bool success = VoiceLook::noticeIsSuccess(m_message->text());
    m_icon->setProperty("symbol", success ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("info.circle.fill"));
    // The pixmap is rendered at the screen's pixel ratio so the 22-point icon stays sharp on
    // high-density displays.
    m_icon->setPixmap(SymbolFont::shared().pixmap(m_icon->property("symbol").toString(), 22, success ? colors.green : colors.accent, devicePixelRatioF()));
    QPalette undoPalette = m_undoButton->palette();
    undoPalette.setColor(QPalette::ButtonText, colors.accent);
    m_undoButton->setPalette(undoPalette);
    m_closeButton->setColor(colors.secondaryText);
}

void VoiceResultNotice::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The icon and button colours are baked in, so a theme change must redraw them.
    if (event->type() == QEvent::PaletteChange) {
        updateIcon();
    }
}

void VoiceResultNotice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 0.25 inset centres the 0.5-wide border stroke at 0.25, so it spans 0 to 0.5 and is not
    // half cut off at the widget edge.
    const QRectF card = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath path;
    path.addRoundedRect(card, 16, 16);
    // With a translucent background only this path is filled, so the corners outside the 16-point
    // radius stay see-through.
    painter.fillPath(path, palette().color(QPalette::Window));
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.12F);
    painter.setPen(QPen(border, 0.5));
    painter.drawPath(path);
}
