// The store settings editor's shop and LINE cards in both themes, against the fakes on 127.0.0.1:
// a current service with the hours preview, an older one without per-field switches, and a dirty
// editor with a refused map link under its bar.
#include "fake_line.h"
#include "core/task_util.h"
#include "fake_settings_service.h"
#include "pages/settings/store_settings_page.h"
#include "screenshot_gallery.h"
#include "test_json.h"
#include "widgets/booking/booking_settings_frame.h"
#include "workspace_fixture.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// The raw literal leaves `\/` to the JSON parser, which reads it as a plain slash. The `visible`
// object is what kOlder lacks; here it switches the phone off and the other four fields on.
const QByteArray kCurrent = R"({
  "shop": {"name": "小島咖啡", "phone": "02-2700-1234", "address": "台北市大安區復興南路一段 100 號 1 樓",
           "map_url": "https:\/\/maps.example.com\/?q=小島咖啡",
           "visible": {"name": true, "phone": false, "address": true, "map_url": true, "hours": true}},
  "auto_reply": {"enabled": true, "greeting": "", "handoff_message": "", "fallback_message": ""},
  "inbox": {"auto_close_hours": 12}
})";

const QByteArray kOlder = R"({"shop": {"name": "小島咖啡 老店", "phone": "02-2311-0808", "address": "台北市萬華區"}})";

// In a raw literal `\n` stays two characters until the JSON is parsed, when it becomes a line
// break, so the text holds seven lines, one a day from 12/19 to 12/25.
const QByteArray kPreview = R"({"configured": true, "text": "12/19（六）今天 09:00–19:00\n12/20（日）09:00–19:00\n12/21（一）公休\n12/22（二）08:00–18:00\n12/23（三）08:00–18:00\n12/24（四）08:00–18:00\n12/25（五）店休"})";

} // namespace

class TestStoreSettingsScreenshots : public QObject, WorkspaceFixture {
    Q_OBJECT

    std::unique_ptr<ScreenshotRun> run;
    // Shot names with the closures that build their windows. They capture `this`, so a window is
    // built from the fakes and the workspace as they are when the closure runs.
    ShotGallery gallery;
    FakeSettingsService *settings = nullptr;

    // A loaded editor of `cards` against `document`, in a window `width` wide.
    QWidget *editorShot(const QByteArray &document, StoreCards cards, int width,
                        const std::function<void(StoreSettingsSection *)> &after = {})
    {
        // The shots share one fake, which still holds the last document given to it, so this one
        // goes in before the editor is built.
        settings->document = parse(document);
        auto *window = new QWidget;
        window->setFixedWidth(width);
        auto *layout = new QVBoxLayout(window);
        layout->setContentsMargins(24, 24, 24, 24);
        auto *editor = new StoreSettingsSection(ws.get(), std::move(cards), false);
        layout->addWidget(editor);
        editor->setBarHost(window);
        // Three loads must end before the picture can show finished cards. A time-out gives a
        // warning and not a QVERIFY, whose bare return doesn't fit a function that returns a
        // window.
        if (!QTest::qWaitFor([&] { return editor->edit().settings() && !editor->hours().loading && !editor->line().loading; }))
            qWarning("the editor did not load");
        if (after)
            after(editor);
        return window;
    }

private Q_SLOTS:
    void initTestCase()
    {
        run = std::make_unique<ScreenshotRun>(u"screenshots/store-settings"_s);
        QVERIFY(startCloud());
        settings = FakeSettingsService::serve(*cloud);
        FakeLine::serve(*cloud);
        settings->hoursPreview = parse(kPreview);
        signInScoped(shopWorkspace());
        gallery.emplace("shop-current", GalleryShot([this] { return editorShot(kCurrent, {StoreCard::shop, StoreCard::line}, 1000); }));
        gallery.emplace("shop-narrow", GalleryShot([this] { return editorShot(kCurrent, {StoreCard::shop}, 620); }));
        gallery.emplace("shop-older", GalleryShot([this] { return editorShot(kOlder, {StoreCard::shop}, 1000); }));
        gallery.emplace("shop-dirty-error", GalleryShot([this] {
            return editorShot(kCurrent, {StoreCard::shop}, 1000, [](StoreSettingsSection *editor) {
                QLineEdit *map = editor->shopCard()->mapUrlField();
                // setText doesn't emit textEdited, which QLineEdit keeps for a user's typing, so
                // the signal is sent by hand.
                map->setText(u"maps.example.com/x"_s);
                Q_EMIT map->textEdited(map->text());
                // The callback can't await the save, so it is started detached and the window is
                // returned without waiting for the outcome.
                startDetached(editor->controller()->save(), "shot save");
            });
        }));
    }
    void cleanupTestCase()
    {
        // The closures work on the workspace, so they go before it ends.
        gallery.clear();
        endWorkspace();
    }

    void render_data() { ScreenshotRun::addRows(gallery); }
    void render() { run->render(gallery); }
};

QTEST_MAIN(TestStoreSettingsScreenshots)
#include "tst_store_settings_screenshots.moc"
