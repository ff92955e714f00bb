// The wheel over a drop-down, a spin box or a slider in a scrolling form scrolls the form unless
// the control has the focus.
#include "widgets/common/wheel_guard.h"

#include <QComboBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;

namespace {

void wheelDown(QWidget *w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

class TestWheelGuard : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { WheelGuard::install(QCoreApplication::instance()); }

    void controlsInAScrollingForm()
    {
        QScrollArea area;
        area.resize(300, 200);
        auto *form = new QWidget;
        auto *column = new QVBoxLayout(form);
        auto *name = new QLineEdit;
        column->addWidget(name);
        auto *combo = new QComboBox;
        combo->addItems({QStringLiteral("不存"), QStringLiteral("顧客 Email"), QStringLiteral("顧客電話")});
        auto *spin = new QSpinBox;
        spin->setValue(5);
        auto *slider = new QSlider(Qt::Horizontal);
        slider->setValue(50);
        column->addWidget(combo);
        column->addWidget(spin);
        column->addWidget(slider);
        column->addSpacing(1200);
        area.setWidget(form);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QCOMPARE(combo->focusPolicy(), Qt::StrongFocus);
        name->setFocus();
        QTRY_VERIFY(name->hasFocus());

        // Without the focus: the form scrolls and no value changes.
        wheelDown(combo);
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(area.verticalScrollBar()->value() > 0);
        const int scrolled = area.verticalScrollBar()->value();
        area.verticalScrollBar()->setValue(0);
        wheelDown(spin);
        wheelDown(slider);
        QCOMPARE(spin->value(), 5);
        QCOMPARE(slider->value(), 50);
        QVERIFY(area.verticalScrollBar()->value() > 0);
        QVERIFY(scrolled > 0);

        // With it: the control answers the wheel.
        area.verticalScrollBar()->setValue(0);
        combo->setFocus();
        QTRY_VERIFY(combo->hasFocus());
        wheelDown(combo);
        QCOMPARE(combo->currentIndex(), 1);
    }

    // Outside a scrolling form the controls behave as Qt's do.
    void outsideAScrollArea()
    {
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *spin = new QSpinBox;
        spin->setValue(5);
        column->addWidget(spin);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        wheelDown(spin);
        QCOMPARE(spin->value(), 4);
    }
};

QTEST_MAIN(TestWheelGuard)
#include "tst_wheel_guard.moc"
