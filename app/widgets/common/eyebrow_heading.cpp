/*
 * Builds a small column holding one themed label, whose colour comes from a function that is given
 * the theme, so no fixed colour is stored here.
 */
#include "widgets/common/eyebrow_heading.h"

#include "theme/theme_manager.h"
#include "widgets/common/kit_text.h"

#include <QVBoxLayout>

namespace tovalia {

QWidget *eyebrowHeading(const QString &text, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 28, 0, 12);
    auto *label = new KitText(text, textStyle(TextRole::labelLarge).withLetterSpacing(0.4));
    label->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    l->addWidget(label);
    return box;
}

} // namespace tovalia
