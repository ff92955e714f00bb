// The small views that the canned-reply screens share: the shortcut tag, the empty and error
// states, the list row of one reply (the picker's and, dense, the composer's slash menu), the
// template variables the editor's chips offer and a small turning ring for busy buttons. Also
// the editor's rules for the slash-command field.
#pragma once

#include "widgets/common/kit_pressable.h"
#include "widgets/common/template_variable_chips.h"
#include "models/inbox/inbox_canned_replies.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QIcon;
class QPlainTextEdit;
class QToolButton;
class QVariantAnimation;

namespace tovalia {

class KitText;

// The template variables of a canned reply with their hints, for TemplateVariableChips.
QList<TemplateVariable> cannedReplyVariables();

// ---- The slash-command field ----

// What the field keeps of typed or pasted text: a–z, A–Z, 0–9, "_" and "-", at most 20 of them.
QString filterShortcutInput(const QString &typed);
// The stored form: empty for a blank field, else "/" and the trimmed text in lower case.
QString storedShortcut(const QString &field);
// The field's problem, or none: the rule message for a form that breaks the rule, "已被「title」使用"
// when another reply (any reply when `editingId` is 0) already has it.
std::optional<QString> shortcutProblem(const QString &field, const QList<CannedReply> &items, qint64 editingId);

// ---- Views ----

// A slash command or variable in a small monospace face inside a bordered, rounded box.
class ShortcutTag : public QWidget {
    Q_OBJECT
public:
    explicit ShortcutTag(const QString &text, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    static QFont tagFont();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// The compact empty state in the "service" colour.
QWidget *cannedEmpty(const QIcon &icon, const QString &title, const QString &text, QWidget *action = nullptr,
                     QWidget *parent = nullptr);
// The compact failed-load state: "無法載入罐頭回覆", the message and "重試".
QWidget *cannedErrorBox(const QString &message, std::function<void()> onRetry, QWidget *parent = nullptr);

// One reply as a row: title, shortcut and category, then the text (1 line when dense, else 2).
class CannedReplyTile : public KitPressable {
    Q_OBJECT
public:
    CannedReplyTile(const CannedReply &reply, bool selected, bool dense, QWidget *parent = nullptr);
    const CannedReply &reply() const { return m_reply; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    KitText *textView() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CannedReply m_reply;
    bool m_selected;
    KitText *m_text = nullptr;
};

} // namespace tovalia
