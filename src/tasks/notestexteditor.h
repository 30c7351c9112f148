#pragma once

#include "boundtextedit.h"

// The notes of a task: a borderless plain-text editor at least 150 high that draws
// "添加说明、链接或想法…" while empty. Its undo is its own, not the store's history.
// Read-only notes can still be selected and copied.
class NotesTextEditor : public BoundTextEdit
{
    Q_OBJECT
public:
    static constexpr int kMinimumHeight = 150;

    explicit NotesTextEditor(QWidget *parent = nullptr);

    [[nodiscard]] bool isEditable() const { return !isReadOnly(); }
    void setEditable(bool editable);
};
