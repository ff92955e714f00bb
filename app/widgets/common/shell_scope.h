// What the inner shell offers the pages and the kit: the current entry id (whose group colours
// icon chips, empty states and page headers), the icon of the current group, the group's
// sub-navigation items, the operation that goes to an entry, and the host with which page headers
// register when they show the sub-navigation themselves.
//
// The shell installs one scope on its page area; a widget finds it by walking up its parents up
// to its window, so a dialog (its own window) is outside the scope, as is anything outside the
// shell. The kit reads the scope when it paints or lays out and follows `changed()`.
#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

namespace tovalia {

struct SubNavItem {
    QString id;
    QString label;
    int badge = 0;
    QIcon icon;

    bool operator==(const SubNavItem &o) const { return id == o.id && label == o.label && badge == o.badge; }
};

// Counts the mounted page headers that show the shell's sub-navigation themselves. The shell
// implements it (publishing the count after the current frame); a header adds itself once when
// it starts showing the navigation under a host and removes itself once when it stops.
class ShellHeaderHost {
public:
    virtual ~ShellHeaderHost() = default;
    virtual void addHeader() = 0;
    virtual void removeHeader() = 0;
};

class ShellScope : public QObject {
    Q_OBJECT
public:
    explicit ShellScope(QObject *parent = nullptr);
    ~ShellScope() override;

    QString currentEntryId() const { return m_entryId; }
    void setCurrentEntryId(const QString &id);
    QIcon groupIcon() const { return m_groupIcon; }
    void setGroupIcon(const QIcon &icon);
    const QList<SubNavItem> &items() const { return m_items; }
    void setItems(const QList<SubNavItem> &items);
    void setGo(std::function<void(const QString &)> go);
    void go(const QString &entryId) const;
    ShellHeaderHost *headerHost() const { return m_host; }
    void setHeaderHost(ShellHeaderHost *host);

    // Puts the scope above `area` and everything inside it (within the same window).
    void install(QWidget *area);
    // The nearest scope above `widget`, or none.
    static ShellScope *of(const QWidget *widget);

Q_SIGNALS:
    void changed();

private:
    QString m_entryId;
    QIcon m_groupIcon;
    QList<SubNavItem> m_items;
    std::function<void(const QString &)> m_go;
    ShellHeaderHost *m_host = nullptr;
    QPointer<QWidget> m_area;
};

// Whether `widget` lies inside a page body (whose header then drops its own padding).
bool insidePageBody(const QWidget *widget);
// Marks `widget` as the content of a page body.
void markPageBody(QWidget *widget);

// The colour key the kit uses when no colour and no group key are given: the current entry of
// the shell scope above `widget`, else "overview".
QString ambientGroupKey(const QWidget *widget);

// The process-wide phone-layout flag, set by every build of an inner shell from the phone test;
// pages and panels ask it to choose their phone form.
bool phoneLayout();
void setPhoneLayout(bool phone);

} // namespace tovalia
