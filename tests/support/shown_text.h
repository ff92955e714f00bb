// What the user reads of a text that Qt may take for markup. Header-only: it needs the GUI library,
// which the rest of the test support does without.
#pragma once

#include <QString>
#include <QTextDocument>

namespace tovalia::test {

// The text a tooltip shows: Qt takes a tooltip for rich text when it looks like markup
// (Qt::mightBeRichText) and then shows the markup rendered, else it shows the text as it is.
inline QString shownToolTip(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

} // namespace tovalia::test
