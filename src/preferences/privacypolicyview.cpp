/*
 * Builds the privacy dialog: a framed, fixed-size sheet whose top bar holds a centred title and a
 * default "完成" button that accepts the dialog, above a form page of five sections. The sections
 * come from a table in display order, each a header and a wrapped plain-text body. The feedback
 * section gets an extra, selectable address row only when the given address is not blank.
 */
#include "privacypolicyview.h"

#include "privacytexts.h"

#include "data/core/text.h"
#include "shell/dialogframe.h"
#include "shell/formsection.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Plain-text format shows any markup-like characters in the texts literally, and word wrap lets
// long bodies fit the form's width at 13 px.
QLabel *bodyLabel(const QString &text, const QString &name)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);
    return label;
}

} // namespace

PrivacyPolicyView::PrivacyPolicyView(const QString &feedbackAddress, QWidget *parent)
    : QDialog(parent)
{
    DialogFrame::apply(this);
    setObjectName(QStringLiteral("privacyPolicy"));
    setWindowTitle(QStringLiteral("隐私政策"));
    setAccessibleName(QStringLiteral("隐私政策"));
    setFixedSize(520, 420);

    auto *title = new QLabel(QStringLiteral("隐私政策"), this);
    title->setObjectName(QStringLiteral("privacyPolicyTitle"));
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setPixelSize(15);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);

    auto *done = new QPushButton(QStringLiteral("完成"), this);
    done->setObjectName(QStringLiteral("privacyPolicyDone"));
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);

    auto *page = new FormPage(this);
    const struct
    {
        QString header;
        QString body;
        QString name;
    } sections[] = {
        { PrivacyTexts::tasksHeader(), PrivacyTexts::tasksBody(), QStringLiteral("privacyTasks") },
        { PrivacyTexts::syncHeader(), PrivacyTexts::syncBody(), QStringLiteral("privacySync") },
        { PrivacyTexts::voiceHeader(), PrivacyTexts::voiceBody(), QStringLiteral("privacyVoice") },
        { PrivacyTexts::feedbackHeader(), PrivacyTexts::feedbackBody(), QStringLiteral("privacyFeedback") },
        { PrivacyTexts::updatesHeader(), PrivacyTexts::updatesBody(), QStringLiteral("privacyUpdates") },
    };
    for (const auto &entry : sections) {
        FormSection *section = page->addSection(entry.header);
        section->addRow(bodyLabel(entry.body, entry.name));
        // When Text::isBlank holds for the address, no row is added and the section shows only its
        // body. The match on the object name ties this row to the "privacyFeedback" entry of the
        // table.
        if (entry.name == QLatin1String("privacyFeedback") && !Text::isBlank(feedbackAddress)) {
            QLabel *address = bodyLabel(feedbackAddress, QStringLiteral("privacyFeedbackEmail"));
            // Selection by mouse and keyboard lets the address be copied, but it is not opened as
            // a link.
            address->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            section->addRow(address);
        }
    }

    auto *layout = new QVBoxLayout(this);
    // With zero margins the bar and the page reach the dialog's edges, and the bar's own layout
    // sets the inner padding.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The title centred over the form, "完成" at the trailing edge of the same bar.
    auto *top = new QWidget(this);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(20, 12, 16, 8);
    // A leading gap as wide as the button balances the button at the trailing end, so the two
    // stretches centre the title on the whole bar. For an 80 px button, 80 px sit on each side of
    // the stretches.
    topLayout->addSpacing(done->sizeHint().width());
    topLayout->addStretch(1);
    topLayout->addWidget(title);
    topLayout->addStretch(1);
    topLayout->addWidget(done);
    layout->addWidget(top);
    // Stretch factor 1 gives the form all the height the bar leaves.
    layout->addWidget(page, 1);
}
