// The dialogs of the rich-menu group and page operations: the rename dialog, which answers the
// trimmed text (never empty, never over its maximum in code points), the layout picker of a new
// group and the add-page dialog, with their openers. Each opens at once and answers once by
// `answered`; `answerOf` awaits it in a coroutine. Closing one any other way answers none.
#pragma once

#include "models/richmenu/rich_menu_state.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/dialog_answer.h"
#include "widgets/common/text_limit.h"

#include <QDate>
#include <optional>
#include <qcoro/qcorotask.h>

class QLineEdit;

namespace tovalia {

class CardGrid;
class KitText;
class RichMenuTemplateCard;
class SegmentedControl;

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

    TextLimit m_limit;
    QLineEdit *m_field = nullptr;
    KitText *m_error = nullptr;
    KitText *m_counter = nullptr;
    AnswerOnce<std::optional<QString>> m_once;
};

// The new-menu picker: single-page layouts or tab-bar menus, and a blank page last. A tap on a
// card closes it with fresh pages of that choice, named after it and the day it was opened.
class RichMenuGroupTemplateDialog : public AppDialog {
    Q_OBJECT
public:
    // `mapUrl` goes into the map buttons of the layouts; `today` (local) names the group.
    RichMenuGroupTemplateDialog(const QString &mapUrl, const QDate &today, QWidget *parent = nullptr);
    ~RichMenuGroupTemplateDialog() override;

    // "單頁選單" / "分頁選單".
    SegmentedControl *modeSwitch() const { return m_switch; }
    bool isTabMode() const { return m_tabMode; }
    // The explanation under the switch.
    QString explanation() const;
    CardGrid *grid() const { return m_grid; }
    // The cards shown, in order: the layouts of the mode, then the blank card.
    QList<RichMenuTemplateCard *> cards() const;
    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<RichMenuGroupStart> answer() const { return m_once.answer(); }

Q_SIGNALS:
    void answered(std::optional<RichMenuGroupStart> start);

protected:
    void done(int result) override;

private:
    void setTabMode(bool tabMode);
    void rebuildCards();
    void choose(const RichMenuGroupStart &start);

    QString m_mapUrl;
    QDate m_today;
    bool m_tabMode = false;
    SegmentedControl *m_switch = nullptr;
    KitText *m_explanation = nullptr;
    CardGrid *m_grid = nullptr;
    AnswerOnce<std::optional<RichMenuGroupStart>> m_once;
};

// A new page: its name ("第 n 頁" to start with), its size, and what it starts with: blank, a copy
// of the current page without its picture, or a single-page layout of the chosen size.
class RichMenuAddPageDialog : public AppDialog {
    Q_OBJECT
public:
    // `current`: the shown page, if any; `mapUrl` goes into the map buttons of the layouts;
    // `count`: the group's page count, which names the new page.
    RichMenuAddPageDialog(const std::optional<RichMenu> &current, const QString &mapUrl, int count,
                          QWidget *parent = nullptr);
    ~RichMenuAddPageDialog() override;

    QLineEdit *nameField() const { return m_name; }
    // The refusal under the name, empty while there is none.
    QString errorText() const;
    // "n / 30", counting the untrimmed name.
    QString counterText() const;
    // "大版 2500×1686" / "小版 2500×843".
    SegmentedControl *sizeControl() const { return m_sizes; }
    // The size of a blank or layout page.
    const QString &pageSize() const { return m_size; }
    // "blank", "copy" or the key of a single-page layout.
    const QString &mode() const { return m_mode; }
    // The start cards shown, in order.
    QList<RichMenuTemplateCard *> cards() const;
    CardGrid *grid() const { return m_grid; }
    bool isAnswered() const { return m_once.isAnswered(); }
    std::optional<RichMenu> answer() const { return m_once.answer(); }
    // What "新增" and Enter do: closes with the new page, or shows why it cannot.
    void submit();

Q_SIGNALS:
    void answered(std::optional<RichMenu> page);

protected:
    void done(int result) override;
    void showEvent(QShowEvent *event) override;

private:
    void setSize(const QString &size);
    void setMode(const QString &mode);
    void rebuildCards();
    void refreshCounter();

    std::optional<RichMenu> m_current;
    QString m_mapUrl;
    QString m_size;
    QString m_mode = QStringLiteral("blank");
    QLineEdit *m_name = nullptr;
    KitText *m_error = nullptr;
    KitText *m_counter = nullptr;
    SegmentedControl *m_sizes = nullptr;
    CardGrid *m_grid = nullptr;
    QList<QString> m_cardModes;
    AnswerOnce<std::optional<RichMenu>> m_once;
};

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
