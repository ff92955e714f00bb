#include "widgets/richmenu/richmenu_dialogs.h"

#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

QString tr(const char *text) { return QCoreApplication::translate("RichMenuDialogs", text); }

// A template's card: its name and what it holds; a click chooses it.
class TemplateCard : public QPushButton {
public:
    TemplateCard(const QString &title, const QString &detail, QWidget *parent) : QPushButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(title);
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(16, 12, 16, 12);
        box->setSpacing(2);
        auto *name = new KitText(title, textStyle(TextRole::titleSmall));
        name->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *info = new KitText(detail, textStyle(TextRole::bodySmall));
        info->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        info->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->addWidget(name);
        box->addWidget(info);
        setMinimumHeight(64);
    }

    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        const AppTheme &t = currentTheme();
        if (underMouse())
            p.fillPath(path, t.hoverColor());
        p.setPen(QPen(hasFocus() ? t.scheme.primary : t.tokens.border, 1));
        p.drawPath(path);
    }
};

} // namespace

// ---- Rename

namespace {

QWidget *renameBody(const QString &label, const QString &initial, const std::optional<QString> &helper)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *caption = new KitText(label, textStyle(TextRole::labelLarge));
    auto *field = new QLineEdit(initial);
    field->setObjectName(u"renameField"_s);
    field->setAccessibleName(label);
    caption->setBuddy(field);
    column->addWidget(caption);
    column->addWidget(field);
    if (helper) {
        auto *helperText = new KitText(*helper, textStyle(TextRole::bodySmall));
        helperText->setTextFormat(Qt::PlainText);
        helperText->setWordWrap(true);
        helperText->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
        column->addWidget(helperText);
    }
    auto *under = new QHBoxLayout;
    under->setContentsMargins(0, 0, 0, 0);
    auto *error = new KitText(QString(), textStyle(TextRole::bodySmall));
    error->setTextFormat(Qt::PlainText);
    error->setColorFn([](const AppTheme &t) { return t.scheme.error; });
    error->setObjectName(u"renameError"_s);
    error->hide();
    auto *counter = new KitText(QString(), textStyle(TextRole::bodySmall));
    counter->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    counter->setObjectName(u"renameCounter"_s);
    under->addWidget(error, 1);
    under->addStretch(0);
    under->addWidget(counter, 0, Qt::AlignRight | Qt::AlignTop);
    column->addLayout(under);
    return content;
}

} // namespace

RichMenuRenameDialog::RichMenuRenameDialog(const QString &title, const QString &label, const QString &initial,
                                           const std::optional<QString> &helper, int maxLength, QWidget *parent)
    : AppDialog(title, lineIcon(Icon::pencil), renameBody(label, initial, helper), parent), m_max(maxLength)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setGroupKey(u"line"_s);
    setMaxWidth(440);
    setShowClose(true);
    m_field = findChild<QLineEdit *>(u"renameField"_s);
    m_error = findChild<KitText *>(u"renameError"_s);
    m_counter = findChild<KitText *>(u"renameCounter"_s);

    QPushButton *cancel = textButton(tr("取消"), this);
    QPushButton *ok = filledButton(tr("確定"), this);
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &RichMenuRenameDialog::submit);
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        m_error->hide();
        m_error->clear();
        refreshCounter();
    });
    setActions({cancel, ok});
    refreshCounter();
}

RichMenuRenameDialog::~RichMenuRenameDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

QString RichMenuRenameDialog::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

QString RichMenuRenameDialog::counterText() const { return m_counter->text(); }

void RichMenuRenameDialog::refreshCounter()
{
    m_counter->setText(u"%1 / %2"_s.arg(charCount(m_field->text())).arg(m_max));
}

void RichMenuRenameDialog::submit()
{
    const QString text = m_field->text().trimmed();
    QString refusal;
    if (text.isEmpty())
        refusal = tr("不能空白");
    else if (charCount(text) > m_max)
        refusal = tr("最多 %1 字").arg(m_max);
    if (!refusal.isEmpty()) {
        m_error->setText(refusal);
        m_error->show();
        return;
    }
    m_once.chosen = text;
    accept();
}

void RichMenuRenameDialog::done(int result)
{
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

void RichMenuRenameDialog::showEvent(QShowEvent *event)
{
    AppDialog::showEvent(event);
    QTimer::singleShot(0, m_field, [field = m_field] {
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
    });
}

// ---- Templates

QList<RichMenuGroupStart> richMenuGroupTemplates(const QString &mapUrl, const QDate &today)
{
    Q_UNUSED(mapUrl); // the blank template has no map button
    const QString day = u"%1/%2"_s.arg(today.month()).arg(today.day());
    RichMenuGroupStart blank;
    blank.name = tr("新選單 %1").arg(day);
    blank.pages = {RichMenu(tr("主選單"), u"large"_s)};
    return {blank};
}

namespace {

QWidget *templateBody(int count)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (int i = 0; i < count; ++i) {
        auto *card = new TemplateCard(tr("空白大版"), tr("一頁 2500 × 1686，沒有按鈕，從零開始排版"), content);
        card->setObjectName(u"template%1"_s.arg(i));
        column->addWidget(card);
    }
    return content;
}

} // namespace

RichMenuGroupTemplateDialog::RichMenuGroupTemplateDialog(const QString &mapUrl, const QDate &today, QWidget *parent)
    : AppDialog(tr("新增選單"), lineIcon(Icon::gridView), templateBody(int(richMenuGroupTemplates(mapUrl, today).size())),
                parent),
      m_starts(richMenuGroupTemplates(mapUrl, today))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setGroupKey(u"line"_s);
    setMaxWidth(480);
    setShowClose(true);
    setSubtitle(tr("選一個版型開始，之後都可以再調整。"));
    for (int i = 0; i < m_starts.size(); ++i)
        if (auto *card = findChild<QPushButton *>(u"template%1"_s.arg(i)))
            connect(card, &QPushButton::clicked, this, [this, i] { choose(i); });
    QPushButton *cancel = textButton(tr("取消"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setActions({cancel});
}

RichMenuGroupTemplateDialog::~RichMenuGroupTemplateDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

void RichMenuGroupTemplateDialog::choose(int index)
{
    if (index < 0 || index >= m_starts.size())
        return;
    m_once.chosen = m_starts.at(index);
    accept();
}

void RichMenuGroupTemplateDialog::done(int result)
{
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

// ---- Add page

RichMenuAddPageDialog::RichMenuAddPageDialog(const std::optional<RichMenu> &current, const QString &mapUrl,
                                             int count, QWidget *parent)
    : AppDialog(tr("新增分頁"), lineIcon(Icon::add),
                renameBody(tr("分頁名稱"), tr("第 %1 頁").arg(count + 1), std::nullopt), parent),
      m_current(current), m_mapUrl(mapUrl)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setGroupKey(u"line"_s);
    setMaxWidth(480);
    setShowClose(true);
    m_name = findChild<QLineEdit *>(u"renameField"_s);
    QPushButton *cancel = textButton(tr("取消"), this);
    QPushButton *ok = filledButton(tr("新增"), this);
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &RichMenuAddPageDialog::submit);
    setActions({cancel, ok});
}

RichMenuAddPageDialog::~RichMenuAddPageDialog()
{
    if (m_once.settleUnanswered())
        Q_EMIT answered(m_once.answer());
}

void RichMenuAddPageDialog::submit()
{
    const QString name = m_name->text().trimmed();
    if (name.isEmpty())
        return;
    RichMenu page(name, m_current ? m_current->size : u"large"_s);
    if (m_current)
        page.chatBarText = m_current->chatBarText;
    m_once.chosen = page;
    accept();
}

void RichMenuAddPageDialog::done(int result)
{
    const bool first = m_once.settle();
    AppDialog::done(result);
    if (first)
        Q_EMIT answered(m_once.answer());
}

// ---- Openers

RichMenuRenameDialog *showRichMenuRenameDialog(QWidget *context, const QString &initial, const QString &label,
                                               const QString &title, const std::optional<QString> &helper,
                                               int maxLength)
{
    auto *dialog = new RichMenuRenameDialog(title, label, initial, helper, maxLength, dialogParentOf(context));
    dialog->open();
    return dialog;
}

RichMenuGroupTemplateDialog *showRichMenuGroupTemplatePicker(QWidget *context, const QString &mapUrl,
                                                             const QDate &today)
{
    auto *dialog = new RichMenuGroupTemplateDialog(mapUrl, today, dialogParentOf(context));
    dialog->open();
    return dialog;
}

RichMenuAddPageDialog *showRichMenuAddPageDialog(QWidget *context, const std::optional<RichMenu> &current,
                                                 const QString &mapUrl, int count)
{
    auto *dialog = new RichMenuAddPageDialog(current, mapUrl, count, dialogParentOf(context));
    dialog->open();
    return dialog;
}

QCoro::Task<std::optional<RichMenu>> answerOf(RichMenuAddPageDialog *dialog)
{
    co_return co_await AnswerAwaiter<RichMenuAddPageDialog, std::optional<RichMenu>>(dialog);
}

QCoro::Task<std::optional<QString>> answerOf(RichMenuRenameDialog *dialog)
{
    co_return co_await AnswerAwaiter<RichMenuRenameDialog, std::optional<QString>>(dialog);
}

QCoro::Task<std::optional<RichMenuGroupStart>> answerOf(RichMenuGroupTemplateDialog *dialog)
{
    co_return co_await AnswerAwaiter<RichMenuGroupTemplateDialog, std::optional<RichMenuGroupStart>>(dialog);
}

} // namespace tovalia
