/*
 * Checks the colours a booking status is given: the light theme against a table of literal
 * colours, the dark theme against the theme's own fields. Qt Test runs lightTones once for each
 * row that lightTones_data adds, pairing the two by the _data suffix. Colours are compared as
 * #aarrggbb text, so the alpha counts too.
 */
#include "theme/app_theme.h"
#include "theme/booking_tone.h"

#include <QtTest>

using namespace tovalia;

class TestBookingTone : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The light theme's colours of each status, as the design names them.
    void lightTones_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("background");
        QTest::addColumn<QString>("foreground");
        QTest::addColumn<QString>("accent");
        QTest::addColumn<bool>("muted");
        QTest::newRow("held") << "held" << "#fff2f0ea" << "#ff6b716d" << "#ff878d88" << false;
        QTest::newRow("pending") << "pending" << "#fffcf0dc" << "#ff6e3d05" << "#ffb8690a" << false;
        QTest::newRow("confirmed") << "confirmed" << "#ffe3f3ea" << "#ff0a4a2e" << "#ff12804f" << false;
        QTest::newRow("checked in") << "checked_in" << "#ffe8f0fd" << "#ff1c3e8c" << "#ff2f6feb" << false;
        QTest::newRow("completed") << "completed" << "#ffedebe5" << "" << "" << false;
        QTest::newRow("no show") << "no_show" << "" << "" << "#ffc8412f" << false;
        // The accent's alpha byte 99 is 153 of 255, or 60%: the red of no_show, see-through.
        QTest::newRow("rejected") << "rejected" << "#fff4f2ee" << "#ff6b716d" << "#99c8412f" << true;
        QTest::newRow("cancelled") << "cancelled" << "#fff4f2ee" << "#ff6b716d" << "#ff878d88" << true;
        // A status the theme doesn't know must look just like a cancelled one, muted included.
        QTest::newRow("unknown") << "mystery" << "#fff4f2ee" << "#ff6b716d" << "#ff878d88" << true;
    }

    void lightTones()
    {
        QFETCH(QString, status);
        QFETCH(QString, background);
        QFETCH(QString, foreground);
        QFETCH(QString, accent);
        QFETCH(bool, muted);
        const BookingTone tone = BookingTone::of(AppTheme::light(), status);
        // An empty expectation passes whatever the colour is, so the completed row fixes only its
        // background and its muted flag.
        const auto check = [](const QColor &c, const QString &expected) {
            return expected.isEmpty() || c.name(QColor::HexArgb) == expected;
        };
        QVERIFY2(check(tone.background, background), qPrintable(tone.background.name(QColor::HexArgb)));
        QVERIFY2(check(tone.foreground, foreground), qPrintable(tone.foreground.name(QColor::HexArgb)));
        QVERIFY2(check(tone.accent, accent), qPrintable(tone.accent.name(QColor::HexArgb)));
        QCOMPARE(tone.muted, muted);
    }

    void darkThemeFollows()
    {
        // Compared with the theme's own fields, not literals, so a new dark palette needs no
        // change here.
        QCOMPARE(BookingTone::of(AppTheme::dark(), QStringLiteral("confirmed")).accent, AppTheme::dark().tokens.success);
        QCOMPARE(BookingTone::of(AppTheme::dark(), QStringLiteral("completed")).background,
                 AppTheme::dark().scheme.secondaryContainer);
    }
};

// Colours need no window, so a plain QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestBookingTone)
#include "tst_booking_tone.moc"
