// What a user would see wrong in a window, checked over its widgets: a child outside what shows
// of its parent or, placed by a layout, past its margins; a body or list with content but no
// height; a label, button or empty field's hint showing less of its text than it holds; two
// laid-out siblings on top of each other; and, in a row, a label of one line whose text is off
// the centre of a field or button beside it.
#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace tovalia::test {

struct LayoutIssue {
    QString path; // the widget's object path from the window, e.g. "AppDialog/QScrollArea/#create-booking-body"
    QString what;
};

// The issues of `window` as it stands (it is laid out first). Hidden widgets and Qt's own
// internals are skipped; text that is elided on purpose shows its whole text in a tool tip.
QList<LayoutIssue> layoutIssues(QWidget *window);

// Checks `window` once what it was just given is laid out (issues that outlast the posted events,
// for up to five seconds) and, on issues, prints them, saves a screenshot named `name` beside the
// test (folder "layout-check") and returns false: QVERIFY(checkLayout(dialog, "create-1100-dark")).
bool checkLayout(QWidget *window, const QString &name);

// The object path of `widget` from its window, as the issues name it.
QString objectPath(const QWidget *widget);

} // namespace tovalia::test
