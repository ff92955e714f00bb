// The resource avatar comes from a kept picture: the same pixels as painting it where it stands,
// in both themes, at device pixel ratios 1 and 2, with and without its ring.
#include "test_images.h"
#include "theme/theme_manager.h"
#include "widgets/booking/resource_avatar.h"

#include <QPainter>
#include <QtTest>
#include <memory>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

// Each row paints the avatar twice onto the same surface colour, once by hand with QPainter and
// once through the widget's own render, and compares the two images. The theme manager lives for
// the whole run, so each row sets dark or light itself and does not depend on the row before it.
class TestResourceAvatar : public QObject {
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

    void avatarPaintsAsItStands_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("ring");
        // Two themes, two ratios and ring or no ring give eight rows, with names such as "dark @2
        // ringed".
        for (const bool dark : {false, true})
            for (const qreal ratio : {1.0, 2.0})
                for (const bool ring : {false, true})
                    QTest::newRow(qPrintable((dark ? u"dark"_s : u"light"_s) + u" @"_s + QString::number(ratio) +
                                             (ring ? u" ringed"_s : QString())))
                        << dark << ratio << ring;
    }
    void avatarPaintsAsItStands()
    {
        QFETCH(bool, dark);
        QFETCH(qreal, ratio);
        QFETCH(bool, ring);
        // The theme is switched before the surface colour is read, so both images and the
        // hand-painted ring use this row's colour.
        themes->setDark(dark, false);
        const QColor surface = currentTheme().scheme.surface;
        const QColor color = QColor::fromRgba(0xFF2F6FDE);
        ResourceAvatar avatar(u"陳小明"_s, color, 26);
        if (ring)
            avatar.setRingColor([] { return currentTheme().scheme.surface; });
        const auto onSurface = [&] {
            // At ratio 2 the image has 52 x 52 pixels, but painting still counts in 26 x 26 units,
            // so the numbers below fit both ratios.
            QImage image(QSize(26, 26) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(surface);
            return image;
        };
        // As it was painted on the card before.
        QImage expected = onSurface();
        {
            // The inner block ends the painter before the image is compared.
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF r(0, 0, 26, 26);
            p.setPen(Qt::NoPen);
            p.setBrush(avatar.fillColor());
            p.drawEllipse(r);
            if (ring) {
                p.setPen(QPen(surface, 2));
                p.setBrush(Qt::NoBrush);
                // A pen 2 wide runs 1 to each side of its path, so insetting by 1 keeps the ring's
                // outer edge on the edge of the disc.
                p.drawEllipse(r.adjusted(1, 1, -1, -1));
            }
            QFont font = appFont(textStyle(TextRole::labelLarge).withWeight(700));
            font.setPixelSize(11);
            p.setFont(font);
            p.setPen(avatar.letterColor());
            p.drawText(r, Qt::AlignCenter, u"陳"_s);
        }
        QImage painted = onSurface();
        // Empty render flags leave out the window background, which the default flags would draw
        // over the surface filled in above.
        avatar.render(&painted, QPoint(), QRegion(), QWidget::RenderFlags());
        const int most = largestChannelDifference(painted, expected);
        // The picture's antialiased ring, laid over the surface, may round a level apart.
        QVERIFY2(most <= 1, qPrintable(QString::number(most)));
    }

};

QTEST_MAIN(TestResourceAvatar)
#include "tst_resource_avatar.moc"
