// Text of the kit: a label in one style of the type scale, coloured from the theme at paint
// time, with a line height, a line limit and an ellipsis. Text is always plain.
#pragma once

#include "theme/app_theme.h"

#include <QLabel>
#include <array>
#include <functional>
#include <utility>

namespace tovalia {

class KitText : public QLabel {
    Q_OBJECT
public:
    using ColorFn = std::function<QColor(const AppTheme &)>;

    explicit KitText(const QString &text = {}, const TextStyle &style = ::tovalia::textStyle(TextRole::bodyMedium),
                     QWidget *parent = nullptr);

    void setTextStyle(const TextStyle &style);
    const TextStyle &kitTextStyle() const { return m_style; }
    // The colour, read from the theme in force whenever the text paints. Default: onSurface.
    void setColorFn(ColorFn fn);
    void setFixedColor(const QColor &color);
    QColor currentColor() const;
    // At most `lines` lines (0: no limit), the last one cut with an ellipsis.
    void setMaxLines(int lines);
    int maxLines() const { return m_maxLines; }
    void setTextAlignment(Qt::Alignment alignment);
    // Selectable by the mouse, without a cursor (the label paints itself the standard way then).
    void setSelectable(bool selectable);

    // Lines the text takes at `width`, after the line limit.
    int lineCountFor(int width) const;
    // True when the text does not fit in its lines at the current width.
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_maxLines != 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Laid {
        QStringList lines;
        bool elided = false;
    };
    // The lines at `width`; the answers at the last few widths are kept, so repaints and layouts
    // do not lay the text out again.
    Laid layoutLines(qreal width) const;
    Laid computeLines(qreal width) const;
    qreal naturalWidth() const;
    void applyToLabel();

    TextStyle m_style;
    ColorFn m_color;
    int m_maxLines = 0;
    bool m_selectable = false;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignTop;

    struct LaidFor {
        QString text;
        QFont font;
        int maxLines = 0;
        std::array<std::pair<qreal, Laid>, 4> byWidth{{{-1, {}}, {-1, {}}, {-1, {}}, {-1, {}}}};
        int next = 0;
    };
    mutable LaidFor m_laid;
};

// Secondary text: the style of `role` in the theme's muted colour (onSurfaceVariant).
KitText *mutedKitText(const QString &text, TextRole role = TextRole::bodySmall, QWidget *parent = nullptr);
// Text that wraps at its width, and the same in the muted colour.
KitText *wrappedKitText(const QString &text, const TextStyle &style, QWidget *parent = nullptr);
KitText *wrappedMutedKitText(const QString &text, TextRole role = TextRole::bodySmall, QWidget *parent = nullptr);

// The fixed-width face of ids and tokens in the size and weight of `style`: "Menlo", else the
// system's fixed-width font.
QFont monospaceFont(const TextStyle &style);

} // namespace tovalia
