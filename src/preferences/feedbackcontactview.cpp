/*
 * Lays out and drives the feedback block: a title, a note, the address label and a copy button,
 * with the last two placed side by side or stacked. FeedbackAddressRow takes ownership of the two
 * widgets it is given and positions them by hand. It reports a height for each width, so the
 * enclosing layout can grow it when stacked. FeedbackContactView builds the widgets and copies the
 * address on click. After each click it checks the clipboard and relabels the button, which can
 * change the row's arrangement.
 */
#include "feedbackcontactview.h"

#include "preferences/logging.h"
#include "privacytexts.h"

#include "data/core/text.h"
#include "shell/formsection.h"
#include "shell/symbolbutton.h"
#include "shell/symbollabel.h"
#include "shell/themecolors.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QResizeEvent>
#include <QVBoxLayout>

FeedbackAddressRow::FeedbackAddressRow(QLabel *address, SymbolButton *copy, QWidget *parent)
    : QWidget(parent)
    , m_address(address)
    , m_copy(copy)
{
    // Reparenting makes the row own both widgets and the origin for arrange(). No layout is
    // installed, so their geometry is set only by arrange().
    m_address->setParent(this);
    m_copy->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets a vertical layout give the row the taller stacked height when the
    // width is too narrow for one row.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

bool FeedbackAddressRow::fitsOnOneRow(int width) const
{
    // For example, an address 180 wide and a button 90 wide need 180 + 12 + 90 = 282 pixels; at a
    // width of 281 the pair stacks.
    return m_address->sizeHint().width() + kRowGap + m_copy->sizeHint().width() <= width;
}

int FeedbackAddressRow::heightForWidth(int width) const
{
    const QSize address = m_address->sizeHint();
    const QSize copy = m_copy->sizeHint();
    if (fitsOnOneRow(width)) {
        return std::max(address.height(), copy.height());
    }
    return address.height() + kColumnGap + copy.height();
}

QSize FeedbackAddressRow::sizeHint() const
{
    const QSize address = m_address->sizeHint();
    const QSize copy = m_copy->sizeHint();
    return { address.width() + kRowGap + copy.width(), std::max(address.height(), copy.height()) };
}

QSize FeedbackAddressRow::minimumSizeHint() const
{
    const QSize address = m_address->sizeHint();
    const QSize copy = m_copy->sizeHint();
    // The minimum is the stacked shape: the wider of the two widths, and both heights plus the
    // 8-pixel gap.
    return { std::max(address.width(), copy.width()), address.height() + kColumnGap + copy.height() };
}

void FeedbackAddressRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void FeedbackAddressRow::arrange()
{
    const QSize address = m_address->sizeHint();
    const QSize copy = m_copy->sizeHint();
    const bool stacked = !fitsOnOneRow(width());
    if (stacked) {
        m_address->setGeometry(0, 0, address.width(), address.height());
        m_copy->setGeometry(0, address.height() + kColumnGap, copy.width(), copy.height());
    } else {
        const int height = std::max(address.height(), copy.height());
        m_address->setGeometry(0, (height - address.height()) / 2, address.width(), address.height());
        // Side by side, the address stays at the left edge and the button sits flush right, both
        // centred vertically in the taller of the two heights.
        m_copy->setGeometry(width() - copy.width(), (height - copy.height()) / 2, copy.width(), copy.height());
    }
    // The height the row needs changes only when the arrangement flips, so only then is the layout
    // asked to recompute.
    if (stacked != m_stacked) {
        m_stacked = stacked;
        updateGeometry();
    }
}

FeedbackContactView::FeedbackContactView(const QString &address, QWidget *parent)
    : QWidget(parent)
    , m_address(address)
    , m_copy(new SymbolButton(QStringLiteral("doc.on.doc"), QString()))
{
    setObjectName(QStringLiteral("feedbackContact"));

    auto *title = new SymbolLabel(QStringLiteral("bubble.left.and.text.bubble.right"), PrivacyTexts::feedbackHeader(), this);
    title->setPixelSize(13);

    auto *note
        = new SecondaryLabel(QStringLiteral("有问题或建议时，可以发邮件到下面的邮箱，也可以在邮件中附上相关截图。发送前请检查截图中的个人信息。"), 11, this);
    note->setWordWrap(true);

    // Created without a parent because FeedbackAddressRow reparents it.
    auto *addressLabel = new QLabel(address);
    addressLabel->setObjectName(QStringLiteral("feedbackEmail"));
    addressLabel->setTextFormat(Qt::PlainText);
    addressLabel->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont addressFont = addressLabel->font();
    addressFont.setPixelSize(13);
    addressLabel->setFont(addressFont);

    m_copy->setObjectName(QStringLiteral("copyFeedbackEmail"));
    m_copy->setPixelSizes(13, 13);
    m_copy->setBackgroundOpacity(0.06, 6);
    m_copy->setPadding(QMargins(10, 5, 10, 5));
    m_copy->setColor(&ThemeColors::accent);
    connect(m_copy, &SymbolButton::clicked, this, &FeedbackContactView::copyAddress);

    m_row = new FeedbackAddressRow(addressLabel, m_copy, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(10);
    layout->addWidget(title, 0, Qt::AlignLeft);
    layout->addWidget(note);
    layout->addWidget(m_row);
    layout->addStretch(1);
    refreshButton();
}

void FeedbackContactView::copyAddress()
{
    if (Text::isBlank(m_address)) {
        // Nothing to copy is never reported as copied.
        m_copied = false;
        refreshButton();
        return;
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Only plain text: whatever was there before goes.
    auto *data = new QMimeData;
    data->setText(m_address);
    clipboard->setMimeData(data, QClipboard::Clipboard);
    // Reading the clipboard back decides the copied state, so a clipboard that refuses or alters
    // the data leaves the button offering the copy.
    const QMimeData *written = clipboard->mimeData(QClipboard::Clipboard);
    m_copied = written && written->hasText() && written->text() == m_address;
    if (!m_copied) {
        // The button keeps offering the copy; the address is the app's own, not the user's.
        qCWarning(lcPreferences) << "feedback address not copied: the clipboard did not keep it";
    }
    refreshButton();
}

void FeedbackContactView::refreshButton()
{
    const QString text = m_copied ? QStringLiteral("已复制邮箱") : QStringLiteral("复制邮箱");
    m_copy->setText(text);
    m_copy->setSymbol(m_copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"));
    m_copy->setAccessibleName(text);
    // The copied title is wider: the arrangement may change.
    m_row->updateGeometry();
    // arrange() runs directly because the new text may flip between side by side and stacked even
    // when the row's width is unchanged, and then no resizeEvent would arrive.
    m_row->arrange();
}
