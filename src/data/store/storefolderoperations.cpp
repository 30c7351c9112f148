// The store's operations on folders: one edit step each, with an undo step.
#include "data/store/store.h"

#include "data/core/text.h"
#include "data/core/uuidtext.h"

namespace {
const QString kFolderPrefix = QStringLiteral("folder:");
}

void Store::createFolder(const QString &name, const QString &color)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    const TaskFolder folder { UuidText::generate(), trimmed, color };
    mutate(true, [&folder](Workspace &workspace) { workspace.folders.append(folder); });
    // Switches even when the edit was refused: that list is then empty and adding to it
    // reports the missing folder.
    setView(kFolderPrefix + folder.id);
}

void Store::updateFolder(const QString &id, const QString &name, const QString &color)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        return;
    }
    mutate(true, [&](Workspace &workspace) {
        const qsizetype index = workspace.folderIndex(id);
        if (index >= 0) {
            workspace.folders[index].name = trimmed;
            workspace.folders[index].color = color;
        }
    });
}

void Store::deleteFolder(const QString &id)
{
    mutate(true, [&](Workspace &workspace) {
        workspace.folders.removeIf([&id](const TaskFolder &folder) { return Text::equivalent(folder.id, id); });
        for (qsizetype i = 0; i < workspace.tasks.size(); ++i) {
            const std::optional<QString> &folderID = workspace.tasks.at(i).folderID;
            if (folderID && Text::equivalent(*folderID, id)) {
                workspace.tasks[i].folderID.reset();
            }
        }
    });
    if (m_view.startsWith(kFolderPrefix) && Text::equivalent(m_view.mid(kFolderPrefix.size()), id)) {
        setView(QStringLiteral("all"));
    }
}
