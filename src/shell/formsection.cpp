/*
 * Builds grouped forms. A FormPage scrolls a column of FormSections, and each section is an
 * optional secondary header, a FormBox of rows and optional footers. newRow gives each row an
 * outer widget, which holds the row's separator, and an inner padded horizontal layout. addRow and
 * addLabeledRow fill that layout and return the outer widget. The box and separator colours are
 * read from the application palette at paint time, so a repaint picks up a theme change.
 */
#include "formsection.h"

#include "themecolors.h"
#include "themetint.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int kRowHorizontal = 12;
constexpr int kRowVertical = 8;

// Inset on the left by the row padding so the line starts under the row's text; it is transparent
// to the mouse so it never takes a click meant for a row.
class RowSeparator final : public QWidget
{
public:
    explicit RowSeparator(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(1);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect().adjusted(kRowHorizontal, 0, 0, 0), ThemeColors::forPalette(QApplication::palette()).separator);
    }
};

// Row labels are plain 13-pixel text, so markup in a label string is shown literally.
QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(13);
    label->setFont(font);
    return label;
}

} // namespace

SecondaryLabel::SecondaryLabel(const QString &text, int pixelSize, QWidget *parent)
    : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    QFont captionFont = font();
    captionFont.setPixelSize(pixelSize);
    setFont(captionFont);
    ThemeTint::apply(this, QPalette::WindowText, &ThemeColors::secondaryText);
}

void FormBox::paintEvent(QPaintEvent *)
{
    const ThemeColors colours = ThemeColors::forPalette(QApplication::palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the one-pixel border on pixel centres, so it draws crisp and
    // wholly inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(path, colours.controlBackground);
    painter.setPen(QPen(colours.separator, 1));
    painter.drawPath(path);
}

// m_rows is created on m_box and becomes its layout, while m_layout becomes this widget's layout.
// The initialisers run in declaration order, box before rows, which m_rows needs.
FormSection::FormSection(const QString &header, QWidget *parent)
    : QWidget(parent)
    , m_box(new FormBox(this))
    , m_rows(new QVBoxLayout(m_box))
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    // An empty header adds no label, so the box sits at the top of the section.
    if (!header.isEmpty()) {
        auto *title = new SecondaryLabel(header, 12, this);
        QFont headerFont = title->font();
        headerFont.setWeight(QFont::DemiBold);
        title->setFont(headerFont);
        title->setContentsMargins(kRowHorizontal, 0, kRowHorizontal, 0);
        m_layout->addWidget(title);
    }
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_layout->addWidget(m_box);
}

QWidget *FormSection::addRow(QWidget *widget)
{
    QHBoxLayout *layout = newRow();
    // The widget is reparented into the inner padded widget. The returned outer widget is the one
    // whose visibility covers both the row and its separator.
    widget->setParent(layout->parentWidget());
    layout->addWidget(widget, 1);
    // layout->parentWidget() is the inner padded widget, and its parent is the outer row.
    return layout->parentWidget()->parentWidget();
}

QWidget *FormSection::addLabeledRow(const QString &label, QWidget *value)
{
    QHBoxLayout *layout = newRow();
    QWidget *row = layout->parentWidget();
    layout->addWidget(plainLabel(label, row));
    layout->addStretch(1);
    value->setParent(row);
    layout->addWidget(value);
    return row->parentWidget();
}

QHBoxLayout *FormSection::newRow()
{
    // The separator above a row belongs to it, so hiding a row hides its line too.
    auto *row = new QWidget(m_box);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Only rows after the first get a separator, judged by how many rows m_rows already holds:
    // three rows draw two lines.
    if (m_rows->count() > 0) {
        column->addWidget(new RowSeparator(row));
    }
    auto *inner = new QWidget(row);
    auto *layout = new QHBoxLayout(inner);
    layout->setContentsMargins(kRowHorizontal, kRowVertical, kRowHorizontal, kRowVertical);
    column->addWidget(inner);
    m_rows->addWidget(row);
    return layout;
}

void FormSection::setFooter(const QString &footer)
{
    // Each call appends another label below the box; an earlier footer is not replaced.
    auto *label = new SecondaryLabel(footer, 11, this);
    label->setWordWrap(true);
    label->setContentsMargins(kRowHorizontal, 0, kRowHorizontal, 0);
    m_layout->addWidget(label);
}

FormPage::FormPage(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(this);
    content->setAutoFillBackground(false);
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(kMargins);
    m_column->setSpacing(kSpacing);
    // The trailing stretch keeps the sections packed at the top, and addSection inserts above it.
    m_column->addStretch(1);
    setWidget(content);
    // Neither the viewport nor the content fills its background, so the window background shows
    // through.
    viewport()->setAutoFillBackground(false);
}

FormSection *FormPage::addSection(const QString &header)
{
    auto *section = new FormSection(header, widget());
    // count() - 1 is the stretch's index, so sections appear in call order above it.
    m_column->insertWidget(m_column->count() - 1, section);
    return section;
}
