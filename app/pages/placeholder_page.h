// The common frame of the pages whose features are still to come: the page's title in the page
// frame, and the naming of page sections shared by the pages with sections.
#pragma once

#include "models/nav_models.h"

#include <QStringList>
#include <QWidget>
#include <optional>

namespace tovalia {

class KitText;

// The name of a section value, given the page's section names in the enumeration's order.
template <typename E>
QString sectionNameIn(const QStringList &names, E value)
{
    return names.value(static_cast<int>(value));
}

// The section value with that name; none when the page has no such section.
template <typename E>
std::optional<E> sectionFromNameIn(const QStringList &names, const QString &name)
{
    const qsizetype i = names.indexOf(name);
    if (i < 0)
        return std::nullopt;
    return static_cast<E>(i);
}

// The title of the first navigation entry of `page` whose section is `section`; the first entry
// of the page when none matches.
QString navTitleFor(NavPage page, const QString &section = {});

class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString &title, QWidget *parent = nullptr);

    QString title() const;
    void setTitle(const QString &title);

private:
    KitText *m_title;
};

} // namespace tovalia
