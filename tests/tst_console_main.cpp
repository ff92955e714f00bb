// The console's language: Qt's own dialogs speak it too.
#include "console_main.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QtTest>

using namespace tovalia;

class TestConsoleMain : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void qtDialogsSpeakTraditionalChinese()
    {
        QVERIFY(installConsoleLocale());
        QCOMPARE(QLocale().territory(), QLocale::Taiwan);
        QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QVERIFY(box.button(QDialogButtonBox::Open)->text() != QStringLiteral("&Open"));
    }
};

QTEST_MAIN(TestConsoleMain)
#include "tst_console_main.moc"
