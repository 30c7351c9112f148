#pragma once

#include "data/model/taskitem.h"
#include "voice/rules/voicetaskrules.h"
#include "voice/ui/voicecard.h"

#include <QPointer>
#include <QTimeZone>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class VoiceCaptureView;

// The review's derived texts and states, kept apart from the widgets so they can be checked.
namespace VoiceReview {
// The line under a task's title: its start (or "未排期"), its folder, "已完成" when done.
[[nodiscard]] QString detailLine(const TaskItem &task, const QTimeZone &zone, const QString &folderName);
[[nodiscard]] QString kindText(VoiceTaskRules::Kind kind);
[[nodiscard]] QString kindSymbol(VoiceTaskRules::Kind kind);
// The sub-task warning for a chosen task with `count` sub-tasks, when the proposal affects them.
[[nodiscard]] std::optional<QString> subtaskWarning(const VoiceTaskRules::Proposal &proposal, int count);
// Whether the proposal's effect reaches sub-tasks in the trash as well (a move to another folder).
[[nodiscard]] bool countsTrashedSubtasks(const VoiceTaskRules::Proposal &proposal);
[[nodiscard]] bool confirmEnabled(bool reviewing, bool allSelected, const std::optional<QString> &previewError);
} // namespace VoiceReview

// The card over the dimmed window when an answer holds updates or deletions: every proposal in
// order with the task it touches (or a choice between candidates), the changes, the sub-task
// warning, and "确认执行". It keeps no state; the controller's selections decide everything.
class VoiceReviewPanel : public VoiceCard
{
    Q_OBJECT

public:
    explicit VoiceReviewPanel(VoiceCaptureView *view, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    QWidget *proposalRow(int index, const VoiceTaskRules::Proposal &proposal, QWidget *parent);
    QWidget *taskSummary(const TaskItem &task, QWidget *parent);
    [[nodiscard]] static QLabel *plainLabel(const QString &text, QWidget *parent, qreal scale = 1.0, QFont::Weight weight = QFont::Normal,
                                            bool secondary = false);

    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QLabel *m_deleteNote = nullptr;
    QPushButton *m_confirm = nullptr;
};
