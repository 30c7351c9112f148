/*
 * Checks QuietButtonStyle on a plain QPushButton under the light palette set once in initTestCase.
 * The size hint adds fixed padding to the label, and the face is slightly darker than the window
 * and darker still when pressed. The corners leave the window colour showing through.
 */
#include "shell/quietbuttonstyle.h"
#include "shell/themeprovider.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

class QuietButtonStyleTest : public QObject
{
    Q_OBJECT

private:
    // The colour of the button's face half-way down, away from the text.
    static QColor faceColour(QPushButton &button)
    {
        const QImage image = button.grab().toImage();
        // x = 3 sits inside the face but left of the centred label, so the text never colours the
        // sample.
        return image.pixelColor(3, image.height() / 2);
    }

private Q_SLOTS:
    void initTestCase() { QApplication::setPalette(ThemeProvider::lightPalette()); }

    void padsTheLabel()
    {
        QPushButton button(QStringLiteral("今天"));
        QuietButtonStyle::apply(&button);
        const QSize label = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());

        // The hint is the mnemonic-aware text size plus 20 in width and 12 in height, so a 28 by
        // 17 label gives 48 by 29.
        QCOMPARE(button.sizeHint(), label + QSize(20, 12));
    }

    void faceDarkensWhilePressed()
    {
        QPushButton button(QStringLiteral("今天"));
        QuietButtonStyle::apply(&button);
        button.resize(button.sizeHint());
        const QColor window = QApplication::palette().color(QPalette::Window);

        const QColor resting = faceColour(button);
        button.setDown(true);
        const QColor pressed = faceColour(button);

        // 4.5 % and 9 % of the dark text over the light window.
        QVERIFY(resting.lightness() < window.lightness());
        QVERIFY(pressed.lightness() < resting.lightness());
        // The resting face may be at most 15 lightness steps below the window, which keeps the
        // tint faint.
        QVERIFY(window.lightness() - resting.lightness() <= 15);
    }

    void cornersAreRounded()
    {
        QPushButton button(QStringLiteral("今天"));
        QuietButtonStyle::apply(&button);
        button.resize(button.sizeHint());
        // Pressed is the darkest face, so finding the window colour at pixel (0,0) shows the
        // corner is cut away instead of filled.
        button.setDown(true);

        const QImage image = button.grab().toImage();

        QCOMPARE(image.pixelColor(0, 0), QApplication::palette().color(QPalette::Window));
    }
};

QTEST_MAIN(QuietButtonStyleTest)
#include "quietbuttonstyletest.moc"
