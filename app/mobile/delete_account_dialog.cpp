/*
 * Asks for the password, has the server delete the account and then signs out. submit() checks the
 * input, locks the dialog and starts a detached DeleteAccountRun, which reports back through
 * finishFailed() or finishDeleted(). The run holds the controller, the dialog and the window as
 * QPointers and tests the one it needs after the request, since they may be gone by then.
 * m_running is the shared lock: while it is set, submit() and reject() do nothing. A failure
 * leaves the dialog open for another try; success closes it.
 */
#include "mobile/delete_account_dialog.h"

#include "core/api_exception.h"
#include "core/auth_controller.h"
#include "core/task_util.h"
#include "core/ui_text.h"
#include "widgets/common/mobile_blocks.h"
#include "theme/app_style.h"
#include "theme/theme_manager.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/toast_host.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QCoro/QCoroSignal>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

constexpr UiText uiText{"DeleteAccountDialog"};

constexpr int kToastMs = 4000;

// Changing a dynamic property does not make Qt evaluate the style sheet rules that select on it
// again; dropping and reapplying the style does.
void repolish(QWidget *w)
{
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

} // namespace

// The request itself belongs to no widget: a page or dialog that goes while it runs must not
// keep a deleted account signed in.
struct DeleteAccountRun {
    static QCoro::Task<void> run(QPointer<AuthController> auth, QPointer<DeleteAccountDialog> dialog,
                                 QPointer<QWidget> window, QString token, QString password)
    {
        // An optional rather than a plain string, so a failure whose message is empty still counts
        // as one.
        std::optional<QString> failure;
        try {
            if (!auth)
                co_return;
            Json body = Json::object();
            body["password"] = password.toStdString();
            co_await auth->api().request(token, u"account_delete"_s, std::move(body));
        } catch (const ApiException &e) {
            failure = e.message;
        } catch (const std::exception &e) {
            failure = uiText("無法刪除帳號：") + errorText(e);
        }
        if (failure) {
            if (dialog)
                dialog->finishFailed(*failure);
            co_return;
        }
        // The sign-out and the toast below use their own pointers, so they go ahead without the
        // dialog.
        if (dialog)
            dialog->finishDeleted();
        if (auth)
            startDetached(auth->logout(), "sign-out after account deletion");
        if (window)
            ToastHost::of(window)->showToast(uiText("帳號已刪除"), kToastMs);
    }
};

DeleteAccountDialog::DeleteAccountDialog(AuthController *auth, bool isOwner, QWidget *parent)
    : QDialog(parent), m_auth(auth), m_isOwner(isOwner)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(tr("刪除帳號？"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(12);

    auto *title = new KitText(tr("刪除帳號？"), textStyle(TextRole::titleLarge), this);
    layout->addWidget(title);

    auto *body = new KitText(bodyText(isOwner), textStyle(TextRole::bodyMedium), this);
    layout->addWidget(body);
    if (isOwner) {
        m_note = new KitText(ownerNote(), textStyle(TextRole::bodySmall), this);
        m_note->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        layout->addWidget(m_note);
    }

    auto *label = new QLabel(tr("輸入密碼確認"), this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(appFont(TextRole::bodyMedium));
    layout->addSpacing(4);
    layout->addWidget(label);

    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText |
                                    Qt::ImhNoAutoUppercase);
    m_password->setAccessibleName(tr("輸入密碼確認"));
    label->setBuddy(m_password);
    connect(m_password, &QLineEdit::returnPressed, this, &DeleteAccountDialog::submit);
    layout->addWidget(m_password);

    m_error = new KitText({}, textStyle(TextRole::bodySmall), this);
    m_error->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    m_error->hide();
    layout->addWidget(m_error);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 8, 0, 0);
    buttons->addStretch(1);
    m_cancel = textButton(tr("取消"), this);
    // Push buttons in a QDialog are auto-default, so Enter in the field would also press one of
    // them. With this off on both, Enter reaches submit() only through returnPressed.
    m_cancel->setAutoDefault(false);
    m_delete = new MobileToneButton(tr("永久刪除"), MobileToneButton::Tone::destructive, this);
    m_delete->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_delete);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &DeleteAccountDialog::reject);
    connect(m_delete, &QPushButton::clicked, this, &DeleteAccountDialog::submit);
    m_password->setFocus();
    fitHeight();
}

// The width comes first, since the height of the wrapped texts depends on it: the parent window's
// width less 32, held between 280 and 400. A window 360 wide gives 328, one 1000 wide gives 400
// and one 300 wide gives 280; without a parent it is 400.
void DeleteAccountDialog::fitHeight()
{
    int width = kWidth;
    if (QWidget *owner = parentWidget())
        width = std::clamp(owner->window()->width() - 32, 280, kWidth);
    setFixedWidth(width);
    layout()->activate();
    setFixedHeight(layout()->totalHeightForWidth(width));
}

DeleteAccountDialog::~DeleteAccountDialog()
{
    // The password does not outlive the dialog.
    m_password->clear();
}

QString DeleteAccountDialog::bodyText(bool isOwner)
{
    QString text = tr("刪除後無法復原，所有裝置都會被登出。");
    if (isOwner)
        text += tr("你的店家設定與你邀請的員工會一併刪除，");
    text += tr("你在其他店家的員工身分也會移除。");
    return text;
}

QString DeleteAccountDialog::ownerNote() { return tr("雲端客服在你自己的 Cloudflare 帳號，需要另外到 Cloudflare 刪除。"); }

QString DeleteAccountDialog::error() const { return m_error->isHidden() ? QString() : m_error->text(); }

void DeleteAccountDialog::submit()
{
    if (m_running)
        return;
    const QString password = m_password->text();
    if (password.isEmpty()) {
        setError(tr("請輸入密碼"));
        return;
    }
    if (!m_auth || !m_auth->token())
        return;
    const QString token = *m_auth->token();
    setError({});
    setRunning(true);
    QPointer<QWidget> window = parentWidget() ? parentWidget()->window() : nullptr;
    startDetached(DeleteAccountRun::run(m_auth, this, window, token, password), "account deletion");
}

// Escape and the window's close button end up here too, so the guard keeps the dialog open until
// the request has ended.
void DeleteAccountDialog::reject()
{
    if (m_running)
        return;
    m_password->clear();
    QDialog::reject();
}

void DeleteAccountDialog::setRunning(bool running)
{
    m_running = running;
    m_password->setEnabled(!running);
    m_cancel->setEnabled(!running);
    m_delete->setEnabled(!running);
    m_delete->setText(running ? tr("刪除中…") : tr("永久刪除"));
}

// An empty text clears the error: the line is hidden and the field loses its error mark. The
// height is fitted last, because showing or hiding the line changes what the layout needs.
void DeleteAccountDialog::setError(const QString &error)
{
    m_error->setText(error);
    m_error->setVisible(!error.isEmpty());
    m_password->setProperty(kInputErrorProperty, !error.isEmpty());
    repolish(m_password);
    fitHeight();
}

// Unlocks before setting the focus, because a disabled field cannot take it. The password has to
// be typed again for the next try.
void DeleteAccountDialog::finishFailed(const QString &error)
{
    setRunning(false);
    m_password->clear();
    setError(error);
    m_password->setFocus();
}

// The controls stay disabled, as the dialog is about to close. The signal goes out before
// accept(), while the dialog is still open.
void DeleteAccountDialog::finishDeleted()
{
    m_running = false;
    m_password->clear();
    Q_EMIT accountDeleted();
    accept();
}

// The returned pointer dangles once the dialog has closed and deleted itself, so a caller that
// keeps it needs a QPointer.
DeleteAccountDialog *openDeleteAccountDialog(QWidget *context, AuthController *auth, bool isOwner)
{
    auto *dialog = new DeleteAccountDialog(auth, isOwner, context ? context->window() : nullptr);
    dialog->open();
    return dialog;
}

} // namespace tovalia

#include "moc_delete_account_dialog.cpp"
