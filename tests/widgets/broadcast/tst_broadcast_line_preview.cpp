// The chat preview of broadcast messages (which messages show, the shop's name and avatar, the
// bubbles of the three kinds, "{顧客名}") with its card pictures fetched from 127.0.0.1, and the
// audience estimate of the editor's preview card.
#include "fake_cloud_service.h"
#include "test_images.h"
#include "theme/theme_manager.h"
#include "widgets/booking/open_slots_push_dialog.h"
#include "widgets/broadcast/broadcast_line_preview.h"
#include "widgets/broadcast/broadcast_preview_card.h"
#include "widgets/common/contact_avatar.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/picture_loader.h"
#include "widgets/common/spinner.h"

#include <QNetworkAccessManager>
#include <QTimer>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// The type is left at its default, and the tests below count on that default being the plain text
// kind.
BroadcastMessage textMessage(const QString &text)
{
    BroadcastMessage m;
    m.text = text;
    return m;
}

// Every part but the title may be left out, so a test names just what it is about. The body text
// has no parameter: onlyTheCustomerNameIsFilled sets it afterwards.
BroadcastMessage card(const QString &title, const QString &imageUrl = {}, const QString &label = {},
                      const QString &url = {})
{
    BroadcastMessage m;
    m.type = u"card"_s;
    m.title = title;
    m.imageUrl = imageUrl;
    m.buttonLabel = label;
    m.buttonUrl = url;
    return m;
}

BroadcastMessage openSlots(const QString &title, const QStringList &times, const QString &text = {})
{
    BroadcastMessage m;
    m.type = u"open_slots"_s;
    m.title = title;
    m.text = text;
    m.times = times;
    return m;
}

// Visibility is asked relative to root, so a label hidden inside the preview is skipped whether or
// not root itself is on screen. The texts come in findChildren order, and callers compare whole
// lists, which pins the number and order of the labels too.
QStringList textsNamed(const QWidget *root, const QString &name)
{
    QStringList out;
    for (const KitText *t : root->findChildren<KitText *>(name))
        if (t->isVisibleTo(root))
            out << t->text();
    return out;
}

// For texts looked up by content alone. Duplicates are kept, because some tests count how often a
// name appears.
QStringList allTexts(const QWidget *root)
{
    QStringList out;
    for (const KitText *t : root->findChildren<KitText *>())
        if (t->isVisibleTo(root))
            out << t->text();
    return out;
}

Customer person(qint64 id, const QString &name)
{
    Customer c;
    c.id = id;
    c.name = name;
    return c;
}

// Ids and names run from 1, so people(3) gives 顧客1, 顧客2 and 顧客3, and people(0) an empty list. The
// expected lines in sampleLines_data are spelled from these names.
QList<Customer> people(int n)
{
    QList<Customer> out;
    for (int i = 1; i <= n; ++i)
        out << person(i, QStringLiteral("顧客%1").arg(i));
    return out;
}

// Runs a timer's slots now instead of waiting out its interval. A failed QVERIFY here returns from
// this helper alone; the calling test goes on.
void fire(QTimer *timer)
{
    QVERIFY(timer->isActive());
    // Stopped first, as a real single-shot timeout would leave it; otherwise the timer could fire
    // a second time during a later QTRY wait.
    timer->stop();
    // timeout is a private signal that code outside QTimer cannot emit, so it is invoked by name.
    // The direct connection runs the slots before fire returns.
    QMetaObject::invokeMethod(timer, "timeout", Qt::DirectConnection);
}

} // namespace

class TestBroadcastLinePreview : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeCloudService> cloud;
    // The previews borrow this pointer. They are locals of the test functions, so they are gone
    // before cleanup resets it.
    std::unique_ptr<QNetworkAccessManager> nam;

    // The caller owns the preview and must keep it alive as long as it uses labels or pictures
    // found inside it.
    std::unique_ptr<BroadcastLinePreview> shown(const QList<BroadcastMessage> &messages, const QString &shop,
                                                const QString &sample = u"林小姐"_s)
    {
        auto preview = std::make_unique<BroadcastLinePreview>(messages, shop, sample);
        preview->setNetwork(nam.get());
        preview->resize(380, 600);
        preview->show();
        return preview;
    }

private Q_SLOTS:
    void init()
    {
        cloud = std::make_unique<FakeCloudService>();
        QVERIFY(cloud->start());
        nam = std::make_unique<QNetworkAccessManager>();
    }
    void cleanup()
    {
        // The manager goes before the server, taking its unfinished replies with it, so no request
        // outlives the server it was sent to.
        nam.reset();
        cloud.reset();
    }

    void partnerAndAvatar_data()
    {
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("letter");
        QTest::newRow("no shop name") << QString() << u"官方帳號"_s << u"店"_s;
        QTest::newRow("a name") << u"小島咖啡"_s << u"小島咖啡"_s << u"小"_s;
        // The family emoji is three people joined by two zero-width joiners: five code points,
        // eight UTF-16 units. Taking the first QChar would give half a surrogate pair, so the
        // avatar has to take the whole visible character.
        QTest::newRow("an emoji of several code points")
            << u"👩‍👩‍👧 親子咖啡"_s << u"👩‍👩‍👧 親子咖啡"_s << u"👩‍👩‍👧"_s;
    }
    void partnerAndAvatar()
    {
        QFETCH(QString, shop);
        QFETCH(QString, partner);
        QFETCH(QString, letter);
        auto preview = shown({textMessage(u"嗨"_s)}, shop);
        // Comparing with a one-element list also checks that the label exists exactly once.
        QCOMPARE(textsNamed(preview.get(), u"line-preview-partner"_s), QStringList{partner});
        QCOMPARE(textsNamed(preview.get(), u"line-preview-avatar"_s), QStringList{letter});
        QVERIFY(allTexts(preview.get()).count(partner) == 2); // title bar and name line
    }

    void onlyMessagesWithSomethingToShowGetABubble()
    {
        // Whitespace counts as nothing to show, in a text as in a card title. The day label stays,
        // and the hint takes the place of the bubbles.
        auto empty = shown({textMessage(u"   "_s), card(u" "_s)}, u"小島咖啡"_s);
        QVERIFY(allTexts(empty.get()).contains(u"今天"_s));
        QVERIFY(allTexts(empty.get()).contains(u"輸入訊息後會在這裡預覽"_s));
        QVERIFY(textsNamed(empty.get(), u"line-preview-avatar"_s).isEmpty());

        // A blank first message takes no place: the next one gets the avatar and the name line.
        auto preview = shown({textMessage(u"  "_s), textMessage(u"第二則"_s), textMessage(u"第三則"_s)}, u"小島咖啡"_s);
        // Two bubbles, one avatar: it stands beside the first visible message and is not repeated
        // for the next.
        QCOMPARE(textsNamed(preview.get(), u"line-preview-avatar"_s).size(), 1);
        const QStringList texts = allTexts(preview.get());
        QVERIFY(!texts.contains(u"輸入訊息後會在這裡預覽"_s));
        // Once in the title bar and once on the name line; a name line for each bubble would make
        // it three.
        QCOMPARE(texts.count(u"小島咖啡"_s), 2);
        QVERIFY(texts.contains(u"第二則"_s) && texts.contains(u"第三則"_s));
    }

    void onlyTheCustomerNameIsFilled()
    {
        // The placeholder is tried in each field that can hold it: the text, the card's title and
        // button label, and the open slots' title and text. {下次預約} and {服務} are there to prove
        // that other placeholders stay as typed.
        BroadcastMessage withButton = card(u"{顧客名} 的卡片"_s, {}, u"給{顧客名}"_s, u"https://example.com"_s);
        withButton.text = u"{服務} 八折"_s;
        BroadcastMessage openSlotsMessage = openSlots(u"{顧客名}，今天有空位"_s, {u"14:00"_s}, u"留給{顧客名}"_s);
        auto preview = shown({textMessage(u"{顧客名} 您好，{下次預約} 見"_s), withButton, openSlotsMessage}, u"小島咖啡"_s, u"林小姐"_s);
        const QStringList texts = allTexts(preview.get());
        // QVERIFY2 prints the text that was not found, since the line number would be the same for
        // all six.
        for (const QString &t : {u"林小姐 您好，{下次預約} 見"_s, u"林小姐 的卡片"_s, u"{服務} 八折"_s, u"給林小姐"_s,
                                 u"林小姐，今天有空位"_s, u"留給林小姐"_s})
            QVERIFY2(texts.contains(t), qPrintable(t));
    }

    void cardButtonRow_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown"); // empty: no button row
        // The link decides whether there is a row. A label alone gives none, a link alone gets the
        // standard label 查看詳情, and a typed label is trimmed.
        QTest::newRow("label without link") << u"看菜單"_s << QString() << QString();
        QTest::newRow("link without label") << QString() << u"https://example.com"_s << u"查看詳情"_s;
        QTest::newRow("both") << u" 看菜單 "_s << u"https://example.com"_s << u"看菜單"_s;
    }
    void cardButtonRow()
    {
        QFETCH(QString, label);
        QFETCH(QString, url);
        QFETCH(QString, shown);
        // The fetched column is also called shown and hides the method, hence this->.
        auto preview = this->shown({card(u"新品"_s, {}, label, url)}, u"小島咖啡"_s);
        QCOMPARE(textsNamed(preview.get(), u"line-preview-button"_s), shown.isEmpty() ? QStringList() : QStringList{shown});
        // The dividing rule belongs to the button row: a card without a button must not end in a
        // stray line.
        const bool rule = !preview->findChildren<QWidget *>(u"line-preview-rule"_s).isEmpty();
        QCOMPARE(rule, !shown.isEmpty());
    }

    void openSlotsBubble()
    {
        QStringList times;
        // Ten times, 10:00 to 19:00, are compared as a whole, so a bubble that cut the list short
        // or reordered it would fail.
        for (int h = 10; h < 20; ++h)
            times << QStringLiteral("%1:00").arg(h);
        // A title of blanks falls back to the standard 還有空位.
        auto preview = shown({openSlots(u"  "_s, times)}, u"小島咖啡"_s);
        QCOMPARE(textsNamed(preview.get(), u"line-preview-slots-title"_s), QStringList{u"還有空位"_s});
        QCOMPARE(textsNamed(preview.get(), u"line-preview-time"_s), times);
        QVERIFY(allTexts(preview.get()).contains(u"點時間直接預約"_s));
        // The open-slots push fills in the same fixed name as the editor.
        QCOMPARE(OpenSlotsPushDialog::sampleName(), BroadcastLinePreview::fixedSampleName());
    }

    void cardPictures()
    {
        // 400 × 260 has the same 20:13 shape as the 240 × 156 box, so nothing needs cropping.
        cloud->on(u"GET /card.png"_s, [](const RecordedRequest &) { return FakeReply::raw(pngBytes(400, 260), 200, "image/png"); });
        // Status and content type claim a good picture, so the broken state has to come from the
        // failed decoding.
        cloud->on(u"GET /broken.png"_s, [](const RecordedRequest &) { return FakeReply::raw("not a picture", 200, "image/png"); });
        const QString base = cloud->baseUrl().toString();
        auto preview = shown({card(u"遠端 http"_s, u"http://example.com/a.png"_s), card(u"本機"_s, base + u"/card.png"_s),
                              card(u"壞掉的"_s, base + u"/broken.png"_s)},
                             u"小島咖啡"_s);
        // Only the loopback and https addresses get a picture box; none is fetched at once.
        const QList<LineCardPicture *> pictures = preview->cardPictures();
        // The http card has no box, so pictures[0] belongs to the second message and pictures[1]
        // to the third.
        QCOMPARE(pictures.size(), 2);
        QCOMPARE(pictures[0]->size(), QSize(240, 156));
        QCOMPARE(pictures[0]->state(), LineCardPicture::State::waiting);
        // Showing the card sends nothing; the request waits for the settle timer, which is fired
        // by hand below.
        QCOMPARE(cloud->count(u"GET /card.png"_s), 0);
        QCOMPARE(pictures[0]->settleTimer()->interval(), LineCardPicture::kSettleMs);
        fire(pictures[0]->settleTimer());
        fire(pictures[1]->settleTimer());
        QTRY_COMPARE(pictures[0]->state(), LineCardPicture::State::shown);
        QTRY_COMPARE(pictures[1]->state(), LineCardPicture::State::broken);
        // Decoded at the size it is drawn, not as a square.
        const QImage picture = pictures[0]->loader()->picture();
        // Width to height must be 20:13, whatever the pixel density: 240 × 13 = 3120 = 156 × 20. A
        // square would fail.
        QCOMPARE(picture.width() * 13, picture.height() * 20);

        // Redrawing for another edit keeps the picture and fetches nothing again.
        preview->setInputs({card(u"遠端 http"_s, u"http://example.com/a.png"_s), card(u"本機！"_s, base + u"/card.png"_s),
                            card(u"壞掉的"_s, base + u"/broken.png"_s)},
                           u"小島咖啡"_s, u"林小姐"_s);
        // The title changed but the address did not, so the same widget must survive the redraw.
        // The pointers taken earlier stay usable for that reason.
        QCOMPARE(preview->cardPictures().value(0), pictures[0]);
        QCOMPARE(pictures[0]->state(), LineCardPicture::State::shown);
        QCOMPARE(cloud->count(u"GET /card.png"_s), 1);
    }

    void anAddressBeingTypedIsFetchedOnceItRests()
    {
        cloud->on(u"GET /a.png"_s, [](const RecordedRequest &) { return FakeReply::raw(pngBytes(40, 26), 200, "image/png"); });
        const QString base = cloud->baseUrl().toString();
        auto preview = shown({card(u"卡片"_s, base + u"/a"_s)}, u"小島咖啡"_s);
        LineCardPicture *picture = preview->cardPictures().value(0);
        QVERIFY(picture);
        // Each keystroke gives the card a new address, three edits in a row without a pause. The
        // widget stays and takes over the latest one.
        for (const QString &typed : {base + u"/a."_s, base + u"/a.p"_s, base + u"/a.png"_s})
            preview->setInputs({card(u"卡片"_s, typed)}, u"小島咖啡"_s, u"林小姐"_s);
        QCOMPARE(preview->cardPictures().value(0), picture);
        QCOMPARE(picture->address(), base + u"/a.png"_s);
        fire(picture->settleTimer());
        QTRY_COMPARE(picture->state(), LineCardPicture::State::shown);
        // Counts requests of every route, so a fetch of /a or /a.p would show up here as well.
        QCOMPARE(cloud->requests().size(), 1);
        // An https address that cannot be reached shows the broken-picture box.
        preview->setInputs({card(u"卡片"_s, u"https://127.0.0.1:1/x.png"_s)}, u"小島咖啡"_s, u"林小姐"_s);
        // fire first checks that the timer is active, so this also proves that a new address
        // starts the wait again after a picture was shown.
        fire(picture->settleTimer());
        QTRY_COMPARE(picture->state(), LineCardPicture::State::broken);
    }

    void sampleLines_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<qint64>("count"); // -1: unknown
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("tooltip");
        const QString reach = u"只會傳給已加好友、且綁定 LINE 的顧客"_s;
        // The line names at most three samples, and the tooltip all of them. With 12 known and
        // five samples, 等人 and … tell that there are more; with an unknown count neither is added,
        // even for four samples.
        QTest::newRow("no samples") << 0 << qint64(4) << reach << QString();
        QTest::newRow("three of three") << 3 << qint64(3) << u"顧客1、顧客2、顧客3・"_s + reach << u"顧客1、顧客2、顧客3"_s;
        QTest::newRow("five of twelve") << 5 << qint64(12) << u"顧客1、顧客2、顧客3 等人・"_s + reach
                                        << u"顧客1、顧客2、顧客3、顧客4、顧客5、…"_s;
        QTest::newRow("unknown count") << 4 << qint64(-1) << u"顧客1、顧客2、顧客3・"_s + reach
                                       << u"顧客1、顧客2、顧客3、顧客4"_s;
    }
    void sampleLines()
    {
        QFETCH(int, samples);
        QFETCH(qint64, count);
        QFETCH(QString, line);
        QFETCH(QString, tooltip);
        // The data column holds a plain number, so -1 is turned into the empty optional here.
        const std::optional<qint64> known = count < 0 ? std::nullopt : std::optional<qint64>(count);
        QCOMPARE(BroadcastPreviewCard::sampleLine(known, people(samples)), line);
        QCOMPARE(BroadcastPreviewCard::avatarsToolTip(known, people(samples)), tooltip);
    }

    void estimateBox()
    {
        BroadcastPreviewCard previewCard;
        previewCard.resize(380, 800);
        previewCard.show();
        // Before the first estimate there is a dash rather than 0, since 0 would claim that nobody
        // is reached.
        QCOMPARE(previewCard.countText()->text(), u"—"_s);
        QCOMPARE(previewCard.sampleName(), BroadcastLinePreview::fixedSampleName());

        previewCard.setEstimate({0, {}, false, std::nullopt});
        QCOMPARE(previewCard.countText()->text(), u"0"_s);
        QCOMPARE(previewCard.countText()->currentColor(), currentTheme().scheme.error);
        QVERIFY(!previewCard.avatarStack()->isVisible());

        // Seven samples but five avatars: the stack is capped. The third value marks the estimate
        // as loading and shows the spinner while the count stays readable.
        previewCard.setEstimate({1234, people(7), true, std::nullopt});
        QCOMPARE(previewCard.countText()->text(), u"1,234"_s);
        QCOMPARE(previewCard.countText()->currentColor(), currentTheme().scheme.onSurface);
        QCOMPARE(previewCard.avatars().size(), 5);
        QVERIFY(previewCard.spinner()->isVisible());
        QCOMPARE(previewCard.sampleName(), u"顧客1"_s);

        // The first sample customer's name stands in for "{顧客名}", and the note says so.
        previewCard.setChat({textMessage(u"{顧客名} 好"_s)}, u"小島咖啡"_s, true);
        // Polled, so the chat may redraw after setChat has returned. The note is checked at once,
        // as it follows setChat's last argument directly.
        QTRY_VERIFY(allTexts(previewCard.chat()).contains(u"顧客1 好"_s));
        QVERIFY(previewCard.personalNote()->isVisible());
        QCOMPARE(previewCard.personalNote()->text(), u"預覽以「顧客1」代入 {顧客名}"_s);
        previewCard.setChat({textMessage(u"大家好"_s)}, u"小島咖啡"_s, false);
        QVERIFY(!previewCard.personalNote()->isVisible());
    }
};

// The test class is declared in a .cpp file, so its generated .moc has to be included below for
// the slots to be found.
QTEST_MAIN(TestBroadcastLinePreview)
#include "tst_broadcast_line_preview.moc"
