// The member dialog's rules as the user meets them: the roles it offers, the e-mail check after
// the first press, the resource chips and what it hands back.
#include "layout_check.h"
#include "test_util.h"
#include "theme/theme_manager.h"
#include "widgets/members/member_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace tovalia;
using namespace tovalia::test;
using namespace Qt::StringLiterals;

namespace {

using Ids = QList<qint64>;
// The ids are out of order on purpose, so a sorted result differs from both list and click order.
// Chips keep this order: index 1 is id 3, and index 2 is the inactive one.
const QList<MemberResource> kResources{{9, u"設計師 C"_s, true}, {3, u"設計師 A"_s, true}, {5, u"舊座位"_s, false}};

Member memberWithRole(const QString &role, Ids resources = {})
{
    Member m;
    m.id = 8;
    m.email = u"amy@shop.tw"_s;
    m.name = u"Amy"_s;
    m.role = role;
    m.resourceIds = resources;
    return m;
}

} // namespace

// Each test calls open(), acts on the dialog with click() or key presses, and reads the outcome
// from `handed`, which stays empty until the dialog emits submitted. QVERIFY(handed) comes before
// reading its fields because dereferencing an empty optional is undefined.
class TestMemberDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<ThemeManager> theme;
    // Parent of the dialog, so destroying it would destroy a dialog still alive. The QPointer
    // turns null when the dialog is deleted, whoever deletes it.
    std::unique_ptr<QWidget> window;
    QPointer<MemberDialog> dialog;
    std::optional<MemberForm> handed;

    // No `resources` means the list has not arrived, while an empty list means it arrived with
    // nothing in it; the dialog words the two differently. Note that `error` is last here but
    // comes before the roles in the dialog's constructor.
    void open(std::optional<Member> member, std::optional<QList<MemberResource>> resources, QStringList roles,
              std::optional<QString> error = std::nullopt)
    {
        window = std::make_unique<QWidget>();
        window->resize(900, 760);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Clears the form of the previous test, which would otherwise satisfy QVERIFY(handed)
        // without a submit.
        handed.reset();
        dialog = new MemberDialog(std::move(member), std::move(resources), std::move(error), std::move(roles), window.get());
        connect(dialog, &MemberDialog::submitted, this, [this](const MemberForm &f) { handed = f; });
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
    }
    // Sends a real mouse press and release to the middle of the widget, so whatever refuses a
    // click gets its chance to do so.
    void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

private Q_SLOTS:
    void initTestCase()
    {
        ThemeManager::Options options;
        options.source = ThemeManager::Source::Manual;
        // Built once, before the first dialog, and kept for all tests of the class.
        theme = std::make_unique<ThemeManager>(options);
    }
    void cleanup()
    {
        // Deleting a null pointer does nothing, so this also holds when the dialog is already
        // gone.
        delete dialog.data();
        window.reset();
    }

    void rolesTheServerDoesNotAllowCannotBeChosen()
    {
        // The list leaves out manager. That option is still shown, but with the reason in its
        // label and at half opacity, and clicking it changes nothing.
        open(std::nullopt, kResources, {u"frontdesk"_s, u"staff"_s});
        MemberRoleOption *manager = dialog->roleOption(u"manager"_s);
        QVERIFY(!manager->isChoosable());
        QCOMPARE(manager->labelText(), u"店長（只有店主可以指派）"_s);
        auto *fade = qobject_cast<QGraphicsOpacityEffect *>(manager->graphicsEffect());
        QVERIFY(fade && qFuzzyCompare(fade->opacity(), 0.5));
        QCOMPARE(dialog->role(), u"frontdesk"_s);
        click(manager);
        QCOMPARE(dialog->role(), u"frontdesk"_s);
        click(dialog->roleOption(u"staff"_s));
        QCOMPARE(dialog->role(), u"staff"_s);
        QVERIFY(dialog->roleOption(u"staff"_s)->radio()->isChecked());
        // Picking one role has to release the other radio button.
        QVERIFY(!dialog->roleOption(u"frontdesk"_s)->radio()->isChecked());
        QVERIFY(checkLayout(dialog, u"member-invite-staff"_s));
    }

    void staffAloneStartsOnStaff()
    {
        // An invitation starts on frontdesk where that is offered, even when manager comes first
        // in the list; with staff alone it starts there, and the resource chips appear without a
        // click.
        open(std::nullopt, kResources, {u"staff"_s});
        QCOMPARE(dialog->role(), u"staff"_s);
        QCOMPARE(dialog->resourceChips().size(), 3);
        QCOMPARE(dialog->resourceChips()[2]->text(), u"舊座位（停用）"_s);
    }

    void emailCheckAfterTheFirstPress()
    {
        open(std::nullopt, kResources, {u"manager"_s, u"frontdesk"_s, u"staff"_s});
        QVERIFY(dialog->emailField()->hasFocus());
        // The field starts out blank and therefore invalid, yet nothing is shown until the first
        // press. From then on each edit is checked again: a@b is refused for its format, and
        // adding .tw clears the message.
        QVERIFY(!dialog->emailError()->isVisibleTo(dialog));
        click(dialog->submitButton());
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->emailError()->isVisibleTo(dialog));
        QCOMPARE(dialog->emailError()->text(), u"請輸入電子郵件"_s);
        QTest::keyClicks(dialog->emailField(), u"a@b"_s);
        QCOMPARE(dialog->emailError()->text(), u"電子郵件格式不正確"_s);
        QTest::keyClicks(dialog->emailField(), u".tw"_s);
        QVERIFY(!dialog->emailError()->isVisibleTo(dialog));
        // Surrounding blanks are cut and capitals lowered on submit. A name made only of blanks is
        // handed on as empty.
        dialog->emailField()->setText(u" Foo@Bar.COM "_s);
        dialog->nameField()->setText(u"  "_s);
        click(dialog->submitButton());
        QVERIFY(handed);
        QCOMPARE(handed->email, u"foo@bar.com"_s);
        QCOMPARE(handed->name, QString());
        QCOMPARE(handed->role, u"frontdesk"_s);
        // Closing may hide the dialog or delete it, so both count; the check is repeated until one
        // has happened.
        QTRY_VERIFY(!dialog || !dialog->isVisible());
    }

    void resourcesAreHandedOnSorted()
    {
        open(std::nullopt, kResources, {u"staff"_s});
        dialog->emailField()->setText(u"s@shop.tw"_s);
        // The clicks select 9, 3, 5, so getting 3, 5, 9 back proves sorting, not merely list
        // order.
        for (QPushButton *chip : dialog->resourceChips())
            click(chip); // 9, 3, 5
        click(dialog->submitButton());
        QVERIFY(handed);
        QCOMPARE(handed->resourceIds, (Ids{3, 5, 9}));
    }

    void staffWithoutResourcesIsWarnedButInvited()
    {
        open(std::nullopt, kResources, {u"staff"_s});
        QVERIFY(!dialog->showsResourceWarning());
        // The blank e-mail keeps the dialog open, so the warning can be looked at. It is a hint
        // and not a barrier: the second press hands on an empty resource list.
        click(dialog->submitButton()); // blank e-mail: stays open
        QVERIFY(dialog->showsResourceWarning());
        QTest::keyClicks(dialog->emailField(), u"s@shop.tw"_s);
        click(dialog->submitButton());
        QVERIFY(handed);
        QCOMPARE(handed->resourceIds, Ids{});
    }

    void resourceNotes_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("note");
        QTest::newRow("loading") << false << QString() << u"載入中…"_s;
        QTest::newRow("not deployed") << false << u"雲端客服尚未部署，暫時無法綁定人員／資源"_s
                                      << u"雲端客服尚未部署，暫時無法綁定人員／資源"_s;
        // Has both a list and an error. The loaded list wins, so the note speaks of an empty list
        // and not of the failure.
        QTest::newRow("none yet") << true << u"無法載入"_s << u"還沒有人員或資源，請先到「預約 › 人員與資源」新增。"_s;
    }
    void resourceNotes()
    {
        QFETCH(bool, loaded);
        QFETCH(QString, error);
        QFETCH(QString, note);
        open(std::nullopt, loaded ? std::optional<QList<MemberResource>>(QList<MemberResource>()) : std::nullopt,
             {u"frontdesk"_s, u"staff"_s}, error.isEmpty() ? std::nullopt : std::optional<QString>(error));
        // The dialog starts on frontdesk here, so staff is picked before the resource note is
        // read.
        click(dialog->roleOption(u"staff"_s));
        QCOMPARE(dialog->resourceNote(), note);
        QVERIFY(dialog->resourceChips().isEmpty());
    }

    // A member may hold a role the user is not allowed to give. It starts out chosen, but once
    // another role is picked it is as unavailable as in an invitation, so the last click leaves
    // staff in place.
    void editKeepsARoleItCannotGive()
    {
        open(memberWithRole(u"manager"_s, {3}), kResources, {u"frontdesk"_s, u"staff"_s});
        QVERIFY(!dialog->emailField());
        QCOMPARE(dialog->nameField()->text(), u"Amy"_s);
        QVERIFY(dialog->roleOption(u"manager"_s)->isChosen());
        click(dialog->roleOption(u"staff"_s));
        // Index 1 is the resource with id 3, the one this member already has.
        QVERIFY(dialog->resourceChips()[1]->isChecked());
        click(dialog->roleOption(u"manager"_s));
        QCOMPARE(dialog->role(), u"staff"_s);
        QCOMPARE(dialog->submitButton()->text(), u"儲存"_s);
    }

    void editSavedUnchangedKeepsTheRole()
    {
        open(memberWithRole(u"manager"_s), kResources, {u"frontdesk"_s, u"staff"_s});
        // Saving without touching the roles must return the member's own role and not fall back to
        // one on offer. The e-mail comes from the member, as editing has no field for it.
        click(dialog->submitButton());
        QVERIFY(handed);
        QCOMPARE(handed->role, u"manager"_s);
        QCOMPARE(handed->email, u"amy@shop.tw"_s);
    }

    void unknownRoleStartsUnchosenAndComesBack()
    {
        open(memberWithRole(u"auditor"_s), kResources, {u"manager"_s, u"frontdesk"_s, u"staff"_s});
        // No option matches this role, so none may look chosen; the role still has to come back
        // unchanged, or saving a name would silently alter it.
        for (MemberRoleOption *o : dialog->roleOptions())
            QVERIFY(!o->isChosen());
        click(dialog->submitButton());
        QVERIFY(handed);
        QCOMPARE(handed->role, u"auditor"_s);
    }

    void nameTakesFortyCodePoints()
    {
        open(std::nullopt, kResources, {u"staff"_s});
        dialog->nameField()->setFocus();
        QGuiApplication::clipboard()->setText(QString(45, u'名'));
        dialog->nameField()->paste();
        // toUcs4() counts code points, where size() on the text would count UTF-16 units. Of the
        // 45 characters pasted, the last five are cut.
        QCOMPARE(dialog->nameField()->text().toUcs4().size(), 40);
    }
};

// QTEST_MAIN supplies main() and the application object. The .moc include below is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMemberDialog)
#include "tst_member_dialog.moc"
