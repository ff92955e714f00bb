// Pictures rendered by the screenshot tests: where they go, and whether anything was drawn.
#pragma once

#include <QImage>
#include <QString>

namespace tovalia::test {

// Nothing drawn: fewer than `minColours` colours, or one colour covers more than `maxShare`
// thousandths of the picture.
bool looksBlank(const QImage &image, int minColours = 2, int maxShare = 995);

// The folder `name` beside the test executable, created when missing; empty when it cannot be.
QString screenshotDir(const QString &name);

} // namespace tovalia::test
