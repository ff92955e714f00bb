// The small views that carry the AI page's look: the reply-source badge, the outlined metadata
// chip, the section overline and the five-dot level meter. None keeps state.
#pragma once

#include "widgets/ai/ai_page_parts.h"
#include "widgets/common/icons.h"

#include <QColor>
#include <QIcon>
#include <QString>
#include <QWidget>

namespace tovalia {

class KitText;

// The pill of a reply's source: its label and help text, coloured by the kind of source.
class AiSourceBadge : public AiPill {
    Q_OBJECT
public:
    explicit AiSourceBadge(const QString &source, QWidget *parent = nullptr);
    // The icon the source is drawn with.
    static Icon iconOf(const QString &source);
    Icon icon() const { return m_icon; }

private:
    Icon m_icon;
};

// A fully rounded, outlined chip: a small icon and a one-line label, always with a tooltip.
class AiMetaChip : public QWidget {
    Q_OBJECT
public:
    AiMetaChip(const QIcon &icon, const QString &label, const QString &tooltip, QWidget *parent = nullptr);
    QString label() const { return m_label; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    QString m_label;
};

// A small heading above a block, in the faint text colour.
class AiOverline : public QWidget {
    Q_OBJECT
public:
    explicit AiOverline(const QString &text, QWidget *parent = nullptr);
    KitText *textView() const { return m_text; }

private:
    KitText *m_text;
};

// Five 7 px dots, 3 px apart; the first `level` filled in the AI colour, the rest in the border colour.
class AiDots : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMax = 5;
    explicit AiDots(int level, QWidget *parent = nullptr);
    int level() const { return m_level; }
    int filledCount() const;
    QSize sizeHint() const override { return {kMax * 7 + (kMax - 1) * 3, 7}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_level;
};

} // namespace tovalia
