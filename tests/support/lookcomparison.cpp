/*
 * Compares two widget trees that were built alike, one that lived through a palette change and one
 * built after it. switchTo() sets the application palette and flushes the events that carry it to
 * widgets. differences() activates each root's window and grabs a picture of every shown widget
 * that is not a window. It then walks both trees side by side in child order and reports a class
 * mismatch, differing active palette colours, differing counts of shown children, or differing
 * pixels.
 */
#include "lookcomparison.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

namespace {

QString nameOf(const QWidget *widget, const QWidget *root)
{
    QStringList parts;
    // Walks up to and including root, joining object names (class names for unnamed widgets) into
    // a slash-separated path.
    for (const QWidget *each = widget; each && each != root->parentWidget(); each = each->parentWidget()) {
        parts.prepend(each->objectName().isEmpty() ? QString::fromLatin1(each->metaObject()->className()) : each->objectName());
    }
    return parts.join(QLatin1Char('/'));
}

QList<QWidget *> shownChildren(QWidget *widget)
{
    QList<QWidget *> shown;
    const QList<QWidget *> children = widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        // Child widgets that are windows of their own are skipped, since they are not painted
        // inside this widget.
        if (child->isVisible() && !child->isWindow()) {
            shown.append(child);
        }
    }
    return shown;
}

using Images = QHash<const QWidget *, QImage>;

// Every shown widget's picture, taken while its window is the active one: an inactive window
// paints some colours from the palette's inactive group.
void collectImages(QWidget *widget, Images &images)
{
    // Converted to one format, so the two pictures of a pair are compared in the same format.
    images.insert(widget, widget->grab().toImage().convertToFormat(QImage::Format_ARGB32));
    for (QWidget *child : shownChildren(widget)) {
        collectImages(child, images);
    }
}

Images imagesOf(QWidget *root)
{
    QApplication::setActiveWindow(root->window());
    // Activation and the repaints it causes arrive as events, so they are delivered before
    // grabbing.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    Images images;
    collectImages(root, images);
    return images;
}

void compareColours(QWidget *switched, QWidget *fresh, const QWidget *root, QStringList &found)
{
    static constexpr QPalette::ColorRole kRoles[] = {
        QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::PlaceholderText,
        QPalette::Window,     QPalette::Base,       QPalette::Button, QPalette::Highlight,
    };
    for (const QPalette::ColorRole role : kRoles) {
        const QColor was = switched->palette().color(QPalette::Active, role);
        const QColor is = fresh->palette().color(QPalette::Active, role);
        if (was != is) {
            found << QStringLiteral("%1: role %2 is %3, freshly built %4")
                         .arg(nameOf(switched, root))
                         .arg(int(role))
                         .arg(was.name(QColor::HexArgb), is.name(QColor::HexArgb));
        }
    }
}

// Returns whether the two subtrees differ anywhere.
bool compare(QWidget *switched, QWidget *fresh, const QWidget *root, const Images &images, QStringList &found)
{
    // A different class means the trees were not built alike, so nothing below this widget is
    // compared.
    if (qstrcmp(switched->metaObject()->className(), fresh->metaObject()->className()) != 0) {
        found << QStringLiteral("%1: built as %2 the second time").arg(nameOf(switched, root), QString::fromLatin1(fresh->metaObject()->className()));
        return true;
    }
    const qsizetype before = found.size();
    compareColours(switched, fresh, root, found);
    const QList<QWidget *> a = shownChildren(switched);
    const QList<QWidget *> b = shownChildren(fresh);
    bool childDiffers = false;
    // Children are paired by position, so with unequal counts the pairing means nothing and stops
    // here; colour findings already added stay.
    if (a.size() != b.size()) {
        found << QStringLiteral("%1: %2 children shown, %3 when freshly built").arg(nameOf(switched, root)).arg(a.size()).arg(b.size());
        return true;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        // Every child is compared even after one differs, so all differences get listed; the call
        // comes first so that || does not skip it.
        childDiffers = compare(a.at(i), b.at(i), root, images, found) || childDiffers;
    }
    if (childDiffers) {
        return true;
    }
    // Only the innermost widget that looks different is named: its painting is the one at fault.
    if (switched->size() == fresh->size() && images.value(switched) != images.value(fresh)) {
        found << QStringLiteral("%1: painted differently").arg(nameOf(switched, root));
        return true;
    }
    // True when only colours differed at this widget.
    return found.size() > before;
}

} // namespace

namespace LookComparison {

void switchTo(const QPalette &palette)
{
    QApplication::setPalette(palette);
    // Widgets inside a window hear of it through posted events.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

QStringList differences(QWidget *switched, QWidget *fresh)
{
    if (QWidget *focus = QApplication::focusWidget()) {
        focus->clearFocus();
    }
    // Both built: let layouts settle (scroll bars appear once a layout has run).
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    Images images = imagesOf(switched);
    // Pictures from both trees share one hash, keyed by widget address.
    images.insert(imagesOf(fresh));
    QStringList found;
    // Every path is named from the switched tree.
    compare(switched, fresh, switched, images, found);
    return found;
}

} // namespace LookComparison
