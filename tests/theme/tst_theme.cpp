/*
 * Checks the theme from its fixed values up to the running manager: group keys and colours, the
 * blend of two token sets, shadows and status tones, then ThemeManager restyling the application.
 * A test that needs a manager makes one on the stack, so it ends with that test; currentTokens()
 * follows the manager's theme even in the middle of a change. Animations are moved by hand with
 * setCurrentTime and finishAnimation rather than waited for.
 */
#include "theme/app_style.h"
#include "theme/status_tone.h"
#include "theme/theme_manager.h"

#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QDBusConnection>
#include <QVariantAnimation>
#include <QtTest>

using namespace tovalia;

class TestTheme : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void groupKeyOf_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("key");
        // The part before the dot can't decide this one: dashboard.home belongs to overview,
        // dashboard.reports to reports.
        QTest::newRow("reports entry") << "dashboard.reports" << "reports";
        QTest::newRow("reports key") << "reports" << "reports";
        QTest::newRow("dashboard") << "dashboard.home" << "overview";
        QTest::newRow("inbox") << "inbox.all" << "service";
        QTest::newRow("cut at first dot") << "customers.broadcast" << "customers";
        QTest::newRow("settings") << "settings.cloud" << "settings";
        // A key that is already a group comes back unchanged, so a caller may pass an entry's id
        // or a group key.
        QTest::newRow("plain key") << "overview" << "overview";
        QTest::newRow("empty") << "" << "";
    }
    void groupKeyOf()
    {
        QFETCH(QString, id);
        QFETCH(QString, key);
        QCOMPARE(AppTokens::groupKeyOf(id), key);
    }

    void groupColorsAndTints()
    {
        const AppTokens &light = AppTokens::light();
        const AppTokens &dark = AppTokens::dark();
        QCOMPARE(light.groupColor("inbox.all").solid.rgba(), 0xFF2F6FEB);
        QCOMPARE(dark.groupColor("dashboard.reports").solid.rgba(), 0xFF8B8CF8);
        // Unknown and empty keys take the overview colour.
        QCOMPARE(light.groupColor("nope").solid.rgba(), 0xFF0E7A4D);
        QCOMPARE(dark.groupColor("").solid.rgba(), 0xFF3DD68C);
        // The tolerance leaves room for alpha kept in 8 bits: 0.10 becomes 26 of 255, about 0.102,
        // which is 0.002 off and still passes.
        QVERIFY(qAbs(light.groupColor("ai").tint.alphaF() - 0.10f) < 0.005f);
        QVERIFY(qAbs(dark.groupColor("ai").tint.alphaF() - 0.18f) < 0.005f);
        // rgb() leaves the alpha out, so this holds the tint to the solid colour's red, green and
        // blue: the two differ in alpha alone.
        QCOMPARE(light.groupColor("ai").tint.rgb(), light.groupColor("ai").solid.rgb());
    }

    void tokensHaveEveryColour()
    {
        // A colour added to either member list has to raise its count here.
        QCOMPARE(AppTokens::colorMembers().size(), 32);
        QCOMPARE(ColorScheme::colorMembers().size(), 38);
        QCOMPARE(AppTokens::light().canvas.rgba(), 0xFFF6F5F1);
        QCOMPARE(AppTokens::dark().shadow.rgba(), 0x80000000);
        QVERIFY(!AppTokens::light().isDark);
        QVERIFY(AppTokens::dark().isDark);
    }

    void lerp()
    {
        const AppTokens &light = AppTokens::light();
        const AppTokens &dark = AppTokens::dark();
        // isDark can't be blended, so it switches at the middle: 0.49 still gives the light value,
        // 0.5 the dark one.
        QVERIFY(!light.lerp(dark, 0.49).isDark);
        QVERIFY(light.lerp(dark, 0.5).isDark);
        QVERIFY(light.lerp(dark, 0.0) == light);
        QVERIFY(light.lerp(dark, 1.0) == dark);
        const QColor mid = light.lerp(dark, 0.5).canvas;
        // Strict on both sides, so a blend that merely returned one of its two ends would fail.
        QVERIFY(mid.red() < light.canvas.red() && mid.red() > dark.canvas.red());
        // Without other tokens nothing changes.
        QVERIFY(light.lerp(nullptr, 0.7) == light);
    }

    void shadowSets()
    {
        const QList<BoxShadow> lg = AppTokens::dark().shadowLg();
        QCOMPARE(lg.size(), 2);
        QVERIFY(qAbs(lg.at(1).color.alphaF() - 0.90f) < 0.01f);
        QCOMPARE(lg.at(1).offset, QPointF(0, 24));
        QVERIFY(qAbs(AppTokens::light().shadowCard().at(0).color.alphaF() - 0.04f) < 0.005f);
        QCOMPARE(AppTokens::light().shadowMd().size(), 2);
    }

    void tones()
    {
        const ToneColors neutralDark = toneColors(AppTheme::dark(), StatusTone::neutral);
        QCOMPARE(neutralDark.foreground.rgba(), 0xFF9AA39E);
        QCOMPARE(neutralDark.background.rgba(), 0xFF1C2320);
        QCOMPARE(toneSolid(AppTheme::light(), StatusTone::danger).rgba(), 0xFFC8412F);
        QCOMPARE(toneSolid(AppTheme::dark(), StatusTone::danger).rgba(), 0xFFF47A6C);
        QCOMPARE(toneColors(AppTheme::light(), StatusTone::brand).background.rgba(), 0xFFDCEFE4);
        // Without a manager the light theme is in force.
        QCOMPARE(toneSolid(StatusTone::info).rgba(), AppTokens::light().info.rgba());
    }

    void managerAnimatesAndStylesTheApplication()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        ThemeManager manager(options);
        // Making the manager is enough: it registers itself as the instance and puts the
        // application's style and the light palette in place before anything else is called.
        QCOMPARE(ThemeManager::instance(), &manager);
        QVERIFY(qobject_cast<AppStyle *>(QApplication::style()));
        QCOMPARE(QApplication::palette().color(QPalette::Window).rgba(), AppTokens::light().canvas.rgba());

        // A visible window counts the palette changes it receives and its repaints.
        struct Probe : QWidget {
            int paletteChanges = 0;
            int paints = 0;
            bool event(QEvent *e) override
            {
                // Qt sends this event when the application's palette is set, so the count tells
                // how often a theme change does that.
                if (e->type() == QEvent::ApplicationPaletteChange)
                    ++paletteChanges;
                if (e->type() == QEvent::Paint)
                    ++paints;
                return QWidget::event(e);
            }
        } probe;
        probe.resize(100, 100);
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        // Showing the window can bring palette events of its own. They are drained and the count
        // is zeroed, so that what follows belongs to the theme change alone.
        QCoreApplication::processEvents();
        probe.paletteChanges = 0;

        // appearanceChanged must come once, as the change starts; changed comes again and again
        // along the way, at least three times by the end.
        QSignalSpy appearance(&manager, &ThemeManager::appearanceChanged);
        QSignalSpy steps(&manager, &ThemeManager::changed);
        manager.setDark(true);
        QVERIFY(manager.isAnimating());
        QCOMPARE(manager.animation()->duration(), 200);
        QCOMPARE(appearance.size(), 1);
        // The application's palette goes to the target once, when the change starts.
        QCOMPARE(QApplication::palette().color(QPalette::Window).rgba(), AppTokens::dark().canvas.rgba());
        QCoreApplication::processEvents();
        QCOMPARE(probe.paletteChanges, 1);
        // 99 of 200 ms is just short of half way and still reports light; one millisecond later
        // the theme reports dark, the same switch that lerp makes at 0.5.
        manager.animation()->setCurrentTime(99);
        QVERIFY(!manager.theme().isDark());
        // Zeroed right before the step, so that paints from the start of the change don't count
        // for this frame.
        probe.paints = 0;
        manager.animation()->setCurrentTime(100);
        QVERIFY(manager.theme().isDark()); // the midpoint already reports the target
        const QColor mid = manager.theme().tokens.canvas;
        QVERIFY(mid != AppTokens::light().canvas && mid != AppTokens::dark().canvas);
        QCOMPARE(currentTokens().canvas, mid);
        // A frame repaints what is visible and leaves the palette alone.
        QTRY_VERIFY(probe.paints > 0);
        manager.finishAnimation();
        QCoreApplication::processEvents();
        QVERIFY(!manager.isAnimating());
        QVERIFY(manager.theme().tokens == AppTokens::dark());
        QCOMPARE(QApplication::palette().color(QPalette::Window).rgba(), AppTokens::dark().canvas.rgba());
        // Still the one event from the start: neither the frames nor the finish set the
        // application's palette again.
        QCOMPARE(probe.paletteChanges, 1);
        QVERIFY(steps.size() >= 3);
        QCOMPARE(currentTokens().canvas.rgba(), AppTokens::dark().canvas.rgba());
    }

    // Whatever a window holds, a scroll area's content too, has painted the new theme once a
    // change ends: nothing keeps the colours it painted with when the palette changed.
    void theEndOfAChangeRepaintsEveryShownWidget()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        ThemeManager manager(options);
        // Keeps the canvas colour in force at its last paint, so a widget that missed a repaint
        // gives itself away by an old colour.
        struct Probe : QWidget {
            QColor painted;
            void paintEvent(QPaintEvent *) override { painted = currentTokens().canvas; }
        };
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *direct = new Probe;
        direct->setMinimumHeight(40);
        layout->addWidget(direct);
        auto *scroll = new QScrollArea;
        auto *inner = new Probe;
        // At 400 high in a window of 300, the content is taller than what the scroll area can show
        // of it.
        inner->setMinimumSize(200, 400);
        scroll->setWidget(inner);
        layout->addWidget(scroll);
        window.resize(260, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Waits for a first paint in light, so that the dark colour checked later can only come
        // from a repaint.
        QTRY_COMPARE(inner->painted.rgba(), AppTokens::light().canvas.rgba());

        // Goes to dark and back on one manager; the second round starts from the theme the first
        // one ended in.
        for (const bool dark : {true, false}) {
            const QRgb target = (dark ? AppTokens::dark() : AppTokens::light()).canvas.rgba();
            manager.setDark(dark);
            QVERIFY(manager.isAnimating());
            QCoreApplication::processEvents();
            // Lets the widgets paint a colour half way between the themes first. They can reach
            // the target only if the end of the change repaints them once more.
            manager.animation()->setCurrentTime(100);
            QCoreApplication::processEvents();
            manager.finishAnimation();
            QTRY_COMPARE(direct->painted.rgba(), target);
            QTRY_COMPARE(inner->painted.rgba(), target);
        }
    }

    void systemPaletteDecidesWithoutPortal()
    {
        ThemeManager::Options options;
        // Without a bus there is no portal to ask, which leaves the decision to the palette.
        options.bus = QDBusConnection(QStringLiteral("tovalia-no-bus")); // never connected
        ThemeManager manager(options);
        QVERIFY(!manager.isDark());
        QPalette dark;
        // The background (30) is dark and the text on it (230) light, so the palette is dark by
        // either role.
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        QVERIFY(ThemeManager::paletteIsDark(dark));
        // (The change then sets the application palette, and Qt hands the style this machine's
        // real, light, system palette: the manager follows that one next. Only the first
        // decision is this test's.)
        QSignalSpy appearance(&manager, &ThemeManager::appearanceChanged);
        manager.noteSystemPalette(dark);
        QTRY_VERIFY(!appearance.isEmpty());
        QCOMPARE(appearance.first().first().toBool(), true);
    }
};

// Needs a full QApplication: the tests show widgets and read the application's style and palette.
QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
