/*
 * Asks for a new shop's name, checks it and has the account controller create the workspace. The
 * button and Enter both reach submit(), which validates, locks the form and starts runSubmit();
 * that coroutine awaits the controller's answer, then either announces the workspace and closes
 * the dialog, or unlocks the form and shows the error. m_busy keeps a second request from starting
 * while one runs, and m_finished, set when the dialog closes, makes a late answer go unused.
 * startAddLineAccount() connects the announcement to the switch of workspace.
 */
#include "widgets/shell/create_oa_dialog.h"

#include "core/auth_controller.h"
#include "core/task_util.h"
#include "theme/app_style.h"
#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_rows.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

// The dialog's content: the name field with its counter and error, and the three notes.
class CreateOaForm : public QWidget {
public:
    CreateOaForm() : QWidget(nullptr)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);

        label = new QLabel(CreateOaDialog::tr("店名"), this);
        label->setFont(appFont(textStyle(TextRole::labelLarge).withWeight(600)));
        column->addWidget(label);

        field = new QLineEdit(this);
        field->setPlaceholderText(CreateOaDialog::tr("例如：小樹美髮 信義店"));
        field->addAction(lineIcon(Icon::store), QLineEdit::LeadingPosition);
        field->setAccessibleName(CreateOaDialog::tr("店名"));
        nameFieldIcons(field, field->accessibleName());
        label->setBuddy(field);
        column->addWidget(field);

        auto *under = new QHBoxLayout;
        under->setContentsMargins(2, 0, 2, 0);
        error = new QLabel(this);
        // Plain text, because runSubmit() may put the controller's own message here and it must
        // not be read as markup.
        error->setTextFormat(Qt::PlainText);
        error->setWordWrap(true);
        error->setFont(appFont(TextRole::bodySmall));
        error->hide();
        under->addWidget(error, 1);
        counter = new QLabel(this);
        counter->setFont(appFont(TextRole::bodySmall));
        counter->setAlignment(Qt::AlignRight | Qt::AlignTop);
        // A hidden error label gives up its stretch, so the alignment is what keeps the counter at
        // the right edge.
        under->addWidget(counter, 0, Qt::AlignRight | Qt::AlignTop);
        column->addLayout(under);
        column->addSpacing(10);

        note(column, Icon::route,
             CreateOaDialog::tr("建立後會開啟設定精靈：連接 Cloudflare → 部署雲端客服 → 連接這個 LINE 官方帳號。"));
        note(column, Icon::layers,
             CreateOaDialog::tr("每個官方帳號的顧客、預約、知識庫與員工各自獨立，可以從左上角切換。"));
        note(column, Icon::cloud,
             CreateOaDialog::tr("可以部署到同一個或另一個 Cloudflare 帳號；同一個 Cloudflare 帳號裡的 AI "
                                "免費額度與每日請求數會共用。"));
        recolor();
    }

    // Starts from each label's own palette, so only the text colour changes.
    void recolor()
    {
        const AppTheme &t = currentTheme();
        QPalette errorPalette = error->palette();
        errorPalette.setColor(QPalette::WindowText, t.scheme.error);
        error->setPalette(errorPalette);
        QPalette counterPalette = counter->palette();
        counterPalette.setColor(QPalette::WindowText, t.tokens.textFaint);
        counter->setPalette(counterPalette);
    }

    QLabel *label;
    QLineEdit *field;
    QLabel *error;
    QLabel *counter;

private:
    void note(QVBoxLayout *column, Icon icon, const QString &text)
    {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(8);
        auto *iconView = new KitIconView(lineIcon(icon), 16, [] { return currentTokens().textFaint; }, this);
        row->addWidget(iconView, 0, Qt::AlignTop);
        auto *body = new KitText(text, textStyle(TextRole::bodySmall), this);
        body->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        row->addWidget(body, 1);
        column->addLayout(row);
    }
};

// Delegates so that one form pointer can go both to the AppDialog base, as content, and to m_form.
CreateOaDialog::CreateOaDialog(AuthController *auth, int slot, QWidget *parent)
    : CreateOaDialog(auth, slot, new CreateOaForm, parent)
{
}

CreateOaDialog::CreateOaDialog(AuthController *auth, int slot, CreateOaForm *form, QWidget *parent)
    : AppDialog(tr("新增 LINE 官方帳號"), lineIcon(Icon::addBusiness), form, parent), m_auth(auth), m_form(form),
      m_cancel(textButton(tr("取消"))), m_submit(filledButton(tr("建立並開始設定")))
{
    setSubtitle(tr("第 ") + QString::number(slot) + tr(" 個官方帳號"));
    setGroupKey(QStringLiteral("overview"));
    setDestructive(false);
    setMaxWidth(480);
    setScrollable(true);
    setShowClose(true);
    m_submit->setIcon(lineIcon(Icon::arrowForward, [] { return currentScheme().onPrimary; }));
    setActions({m_cancel, m_submit});

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_submit, &QPushButton::clicked, this, &CreateOaDialog::submit);
    connect(m_form->field, &QLineEdit::returnPressed, this, &CreateOaDialog::submit);
    // Runs for typed and programmatic changes alike, so every change of the text passes the limit
    // and the counter follows.
    connect(m_form->field, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The field holds at most 40 characters, spaces included (committed text only: an input
        // method's composition is not part of `text`).
        if (graphemeCount(text) > kMaxName) {
            // setText() moves the cursor to the end, so the position is saved first.
            const int cursor = m_form->field->cursorPosition();
            const QString cut = graphemeLeft(text, kMaxName);
            // This re-enters the handler with the shortened text: 45 pasted characters are cut to
            // 40, and the nested call writes 40/40. That is why the outer call returns without
            // touching the counter.
            m_form->field->setText(cut);
            // Position and size both count UTF-16 units, not the graphemes of the limit, so they
            // compare directly; a cursor beyond the cut lands at its end.
            m_form->field->setCursorPosition(std::min<int>(cursor, int(cut.size())));
            return;
        }
        m_form->counter->setText(QString::number(graphemeCount(text)) + u'/' + QString::number(kMaxName));
    });
    // textEdited fires for the user's edits but not for setText(), so an error stays until the
    // user changes the name.
    connect(m_form->field, &QLineEdit::textEdited, this, [this] {
        if (!m_error.isEmpty())
            showError(QString());
    });
    // No textChanged has fired for the empty field yet, so the first count is written by hand.
    m_form->counter->setText(u"0/"_s + QString::number(kMaxName));
    m_form->field->setFocus();
}

QLineEdit *CreateOaDialog::nameField() const { return m_form->field; }
QLabel *CreateOaDialog::errorLabel() const { return m_form->error; }
QLabel *CreateOaDialog::counterLabel() const { return m_form->counter; }

// Surrounding spaces don't count here, though they do in the field: 40 characters plus two spaces
// pass. Being static, it also checks names that never went through the field's cut.
std::optional<QString> CreateOaDialog::validateName(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return tr("請輸入店名");
    if (graphemeCount(trimmed) > kMaxName)
        return tr("店名最多 40 個字");
    return std::nullopt;
}

// An empty text clears the error: the label hides and the field loses its error property.
void CreateOaDialog::showError(const QString &text)
{
    m_error = text;
    m_form->error->setText(text);
    m_form->error->setVisible(!text.isEmpty());
    m_form->field->setProperty(kInputErrorProperty, !text.isEmpty());
    // Changing a dynamic property doesn't make the style look at the widget again; unpolishing and
    // polishing does.
    m_form->field->style()->unpolish(m_form->field);
    m_form->field->style()->polish(m_form->field);
    m_form->field->update();
}

void CreateOaDialog::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // The kit's spinner with 「建立中…」; the button gets its own text and icon back afterwards.
    if (busy) {
        setButtonBusy(m_submit, true, {}, true);
        m_submit->setText(tr("建立中…"));
    } else {
        setButtonBusy(m_submit, false);
    }
    m_form->field->setEnabled(!busy);
    // Cancel is locked too, but the dialog can still be closed in other ways; runSubmit() checks
    // m_finished for that case.
    m_cancel->setEnabled(!busy);
}

void CreateOaDialog::submit()
{
    if (m_busy || m_finished)
        return;
    if (auto problem = validateName(m_form->field->text())) {
        showError(*problem);
        return;
    }
    // Locked before the task starts, because a QCoro task runs at once up to its first suspension
    // and may already have unlocked the form when startDetached() returns.
    setBusy(true);
    showError(QString());
    startDetached(runSubmit(m_form->field->text()), "create workspace");
}

// The name is taken by value so that it lives in the coroutine's frame across the wait.
QCoro::Task<void> CreateOaDialog::runSubmit(QString name)
{
    // The dialog may be deleted during the wait, so after it members are reached only through this
    // pointer.
    QPointer<CreateOaDialog> self(this);
    QPointer<AuthController> auth = m_auth;
    if (!auth) {
        setBusy(false);
        showError(tr("登入已失效，請重新登入"));
        co_return;
    }
    WorkspaceCreateResult result = co_await auth->createWorkspace(name);
    // Two cases: the dialog is gone, or it has closed but is not deleted yet. The pointer must be
    // tested first.
    if (!self || self->m_finished)
        co_return;
    if (result.id) {
        // Emitted before accept(), while the dialog is still open. The form stays busy on success,
        // so nothing can be submitted again before it closes.
        Q_EMIT self->created(result);
        self->accept();
        co_return;
    }
    self->setBusy(false);
    self->showError(result.error.value_or(tr("建立失敗，請稍後再試")));
}

// accept() and reject() both end here. The flag is set before the base call, so whatever reacts to
// the closing already finds the dialog finished.
void CreateOaDialog::done(int result)
{
    m_finished = true;
    AppDialog::done(result);
}

CreateOaDialog *startAddLineAccount(QWidget *context, AuthController *auth, const OaSwitcherModel &model)
{
    auto *dialog = new CreateOaDialog(auth, model.nextSlot(), context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<AuthController> guard(auth);
    // With auth as the context object, the connection ends when the controller is destroyed. The
    // switch is a detached task of the controller, so it doesn't depend on the dialog, which
    // closes right after the signal.
    QObject::connect(dialog, &CreateOaDialog::created, auth, [guard](const WorkspaceCreateResult &result) {
        if (guard && result.id)
            startDetached(guard->selectWorkspace(*result.id), "select the new workspace");
    });
    // open() returns at once, so the caller gets a live dialog, which is deleted on closing; a
    // pointer kept longer needs a guard.
    dialog->open();
    return dialog;
}

} // namespace tovalia

#include "moc_create_oa_dialog.cpp"
