/*
 * Builds the caption label for a form field and gives a non-null field that caption as accessible
 * name.
 */
#include "screens/signin_kit.h"


namespace tovalia {

KitText *fieldLabel(const QString &caption, QWidget *field, QWidget *parent)
{
    auto *label = new KitText(caption, textStyle(TextRole::labelLarge).withWeight(600), parent);
    label->setBuddy(field);
    if (field)
        field->setAccessibleName(caption);
    return label;
}

} // namespace tovalia
