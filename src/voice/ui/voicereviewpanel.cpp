/*
 * Splits the review into two layers: VoiceReview functions work out texts and the confirm rule
 * from plain values, and VoiceReviewPanel builds widgets from them. The constructor lays out a
 * header with a close button, a scrollable list and a footer with the delete note and the confirm
 * button, then ties the view's phaseChanged and stateChanged to rebuild and calls it once. rebuild
 * updates the confirm button and, only while reviewing, throws away every row and makes new ones
 * from the view's proposals, candidates and selections. Clicks go straight back to the view
 * (cancel, select, confirm); its stateChanged then runs another rebuild.
 */
#include "voice/ui/voicereviewpanel.h"

#include "shell/prominentbuttonstyle.h"
#include "shell/symbolbutton.h"
#include "shell/themecolors.h"
#include "shell/themetint.h"
#include "voice/capture/voicecaptureview.h"
#include "voice/rules/voiceplan.h"
#include "voice/ui/voicecardeffect.h"
#include "voice/ui/voicedecoration.h"
#include "voice/ui/voicelook.h"
#include "voice/ui/voicerim.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace VoiceReview {

// The start is shown in the given zone; "未排期" stays when there is no start or when it cannot be
// turned into a local time.
QString detailLine(const TaskItem &task, const QTimeZone &zone, const QString &folderName)
{
    QString when = QStringLiteral("未排期");
    if (task.start) {
        if (const std::optional<QDateTime> local = task.start->toDateTime(zone)) {
            // The locale is fixed to Chinese whatever the system locale; all-day tasks show only
            // the date, others add a 24-hour time.
            when = QLocale(QStringLiteral("zh_CN")).toString(*local, task.allDay ? QStringLiteral("yyyy年M月d日") : QStringLiteral("yyyy年M月d日 HH:mm"));
        }
    }
    QString line = when + QStringLiteral(" · ") + folderName;
    if (task.completedAt) {
        line += QStringLiteral(" · 已完成");
    }
    return line;
}

QString kindText(VoiceTaskRules::Kind kind)
{
    // Delete breaks out so the single return after the switch also covers any value not listed,
    // and every path returns a text.
    switch (kind) {
    case VoiceTaskRules::Kind::Create:
        return QStringLiteral("新增");
    case VoiceTaskRules::Kind::Update:
        return QStringLiteral("修改");
    case VoiceTaskRules::Kind::Delete:
        break;
    }
    return QStringLiteral("移入垃圾桶");
}

QString kindSymbol(VoiceTaskRules::Kind kind)
{
    switch (kind) {
    case VoiceTaskRules::Kind::Create:
        return QStringLiteral("plus.circle");
    case VoiceTaskRules::Kind::Update:
        return QStringLiteral("pencil");
    case VoiceTaskRules::Kind::Delete:
        break;
    }
    return QStringLiteral("trash");
}

// True only when there are changes and they move the task to another folder.
bool countsTrashedSubtasks(const VoiceTaskRules::Proposal &proposal)
{
    return proposal.changes && proposal.changes->changeFolder;
}

// Deletions, folder moves and marking as completed reach sub-tasks; completed set to false or left
// unset does not. For example, an update completing a task with 3 sub-tasks gives "也会影响其 3
// 项关联子任务", and a count of 0 gives no warning.
std::optional<QString> subtaskWarning(const VoiceTaskRules::Proposal &proposal, int count)
{
    const bool affects = proposal.kind == VoiceTaskRules::Kind::Delete
        || (proposal.changes && (proposal.changes->changeFolder || proposal.changes->completed == std::optional<bool>(true)));
    if (count <= 0 || !affects) {
        return std::nullopt;
    }
    return QStringLiteral("也会影响其 %1 项关联子任务").arg(count);
}

// All three must hold: the phase is review, every proposal has a chosen task, and the preview
// found no problem.
bool confirmEnabled(bool reviewing, bool allSelected, const std::optional<QString> &previewError)
{
    return reviewing && allSelected && !previewError;
}

} // namespace VoiceReview

namespace {

// The line uses the palette's Mid role, so it follows the theme.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    VoiceDecoration::mark(line);
    return line;
}

} // namespace

// The accessible name repeats the text, so screen readers read each label as shown.
QLabel *VoiceReviewPanel::plainLabel(const QString &text, QWidget *parent, qreal scale, QFont::Weight weight, bool secondary)
{
    QLabel *plain = label(parent, scale, weight, secondary);
    plain->setText(text);
    plain->setAccessibleName(text);
    return plain;
}

VoiceReviewPanel::VoiceReviewPanel(VoiceCaptureView *view, QWidget *parent)
    : VoiceCard(view, QStringLiteral("voiceReviewPanel"), QStringLiteral("确认任务操作"), parent)
{
    auto *layout = new QVBoxLayout(this);
    // Inside the rim, so the list never paints over it.
    layout->setContentsMargins(2, 0, 2, 2);
    layout->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 18, 6, 14);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(5);
    QLabel *title = plainLabel(QStringLiteral("确认任务操作"), this, 1.5, QFont::DemiBold);
    title->setObjectName(QStringLiteral("voiceReviewTitle"));
    titles->addWidget(title);
    titles->addWidget(plainLabel(QStringLiteral("核对任务与变更后再执行"), this, 1.0, QFont::Normal, true));
    header->addLayout(titles, 1);
    header->addSpacing(4);
    auto *close = new SymbolButton(QStringLiteral("xmark"), QString(), this);
    close->setObjectName(QStringLiteral("voiceCancel"));
    close->setAccessibleName(QStringLiteral("取消本次操作"));
    close->setToolTip(QStringLiteral("取消本次操作"));
    close->setBoxSide(44);
    close->setSymbolSize(14);
    close->setFixedSize(44, 44);
    close->setColor(&ThemeColors::secondaryText);
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (m_view) {
            m_view->cancel();
        }
    });
    header->addWidget(close, 0, Qt::AlignTop);
    layout->addLayout(header);
    layout->addWidget(divider(this));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAccessibleName(QStringLiteral("待核对的操作"));
    scroll->viewport()->setAccessibleName(QStringLiteral("待核对的操作"));
    scroll->verticalScrollBar()->setAccessibleName(QStringLiteral("滚动待核对的操作"));
    // Qt's internal container around the vertical bar also gets a name; if no child by that name
    // exists, this step is skipped.
    if (QWidget *bar = scroll->findChild<QWidget *>(QStringLiteral("qt_scrollarea_vcontainer"))) {
        bar->setAccessibleName(QStringLiteral("滚动待核对的操作"));
    }
    // setWidget below makes the scroll area the list's owner.
    m_list = new QWidget(scroll);
    VoiceDecoration::makeCard(m_list);
    m_list->setAccessibleName(QStringLiteral("操作列表"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(20, 20, 20, 20);
    m_listLayout->setSpacing(18);
    scroll->setWidget(m_list);
    // The scroll area makes its content fill its background; the list is drawn on the card, and
    // an opaque child would leave a hole in the card while it fades.
    m_list->setAutoFillBackground(false);
    layout->addWidget(scroll, 1);
    layout->addWidget(divider(this));

    auto *footer = new QVBoxLayout;
    footer->setContentsMargins(18, 18, 18, 18);
    footer->setSpacing(10);
    m_deleteNote = plainLabel(QStringLiteral("删除仅移入垃圾桶，可恢复；整批操作可以撤销。"), this, 0.85, QFont::Normal, true);
    footer->addWidget(m_deleteNote);
    m_confirm = new QPushButton(QStringLiteral("确认执行"), this);
    m_confirm->setObjectName(QStringLiteral("confirmVoiceActions"));
    m_confirm->setAccessibleName(QStringLiteral("确认执行"));
    m_confirm->setAutoDefault(false);
    m_confirm->setMinimumHeight(36);
    ProminentButtonStyle::apply(m_confirm);
    // The rule is checked again at click time instead of relying on the enabled state, so a click
    // after the state changed does not confirm.
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (m_view && VoiceReview::confirmEnabled(m_view->phase() == VoiceController::Phase::Reviewing, m_view->allSelected(), m_view->previewError())) {
            m_view->confirm();
        }
    });
    footer->addWidget(m_confirm);
    layout->addLayout(footer);

    auto *shadow = new VoiceCardEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 12);
    shadow->setColor(QColor(0, 0, 0, 41));
    setGraphicsEffect(shadow);

    // Either signal rebuilds the whole list; the panel keeps no copy of the selections between
    // rebuilds.
    connect(view, &VoiceController::phaseChanged, this, &VoiceReviewPanel::rebuild);
    connect(view, &VoiceCaptureView::stateChanged, this, &VoiceReviewPanel::rebuild);
    rebuild();
}

// The summary ignores the mouse, so a click on it reaches the candidate button it sits in.
QWidget *VoiceReviewPanel::taskSummary(const TaskItem &task, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setAccessibleName(task.title);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(plainLabel(task.title, box, 1.0, QFont::DemiBold));
    layout->addWidget(plainLabel(VoiceReview::detailLine(task, m_view->timeZone(), m_view->folderName(task.folderID)), box, 0.85, QFont::Normal, true));
    if (!task.notes.isEmpty()) {
        // Notes are cut to their first 100 characters.
        QLabel *notes = plainLabel(task.notes.left(100), box, 0.85, QFont::Normal, true);
        // The height is held to three lines plus 2 points; with a line spacing of 17 that is 53.
        notes->setMaximumHeight(notes->fontMetrics().lineSpacing() * 3 + 2);
        layout->addWidget(notes);
    }
    return box;
}

// Builds one proposal's row: a kind badge, then either the known task, a not-found message, a
// single candidate's summary or one choice button per candidate, then the changes and any sub-task
// warning.
QWidget *VoiceReviewPanel::proposalRow(int index, const VoiceTaskRules::Proposal &proposal, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setAccessibleName(QStringLiteral("第%1项：%2").arg(index + 1).arg(VoiceReview::kindText(proposal.kind)));
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    auto *kind = new SymbolButton(VoiceReview::kindSymbol(proposal.kind), VoiceReview::kindText(proposal.kind), row);
    // The badge stays enabled but takes no focus and no mouse input, so it serves only as a label
    // with an icon.
    kind->setEnabled(true);
    kind->setFocusPolicy(Qt::NoFocus);
    kind->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Deletions show their badge in red, every other kind in the accent colour.
    kind->setColor(proposal.kind == VoiceTaskRules::Kind::Delete ? &ThemeColors::red : &ThemeColors::accent);
    kind->setTextWeight(QFont::DemiBold);
    layout->addWidget(kind, 0, Qt::AlignLeft);

    if (proposal.task) {
        layout->addWidget(plainLabel(proposal.task->title, row, 1.0, QFont::DemiBold));
        layout->addWidget(plainLabel(VoiceReview::detailLine(*proposal.task, m_view->timeZone(), m_view->folderName(proposal.task->folderID)), row, 0.85,
                                     QFont::Normal, true));
    } else {
        const QList<TaskItem> candidates = m_view->candidates(index);
        if (candidates.isEmpty()) {
            layout->addWidget(
                plainLabel(QStringLiteral("没有找到「%1」").arg(proposal.target ? proposal.target->title : QString()), row, 1.0, QFont::DemiBold));
            layout->addWidget(
                plainLabel(QStringLiteral("请取消后补充任务名称、日期或文件夹，重新录入。本次不会创建替代任务。"), row, 1.0, QFont::Normal, true));
        } else if (candidates.size() == 1) {
            layout->addWidget(taskSummary(candidates.first(), row));
        } else {
            layout->addWidget(plainLabel(QStringLiteral("找到 %1 项，请选择要操作的任务").arg(candidates.size()), row));
            // With no choice made for this index the value is an empty string, so no candidate
            // with an id is marked as chosen.
            const QString selected = m_view->selections().value(index);
            for (const TaskItem &task : candidates) {
                const bool chosen = task.id == selected;
                auto *candidate = new SymbolButton(chosen ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"), QString(), row);
                candidate->setObjectName(QStringLiteral("voiceCandidate-%1-%2").arg(index).arg(task.id));
                candidate->setAccessibleName(task.title);
                candidate->setAccessibleDescription(chosen ? QStringLiteral("已选择") : QString());
                candidate->setColor(&ThemeColors::accent);
                candidate->setBackgroundOpacity(chosen ? 0.08 : 0.0, 8);
                candidate->setMinimumHeight(44);
                auto *candidateLayout = new QHBoxLayout(candidate);
                // A left margin of 9 + 22 + 9 = 40 leaves room for the 22-point symbol with 9
                // points on each side, kept at the left by setCentred(false) below.
                candidateLayout->setContentsMargins(9 + 22 + 9, 9, 9, 9);
                candidateLayout->addWidget(taskSummary(task, candidate), 1);
                candidate->setCentred(false);
                // The button is at least 44 points high, taller when the summary and margins need
                // more.
                candidate->setMinimumHeight(std::max(44, candidateLayout->sizeHint().height()));
                // The id is copied because the lambda outlives candidates, a local list.
                const QString id = task.id;
                connect(candidate, &QAbstractButton::clicked, this, [this, id, index] {
                    if (m_view) {
                        m_view->select(id, index);
                    }
                });
                layout->addWidget(candidate);
            }
        }
    }
    if (proposal.changes) {
        layout->addWidget(plainLabel(VoiceTaskRules::changeLines(*proposal.changes, m_view->timeZone()), row));
    }
    // The sub-task warning needs a chosen task, so it only appears once this index has a
    // selection.
    if (m_view->selections().contains(index)) {
        const QString id = m_view->selections().value(index);
        const int count = m_view->subtaskCount(id, VoiceReview::countsTrashedSubtasks(proposal));
        if (const std::optional<QString> warning = VoiceReview::subtaskWarning(proposal, count)) {
            layout->addWidget(plainLabel(*warning, row, 0.85, QFont::Normal, true));
        }
    }
    return row;
}

void VoiceReviewPanel::rebuild()
{
    if (!m_view) {
        return;
    }
    const bool reviewing = m_view->phase() == VoiceController::Phase::Reviewing;
    // Updated before the early return, so the button also turns off when the phase leaves review.
    m_confirm->setEnabled(VoiceReview::confirmEnabled(reviewing, m_view->allSelected(), m_view->previewError()));
    // Out of review the panel only fades away with the last plan's rows. Rows made then would
    // also be made while a closing window is destroyed around the panel (its hiding cancels the
    // capture), and Qt crashes on a widget created inside a window under destruction.
    if (!reviewing) {
        return;
    }
    // Only the focused widget's object name is kept; candidate buttons get the same name in every
    // rebuild, so focus can find its way back.
    const bool hadFocus = m_list->isAncestorOf(focusWidget());
    const QString focusedName = hadFocus ? focusWidget()->objectName() : QString();
    // Rows are deleted later because rebuild can run inside a click handler of one of them (select
    // leads to stateChanged); hiding at once keeps the old copies, still children of the list,
    // from winning the focus search below.
    while (QLayoutItem *item = m_listLayout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->deleteLater();
            widget->hide();
        }
        delete item;
    }
    const QList<VoiceTaskRules::Proposal> proposals = m_view->proposals();
    bool anyDelete = false;
    for (int i = 0; i < proposals.size(); ++i) {
        m_listLayout->addWidget(proposalRow(i, proposals.at(i), m_list));
        // Dividers go only between rows, none after the last.
        if (i + 1 < proposals.size()) {
            m_listLayout->addWidget(divider(m_list));
        }
        anyDelete = anyDelete || proposals.at(i).kind == VoiceTaskRules::Kind::Delete;
    }
    // A preview problem is shown in red under the rows; confirmEnabled keeps the button off while
    // it exists.
    if (const std::optional<QString> issue = m_view->previewError()) {
        QLabel *label = plainLabel(*issue, m_list);
        label->setObjectName(QStringLiteral("voiceReviewIssue"));
        ThemeTint::apply(label, QPalette::WindowText, &ThemeColors::red);
        m_listLayout->addWidget(label);
    }
    // The stretch keeps a short list at the top of the scroll area.
    m_listLayout->addStretch(1);
    // The note about the trash shows only when at least one proposal deletes.
    m_deleteNote->setVisible(anyDelete);
    if (!focusedName.isEmpty()) {
        // Keyboard users keep their place when a choice redraws the list.
        if (auto *again = m_list->findChild<QWidget *>(focusedName); again && again->isVisibleTo(this)) {
            again->setFocus(Qt::OtherFocusReason);
        }
    }
}

void VoiceReviewPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF card = paintFace(painter);
    // A still voice gradient around the card.
    VoiceRim::paint(painter, card, kRadius, 1.2, false);
}
