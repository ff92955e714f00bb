/*
 * Draws the members page from the state of MembersController and answers that controller's
 * questions with dialogs. Clicks only start coroutines; the controller's changed signal then runs
 * rebuild, which brings the tiles, the card, the table and the error callout in line with the
 * current state. The dialogs are opened without blocking and awaited, so the page can change or go
 * away while a question is open. A user without permission gets a notice in place of all these
 * parts.
 */
#include "pages/members/members_page.h"

#include "core/task_util.h"
#include "theme/theme_manager.h"
#include "widgets/common/app_card.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/callout.h"
#include "widgets/common/danger_button.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/page_body.h"
#include "widgets/common/page_header.h"
#include "widgets/common/pull_to_refresh.h"
#include "widgets/common/skeleton.h"
#include "widgets/common/stat_tile.h"
#include "widgets/common/toast_host.h"
#include "widgets/members/member_dialog.h"
#include "widgets/members/member_rows.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

// The three figures: in one row of equal widths 16 apart, one above the other 12 apart below 560.
class TileRow final : public QWidget {
public:
    TileRow(const QList<StatTile *> &tiles, QWidget *parent) : QWidget(parent)
    {
        m_box = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_box->setContentsMargins(0, 0, 0, 0);
        m_box->setSpacing(16);
        // The equal stretch of 1 makes the widths equal in a row, whatever the tiles contain.
        for (StatTile *tile : tiles)
            m_box->addWidget(tile, 1);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const bool stacked = event->size().width() < MembersPage::kStackedBelow;
        // Only a crossing of the limit touches the layout. Going from 560 to 559 stacks the tiles,
        // while going from 559 to 400 changes nothing.
        if (stacked != (m_box->direction() == QBoxLayout::TopToBottom)) {
            m_box->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
            m_box->setSpacing(stacked ? 12 : 16);
        }
    }

private:
    QBoxLayout *m_box;
};

QString dash() { return u"—"_s; }

} // namespace

MembersPage::MembersPage(WorkspaceController *ws, QWidget *parent)
    : QWidget(parent), m_controller(new MembersController(ws, this, this))
{
    setObjectName(u"membersPage"_s);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Decided once, here. The early return leaves the other widget pointers null and makes no
    // connections and no load, so code that uses those widgets must allow for a forbidden page, as
    // rebuild does with m_body.
    if (forbidden()) {
        auto *state = new ForbiddenState(tr("這個頁面需要店主或店長的權限。如果你需要使用，請向店主確認你的角色。"), this);
        m_forbidden = state;
        root->addWidget(state);
        return;
    }

    auto *header = new PageHeader(tr("App 帳號與權限"));
    header->setSubtitle(tr("邀請同事用自己的官網帳號登入 App，並依角色決定每個人能使用的功能。"));
    m_refresh = iconButton(lineIcon(Icon::refresh), tr("重新整理"), 20);
    m_invite = filledButton(tr("邀請員工"));
    m_invite->setObjectName(u"membersInvite"_s);
    m_invite->setIcon(lineIcon(Icon::personAdd, [] { return currentScheme().onPrimary; }));
    header->setActions({m_refresh, m_invite});

    m_content = new QWidget;
    m_content->setObjectName(u"membersContent"_s);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(16);

    m_tiles = {new StatTile(tr("使用中"), dash(), lineIcon(Icon::people)),
               new StatTile(tr("邀請中"), dash(), lineIcon(Icon::mail)),
               new StatTile(tr("已停用"), dash(), lineIcon(Icon::personOff))};
    m_tiles[0]->setUnit(tr("位員工"));
    m_tiles[1]->setUnit(tr("位"));
    m_tiles[2]->setUnit(tr("位"));
    for (StatTile *tile : m_tiles)
        tile->setGroupKey(u"settings"_s);
    m_tilesRow = new TileRow(m_tiles, m_content);
    m_contentLayout->addWidget(m_tilesRow);

    m_table = new MemberTable;
    connect(m_table, &MemberTable::inviteRequested, this, [this] { startDetached(invite(), "member invitation"); });
    // The member is captured by value, so the action still has its data if the table is filled
    // again before the timer fires.
    connect(m_table, &MemberTable::actionChosen, this, [this](const Member &member, MemberAction action) {
        // After the menu has closed.
        QTimer::singleShot(0, this, [this, member, action] { startDetached(runAction(member, action), "member action"); });
    });
    auto *skeleton = new SkeletonList(4, true, 64);
    m_skeleton = skeleton;
    auto *cardContent = new QWidget;
    auto *cardColumn = new QVBoxLayout(cardContent);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    // The skeleton and the table share the card, and rebuild shows one of them at a time.
    cardColumn->addWidget(skeleton);
    cardColumn->addWidget(m_table);
    m_card = new SectionCard(tr("成員"), lineIcon(Icon::people), cardContent, QMargins(20, 16, 20, 20));
    m_card->setObjectName(u"membersCard"_s);
    m_card->setGroupKey(u"settings"_s);
    m_card->setContentPadding(QMargins(0, 0, 0, 4));
    m_contentLayout->addWidget(m_card);

    m_contentLayout->addSpacing(16); // 32 with the column's own gap
    m_roles = new MemberRolesSection(m_content);
    m_contentLayout->addWidget(m_roles);

    m_body = new PageBody(header, {m_content}, kMaxContentWidth);
    new PullToRefresh(m_body, [this] { startLoad(); });
    root->addWidget(m_body);

    connect(m_refresh, &QToolButton::clicked, this, &MembersPage::startLoad);
    connect(m_invite, &QPushButton::clicked, this, [this] { startDetached(invite(), "member invitation"); });

    connect(m_controller, &MembersController::changed, this, &MembersPage::rebuild);
    // This first pass draws the state before any answer: dashes in the tiles and the skeleton in
    // the card. The load itself waits for the event loop, when the constructor has returned.
    rebuild();
    QTimer::singleShot(0, this, &MembersPage::startLoad);
}

SectionCard *MembersPage::membersCard() const { return m_card.data(); }
MemberTable *MembersPage::table() const { return m_table.data(); }
Callout *MembersPage::errorCallout() const { return m_error.data(); }
MemberRolesSection *MembersPage::rolesSection() const { return m_roles.data(); }

// The header button, the pull and the retry button come through here, because load returns a task
// and none of them can await it.
void MembersPage::startLoad() { startDetached(load(), "members load"); }

void MembersPage::tell(const QString &text)
{
    // An action may end after the user has gone to another page; its message is then dropped
    // rather than shown over something else.
    if (!isVisible())
        return;
    ToastHost::showFor(this, text);
}

// Works from the controller's whole state each time instead of from what changed, so it can run at
// any moment and any number of times.
void MembersPage::rebuild()
{
    // A forbidden page has no parts to update.
    if (!m_body)
        return;
    const std::optional<MemberList> &list = m_controller->list();
    const std::optional<QString> &loadError = m_controller->loadError();
    m_refresh->setEnabled(!isLoading());
    const bool inviteBusy = m_controller->inviteBusy();
    m_invite->setEnabled(!inviteBusy);

    // An error counts only while there is no list. When a reload fails after a good load, the old
    // list stays on the page and no callout is made here.
    const bool showError = loadError && !list;
    if (showError && !m_error) {
        auto *callout = new Callout(*loadError, StatusTone::danger);
        callout->setObjectName(u"membersError"_s);
        callout->setIcon(lineIcon(Icon::error));
        callout->setTitle(tr("無法載入員工清單"));
        QPushButton *retry = textButton(tr("重試"));
        connect(retry, &QPushButton::clicked, this, &MembersPage::startLoad);
        callout->setTrailing(retry);
        // Index 0 puts the callout above the tiles, which are hidden along with the card while it
        // shows.
        m_contentLayout->insertWidget(0, callout);
        m_error = callout;
    } else if (showError) {
        // A second failure only changes the text, so the callout and its retry button stay in
        // place.
        m_error->setMessage(*loadError);
    } else if (m_error) {
        // deleteLater waits for the event loop, so the callout is hidden now to leave no gap above
        // the tiles. Clearing the pointer lets the next failure build a new one.
        m_error->hide();
        m_error->deleteLater();
        m_error = nullptr;
    }
    m_tilesRow->setVisible(!showError);
    m_card->setVisible(!showError);

    if (list) {
        const MemberCounts counts = countMembers(list->members);
        m_tiles[0]->setValue(QString::number(counts.active));
        m_tiles[1]->setValue(QString::number(counts.invited));
        m_tiles[2]->setValue(QString::number(counts.disabled));
        m_card->setSubtitle(tr("店主與 ") + QString::number(list->members.size()) + tr(" 位員工（含邀請中、已停用）"));
        m_skeleton->hide();
        m_table->show();
        // Passed at every change, since the busy members, the resources and the state of the
        // invitation can change while the list stays the same.
        m_table->setData(*list, resources(), busy(), inviteBusy);
    } else {
        // A dash says the number is not known yet, where a 0 would claim there is nobody.
        for (StatTile *tile : m_tiles)
            tile->setValue(dash());
        m_card->setSubtitle(QString());
        m_skeleton->show();
        m_table->hide();
    }
}

// Returns at once with the dialog open. The dialog deletes itself when closed, so callers that
// wait must hold it in a QPointer. Resources, their error and the assignable roles are those known
// at this moment.
MemberDialog *MembersPage::openDialog(const std::optional<Member> &member)
{
    auto *dialog = new MemberDialog(member, resources(), resourceError(), m_controller->assignableRoles(), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

// The member comes by value because the coroutine outlives the call that started it; a reference
// could dangle once it is suspended.
QCoro::Task<std::optional<MemberForm>> MembersPage::askMemberForm(std::optional<Member> member)
{
    QPointer<MemberDialog> dialog = openDialog(member);
    // Closing the dialog without submitting deletes it, which ends the wait with no form, so the
    // caller sees a cancelled question as none.
    const std::optional<MemberForm> form = co_await signalOrDestroyed(dialog.data(), &MemberDialog::submitted);
    co_return form;
}

// Gives true only for the action button. Cancel and Escape finish with Rejected, and a dialog
// destroyed early gives no answer at all; both compare unequal to Accepted and count as no.
QCoro::Task<bool> MembersPage::confirm(QString title, QString text, QString action)
{
    auto *body = wrappedKitText(text, textStyle(TextRole::bodyMedium).withLineHeight(1.6));
    QPointer<AppDialog> dialog = new AppDialog(title, lineIcon(Icon::personOff), body, window());
    dialog->setObjectName(u"memberConfirm"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setDestructive(true);
    dialog->setMaxWidth(480);
    QPushButton *cancel = textButton(tr("取消"), dialog);
    auto *yes = new DangerButton(action, dialog);
    // Enter confirms, although the action is a destructive one.
    yes->setDefault(true);
    connect(cancel, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    connect(yes, &QPushButton::clicked, dialog.data(), &QDialog::accept);
    dialog->setActions({cancel, yes});
    dialog->open();
    const std::optional<int> answer = co_await signalOrDestroyed(dialog.data(), &QDialog::finished);
    co_return answer == std::optional<int>(QDialog::Accepted);
}

QCoro::Task<void> MembersPage::showInviteLink(QString url)
{
    // The page may be gone by the time the dialog finishes, so the coroutine needs a pointer that
    // turns null with it.
    QPointer<MembersPage> self(this);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(wrappedKitText(tr("請把下面的連結用 LINE 或其他方式傳給對方，14 天內有效。"),
                                     textStyle(TextRole::bodyMedium).withLineHeight(1.6)));
    // The link as plain text that can be selected and copied, never as something to open.
    auto *link = new QPlainTextEdit;
    link->setObjectName(u"inviteLink"_s);
    link->setPlainText(url);
    link->setReadOnly(true);
    link->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    link->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    link->setAccessibleName(tr("邀請連結"));
    link->setFont(monospaceFont(textStyle(TextRole::bodySmall)));
    // Room for three lines plus 20 pixels: a line spacing of 16 gives 68. It is measured from the
    // font set just above, so the order matters.
    link->setFixedHeight(QFontMetrics(link->font()).lineSpacing() * 3 + 20);
    column->addWidget(link);

    QPointer<AppDialog> dialog = new AppDialog(tr("邀請已建立，但 Email 沒有寄出"), lineIcon(Icon::link), body, window());
    dialog->setObjectName(u"inviteLinkDialog"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setMaxWidth(480);
    QPushButton *close = textButton(tr("關閉"), dialog);
    QPushButton *copy = filledButton(tr("複製連結"), dialog);
    copy->setObjectName(u"inviteLinkCopy"_s);
    copy->setIcon(lineIcon(Icon::copy, [] { return currentScheme().onPrimary; }));
    connect(close, &QPushButton::clicked, dialog.data(), &QDialog::reject);
    // Accepting is what marks the link as copied: the wait below sees Accepted and shows the
    // message, while the close button rejects and shows none.
    connect(copy, &QPushButton::clicked, dialog.data(), [dialog, url] {
        QGuiApplication::clipboard()->setText(url);
        dialog->accept();
    });
    dialog->setActions({close, copy});
    dialog->open();
    const std::optional<int> answer = co_await signalOrDestroyed(dialog.data(), &QDialog::finished);
    // The page is checked first, because tell uses it.
    if (self && answer == std::optional<int>(QDialog::Accepted))
        tell(tr("已複製邀請連結"));
}

MembersPage::~MembersPage()
{
    // Whatever the controller still awaits ends with it, before the page's parts go.
    delete m_controller;
}

} // namespace tovalia

#include "moc_members_page.cpp"
