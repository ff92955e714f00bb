#include "screens/login_screen.h"

#include "core/auth_controller.h"

#include <QCoro/QCoroTask>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tovalia {
namespace {

QLineEdit *sensitiveField(QWidget *parent)
{
    auto *f = new QLineEdit(parent);
    f->setEchoMode(QLineEdit::Password);
    f->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhHiddenText);
    return f;
}

} // namespace

LoginScreen::LoginScreen(AuthController *auth, QWidget *parent) : QWidget(parent), m_auth(auth)
{
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *panel = new QWidget(this);
    panel->setMaximumWidth(400);
    auto *col = new QVBoxLayout(panel);
    auto *title = new QLabel(tr("登入 Tovalia"), panel);
    QFont f = title->font();
    f.setPixelSize(24);
    f.setBold(true);
    title->setFont(f);
    col->addWidget(title);

    m_forms = new QStackedWidget(panel);
    auto *passwordForm = new QWidget(m_forms);
    auto *pf = new QFormLayout(passwordForm);
    m_email = new QLineEdit(passwordForm);
    m_email->setText(auth->lastEmail());
    m_password = sensitiveField(passwordForm);
    auto *emailLabel = new QLabel(tr("電子郵件"), passwordForm);
    emailLabel->setBuddy(m_email);
    auto *passwordLabel = new QLabel(tr("密碼"), passwordForm);
    passwordLabel->setBuddy(m_password);
    pf->addRow(emailLabel, m_email);
    pf->addRow(passwordLabel, m_password);
    m_login = new QPushButton(tr("登入"), passwordForm);
    pf->addRow(m_login);
    m_forms->addWidget(passwordForm);

    auto *codeForm = new QWidget(m_forms);
    auto *cf = new QFormLayout(codeForm);
    m_codeHint = new QLabel(codeForm);
    m_codeHint->setTextFormat(Qt::PlainText);
    m_codeHint->setWordWrap(true);
    cf->addRow(m_codeHint);
    m_code = sensitiveField(codeForm);
    m_code->setEchoMode(QLineEdit::Normal);
    auto *codeLabel = new QLabel(tr("驗證碼"), codeForm);
    codeLabel->setBuddy(m_code);
    cf->addRow(codeLabel, m_code);
    m_verify = new QPushButton(tr("驗證"), codeForm);
    auto *back = new QPushButton(tr("返回"), codeForm);
    cf->addRow(m_verify);
    cf->addRow(back);
    m_forms->addWidget(codeForm);
    col->addWidget(m_forms);

    m_error = new QLabel(panel);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    col->addWidget(m_error);
    if (auth->message())
        m_error->setText(*auth->message());

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(panel);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    connect(m_login, &QPushButton::clicked, this, &LoginScreen::submitPassword);
    connect(m_password, &QLineEdit::returnPressed, this, &LoginScreen::submitPassword);
    connect(m_verify, &QPushButton::clicked, this, &LoginScreen::submitCode);
    connect(m_code, &QLineEdit::returnPressed, this, &LoginScreen::submitCode);
    connect(back, &QPushButton::clicked, this, [this] { m_auth->cancelTwoFactor(); });
    connect(m_auth, &AuthController::changed, this, &LoginScreen::refresh);
    refresh();
}

void LoginScreen::refresh()
{
    const auto &pending = m_auth->twoFactor();
    m_forms->setCurrentIndex(pending ? 1 : 0);
    if (pending)
        m_codeHint->setText(tr("驗證碼已寄到 %1").arg(pending->email));
}

void LoginScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_login->setEnabled(!busy);
    m_verify->setEnabled(!busy);
}

void LoginScreen::submitPassword()
{
    if (m_busy)
        return;
    const QString password = m_password->text();
    m_password->clear();
    setBusy(true);
    m_error->clear();
    QCoro::connect(m_auth->login(m_email->text(), password), this, [this](std::optional<QString> error) {
        setBusy(false);
        if (error)
            m_error->setText(*error);
    });
}

void LoginScreen::submitCode()
{
    if (m_busy)
        return;
    const QString code = m_code->text();
    setBusy(true);
    m_error->clear();
    QCoro::connect(m_auth->verifyLoginCode(code), this, [this](std::optional<QString> error) {
        setBusy(false);
        m_code->clear();
        if (error)
            m_error->setText(*error);
    });
}

} // namespace tovalia
