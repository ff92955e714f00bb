// The decoded picture that the rich-menu image preparation and its decoders pass between them, the
// limits both keep, and the failure they report.
#pragma once

#include <QByteArray>
#include <QException>
#include <QString>

class QImage;

namespace tovalia {

inline constexpr int kRmOutputWidth = 2500;
// LINE's byte limit: files up to this size may be uploaded unchanged.
inline constexpr qint64 kRmByteLimit = 1048576;
// The encoder aims 2 % below LINE's limit: floor(0.98 × 1,048,576).
inline constexpr qint64 kRmEncodeBudget = 1027604;
// Largest decoded picture, width × height.
inline constexpr qint64 kRmMaxPixels = 60000000;
// Longer side of the dialogs' previews.
inline constexpr int kRmPreviewMaxSide = 1600;

// A failure whose message is shown to the user unchanged. A QException so that it crosses a
// QFuture as itself.
class RmImageException : public QException {
public:
    explicit RmImageException(QString message);

    QString message;

    const char *what() const noexcept override;
    void raise() const override { throw *this; }
    RmImageException *clone() const override { return new RmImageException(*this); }

private:
    QByteArray m_what;
};

class RmSource;
// A source over raw RGBA bytes (kept, not copied). Bytes whose count is not width × height × 4, or a
// size below 1, fail as corrupt: nothing is ever read past a buffer.
RmSource rmSourceFromRgba(int width, int height, QByteArray rgba, const QString &format = QStringLiteral("other"));
// The same for pixels a decoder knows to be opaque (every A byte 255): no scan.
RmSource rmOpaqueSource(int width, int height, QByteArray rgba, const QString &format);

// A decoded picture: 8-bit RGBA, straight alpha, rows top to bottom, EXIF orientation applied.
// Immutable; only rmSourceFromRgba and rmSourceFromImage make one, so `rgba` always holds exactly
// width × height × 4 bytes. A default-constructed source is null (0 × 0, no pixels).
class RmSource {
public:
    RmSource() = default;

    int width() const { return m_width; }
    int height() const { return m_height; }
    // width × height × 4 bytes, R G B A per pixel.
    const QByteArray &rgba() const { return m_rgba; }
    // Some pixel's A byte is not 255.
    bool hasAlpha() const { return m_hasAlpha; }
    // "png", "jpeg", "webp", "gif" when decoded here; "other" otherwise.
    const QString &format() const { return m_format; }
    bool isNull() const { return m_width == 0; }

private:
    RmSource(int width, int height, QByteArray rgba, bool hasAlpha, QString format)
        : m_width(width), m_height(height), m_rgba(std::move(rgba)), m_hasAlpha(hasAlpha), m_format(std::move(format))
    {
    }
    friend RmSource rmSourceFromRgba(int, int, QByteArray, const QString &);
    friend RmSource rmOpaqueSource(int, int, QByteArray, const QString &);

    int m_width = 0;
    int m_height = 0;
    QByteArray m_rgba;
    bool m_hasAlpha = false;
    QString m_format;
};

// A source from a decoded image of any format (converted to straight 8-bit RGBA, rows copied by the
// image's own stride). A null image fails as corrupt.
RmSource rmSourceFromImage(const QImage &image, const QString &format);

// "圖片檔案已損毀或格式不支援，無法讀取"
QString rmCorruptText();

} // namespace tovalia
