/*
 * Looks up a page's title among the navigation entries and shows it as the only content of a plain
 * page.
 */
#include "pages/placeholder_page.h"

#include "widgets/common/kit_text.h"

#include <QVBoxLayout>

namespace tovalia {

QString navTitleFor(NavPage page, const QString &section)
{
    // Kept on the way, so one pass finds both the match and the fallback; a page with no entry
    // gets an empty title.
    const NavEntry *first = nullptr;
    for (const NavEntry &e : AppNavRegistry::entries()) {
        if (e.page != page)
            continue;
        if (!first)
            first = &e;
        if (!section.isEmpty() && e.section() == section)
            return e.title;
    }
    return first ? first->title : QString();
}

PlaceholderPage::PlaceholderPage(const QString &title, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 28, 32, 48);
    layout->setSpacing(8);
    m_title = new KitText(title, textStyle(TextRole::headlineSmall).withSize(28), this);
    m_title->setMaxLines(1);
    m_title->setAccessibleName(title);
    layout->addWidget(m_title);
    layout->addStretch(1);
}

QString PlaceholderPage::title() const { return m_title->text(); }

void PlaceholderPage::setTitle(const QString &title)
{
    m_title->setText(title);
    // Set again with the text, or a screen reader would go on reading the old title.
    m_title->setAccessibleName(title);
}

} // namespace tovalia

#include "moc_placeholder_page.cpp"
