// Rich-menu model functions: plain records and pure functions used by the rich-menu editor and its
// picture tools. No widgets here.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace tovalia {

// ---- Picture files --------------------------------------------------------------------------

// The type and pixel size of an encoded PNG or JPEG file, read from its first bytes.
struct ImageHeader {
    QString mime; // "image/png" or "image/jpeg"
    int width = 0;
    int height = 0;

    // "image/png 2500x1686"
    QString toString() const;
    friend bool operator==(const ImageHeader &, const ImageHeader &) = default;
};

// Reads the type and size of a PNG or JPEG file without decoding it; none when the bytes are no
// PNG or JPEG whose size can be read (the JPEG size must come before the first scan).
std::optional<ImageHeader> parseImageHeader(const QByteArray &bytes);

// A short size text: "1023 B", "1 KB" … "1024 KB", "1.00 MB".
QString fmtBytes(qint64 bytes);

} // namespace tovalia
