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

class RichMenuAreaEditor : public QWidget {
    Q_OBJECT
public:
    RichMenuAreaEditor(RichMenuAreaEditorInput input, RichMenuAreaChanged onChanged, QWidget *parent = nullptr);
    ~RichMenuAreaEditor() override;

    // The same area again after a rebuild of the page: the fields follow without losing the cursor.
    void setInput(RichMenuAreaEditorInput input);
    const RichMenuAreaEditorInput &input() const { return m_input; }

private:
    void sync();

    RichMenuAreaEditorInput m_input;
    RichMenuAreaChanged m_onChanged;
};

} // namespace tovalia
