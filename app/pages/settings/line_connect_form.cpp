/*
 * Collects the two LINE credentials in masked fields and tells its owner by signal when the user
 * wants to save or cancel. The form does no saving itself: the owner reads secret() and token(),
 * and reports progress and outcome through setSaving() and setError(). Every change of text, mode
 * or saving state ends in refresh(), the one place that decides which controls are enabled and
 * whether the length advice shows. The fields are emptied when the form is destroyed.
 */
#include "pages/settings/line_connect_form.h"

#include "models/settings/line_connection.h"
#include "theme/theme_manager.h"
#include "widgets/common/callout.h"
#include "widgets/common/icon_chip.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/spinner.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovalia {

using namespace Qt::StringLiterals;

namespace {

KitText *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new KitText(text, textStyle(TextRole::labelLarge).withWeight(600), parent);
    return label;
}

} // namespace

// The card starts without a child; the body is handed over by setChild() once it is filled.
LineCredentialForm::LineCredentialForm(QWidget *parent) : AppCard(nullptr, QMargins(20, 20, 20, 20), parent)
{
    setObjectName(u"lineCredentialForm"_s);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *head = new QHBoxLayout;
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(12);
    auto *chip = new IconChip(lineIcon(Icon::key), 36, body);
    chip->setGroupKey(u"line"_s);
    head->addWidget(chip, 0, Qt::AlignTop);
    auto *headText = new QVBoxLayout;
    headText->setSpacing(2);
    m_title = new KitText(tr("貼上憑證"), textStyle(TextRole::titleMedium), body);
    headText->addWidget(m_title);
    headText->addWidget(wrappedMutedKitText(tr("憑證只會加密儲存在你自己的 Cloudflare 雲端客服中，不會傳到其他地方。"),
                                            TextRole::bodySmall, body));
    head->addLayout(headText, 1);
    column->addLayout(head);
    column->addSpacing(20);

    KitText *secretLabel = fieldLabel(u"Channel secret"_s, body);
    column->addWidget(secretLabel);
    column->addSpacing(6);
    // makeField() returns the field and writes its show/hide action through the last argument.
    m_secret = makeField(tr("32 個英數字元"), lineIcon(Icon::key), &m_secretEye);
    m_secret->setObjectName(u"lineSecretField"_s);
    m_secret->setAccessibleName(u"Channel secret"_s);
    secretLabel->setBuddy(m_secret);
    column->addWidget(m_secret);
    m_advice = new KitText(lineSecretLengthAdvice(), textStyle(TextRole::bodySmall), body);
    m_advice->setColorFn([](const AppTheme &t) { return t.tokens.warning; });
    m_advice->setWordWrap(true);
    m_advice->setContentsMargins(0, 6, 0, 0);
    m_advice->hide();
    column->addWidget(m_advice);
    column->addSpacing(16);

    KitText *tokenLabel = fieldLabel(tr("Channel access token（長期）"), body);
    column->addWidget(tokenLabel);
    column->addSpacing(6);
    m_token = makeField(tr("很長的一串文字"), lineIcon(Icon::badge), &m_tokenEye);
    m_token->setObjectName(u"lineTokenField"_s);
    m_token->setAccessibleName(tr("Channel access token（長期）"));
    tokenLabel->setBuddy(m_token);
    column->addWidget(m_token);

    // An empty slot without margins for the error callout. setError() fills it and only then adds
    // the gap above.
    m_errorSlot = new QVBoxLayout;
    m_errorSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_errorSlot);
    column->addSpacing(20);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(0, 0, 0, 0);
    footer->setSpacing(8);
    m_note = mutedKitText(tr("儲存後會自動設定 Webhook 並測試連線。"), TextRole::bodySmall, body);
    m_note->setWordWrap(true);
    footer->addWidget(m_note, 1);
    m_cancel = textButton(tr("取消"), body);
    // Title, visible note and hidden cancel button match the connect mode until setMode() says
    // otherwise.
    m_cancel->hide();
    footer->addWidget(m_cancel, 0, Qt::AlignVCenter);
    m_save = filledButton(tr("儲存並連接"), body);
    m_save->setObjectName(u"lineSaveButton"_s);
    m_save->setIcon(lineIcon(Icon::link, [] { return currentTheme().scheme.onPrimary; }));
    footer->addWidget(m_save, 0, Qt::AlignVCenter);
    column->addLayout(footer);
    setChild(body);

    // The keyboard's action in the secret moves on to the token; in the token it saves.
    connect(m_secret, &QLineEdit::returnPressed, m_token, [this] { m_token->setFocus(Qt::TabFocusReason); });
    connect(m_token, &QLineEdit::returnPressed, this, &LineCredentialForm::saveRequested);
    connect(m_save, &QPushButton::clicked, this, &LineCredentialForm::saveRequested);
    connect(m_cancel, &QPushButton::clicked, this, &LineCredentialForm::cancelRequested);
    // textChanged also fires for text set by code, unlike textEdited, so clear() updates the
    // buttons too.
    connect(m_secret, &QLineEdit::textChanged, this, &LineCredentialForm::refresh);
    connect(m_token, &QLineEdit::textChanged, this, &LineCredentialForm::refresh);
    // No text has changed yet, so the first enabled states have to be worked out by hand.
    refresh();
}

// The fields still exist here, as child widgets are deleted later by the QWidget base destructor.
// The change signals from clear() can therefore still reach refresh().
LineCredentialForm::~LineCredentialForm() { clear(); }

QLineEdit *LineCredentialForm::makeField(const QString &hint, const QIcon &icon, QAction **eye)
{
    // The form is the parent only at first; adding the field to the body's layout moves it under
    // the body.
    auto *field = new QLineEdit(this);
    field->setPlaceholderText(hint);
    field->setEchoMode(QLineEdit::Password);
    field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    field->setClearButtonEnabled(false);
    field->setMinimumHeight(40);
    field->addAction(icon, QLineEdit::LeadingPosition);
    QAction *toggle = field->addAction(lineIcon(Icon::eye), QLineEdit::TrailingPosition);
    toggle->setToolTip(tr("顯示"));
    toggle->setText(tr("顯示"));
    connect(toggle, &QAction::triggered, this, [this, field, toggle] { toggleShown(field, toggle); });
    *eye = toggle;
    return field;
}

void LineCredentialForm::toggleShown(QLineEdit *field, QAction *eye)
{
    // The echo mode is the only record of whether a field is shown. A masked field gives show =
    // true, becomes Normal and gets the crossed eye with the hide tip; the next press reverses all
    // of it. Each field has its own action, so showing one leaves the other masked.
    const bool show = field->echoMode() == QLineEdit::Password;
    // Must come before the hints are set: setEchoMode() rewrites them itself, and switching to
    // Normal would clear the very ones wanted below.
    field->setEchoMode(show ? QLineEdit::Normal : QLineEdit::Password);
    // A shown secret still asks the input method for nothing it would remember.
    field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    eye->setIcon(lineIcon(show ? Icon::eyeOff : Icon::eye));
    eye->setToolTip(show ? tr("隱藏") : tr("顯示"));
    eye->setText(eye->toolTip());
}

bool LineCredentialForm::secretShown() const { return m_secret->echoMode() == QLineEdit::Normal; }
bool LineCredentialForm::tokenShown() const { return m_token->echoMode() == QLineEdit::Normal; }
// Both values come back exactly as they stand in the field, with no trimming.
QString LineCredentialForm::secret() const { return m_secret->text(); }
QString LineCredentialForm::token() const { return m_token->text(); }

void LineCredentialForm::setMode(Mode mode)
{
    // The mode changes only the wording and the note or cancel button. Text already typed and an
    // error on display stay as they are.
    m_mode = mode;
    m_title->setText(mode == Mode::connect ? tr("貼上憑證") : tr("更新憑證"));
    m_note->setVisible(mode == Mode::connect);
    m_cancel->setVisible(mode == Mode::replace);
    refresh();
}

void LineCredentialForm::setSaving(bool saving)
{
    // A repeated setSaving(true) has to stop here. It would otherwise reach setButtonBusy() while
    // the button already reads "驗證中…", and that could become the text given back at the end.
    if (saving == m_saving)
        return;
    m_saving = saving;
    // The busy look keeps the text it found and gives it back when it ends.
    if (saving) {
        // Goes before the new text, so that the label it finds and keeps is the normal one.
        setButtonBusy(m_save, true, {}, true);
        m_save->setText(tr("驗證中…"));
    } else {
        m_save->setText(tr("儲存並連接"));
        setButtonBusy(m_save, false);
    }
    refresh();
}

void LineCredentialForm::setError(const std::optional<QString> &text, bool rejected)
{
    // The old callout is always removed first, so at most one is shown. It is hidden at once
    // because deleteLater() takes effect only when control returns to the event loop; clearing the
    // pointer keeps a second call from touching it.
    if (m_error) {
        m_error->hide();
        m_error->deleteLater();
        m_error = nullptr;
    }
    // No text means the error is just cleared, whatever rejected says.
    if (!text)
        return;
    m_error = new Callout(QString(), StatusTone::danger, this);
    m_error->setObjectName(u"lineSaveError"_s);
    m_error->setIcon(lineIcon(Icon::error));
    // A rejected credential puts the text in the title and a checklist of likely causes below it.
    // Any other failure shows the text alone as the message, since the checklist would not help
    // there.
    if (rejected) {
        m_error->setTitle(*text);
        m_error->setMessage(tr("請確認：") + u"\n"_s
                            + tr("・Channel access token 是「長期（long-lived）」token，而且完整複製（沒有少字或多空白）") + u"\n"_s
                            + tr("・Channel secret 與 token 來自同一個 Channel") + u"\n"_s
                            + tr("・token 沒有被重新發行（重新發行後，舊的 token 會失效）"));
    } else {
        m_error->setMessage(*text);
    }
    m_errorSlot->setContentsMargins(0, 16, 0, 0);
    m_errorSlot->addWidget(m_error);
}

// Touches only the texts: the echo modes, the mode and an error on display stay.
void LineCredentialForm::clear()
{
    // setText, unlike an edit, leaves nothing in the fields' undo history.
    m_secret->setText(QString());
    m_token->setText(QString());
}

void LineCredentialForm::refresh()
{
    // The advice follows the secret alone and does not block saving; only the completeness check
    // on the last line does.
    m_advice->setVisible(lineSecretNeedsAdvice(m_secret->text()));
    m_secret->setEnabled(!m_saving);
    m_token->setEnabled(!m_saving);
    m_cancel->setEnabled(!m_saving);
    // Needs both conditions. While saving, even complete credentials leave the button off; when
    // saving ends, the texts still in the fields decide again, so a failed attempt can be repeated
    // without typing.
    m_save->setEnabled(!m_saving && lineCredentialsComplete(m_secret->text(), m_token->text()));
}

} // namespace tovalia

#include "moc_line_connect_form.cpp"
