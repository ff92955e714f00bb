// Finding what a user would find on screen: the dialog that has just opened, the shown button
// that reads a text.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QString>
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

} // namespace tovalia::test
