// Renders the staff views in the light and the dark theme to PNG files under the build tree
// ("screenshots/staff" beside this test) for review by eye, and checks that each picture shows
// something: the identity box, the notification switches, the staff section wide and narrow,
// and the create, edit and delete dialogs with members like the demo shop's.
#include "screenshot_gallery.h"
#include "widgets/staff/staff_dialogs.h"
#include "widgets/staff/staff_rows.h"

#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

// The members differ on purpose-relevant points: 41 and 42 have a resource, 44 has none but
// carries a note, and 43 is inactive, has no line_name and has booking notices off. Keys left out
// take whatever fromJson() gives them.
QList<StaffMember> shopStaff()
{
    return {
        StaffMember::fromJson({{"id", 41}, {"line_user_id", "U0000000000000000000000000000a041"}, {"line_name", "Jer 阿哲"},
                               {"name", "阿哲"}, {"resource_id", 901}, {"resource_name", "阿哲"}}),
        StaffMember::fromJson({{"id", 42}, {"line_user_id", "U0000000000000000000000000000a042"}, {"line_name", "Wen"},
                               {"name", "小雯"}, {"notify_handoff", true}, {"resource_id", 902}, {"resource_name", "小雯"}}),
        StaffMember::fromJson({{"id", 44}, {"line_user_id", "U0000000000000000000000000000a044"}, {"line_name", "小芸 Yun"},
                               {"name", "小芸"}, {"note", "週末兼職，下個月開始排班"}}),
        StaffMember::fromJson({{"id", 43}, {"line_user_id", "U0000000000000000000000000000a043"}, {"name", "阿凱"},
                               {"active", false}, {"notify_booking", false}}),
    };
}

// The stage is 32 wider than the section, and the fixed width keeps the section at exactly the
// size asked for, so the wide and narrow pictures differ only in that number.
QWidget *sectionShot(int width)
{
    auto *stage = new ShotStage(width + 32);
    auto *section = new StaffSection(true, {}, nullptr);
    section->setFixedWidth(width);
    section->setMembers(shopStaff(), {42}, 41);
    stage->add(section);
    return stage;
}

// Wraps a factory so that the dialog is built only when the picture is taken. The factory is
// captured by value because it outlives this call inside the static gallery. It may return a plain
// QWidget pointer, but the object must be a QDialog, since the cast below is unchecked.
template <typename Make>
GalleryShot dialogShot(Make make)
{
    return {[make] {
                return overWindow([make](QWidget *w) {
                    QWidget *d = make(w);
                    d->setAttribute(Qt::WA_DeleteOnClose);
                    // open() returns at once, whereas exec() would block here and the picture
                    // would never be taken.
                    static_cast<QDialog *>(d)->open();
                    return d;
                });
            },
            true};
}

// Built once on first use and shared by render_data() and render(), so the row names and the
// pictures come from the same list. The entries hold factories, and no widget exists until one of
// them runs.
const ShotGallery &gallery()
{
    static const ShotGallery shots = {
        {u"identity_row"_s,
         {[] {
              auto *stage = new ShotStage(460);
              stage->add(new StaffIdentityRow(u"Jer 阿哲"_s, u"U0000000000000000000000000000a041"_s, QString()));
              // A second row with all three texts empty shows how the box looks without an
              // identity.
              stage->add(new StaffIdentityRow(QString(), QString(), QString()));
              return stage;
          }}},
        {u"notify_switches"_s,
         {[] {
              auto *stage = new ShotStage(460);
              stage->add(new StaffNotifySwitches(true, false, true, true, {}));
              stage->add(new StaffNotifySwitches(true, true, false, false, {}));
              return stage;
          }}},
        {u"section_wide"_s, {[] { return sectionShot(1000); }}},
        {u"section_narrow"_s, {[] { return sectionShot(600); }}},
        {u"create_dialog"_s, dialogShot([](QWidget *w) -> QWidget * {
             return new StaffCreateDialog(nullptr, u"Yun 小芸"_s, u"U0000000000000000000000000000a044"_s, QString(),
                                          nullptr, nullptr, w);
         })},
        {u"edit_dialog"_s, dialogShot([](QWidget *w) -> QWidget * {
             return new StaffEditDialog(nullptr, shopStaff().first(), nullptr, w);
         })},
        {u"delete_dialog"_s, {[] {
                                  // askStaffDelete() creates its dialog itself, so this entry goes
                                  // to overWindow() directly and not through dialogShot().
                                  return overWindow([](QWidget *w) {
                                      return static_cast<QWidget *>(askStaffDelete(w, shopStaff().first()));
                                  });
                              },
                              true}},
    };
    return shots;
}

} // namespace

class TestStaffScreenshots : public QObject {
    Q_OBJECT

    std::unique_ptr<ScreenshotRun> run;

private Q_SLOTS:
    // The run has to exist before the first render(). If its directory is empty this check fails,
    // and Qt Test then runs none of the rows.
    void initTestCase()
    {
        run = std::make_unique<ScreenshotRun>(u"screenshots/staff"_s);
        QVERIFY(!run->dir().isEmpty());
    }

    // Ends the run after the last row, while the application object still exists.
    void cleanupTestCase() { run.reset(); }
    void render_data() { ScreenshotRun::addRows(gallery()); }
    void render() { run->render(gallery()); }
};

QTEST_MAIN(TestStaffScreenshots)
#include "tst_staff_screenshots.moc"
