// The one form of user-visible text outside a QObject: a file names its translation context once
// and asks it for each text. Inside a QObject, tr() is the form.
//
//     constexpr UiText uiText{"HomeShell"};
//     label->setText(uiText("離線模式"));
#pragma once

#include <QCoreApplication>
#include <QString>

namespace tovalia {

struct UiText {
    const char *context;

    QString operator()(const char *text) const { return QCoreApplication::translate(context, text); }
};

} // namespace tovalia
