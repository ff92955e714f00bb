// The decoding of a page's background picture for display: only PNG, JPEG, WebP and GIF, the
// format and the size checked before any pixel is decoded, EXIF orientation applied, and reduced
// to the width the view needs. Pictures come from the cloud service, so they are outside data.
#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>

namespace tovalia {

// Pictures of more pixels than this are not decoded at all (a page image is 2500 × 1686).
inline constexpr qint64 kRichMenuPictureMaxPixels = 25'000'000;

// The picture at most `maxWidth` wide (its aspect kept); a null image for any other format, a
// picture that is too large, or bytes that do not decode. Safe on any thread.
QImage decodeRichMenuPicture(const QByteArray &bytes, int maxWidth);
// The same on a worker thread.
QFuture<QImage> decodeRichMenuPictureAway(const QByteArray &bytes, int maxWidth);

} // namespace tovalia
