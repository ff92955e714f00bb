// Finding what a user would find on screen: the dialog that has just opened, the shown button
// that reads a text, the menu that has popped up and its items.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

namespace tovalia::test {

// The shown, unanswered dialog of type T, waiting up to five seconds for it to open.
template <typename T>
T *openedDialog()
{
    for (int i = 0; i < 500; ++i) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<T *>(w); d && d->isVisible() && !d->isAnswered())
                return d;
        QTest::qWait(10);
    }
    return nullptr;
}

// The shown button under `root` whose text is `text`.
inline QAbstractButton *shownButton(QWidget *root, const QString &text)
{
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(root) && b->text() == text)
            return b;
    return nullptr;
}

// The menu that has popped up, waiting up to two seconds for it.
inline QMenu *shownMenu()
{
    for (int i = 0; i < 200; ++i) {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<QMenu *>(w); m && m->isVisible())
                return m;
        QTest::qWait(10);
    }
    return nullptr;
}

// The item of `menu` that reads `text`.
inline QAction *menuItem(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// The texts of `menu`'s items, dividers left out.
inline QStringList menuTexts(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            out << a->text();
    return out;
}

// Clicks the item of `menu` that reads `text`, as the mouse would.
inline void clickMenuItem(QMenu *menu, const QString &text)
{
    QAction *a = menuItem(menu, text);
    QVERIFY2(a, qPrintable(text));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
}

} // namespace tovalia::test
