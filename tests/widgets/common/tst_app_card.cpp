// The kit's card: its frame, painted from a kept picture, is the rounded rectangle it stands for,
// pixel for pixel, in both themes and at device pixel ratios 1 and 2.
#include "test_images.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"

#include <QPainter>
#include <memory>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// The card's frame as a path: the outline along the edge pixels, the fill inside, radius 14.
QImage pathFrame(QSize size, qreal ratio, const QColor &fill, const QColor &border)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    return image;
}

QImage cardFrame(AppCard &card, qreal ratio)
{
    QImage image(card.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    card.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

} // namespace

class TestAppCard : public QObject {
    Q_OBJECT

    std::unique_ptr<ThemeManager> themes;

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        themes = std::make_unique<ThemeManager>(options);
    }
    void cleanupTestCase() { themes.reset(); }

    void framePaintsTheRoundedRectangle_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<QSize>("size");
        for (const bool dark : {false, true})
            for (const qreal ratio : {1.0, 2.0}) {
                const QString name = (dark ? u"dark"_s : u"light"_s) + u" @"_s + QString::number(ratio);
                QTest::newRow(qPrintable(name + u" card"_s)) << dark << ratio << QSize(320, 210);
                QTest::newRow(qPrintable(name + u" smallest kept"_s)) << dark << ratio << QSize(33, 33);
                QTest::newRow(qPrintable(name + u" too small for it"_s)) << dark << ratio << QSize(30, 90);
            }
    }

    void framePaintsTheRoundedRectangle()
    {
        QFETCH(bool, dark);
        QFETCH(qreal, ratio);
        QFETCH(QSize, size);
        themes->setDark(dark, false);
        const AppTheme &theme = currentTheme();
        AppCard card(nullptr, QMargins());
        card.resize(size);
        const QImage expected = pathFrame(size, ratio, theme.scheme.surface, theme.tokens.border);
        const QImage painted = cardFrame(card, ratio);
        QCOMPARE(painted.size(), expected.size());
        // The same pixels, the antialiased corners included.
        QCOMPARE(largestChannelDifference(painted, expected), 0);

        // Colours of the card's own follow, in the same frame.
        card.setColor(QColor(250, 240, 200));
        card.setBorderColor(QColor(200, 40, 40));
        QVERIFY(largestChannelDifference(cardFrame(card, ratio),
                                  pathFrame(size, ratio, QColor(250, 240, 200), QColor(200, 40, 40))) == 0);
    }
};

QTEST_MAIN(TestAppCard)
#include "tst_app_card.moc"
