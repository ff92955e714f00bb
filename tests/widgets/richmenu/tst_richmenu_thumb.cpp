// The page thumbnail and the section label of the rich-menu screens.
#include "test_images.h"
#include "theme/theme_manager.h"
#include "widgets/common/kit_text.h"
#include "widgets/richmenu/richmenu_common.h"

#include <QLabel>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

RichMenu pageOf(const QString &size, QList<RichMenuArea> areas = {})
{
    RichMenu page(u"首頁"_s, size);
    page.areas = std::move(areas);
    return page;
}

QColor pixelAt(QWidget *w, QPoint at) { return w->grab().toImage().pixelColor(at); }

} // namespace

class TestRichMenuThumb : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void heights_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("small");
        QTest::addColumn<int>("large");
        QTest::newRow("120") << 120 << 40 << 80;   // 40.46 / 80.93
        QTest::newRow("250") << 250 << 84 << 168;  // 84.3 / 168.6
        QTest::newRow("2500") << 2500 << 843 << 1686;
        QTest::newRow("none") << 0 << 0 << 0;
    }
    void heights()
    {
        QFETCH(int, width);
        QFETCH(int, small);
        QFETCH(int, large);
        QCOMPARE(RichMenuThumb(width, pageOf(u"small"_s), std::nullopt).thumbHeight(), small);
        QCOMPARE(RichMenuThumb(width, pageOf(u"large"_s), std::nullopt).thumbHeight(), large);
        // Without a page: an empty box of the large height.
        RichMenuThumb empty(width, std::nullopt, std::nullopt);
        QCOMPARE(empty.thumbHeight(), large);
        QCOMPARE(empty.size(), QSize(width, large));

        RichMenuThumb changing(width, pageOf(u"large"_s), std::nullopt);
        changing.setPage(pageOf(u"small"_s));
        QCOMPARE(changing.size(), QSize(width, small));
    }

    // The picture fills the box; areas are outlined over it, and tinted without it. Bytes that are
    // no picture leave the empty box.
    void painting()
    {
        const RichMenu page = pageOf(u"large"_s, {RichMenuArea{0, 0, 1250, 1686, {}}});
        RichMenuThumb withPicture(200, page, pngBytes(50, 34));
        const QColor inside = pixelAt(&withPicture, QPoint(150, 70));
        QCOMPARE(inside, QColor(Qt::red));
        const QColor edge = pixelAt(&withPicture, QPoint(99, 70)); // the area's right outline, whitish
        QVERIFY2(edge.red() > 200 && edge.green() > 60 && edge.green() == edge.blue(), qPrintable(edge.name()));
        QCOMPARE(pixelAt(&withPicture, QPoint(50, 70)), QColor(Qt::red)); // no tint inside the area

        RichMenuThumb bare(200, page, QByteArray("not a picture"));
        const QColor box = pixelAt(&bare, QPoint(150, 70));
        QCOMPARE(box, currentTheme().scheme.surfaceContainer);
        const QColor tinted = pixelAt(&bare, QPoint(50, 70));
        QVERIFY(tinted != box);

        // A picture shown later, then the same bytes again: it stays.
        bare.setImage(pngBytes(50, 34));
        QCOMPARE(pixelAt(&bare, QPoint(150, 70)), QColor(Qt::red));
        bare.setImage(std::nullopt);
        QCOMPARE(pixelAt(&bare, QPoint(150, 70)), box);
    }

    void sectionLabel()
    {
        auto *trailing = new QLabel(u"?"_s);
        RmSectionLabel label(u"位置與尺寸（實際像素）"_s, trailing);
        QCOMPARE(label.caption(), u"位置與尺寸（實際像素）"_s);
        QCOMPARE(label.trailing(), trailing);
        QCOMPARE(label.sizeHint().height(), 28 + 10);
        RmSectionLabel bare(u"<b>X</b>"_s);
        QCOMPARE(bare.findChild<KitText *>()->textFormat(), Qt::PlainText);
    }
};

QTEST_MAIN(TestRichMenuThumb)
#include "tst_richmenu_thumb.moc"
