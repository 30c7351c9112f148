/*
 * Hides voice ornaments from assistive technology through one accessibility factory, installed on
 * first use. mark and makeCard each set a boolean property on the widget. When Qt asks for a
 * widget's interface, the factory returns an invisible, childless interface for marked widgets and
 * a filtered container for cards. For any other widget it returns nothing, so Qt's usual
 * interfaces apply.
 */
#include "voice/ui/voicedecoration.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

const char *const decorationProperty = "tamselVoiceDecoration";
const char *const cardProperty = "tamselVoiceCard";

// An ornament: present for the widget tree, absent for the reader.
class DecorationAccessible final : public QAccessibleWidget
{
public:
    explicit DecorationAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Graphic)
    {
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        state.focusable = false;
        return state;
    }
    // Reporting no children keeps everything inside an ornament out of reach as well.
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] QAccessibleInterface *child(int) const override { return nullptr; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    [[nodiscard]] QAccessibleInterface *childAt(int, int) const override { return nullptr; }
};

// A card whose children are its own widgets without the ornaments.
class CardAccessible final : public QAccessibleWidget
{
public:
    explicit CardAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Client)
    {
    }

    [[nodiscard]] int childCount() const override { return int(children().size()); }
    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        const QList<QWidget *> shown = children();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown.at(index)) : nullptr;
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || !child->object() || !child->object()->isWidgetType()) {
            return -1;
        }
        return int(children().indexOf(static_cast<QWidget *>(child->object())));
    }

private:
    // Recomputed on each call. child and indexOfChild use this same list, so an index from one
    // matches the other. Top-level windows parented to the card are skipped along with marked
    // widgets.
    [[nodiscard]] QList<QWidget *> children() const
    {
        QList<QWidget *> shown;
        for (QObject *object : widget()->children()) {
            auto *child = qobject_cast<QWidget *>(object);
            if (child && !child->isWindow() && !VoiceDecoration::isMarked(child)) {
                shown.append(child);
            }
        }
        return shown;
    }
};

QAccessibleInterface *decorationAccessible(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    auto *widget = static_cast<QWidget *>(object);
    // This is checked before the card property, so a card that is also marked is treated as an
    // ornament.
    if (VoiceDecoration::isMarked(widget)) {
        return new DecorationAccessible(widget);
    }
    if (widget->property(cardProperty).toBool()) {
        return new CardAccessible(widget);
    }
    return nullptr;
}

void installFactory()
{
    // The static initialiser runs once, so the factory is installed a single time however many
    // widgets are marked or made cards.
    static const bool installed = [] {
        QAccessible::installFactory(decorationAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

namespace VoiceDecoration {

void mark(QWidget *widget)
{
    // The factory goes in before the property is set, so the widget's first accessible interface
    // already sees the mark.
    installFactory();
    widget->setProperty(decorationProperty, true);
}

bool isMarked(const QObject *object)
{
    return object && object->property(decorationProperty).toBool();
}

void makeCard(QWidget *card)
{
    installFactory();
    card->setProperty(cardProperty, true);
}

} // namespace VoiceDecoration
