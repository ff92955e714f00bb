/*
 * Wraps one QLineEdit with a search icon and a clear action. User edits arrive by textEdited and
 * go out as changed(); textChanged, which also fires for text set by code, drives just the clear
 * button. A page that sets the text through lineEdit() therefore gets no changed() back.
 */
#include "widgets/common/toolbar_search.h"

#include "theme/app_theme.h"
#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_accessible.h"
#include "widgets/common/kit_buttons.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>

namespace tovalia {

ToolbarSearch::ToolbarSearch(const QString &hint, int width, QWidget *parent) : QWidget(parent)
{
    setFixedSize(width, 40);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_edit = new QLineEdit(this);
    m_edit->setPlaceholderText(hint);
    m_edit->setAccessibleName(hint);
    m_edit->setToolTip(plainToolTip(hint)); // whole where a narrow toolbar cuts the hint short
    m_edit->setFixedHeight(40);
    m_edit->setFont(appFont(TextRole::bodyMedium));
    m_edit->setTextMargins(2, 0, 2, 0);
    m_edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_edit->addAction(lineIcon(Icon::search, [] { return currentTokens().textFaint; }), QLineEdit::LeadingPosition);
    m_clear = m_edit->addAction(lineIcon(Icon::close, [] { return currentTokens().textFaint; }), QLineEdit::TrailingPosition);
    m_clear->setToolTip(tr("清除"));
    m_clear->setText(tr("清除"));
    // The field starts empty and textChanged has not fired yet, so the action is hidden by hand.
    m_clear->setVisible(false);
    nameFieldIcons(m_edit, hint);
    layout->addWidget(m_edit);
    connect(m_clear, &QAction::triggered, this, &ToolbarSearch::clear);
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &t) { m_clear->setVisible(!t.isEmpty()); });
    connect(m_edit, &QLineEdit::textEdited, this, &ToolbarSearch::changed);
}

QString ToolbarSearch::text() const { return m_edit->text(); }

void ToolbarSearch::clear()
{
    m_edit->clear();
    // QLineEdit::clear() emits textChanged but not textEdited, so the page is told here, also when
    // the field was already empty.
    Q_EMIT changed(QString());
}

} // namespace tovalia

#include "moc_toolbar_search.cpp"
