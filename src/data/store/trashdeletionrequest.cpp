/*
 * Builds the confirmation text, which always ends with the same closing sentence: for one named
 * task it quotes the title, clipped to 80 graphemes; for emptying the trash it gives the task
 * count.
 */
#include "data/store/trashdeletionrequest.h"

#include "data/core/text.h"

QString TrashDeletionRequest::message() const
{
    const QString count = QString::number(taskIDs.size());
    QString text;
    if (taskTitle) {
        constexpr qsizetype kTitleLimit = 80;
        QString title = Text::firstGraphemes(*taskTitle, kTitleLimit);
        // The ellipsis goes on only when the title has more than 80 graphemes, so a title of
        // exactly 80 shows whole with nothing added.
        if (Text::graphemeCount(*taskTitle) > kTitleLimit) {
            title += QStringLiteral("…");
        }
        text = QStringLiteral("将彻底删除“") + title + QStringLiteral("”");
        text += taskIDs.size() < 2 ? QStringLiteral("。") : QStringLiteral("及其在垃圾桶中的子任务（共 ") + count + QStringLiteral(" 项）。");
    } else {
        text = QStringLiteral("将彻底删除垃圾桶中的全部 ") + count + QStringLiteral(" 项任务（含子任务）。");
    }
    return text + QStringLiteral("删除后无法从垃圾桶恢复，也不能撤销。");
}
