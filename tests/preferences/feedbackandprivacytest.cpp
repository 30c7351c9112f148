/*
 * Widget tests for the feedback contact block and the privacy policy page, run under a Chinese
 * default locale so every visible and accessible string is compared with its Chinese text. The
 * contact block is driven through the copy button's accessible press action. It is then checked
 * through the clipboard, its copied state and the button's accessible name, and a data-driven test
 * checks when address and button share a row or stack. The privacy tests find each section by
 * object name and header text, check content, order and placement, and close the page with its
 * done button.
 */
#include "accessibility.h"
#include "preferences/feedbackcontactview.h"
#include "preferences/privacypolicyview.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QTest>

#include <limits>

namespace {

const QString kAddress = QStringLiteral("feedback@tamsel.example");

// Fires the accessible press action instead of a mouse click, so the control's accessibility
// wiring is exercised. A failed QVERIFY returns from this helper only, and the calling test
// continues with the failure recorded.
void press(QWidget *widget)
{
    QAccessibleActionInterface *actions = Accessibility::interfaceOf(widget)->actionInterface();
    QVERIFY(actions);
    actions->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace

class FeedbackAndPrivacyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before any view is built; every expected string below is the Chinese text.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }

    void copyLeavesOnlyTheAddressAsPlainText()
    {
        // Seeds the clipboard with HTML plus text, so the formats check after copying proves the
        // earlier rich content was replaced and not merged. The clipboard takes ownership of this
        // QMimeData.
        auto *earlier = new QMimeData;
        earlier->setHtml(QStringLiteral("<b>旧内容</b>"));
        earlier->setText(QStringLiteral("旧内容"));
        QGuiApplication::clipboard()->setMimeData(earlier);
        FeedbackContactView block(kAddress);
        block.resize(460, block.sizeHint().height());
        block.show();
        auto *copy = block.findChild<QWidget *>(QStringLiteral("copyFeedbackEmail"));
        auto *address = block.findChild<QLabel *>(QStringLiteral("feedbackEmail"));
        QCOMPARE(address->text(), kAddress);
        QVERIFY(address->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(Accessibility::interfaceOf(copy)->role(), QAccessible::Button);
        QCOMPARE(Accessibility::interfaceOf(copy)->text(QAccessible::Name), QStringLiteral("复制邮箱"));
        QVERIFY(!block.isCopied());

        press(copy);

        // QTRY_ keeps the event loop running until the copied state shows, in case the press is
        // handled later.
        QTRY_VERIFY(block.isCopied());
        const QMimeData *now = QGuiApplication::clipboard()->mimeData();
        QCOMPARE(now->formats(), QStringList { QStringLiteral("text/plain") });
        QCOMPARE(now->text(), kAddress);
        QCOMPARE(Accessibility::interfaceOf(copy)->text(QAccessible::Name), QStringLiteral("已复制邮箱"));

        // A second copy copies again and keeps the copied look.
        QGuiApplication::clipboard()->setText(QStringLiteral("别的"));
        // Pressing while already in the copied state must still write the address, replacing the
        // other text placed there just before.
        press(copy);

        QTRY_COMPARE(QGuiApplication::clipboard()->text(), kAddress);
        QVERIFY(block.isCopied());
        QCOMPARE(Accessibility::interfaceOf(copy)->text(QAccessible::Name), QStringLiteral("已复制邮箱"));
    }

    void copyingNoAddressIsNeverReportedAsDone()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("旧内容"));
        // With an empty address, copyAddress leaves the earlier clipboard text and the copied flag
        // untouched.
        FeedbackContactView block { QString() };

        block.copyAddress();

        QVERIFY(!block.isCopied());
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("旧内容"));
    }

    void addressAndButtonShareARowOnlyWhenBothFit_data()
    {
        QTest::addColumn<int>("extra"); // width beyond both natural widths
        QTest::addColumn<bool>("stacked");

        QTest::newRow("wide") << 200 << false;
        QTest::newRow("just the gap") << 12 << false;
        QTest::newRow("one pixel short") << 11 << true;
        // INT_MIN is a marker row: the width becomes only the address's natural width, too narrow
        // for both side by side. The other rows expect side-by-side layout to need the natural
        // widths plus 12 px: +12 fits and +11 stacks.
        QTest::newRow("as wide as the address") << std::numeric_limits<int>::min() << true;
    }

    void addressAndButtonShareARowOnlyWhenBothFit()
    {
        QFETCH(int, extra);
        QFETCH(bool, stacked);
        FeedbackContactView block(kAddress);
        block.show();
        FeedbackAddressRow *row = block.addressRow();
        auto *copy = block.findChild<QWidget *>(QStringLiteral("copyFeedbackEmail"));
        auto *address = block.findChild<QLabel *>(QStringLiteral("feedbackEmail"));
        const int natural = address->sizeHint().width() + copy->sizeHint().width();

        // Example: an address hint of 200 and a button hint of 80 give natural 280. The "just the
        // gap" row then resizes to 292 and "one pixel short" to 291.
        const int width = extra == std::numeric_limits<int>::min() ? address->sizeHint().width() : natural + extra;

        block.resize(width, 400);
        // The row is laid out inside the block, so the test waits until layout has passed the new
        // width down to it.
        QTRY_COMPARE(row->width(), width);

        QCOMPARE(row->isStacked(), stacked);
        // Never truncated: both keep their natural size.
        QCOMPARE(address->size(), address->sizeHint());
        QCOMPARE(copy->size(), copy->sizeHint());
        // Stacked means the button sits under the address with left edges aligned, one kColumnGap
        // below the address's bottom. Side by side means at least kRowGap between them, the button
        // flush with the row's right edge, and centres level within a pixel of rounding.
        if (stacked) {
            QCOMPARE(copy->x(), address->x());
            QCOMPARE(copy->y(), address->geometry().bottom() + 1 + FeedbackAddressRow::kColumnGap);
        } else {
            QVERIFY(copy->x() - address->geometry().right() - 1 >= FeedbackAddressRow::kRowGap);
            QCOMPARE(copy->geometry().right(), row->width() - 1);
            QVERIFY(std::abs(copy->geometry().center().y() - address->geometry().center().y()) <= 1);
        }
        // The row's height must match its own heightForWidth answer, so a parent layout that asks
        // it gets the space it uses.
        QCOMPARE(row->height(), row->heightForWidth(row->width()));
    }

    void privacyPageHoldsTheFiveSections_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("body");

        // Each row gives a section's object name, its header text and the exact body it must show.
        QTest::newRow("tasks") << QStringLiteral("privacyTasks") << QStringLiteral("任务与备份")
                               << QStringLiteral("Tamsel在设备上保存你的任务、日程、备注、文件夹与设置。导入的备份由Tamsel在设备上读取。导出的 JSON "
                                                 "含任务正文，由你选择保存位置和分享方式。");
        QTest::newRow("sync") << QStringLiteral("privacySync") << QStringLiteral("文件夹同步")
                              << QStringLiteral("开启同步后，任务、备注、文件夹及其状态会写入你选择的同步文件夹，由你使用的文件同步服务在设备之间传送。开发者无"
                                                "法通过Tamsel读取你的同步数据。暂停同步会保留已有的本机数据和同步文件夹中的数据。");
        QTest::newRow("voice") << QStringLiteral("privacyVoice") << QStringLiteral("AI语音输入（可选）")
                               << QStringLiteral(
                                      "开启并配置自己的API Key后，可通过语音新增、修改或删除任务。录音会发送到你配置的语音识别服务转写；使用本机运"
                                      "行的服务时，录音不离开本机。本次转写、当前时间和文件夹名称会发送到DeepSeek识别操作；不会附带上传任务列表。"
                                      "已有任务在本机匹配，修改与删除先核对，删除只移入垃圾桶。Key仅保存在此设备的密钥环，不随备份或同步文件夹同步。");
        QTest::newRow("feedback") << QStringLiteral("privacyFeedback") << QStringLiteral("意见反馈")
                                  << QStringLiteral("你可以使用自己的邮箱主动发送反馈。邮件地址、正文和主动附上的截图用于处理和回复反馈。Tamsel没有广告、跨应用"
                                                    "追踪或第三方统计 SDK。");
        QTest::newRow("updates") << QStringLiteral("privacyUpdates") << QStringLiteral("软件更新")
                                 << QStringLiteral(
                                        "官网版默认每天通过HTTPS向Quenra更新服务检查新版本，可在「关于」中关闭。请求包含应用版本等必要信息，服务器可能记"
                                        "录IP地址、请求时间和浏览器标识；不会上传任务、备注、文件夹、录音或API Key，也不启用系统画像收集。安装新"
                                        "版本前需要你确认。");
    }

    void privacyPageHoldsTheFiveSections()
    {
        QFETCH(QString, name);
        QFETCH(QString, header);
        QFETCH(QString, body);
        PrivacyPolicyView page(kAddress);
        page.show();

        auto *label = page.findChild<QLabel *>(name);
        QVERIFY(label);
        QCOMPARE(label->text(), body);
        // PlainText keeps the body from being parsed as rich text.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QLabel *title = nullptr;
        // Finds the header by its text; if several labels share it, the last one found wins.
        for (QLabel *each : page.findChildren<QLabel *>()) {
            if (each->text() == header) {
                title = each;
            }
        }
        QVERIFY(title);
        // The header sits right above its body.
        const int headerBottom = title->mapTo(&page, QPoint(0, title->height())).y();
        const int bodyTop = label->mapTo(&page, QPoint(0, 0)).y();
        QVERIFY(headerBottom <= bodyTop);
        QVERIFY(bodyTop - headerBottom < 30);
    }

    void privacyPageShowsTheAddressAndClosesWithDone()
    {
        PrivacyPolicyView page(kAddress);
        page.open();
        QCOMPARE(page.size(), QSize(520, 420));
        auto *address = page.findChild<QLabel *>(QStringLiteral("privacyFeedbackEmail"));
        QCOMPARE(address->text(), kAddress);
        QVERIFY(address->textInteractionFlags() & Qt::TextSelectableByMouse);
        QStringList texts;
        // Collects every label text in findChildren order and treats that as the display order for
        // the header checks below.
        for (QLabel *each : page.findChildren<QLabel *>()) {
            texts << each->text();
        }
        QCOMPARE(texts.indexOf(QStringLiteral("意见反馈")) < texts.indexOf(QStringLiteral("软件更新")), true);
        QVERIFY(texts.indexOf(QStringLiteral("任务与备份")) < texts.indexOf(QStringLiteral("文件夹同步")));
        QVERIFY(texts.indexOf(QStringLiteral("文件夹同步")) < texts.indexOf(QStringLiteral("AI语音输入（可选）")));
        QVERIFY(texts.indexOf(QStringLiteral("AI语音输入（可选）")) < texts.indexOf(QStringLiteral("意见反馈")));
        // The page title appears exactly once among all the labels.
        QCOMPARE(texts.count(QStringLiteral("隐私政策")), 1);

        auto *done = page.findChild<QWidget *>(QStringLiteral("privacyPolicyDone"));
        QCOMPARE(Accessibility::interfaceOf(done)->text(QAccessible::Name), QStringLiteral("完成"));
        press(done);

        // Waits because closing through the done action may finish on a later event.
        QTRY_VERIFY(!page.isVisible());
    }
};

QTEST_MAIN(FeedbackAndPrivacyTest)
#include "feedbackandprivacytest.moc"
