// The dialogs of the rich-menu group operations: the rename dialog, which answers the trimmed
// text (never empty, never over its maximum in code points), and the template picker of a new
// group, with their openers. Each opens at once and answers once by `answered`; `answerOf`
// awaits it in a coroutine. Closing one any other way answers none.
#pragma once

#include "models/richmenu/rich_menu_state.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/dialog_answer.h"

#include <QDate>
#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;

namespace tovalia {

class KitText;

class RichMenuRenameDialog : public AppDialog {
    Q_OBJECT
public:
    RichMenuRenameDialog(const QString &title, const QString &label, const QString &initial,
                         const std::optional<QString> &helper, int maxLength, QWidget *parent = nullptr);
    ~RichMenuRenameDialog() override;

    QLineEdit *field() const { return m_field; }
    // The refusal shown under the field, empty while there is none.
    QString errorText() const;
    // "n / max".
    QString counterText() const;
    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<QString> answer() const { return m_once.answer(); }
    // What "確定" and Enter do: closes with the trimmed text, or shows why it cannot.
    void submit();

Q_SIGNALS:
    void answered(std::optional<QString> text);

protected:
    void done(int result) override;
    void showEvent(QShowEvent *event) override;

private:
    void refreshCounter();

    int m_max;
    QLineEdit *m_field = nullptr;
    KitText *m_error = nullptr;
    KitText *m_counter = nullptr;
    AnswerOnce<std::optional<QString>> m_once;
};

// The start of a new group: one template, a blank large page, for now.
class RichMenuGroupTemplateDialog : public AppDialog {
    Q_OBJECT
public:
    // `mapUrl` goes into the map buttons of templates that have one; `today` names the group.
    RichMenuGroupTemplateDialog(const QString &mapUrl, const QDate &today, QWidget *parent = nullptr);
    ~RichMenuGroupTemplateDialog() override;

    // The starts offered, in their shown order.
    const QList<RichMenuGroupStart> &starts() const { return m_starts; }
    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<RichMenuGroupStart> answer() const { return m_once.answer(); }
    // Closes with the start at `index` (what a click on its card does).
    void choose(int index);

Q_SIGNALS:
    void answered(std::optional<RichMenuGroupStart> start);

protected:
    void done(int result) override;

private:
    QList<RichMenuGroupStart> m_starts;
    AnswerOnce<std::optional<RichMenuGroupStart>> m_once;
};

// The start of a new page: its name, for now; the page is blank, of the current page's size.
class RichMenuAddPageDialog : public AppDialog {
    Q_OBJECT
public:
    // `current`: the shown page, if any; `mapUrl` goes into the map buttons of templates that have
    // one; `count`: the group's page count, which names the new page.
    RichMenuAddPageDialog(const std::optional<RichMenu> &current, const QString &mapUrl, int count,
                          QWidget *parent = nullptr);
    ~RichMenuAddPageDialog() override;

    QLineEdit *nameField() const { return m_name; }
    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<RichMenu> answer() const { return m_once.answer(); }
    // What "新增" and Enter do: closes with the new page, or shows why it cannot.
    void submit();

Q_SIGNALS:
    void answered(std::optional<RichMenu> page);

protected:
    void done(int result) override;

private:
    std::optional<RichMenu> m_current;
    QString m_mapUrl;
    QLineEdit *m_name = nullptr;
    AnswerOnce<std::optional<RichMenu>> m_once;
};

// The starts the picker offers on `today`: names end with the month and day ("新選單 12/17").
QList<RichMenuGroupStart> richMenuGroupTemplates(const QString &mapUrl, const QDate &today);

RichMenuRenameDialog *showRichMenuRenameDialog(QWidget *context, const QString &initial, const QString &label,
                                               const QString &title, const std::optional<QString> &helper = std::nullopt,
                                               int maxLength = 300);
RichMenuGroupTemplateDialog *showRichMenuGroupTemplatePicker(QWidget *context, const QString &mapUrl,
                                                             const QDate &today);

RichMenuAddPageDialog *showRichMenuAddPageDialog(QWidget *context, const std::optional<RichMenu> &current,
                                                 const QString &mapUrl, int count);

QCoro::Task<std::optional<QString>> answerOf(RichMenuRenameDialog *dialog);
QCoro::Task<std::optional<RichMenuGroupStart>> answerOf(RichMenuGroupTemplateDialog *dialog);
QCoro::Task<std::optional<RichMenu>> answerOf(RichMenuAddPageDialog *dialog);

} // namespace tovalia
