#include "widgets/richmenu/richmenu_area_editor.h"

#include "widgets/common/kit_text.h"

#include <QVBoxLayout>

namespace tovalia {

RichMenuAreaEditor::RichMenuAreaEditor(RichMenuAreaEditorInput input, RichMenuAreaChanged onChanged, QWidget *parent)
    : QWidget(parent), m_input(std::move(input)), m_onChanged(std::move(onChanged))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto *summary = new KitText(QString(), textStyle(TextRole::bodyMedium));
    summary->setObjectName(QStringLiteral("rmAreaSummary"));
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);
    column->addWidget(summary);
    column->addStretch(1);
    sync();
}

RichMenuAreaEditor::~RichMenuAreaEditor() = default;

void RichMenuAreaEditor::setInput(RichMenuAreaEditorInput input)
{
    m_input = std::move(input);
    sync();
}

void RichMenuAreaEditor::sync()
{
    if (auto *summary = findChild<KitText *>(QStringLiteral("rmAreaSummary"))) {
        const RichMenuArea &a = m_input.area;
        summary->setText(QStringLiteral("%1 %2 · %3,%4 %5 × %6")
                             .arg(m_input.areaIndex + 1)
                             .arg(a.action.label)
                             .arg(a.x)
                             .arg(a.y)
                             .arg(a.w)
                             .arg(a.h));
    }
}

} // namespace tovalia
