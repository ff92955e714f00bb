// Renders the rich-menu page and its dialogs in the light and the dark theme to PNG files under
// the build tree ("screenshots/richmenu" beside this test) for review by eye, and checks that each
// picture shows something.
#include "fake_rich_menus.h"
#include "fake_settings_service.h"
#include "layout_check.h"
#include "pages/richmenu/rich_menu_page.h"
#include "screenshot_gallery.h"
#include "test_util.h"
#include "widgets/common/icons.h"
#include "widgets/common/status_pill.h"
#include "widgets/richmenu/richmenu_common.h"
#include "models/richmenu/richmenu_templates.h"
#include "widgets/common/segmented_control.h"
#include "widgets/richmenu/richmenu_dialogs.h"
#include "widgets/richmenu/richmenu_editor_panels.h"
#include "widgets/richmenu/richmenu_canvas.h"
#include "widgets/richmenu/richmenu_editor.h"
#include "workspace_fixture.h"

#include <QBuffer>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;

namespace {

// A background of six tiles, as a shop's designer might draw one.
QByteArray tilesPng()
{
    // The bitmap has the pixel size of a "large" page, the same space the areas in init() are
    // given in: three columns end at 1667 + 833 = 2500 and two rows at 843 + 843 = 1686. A new
    // QImage holds undefined pixels, so the gradient has to fill the whole rectangle before the
    // tiles are drawn.
    QImage image(2500, 1686, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient ground(0, 0, 0, 1686);
    ground.setColorAt(0, QColor(0xF6, 0xE7, 0xD2));
    ground.setColorAt(1, QColor(0xD9, 0xB8, 0x8F));
    p.fillRect(image.rect(), ground);
    p.setRenderHint(QPainter::Antialiasing);
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) {
            // Each cell is 833 × 843 with a margin of 28 on every side. For row 1, column 2 the
            // tile starts at (1694, 871), is 777 × 787 and ends at (2471, 1658), inside the 2500 ×
            // 1686 picture.
            const QRectF tile(col * 833 + 28, row * 843 + 28, 833 - 56, 843 - 56);
            p.setBrush(QColor(0xFF, 0xF8, 0xEE));
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(tile, 48, 48);
            p.setBrush(QColor(0xB5, 0x6A, 0x2E));
            p.drawEllipse(tile.center() - QPointF(0, 80), 130, 130);
        }
    // Painting ends before the image is encoded below, so that save() reads the finished pixels.
    p.end();
    QByteArray png;
    // The buffer writes straight into `png`, which it only points to; the array is declared first
    // and so outlives it.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// One tappable area as the service's JSON has it, in picture pixels. The label doubles as the text
// of the message action, so a tile's caption and what it sends are the same.
Json area(int x, int y, int w, int h, const char *label)
{
    return {{"x", x}, {"y", y}, {"w", w}, {"h", h}, {"action", {{"type", "message"}, {"label", label}, {"text", label}}}};
}

} // namespace

// The run and the gallery last for the whole class, while the cloud, the menus and the signed-in
// workspace are set up anew by init() for each test and each data row. The gallery's functions
// therefore capture `this` and look these up when they are called: at the time initTestCase()
// registers them, init() has not run yet.
class TestRichMenuScreenshots : public QObject, WorkspaceFixture {
    Q_OBJECT

    std::unique_ptr<ScreenshotRun> run;
    // Set by init() for each row, so a shot must read it when it runs and not keep a copy from
    // registration.
    FakeRichMenus *menus = nullptr;
    ShotGallery gallery;

    // The page over a 1100 × 720 stage, once `ready` holds.
    QWidget *pageShot(const std::function<bool(RichMenuPage *)> &ready, int width = 1100, int height = 720)
    {
        // The stage is handed back as a raw pointer and the caller takes it over, as
        // editorLayout() does with a unique_ptr. The wait comes before the return, so the state a
        // shot asks for is there by the time anything is drawn.
        auto *stage = new ShotStage(width, height);
        auto *page = new RichMenuPage(ws.get());
        stage->add(page, 1);
        waitUntil([&] { return ready(page); });
        return stage;
    }

    // The draft menu open with two areas selected.
    QWidget *editingShot(int height = 720)
    {
        // The list reply is scripted before the page exists, so that the page's first read gets
        // it. It holds the draft alone, which leaves the page no other group to open; the 2 goes
        // with init() adding the draft second.
        cloud->script("GET /v1/rich-menu-groups", FakeReply::ok({{"items", Json::array({menus->group(2)})}}));
        auto *stage = new ShotStage(1100, height);
        auto *page = new RichMenuPage(ws.get());
        stage->add(page, 1);
        waitUntil([&] { return page->state()->group().has_value(); });
        // Indexes into the draft's areas: the two halves that init() gives it. With both selected
        // the editor shows its multi-selection panel, which editorLayout() insists on.
        page->state()->setSelection({0, 1});
        return stage;
    }
    // The draft menu after a failed check: a blank label, a link without https and an empty chat-bar text.
    QWidget *issuesShot(int height = 720)
    {
        cloud->script("GET /v1/rich-menu-groups", FakeReply::ok({{"items", Json::array({menus->group(2)})}}));
        auto *stage = new ShotStage(1100, height);
        auto *page = new RichMenuPage(ws.get());
        stage->add(page, 1);
        waitUntil([&] { return page->state()->group().has_value(); });
        RichMenuState *state = page->state();
        // A copy is edited and handed back through commitAreas(); changing the local list alone
        // would not reach the state. Both indexes exist because the draft has exactly two areas.
        QList<RichMenuArea> areas = state->cur()->areas;
        areas[0].action.label.clear();
        areas[1].action = RichMenuAction{QStringLiteral("uri"), QStringLiteral("官網"), {}, QStringLiteral("http://example.com"), {}, {}};
        state->commitAreas(areas, QStringLiteral("名稱"));
        // The group arrives as const and a changed copy is returned. Only the first page is
        // replaced, so further pages and the group's other fields carry over as they were.
        state->updateGroup([](const RichMenuGroup &g) {
            QList<RichMenu> pages = g.pages;
            pages[0] = pages[0].copyWith({.chatBarText = QString()});
            return g.copyWith({.pages = pages});
        });
        // Validation comes last, after the label, the link and the chat-bar text are all broken,
        // so that the issues it finds cover the three of them.
        state->validate();
        return stage;
    }

private Q_SLOTS:
    void initTestCase()
    {
        run = std::make_unique<ScreenshotRun>(QStringLiteral("screenshots/richmenu"));
        // A failure here, in initTestCase(), makes Qt Test skip the remaining tests, so nothing is
        // rendered without a directory to write to.
        QVERIFY(!run->dir().isEmpty());
        // The group alone is not enough for this shot: the canvas picture is waited for as well,
        // or the live menu could be drawn before its background has arrived.
        gallery.emplace("page", GalleryShot([this] {
            return pageShot([](RichMenuPage *p) {
                return p->state()->group() && !p->editor()->canvas()->picture().isNull();
            });
        }));
        // The live group with the list beside the editor, and the draft in a narrow window (the
        // group picker in the header, the panel below the canvas).
        gallery.emplace("editor-live-wide", GalleryShot([this] {
            return pageShot(
                [](RichMenuPage *p) {
                    return p->state()->group() && !p->isNarrow() && !p->editor()->canvas()->picture().isNull();
                },
                1400, 860);
        }));
        // init() gives a picture to the live group only, so the draft's shots wait for the group
        // and not for a canvas picture.
        gallery.emplace("editor-draft-narrow", GalleryShot([this] {
            cloud->script("GET /v1/rich-menu-groups", FakeReply::ok({{"items", Json::array({menus->group(2)})}}));
            return pageShot([](RichMenuPage *p) { return p->state()->group().has_value(); }, 720, 900);
        }));
        gallery.emplace("editor-new-wide", GalleryShot([this] {
            return pageShot(
                [](RichMenuPage *p) {
                    // This condition also acts. While no group is open it answers false; once a
                    // saved one is open, recognised by its id, it opens an unsaved group in its
                    // place. That group has no id, so a further call would leave it alone and just
                    // answer true.
                    if (!p->state()->group())
                        return false;
                    if (p->state()->group()->id) {
                        RichMenu blank(QStringLiteral("主選單"), QStringLiteral("large"));
                        RichMenuGroup fresh;
                        fresh.name = QStringLiteral("新選單 12/17");
                        fresh.pages = {blank};
                        p->state()->open(fresh);
                    }
                    return true;
                },
                1400, 860);
        }));
        gallery.emplace("page-draft", GalleryShot([this] {
            cloud->script("GET /v1/rich-menu-groups", FakeReply::ok({{"items", Json::array({menus->group(2)})}}));
            return pageShot([](RichMenuPage *p) { return p->state()->group().has_value(); });
        }));
        gallery.emplace("loading", GalleryShot([this] {
            // The list request is never answered, so waiting for a group would not end; started()
            // is the sign that the page has begun to load.
            cloud->script("GET /v1/rich-menu-groups", FakeReply::hang());
            return pageShot([](RichMenuPage *p) { return p->state()->started(); });
        }));
        gallery.emplace("load-error", GalleryShot([this] {
            // With a failed first read there is no group to wait for, so the shot waits for the
            // error instead.
            cloud->script("GET /v1/rich-menu-groups", FakeReply::error(503, "down", "雲端客服暫時無法使用（503）"));
            return pageShot([](RichMenuPage *p) { return p->state()->error().has_value(); });
        }));
        gallery.emplace("page-editing", GalleryShot([this] { return editingShot(); }));
        gallery.emplace("page-issues", GalleryShot([this] { return issuesShot(); }));
        gallery.emplace("badges", GalleryShot([] {
            auto *stage = new ShotStage(520);
            QList<QWidget *> row;
            for (const char *status : {"draft", "testing", "published", "archived", "queued"})
                row << new RichMenuStatusBadge(QString::fromLatin1(status), false);
            row << new RichMenuStatusBadge(QStringLiteral("draft"), true)
                << new StatusPill(QStringLiteral("尚未儲存"), StatusTone::warning);
            return stage->row(row);
        }));
        gallery.emplace("confirm", GalleryShot(
                                       [] {
                                           return overWindow([](QWidget *w) {
                                               return showRmConfirm(w, QStringLiteral("刪除後無法復原，3 個分頁的背景圖與按鈕設定都會一起移除。"),
                                                                    QStringLiteral("刪除"), lineIcon(Icon::trash),
                                                                    QStringLiteral("刪除「夏日冰咖啡選單」？"), true);
                                           });
                                       },
                                       true));
        gallery.emplace("line-error", GalleryShot(
                                          [] {
                                              return overWindow([](QWidget *w) {
                                                  return showRmLineError(w, QStringLiteral("must specify an image of the correct size (2500x1686)"));
                                              });
                                          },
                                          true));
        // The name is cleared and then submitted, so the picture shows how the dialog answers an
        // empty name. The dialog itself is returned because it is what stands over the window in
        // the shot.
        gallery.emplace("rename", GalleryShot(
                                      [] {
                                          return overWindow([](QWidget *w) {
                                              RichMenuRenameDialog *d = showRichMenuRenameDialog(
                                                  w, QStringLiteral("夏日冰咖啡選單"), QStringLiteral("選單名稱"),
                                                  QStringLiteral("重新命名選單"));
                                              d->field()->clear();
                                              d->submit();
                                              return d;
                                          });
                                      },
                                      true));
        // The date is fixed instead of taken from the clock, so that the picture does not change
        // with the day of the run.
        gallery.emplace("template", GalleryShot(
                                        [] {
                                            return overWindow([](QWidget *w) {
                                                return showRichMenuGroupTemplatePicker(w, QString(), QDate(2026, 12, 17));
                                            });
                                        },
                                        true));
        // Same dialog and date as above, with the second segment pressed before the dialog is
        // returned, so that the shot shows the other mode.
        gallery.emplace("template-tabs", GalleryShot(
                                             [] {
                                                 return overWindow([](QWidget *w) {
                                                     RichMenuGroupTemplateDialog *d =
                                                         showRichMenuGroupTemplatePicker(w, QString(), QDate(2026, 12, 17));
                                                     d->modeSwitch()->segment(1)->click();
                                                     return d;
                                                 });
                                             },
                                             true));
        gallery.emplace("add-page", GalleryShot(
                                        [] {
                                            return overWindow([](QWidget *w) {
                                                RichMenu current(QStringLiteral("主選單"), QStringLiteral("large"));
                                                // The current page gets the areas of a six-tile
                                                // template, so the dialog has a filled page to start
                                                // from. The result of byKey() is dereferenced
                                                // unchecked, so the key must name an existing
                                                // template.
                                                current.areas = RichMenuTemplate::byKey(QStringLiteral("large6"))->buildAreas(QString());
                                                return showRichMenuAddPageDialog(w, current, QString(), 1);
                                            });
                                        },
                                        true));
    }

    void cleanupTestCase() { run.reset(); }

    void init()
    {
        // The order matters: the fakes are served on the cloud, so it starts first, and the
        // sign-in comes last, when the menus, the picture and the shop's name are already in place
        // for whatever reads them.
        QVERIFY(startCloud());
        menus = FakeRichMenus::serve(*cloud);
        auto *settings = FakeSettingsService::serve(*cloud);
        settings->document["shop"] = {{"name", "小島咖啡"}};
        // Three columns of 834, 833 and 833 add up to 2500 and two rows of 843 to 1686, so the six
        // areas cover the page without a gap or an overlap.
        Json areas = Json::array({area(0, 0, 834, 843, "立即預約"), area(834, 0, 833, 843, "我的預約"),
                                  area(1667, 0, 833, 843, "營業時間"), area(0, 843, 834, 843, "門市地址"),
                                  area(834, 843, 833, 843, "常見問題"), area(1667, 843, 833, 843, "更多服務")});
        const qint64 live = menus->addGroup({{"name", "小島咖啡主選單"}, {"status", "published"}, {"updated_at", 10},
                                             {"pages", Json::array({{{"page_name", "主選單"}, {"size", "large"}, {"areas", areas}},
                                                                    {{"page_name", "更多服務"}, {"size", "large"}}})}});
        menus->setDefaultGroup(live);
        // Only the first page of the live group gets a background; its second page has neither
        // areas nor a picture.
        menus->setImage(menus->pageIds(live).first(), tilesPng());
        // The draft page is "small": two areas of 1250 × 843 side by side, 2500 across and half as
        // high as a large page. editingShot() and issuesShot() rely on there being two.
        menus->addGroup({{"name", "週末市集小選單"}, {"status", "draft"}, {"updated_at", 5},
                         {"pages", Json::array({{{"page_name", "市集"}, {"size", "small"},
                                                 {"areas", Json::array({area(0, 0, 1250, 843, "攤位位置"),
                                                                        area(1250, 0, 1250, 843, "立即預約")})}}})}});
        signInScoped(shopWorkspace());
    }

    void cleanup() { endWorkspace(); }

    // The editor's canvas, issue banner and multi-selection panel fit the page in both themes.
    void editorLayout()
    {
        // Four rounds: each theme with the selection and with the issues. The theme is set before
        // the stage is built, so the widgets are created under it, and the unique_ptr removes one
        // stage before the next round makes its own.
        for (bool dark : {false, true}) {
            run->theme().setDark(dark, false);
            for (bool issues : {false, true}) {
                std::unique_ptr<QWidget> stage(issues ? issuesShot(900) : editingShot(900));
                stage->show();
                QVERIFY(QTest::qWaitForWindowExposed(stage.get()));
                auto *page = stage->findChild<RichMenuPage *>();
                QVERIFY(page);
                // Makes sure the wanted state really reached the editor; otherwise the layout
                // check could pass on a page that shows neither the banner nor the panel.
                QVERIFY(issues ? page->editor()->issueSummary() != nullptr : page->editor()->multiPanel() != nullptr);
                QVERIFY(checkLayout(stage.get(), QStringLiteral("richmenu-editor-%1-%2")
                                                     .arg(issues ? QStringLiteral("issues") : QStringLiteral("editing"),
                                                          dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            }
        }
    }

    // The rows come from the gallery, so a shot is added in initTestCase() alone. Qt Test runs
    // that before any data function, hence the gallery is full by now.
    void render_data() { ScreenshotRun::addRows(gallery); }
    void render() { run->render(gallery); }
};

// The class with Q_OBJECT lives in this .cpp, so its generated .moc has to be included here for
// the slots to be found.
QTEST_MAIN(TestRichMenuScreenshots)
#include "tst_rich_menu_screenshots.moc"
