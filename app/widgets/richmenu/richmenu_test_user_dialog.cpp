/*
 * Collects one LINE user id and reports it through a signal, whichever way the dialog ends. The
 * constructor has a free function build the body, finds the body's widgets again by object name,
 * and starts loading the recent customers in a detached coroutine if it was given an api. The text
 * field holds the value that counts: picking a customer writes into it, and each edit moves the
 * drop-down to the matching customer or to none. A valid id closes the dialog through accept and
 * so reaches done, which shares m_once with the destructor to settle who emits the answer.
 */
#include "widgets/richmenu/richmenu_test_user_dialog.h"

#include "core/api_exception.h"
#include "core/task_util.h"
#include "models/richmenu/richmenu_models.h"
#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

constexpr int kBodyWidth = 480;
// The dialog's body is inset by 24 on either side.
constexpr int kDialogPadding = 48;

// The free functions here call the dialog class's tr(), so their texts share its translation
// context.
QString defaultDescription()
{
    return RichMenuTestUserDialog::tr("只有這個 LINE 帳號會看到這份選單，其他顧客不受影響。適合先用自己的帳號確認版面與按鈕。");
}

KitText *mutedText(const QString &text, TextRole role)
{
    auto *label = new KitText(text, textStyle(role));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    return label;
}

} // namespace

namespace {

// This runs while the base class is being initialised, before the dialog's own members exist, so
// the widgets can't be stored in them directly. The object names set here are the link: the
// constructor looks the widgets up by them and uses the results unchecked, so a renamed one would
// leave a null pointer there.
QWidget *testUserBody(const QString &description)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(mutedText(description, TextRole::bodyMedium));

    auto *progress = new QProgressBar;
    progress->setObjectName(u"rmRecentProgress"_s);
    // An equal minimum and maximum of 0 turns the bar into a busy indicator, as the load has no
    // measurable progress.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumHeight(4);
    progress->setAccessibleName(RichMenuTestUserDialog::tr("載入最近的顧客"));
    column->addWidget(progress);

    // "從最近的顧客選擇" with the people icon, over the drop-down.
    auto *recentCaption = new QWidget;
    recentCaption->setObjectName(u"rmRecentCaption"_s);
    auto *captionRow = new QHBoxLayout(recentCaption);
    captionRow->setContentsMargins(0, 4, 0, 0);
    captionRow->setSpacing(6);
    auto *people = new QLabel;
    people->setPixmap(lineIcon(Icon::people).pixmap(16, 16));
    captionRow->addWidget(people);
    auto *recentText = new KitText(RichMenuTestUserDialog::tr("從最近的顧客選擇"), textStyle(TextRole::labelLarge));
    captionRow->addWidget(recentText, 1);
    auto *recent = new QComboBox;
    recent->setObjectName(u"rmRecentUsers"_s);
    recent->setAccessibleName(RichMenuTestUserDialog::tr("從最近的顧客選擇"));
    recent->setPlaceholderText(RichMenuTestUserDialog::tr("從最近的顧客選擇"));
    recentText->setBuddy(recent);
    // Caption and drop-down start hidden and are shown together by showRecent once there is at
    // least one customer.
    recentCaption->hide();
    recent->hide();
    column->addWidget(recentCaption);
    column->addWidget(recent);
    auto *recentError = new KitText(QString(), textStyle(TextRole::bodySmall));
    recentError->setObjectName(u"rmRecentError"_s);
    recentError->setTextFormat(Qt::PlainText);
    recentError->setWordWrap(true);
    recentError->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    recentError->hide();
    column->addWidget(recentError);

    auto *caption = new KitText(RichMenuTestUserDialog::tr("LINE User ID"), textStyle(TextRole::labelLarge));
    // The remembered id is filled in before textChanged is connected, so it triggers no handler.
    // showRecent calls followField later to bring the drop-down in line with it.
    auto *field = new QLineEdit(rememberedTestUser());
    field->setObjectName(u"rmLineUserId"_s);
    field->setPlaceholderText(u"U1234567890abcdef1234567890abcdef"_s);
    field->setFont(monospaceFont(textStyle(TextRole::bodyMedium).withSize(13)));
    field->setAccessibleName(RichMenuTestUserDialog::tr("LINE User ID"));
    field->addAction(lineIcon(Icon::badge), QLineEdit::LeadingPosition);
    nameFieldIcons(field, RichMenuTestUserDialog::tr("LINE User ID"));
    caption->setBuddy(field);
    column->addWidget(caption);
    column->addWidget(field);
    auto *error = new KitText(QString(), textStyle(TextRole::bodySmall));
    error->setObjectName(u"rmLineUserIdError"_s);
    error->setTextFormat(Qt::PlainText);
    error->setWordWrap(true);
    error->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    error->hide();
    column->addWidget(error);
    column->addWidget(mutedText(
        RichMenuTestUserDialog::tr("自己的 User ID 可在 LINE Developers Console → 你的 Messaging API Channel → Basic settings 最下方「Your user ID」找到。"),
        TextRole::bodySmall));
    // The body prefers 480 wide and may shrink in a narrow window.
    column->addSpacerItem(new QSpacerItem(kBodyWidth, 0, QSizePolicy::Preferred, QSizePolicy::Fixed));
    return content;
}

} // namespace

// An empty title or confirm label falls back to the default text. The description falls back only
// when it is absent: one that is present but empty is shown empty.
RichMenuTestUserDialog::RichMenuTestUserDialog(WorkerApi *api, const QString &title, const QString &confirmLabel,
                                               const std::optional<QString> &description, QWidget *parent)
    : AppDialog(title.isEmpty() ? tr("傳給測試帳號") : title, lineIcon(Icon::send),
                testUserBody(description.value_or(defaultDescription())), parent),
      m_api(api)
{
    // The dialog deletes itself once closed, so code that keeps a pointer to it past that moment
    // needs a guarded one.
    setAttribute(Qt::WA_DeleteOnClose);
    setGroupKey(u"line"_s);
    setMaxWidth(kBodyWidth + kDialogPadding);
    setScrollable(true);
    setShowClose(true);
    m_field = findChild<QLineEdit *>(u"rmLineUserId"_s);
    m_recent = findChild<QComboBox *>(u"rmRecentUsers"_s);
    m_progress = findChild<QProgressBar *>(u"rmRecentProgress"_s);
    m_recentError = findChild<KitText *>(u"rmRecentError"_s);
    m_error = findChild<KitText *>(u"rmLineUserIdError"_s);

    // activated is emitted for a user's choice and not for setCurrentIndex, so followField can
    // move the selection without writing back into the field. The index fits m_users because
    // showRecent adds the items in that order.
    connect(m_recent, &QComboBox::activated, this, [this](int index) {
        if (m_users && index >= 0 && index < m_users->size()) {
            m_field->setText(m_users->at(index).lineUserId);
            m_error->hide();
            m_error->clear();
        }
    });
    // Any edit withdraws the previous refusal, since it was about the old text.
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        m_error->hide();
        m_error->clear();
        followField();
    });

    QPushButton *cancel = textButton(tr("取消"), this);
    QPushButton *ok = filledButton(confirmLabel.isEmpty() ? tr("傳送") : confirmLabel, this);
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &RichMenuTestUserDialog::submit);
    setActions({cancel, ok});

    // Without an api nothing is loaded: m_users stays unset, the drop-down stays hidden and the id
    // has to be typed.
    if (m_api)
        startDetached(loadRecent(), "rich-menu recent customers");
    else
        m_progress->hide();
}

// Covers a dialog destroyed without passing through done, for example along with its parent, so
// that a waiting caller still gets an answer.
RichMenuTestUserDialog::~RichMenuTestUserDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

QCoro::Task<void> RichMenuTestUserDialog::loadRecent()
{
    // The dialog can be closed and deleted while the request is running. The guarded pointer is
    // tested after the wait, before any member is touched.
    QPointer<RichMenuTestUserDialog> self(this);
    std::optional<QList<RmRecentUser>> users;
    QString failure;
    try {
        users = co_await loadRecentLineUsers(m_api);
    } catch (const std::exception &e) {
        failure = tovalia::errorText(e);
    }
    if (!self)
        co_return;
    m_progress->hide();
    if (users) {
        m_users = *users;
        showRecent();
    } else {
        m_recentError->setText(tr("無法載入最近的顧客：") + failure);
        m_recentError->show();
    }
}

void RichMenuTestUserDialog::showRecent()
{
    m_recent->clear();
    // The name is followed by a wide space and the first 9 characters of the id, so
    // U1234567890abcdef… appears as U12345678….
    for (const RmRecentUser &user : std::as_const(*m_users))
        m_recent->addItem(user.name + u"\u3000"_s + user.lineUserId.left(9) + u"…"_s);
    // Clears the selection so the placeholder shows, until followField finds the customer whose id
    // is already in the field.
    m_recent->setCurrentIndex(-1);
    followField();
    const bool any = !m_users->isEmpty();
    m_recent->setVisible(any);
    if (auto *caption = findChild<QWidget *>(u"rmRecentCaption"_s))
        caption->setVisible(any);
}

// Looks for an exact, case-sensitive match and stops at the first one. With the ids A and B
// loaded, the text "B " is trimmed and selects index 1, while an unknown id gives -1 and empties
// the selection. Before the list has arrived there is nothing to match.
void RichMenuTestUserDialog::followField()
{
    if (!m_users)
        return;
    const QString id = m_field->text().trimmed();
    int match = -1;
    for (int i = 0; i < m_users->size() && match < 0; ++i)
        if (m_users->at(i).lineUserId == id)
            match = i;
    if (m_recent->currentIndex() != match)
        m_recent->setCurrentIndex(match);
}

// isHidden reports whether the label itself was hidden, so the text can be read even while the
// dialog is not on screen.
QString RichMenuTestUserDialog::recentErrorText() const
{
    return m_recentError->isHidden() ? QString() : m_recentError->text();
}

QString RichMenuTestUserDialog::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

void RichMenuTestUserDialog::submit()
{
    const QString id = m_field->text().trimmed();
    // A refused id leaves the dialog open and unanswered, with the reason under the field.
    if (!isLineUserId(id)) {
        m_error->setText(tr("LINE User ID 是 U 開頭、共 33 碼的英數字"));
        m_error->show();
        return;
    }
    rememberTestUser(id);
    // The choice must be stored before accept(), because accept() runs done, which emits the
    // answer from m_once.
    m_once.chosen = id;
    accept();
}

void RichMenuTestUserDialog::done(int result)
{
    // Settling comes before the base class closes the dialog, so a later end of the dialog finds
    // it already answered. The signal follows after closing; the object still exists then, since
    // deletion on close is deferred to the event loop.
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

void RichMenuTestUserDialog::showEvent(QShowEvent *event)
{
    AppDialog::showEvent(event);
    // The zero timer sets the focus after the show event has been handled. With the field as its
    // context, the call is dropped if the field is destroyed first. Selecting the text lets typing
    // replace a remembered id.
    QTimer::singleShot(0, m_field, [field = m_field] {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    });
}

RichMenuTestUserDialog *showRichMenuTestUserDialog(QWidget *context, WorkerApi *api, const QString &title,
                                                   const QString &confirmLabel, const std::optional<QString> &description)
{
    auto *dialog = new RichMenuTestUserDialog(api, title, confirmLabel, description, dialogParentOf(context));
    dialog->open();
    return dialog;
}

// Lets a coroutine wait for the dialog; the result is empty when it was closed without a valid id.
QCoro::Task<std::optional<QString>> answerOf(RichMenuTestUserDialog *dialog)
{
    co_return co_await AnswerAwaiter<RichMenuTestUserDialog, std::optional<QString>>(dialog);
}

} // namespace tovalia

#include "moc_richmenu_test_user_dialog.cpp"
