/*
 * Builds a fixed-size dialog with a heading, a name field, a colour caption, one swatch per
 * palette key and cancel and confirm buttons. The chosen key lives in m_color: a swatch click
 * calls setColor, which rechecks every swatch against the new key. The confirm button is enabled
 * only while the trimmed name is non-empty. save writes through the store, updating the existing
 * folder or creating a new one, and then accepts.
 */
#include "foldereditor.h"

#include "checkbinding.h"
#include "colorswatch.h"
#include "data/store/store.h"
#include "dialogframe.h"
#include "prominentbuttonstyle.h"
#include "symbollabel.h"
#include "themecolors.h"
#include "themetint.h"
#include "viewcolors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

FolderEditor::FolderEditor(Store &store, const std::optional<TaskFolder> &existing, QWidget *parent)
    : QDialog(parent)
    , m_store(store)
    , m_existing(existing)
    , m_color(existing ? existing->color : defaultFolderColor())
    , m_nameField(new QLineEdit(this))
    , m_confirm(new QPushButton(existing ? QStringLiteral("保存") : QStringLiteral("创建"), this))
{
    DialogFrame::apply(this);
    setObjectName(QStringLiteral("folderEditor"));
    const QString heading = existing ? QStringLiteral("编辑文件夹") : QStringLiteral("新建文件夹");
    setWindowTitle(heading);
    setAccessibleName(heading);
    setFixedWidth(360);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(20);

    auto *title = new SymbolLabel(QStringLiteral("folder"), heading, this);
    title->setObjectName(QStringLiteral("folderEditorHeading"));
    title->setPixelSize(20);
    QFont titleFont = title->font();
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    layout->addWidget(title);

    m_nameField->setObjectName(QStringLiteral("folderNameField"));
    m_nameField->setPlaceholderText(QStringLiteral("文件夹名称"));
    m_nameField->setAccessibleName(QStringLiteral("文件夹名称"));
    m_nameField->setText(existing ? existing->name : QString());
    layout->addWidget(m_nameField);

    auto *caption = new QLabel(QStringLiteral("文件夹颜色"), this);
    caption->setTextFormat(Qt::PlainText);
    QFont captionFont = caption->font();
    captionFont.setPixelSize(11);
    captionFont.setWeight(QFont::DemiBold);
    caption->setFont(captionFont);
    ThemeTint::apply(caption, QPalette::WindowText, &ThemeColors::secondaryText);
    layout->addWidget(caption);

    auto *swatchRow = new QHBoxLayout;
    swatchRow->setSpacing(10);
    for (const QString &key : paletteKeys()) {
        auto *swatch = new ColorSwatch(key, colorName(key), this);
        swatch->setObjectName(QStringLiteral("folderColor_") + key);
        // Each swatch starts checked only when it matches the initial key. bindChoice sends a pick
        // to setColor and reads back whether this key is the current one.
        CheckBinding::show(swatch, key == m_color);
        CheckBinding::bindChoice(
            swatch, this, [this, key] { setColor(key); }, [this, key] { return m_color == key; });
        swatchRow->addWidget(swatch);
        m_swatches.append(swatch);
    }
    swatchRow->addStretch();
    layout->addLayout(swatchRow);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("folderEditorCancel"));
    // Only the confirming button may take Return.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &FolderEditor::reject);
    buttons->addWidget(cancel);
    m_confirm->setObjectName(QStringLiteral("folderEditorConfirm"));
    m_confirm->setDefault(true);
    ProminentButtonStyle::apply(m_confirm);
    connect(m_confirm, &QPushButton::clicked, this, &FolderEditor::save);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);

    // The line edit's returnPressed is left unconnected: Return reaches the dialog, which
    // clicks the default button. Wiring both would create two folders per Return.
    connect(m_nameField, &QLineEdit::textChanged, this, &FolderEditor::onNameEdited);
    // Called once by hand so that for a new folder, whose name starts empty, the confirm button
    // starts disabled.
    onNameEdited();
    // As tall as its content and no taller: openbox offers to maximise any dialog it can resize,
    // whatever buttons the window asks for.
    setFixedHeight(sizeHint().height());
}

QStringList FolderEditor::paletteKeys()
{
    // The swatch row is built in this order, left to right.
    return { QStringLiteral("blue"),  QStringLiteral("purple"), QStringLiteral("pink"), QStringLiteral("orange"),
             QStringLiteral("green"), QStringLiteral("teal"),   QStringLiteral("gray") };
}

QString FolderEditor::colorName(const QString &key)
{
    static const QHash<QString, QString> names {
        { QStringLiteral("blue"), QStringLiteral("蓝色") },  { QStringLiteral("purple"), QStringLiteral("紫色") },
        { QStringLiteral("pink"), QStringLiteral("粉色") },  { QStringLiteral("orange"), QStringLiteral("橙色") },
        { QStringLiteral("green"), QStringLiteral("绿色") }, { QStringLiteral("teal"), QStringLiteral("青色") },
        { QStringLiteral("gray"), QStringLiteral("灰色") },
    };
    // A key not in the table is returned unchanged: "red" gives "red".
    return names.value(key, key);
}

QString FolderEditor::name() const
{
    // Returns the field text untrimmed; save trims its own copy.
    return m_nameField->text();
}

void FolderEditor::setColor(const QString &key)
{
    m_color = key;
    // Compares every swatch with the new key, so a key outside the palette leaves no swatch
    // checked.
    for (ColorSwatch *swatch : std::as_const(m_swatches)) {
        CheckBinding::show(swatch, swatch->key() == key);
    }
}

void FolderEditor::save()
{
    const QString trimmed = m_nameField->text().trimmed();
    // Checked again even though the button is disabled for a blank name, since save is public and
    // can be called directly.
    if (trimmed.isEmpty()) {
        return;
    }
    if (m_existing) {
        m_store.updateFolder(m_existing->id, trimmed, m_color);
    } else {
        m_store.createFolder(trimmed, m_color);
    }
    accept();
}

void FolderEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs after the base class has handled the show, so each time the sheet opens, typing goes
    // into the name field.
    m_nameField->setFocus(Qt::OtherFocusReason);
}

void FolderEditor::onNameEdited()
{
    // A name of only spaces counts as empty, matching the trim in save.
    m_confirm->setEnabled(!m_nameField->text().trimmed().isEmpty());
}
