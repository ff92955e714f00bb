// The editor of one selected area: its action (a standard one or a custom one), the action's type
// and value, its label, and its position and size in image pixels, with the area's issues beside
// the fields they concern. Every change goes to the page as a whole new area with a label for the
// undo history and, for typing, a key under which quick successive edits merge.
#pragma once

#include "models/richmenu/richmenu_models.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace tovalia {

// What the page hands to the editor of one area.
struct RichMenuAreaEditorInput {
    int areaIndex = 0;
    RichMenuArea area;
    int pageHeight = 1686;
    // The validation issues of this area on its page.
    RichMenuIssueList issues;
    QString mapUrl;
    bool readOnly = false;
    QStringList pageNames;
    int currentPage = 0;
};

// A changed area, the history label and the merge key (none: a step of its own).
using RichMenuAreaChanged =
    std::function<void(const RichMenuArea &area, const QString &label, const std::optional<QString> &mergeKey)>;

class KitText;
class RmWarningLine;

// The identity of the editor of one area: another page or another area gets a new editor, the same
// area keeps its editor (and its fields) across rebuilds of the page.
QString richMenuAreaEditorKey(const QString &pageLocalKey, int areaIndex);

class RichMenuAreaEditor : public QWidget {
    Q_OBJECT
public:
    RichMenuAreaEditor(RichMenuAreaEditorInput input, RichMenuAreaChanged onChanged, QWidget *parent = nullptr);
    ~RichMenuAreaEditor() override;

    // The same area again after a rebuild of the page: the fields follow without losing the cursor.
    void setInput(RichMenuAreaEditorInput input);
    const RichMenuAreaEditorInput &input() const { return m_input; }

    // The fields, for the page's focus handling and for tests.
    QComboBox *standardField() const { return m_standard; }
    QComboBox *typeField() const { return m_type; }
    QLineEdit *labelField() const { return m_label; }
    QComboBox *pageField() const { return m_page; }
    // The value of a "uri" or "postback" action (one line) and of a "message" (up to three lines).
    QLineEdit *valueLineField() const { return m_valueLine; }
    QPlainTextEdit *valueTextField() const { return m_valueText; }
    QLineEdit *xField() const { return m_x; }
    QLineEdit *yField() const { return m_y; }
    QLineEdit *wField() const { return m_w; }
    QLineEdit *hField() const { return m_h; }

    // The messages of this area's issues with that field key, joined by line breaks: errors and
    // warnings. None when there is none.
    std::optional<QString> errorsOf(const QString &field) const;
    std::optional<QString> warningsOf(const QString &field) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void sync();
    void syncNumbers();
    void syncPages();
    QLineEdit *numberField(const QString &label);

    void report(const RichMenuArea &area, const QString &label, const std::optional<QString> &mergeKey);
    void setAction(const RichMenuAction &action, const QString &label, const std::optional<QString> &mergeKey = {});
    void setValue(const QString &value);
    void setType(const QString &type);
    void chooseStandard(const QString &key);
    void choosePage(int index);
    void applyGeometry();

    RichMenuAreaEditorInput m_input;
    RichMenuAreaChanged m_onChanged;
    // The area the last position or size entry reported, until the page hands back an area:
    // Enter and the focus loss that follows it report one change, not two.
    std::optional<RichMenuArea> m_appliedGeometry;
    bool m_syncing = false;

    QComboBox *m_standard = nullptr;
    QComboBox *m_type = nullptr;
    KitText *m_typeError = nullptr;
    KitText *m_labelCaption = nullptr;
    QLineEdit *m_label = nullptr;
    KitText *m_labelHelp = nullptr;
    KitText *m_labelCounter = nullptr;
    KitText *m_labelError = nullptr;
    QWidget *m_pageBox = nullptr;
    QComboBox *m_page = nullptr;
    KitText *m_pageHelp = nullptr;
    KitText *m_pageError = nullptr;
    RmWarningLine *m_pageWarning = nullptr;
    QWidget *m_valueBox = nullptr;
    KitText *m_valueCaption = nullptr;
    QLineEdit *m_valueLine = nullptr;
    QPlainTextEdit *m_valueText = nullptr;
    KitText *m_valueHelp = nullptr;
    KitText *m_valueError = nullptr;
    RmWarningLine *m_valueWarning = nullptr;
    KitText *m_mapHint = nullptr;
    KitText *m_knowledgeHint = nullptr;
    QLineEdit *m_x = nullptr;
    QLineEdit *m_y = nullptr;
    QLineEdit *m_w = nullptr;
    QLineEdit *m_h = nullptr;
    KitText *m_boundsError = nullptr;
    RmWarningLine *m_overlapWarning = nullptr;
};

// A warning under a field: an icon and the text in the warning colour; hidden without a text.
class RmWarningLine : public QWidget {
    Q_OBJECT
public:
    explicit RmWarningLine(QWidget *parent = nullptr);
    void setMessage(const std::optional<QString> &message);
    QString message() const;

private:
    KitText *m_text = nullptr;
};

} // namespace tovalia
