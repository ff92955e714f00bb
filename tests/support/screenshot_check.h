// Pictures rendered by the screenshot tests: where they go, and whether anything was drawn.
#pragma once

#include <QImage>
#include <QString>

namespace tovalia::test {

// Nothing drawn: fewer than `minColours` colours, or one colour covers more than `maxShare`
// thousandths of the picture.
bool looksBlank(const QImage &image, int minColours = 2, int maxShare = 995);

// Writes a rendered picture for review by eye: PNG with the quickest compression (the pictures
// are looked at, not kept; the default compression took most of a screenshot test's time).
bool saveScreenshot(const QImage &image, const QString &file);

// The folder `name` beside the test executable, created when missing; empty when it cannot be.
QString screenshotDir(const QString &name);

} // namespace tovalia::test
