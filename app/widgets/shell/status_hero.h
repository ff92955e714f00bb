// The status card at the top of a settings page and the row of facts under it.
//
// StatusHero: a soft glow of the accent colour behind the card's top-right corner (clipped to the
// card), the leading view beside a column of title, description and pills, and the actions:
// beside the text when the content is at least 600 wide, below it when narrower; the footer
// (normally HeroFacts) under a rule.
//
// HeroFacts: as many columns as facts from a width of 640, else at most two; every cell is exactly
// (width − 48) / columns wide, a rule between neighbours on one line, lines under each other.
#pragma once

#include "widgets/common/app_card.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QBoxLayout;
class QVBoxLayout;

namespace tovalia {

class FlowLayout;
class KitText;
class StatusPill;

// Whether the actions stand beside the text at a content width.
bool statusHeroActionsBeside(int contentWidth);

class StatusHero : public AppCard {
    Q_OBJECT
public:
    static constexpr int kPadding = 24;
    static constexpr int kActionsBesideFrom = 600;

    // The hero keeps `leading`.
    StatusHero(QWidget *leading, const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    // An empty description shows no line.
    void setSubtitle(const QString &subtitle);
    // The hero keeps the pills, the actions and the footer; each call replaces the earlier ones.
    void setPills(const QList<QWidget *> &pills);
    void setActions(const QList<QWidget *> &actions);
    void setFooter(QWidget *footer);
    // The glow's colour, read from the theme in force when it paints; default the primary colour.
    void setAccentFn(std::function<QColor(const AppTheme &)> accent);
    QColor accent() const;

    // The width the content has inside the card's padding.
    int contentWidth() const { return width() - 2 * kPadding; }
    bool actionsBeside() const { return m_beside; }
    QWidget *leading() const { return m_leading; }
    KitText *titleLabel() const { return m_title; }
    KitText *subtitleLabel() const { return m_subtitle; }
    QWidget *textColumn() const { return m_text; }
    QWidget *pillsBox() const { return m_pillsBox; }
    QWidget *actionsBox() const { return m_actionsBox; }
    QList<QWidget *> actions() const;
    QWidget *footer() const { return m_footer; }
    // The glow's circle, in the card's coordinates.
    QRectF glowRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeActions(bool beside);

    QWidget *m_leading = nullptr;
    QWidget *m_text = nullptr;
    KitText *m_title = nullptr;
    KitText *m_subtitle = nullptr;
    QWidget *m_pillsBox = nullptr;
    FlowLayout *m_pills = nullptr;
    QWidget *m_actionsBox = nullptr;
    FlowLayout *m_actions = nullptr;
    QBoxLayout *m_main = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_rule = nullptr;
    QPointer<QWidget> m_footer;
    std::function<QColor(const AppTheme &)> m_accent;
    bool m_beside = true;
};

// One fact: the label in small muted text, then the value pill when given, else the value on one
// line (cut with an ellipsis).
class HeroFact : public QWidget {
    Q_OBJECT
public:
    HeroFact(const QString &label, const QString &value, StatusPill *valuePill = nullptr, QWidget *parent = nullptr);

    KitText *labelText() const { return m_label; }
    KitText *valueText() const { return m_value; }
    StatusPill *valuePill() const { return m_pill; }

private:
    KitText *m_label = nullptr;
    KitText *m_value = nullptr;
    StatusPill *m_pill = nullptr;
};

int heroFactsColumns(int facts, int width);
// (width − 48) / columns: the row's inner margins are 24 on each side.
int heroFactCellWidth(int width, int columns);

class HeroFacts : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMargin = 24;
    static constexpr int kWideFrom = 640;
    static constexpr int kVerticalMargin = 16;
    static constexpr int kLineGap = 16;
    // The room between a cell's rule and its fact.
    static constexpr int kCellPadding = 16;

    // The row keeps the facts.
    explicit HeroFacts(const QList<QWidget *> &facts, QWidget *parent = nullptr);

    int columns() const { return heroFactsColumns(int(m_facts.size()), width()); }
    // The cell of fact `index` at the current width (its rule, if any, on its left edge).
    QRect cellRect(int index) const;
    const QList<QWidget *> &facts() const { return m_facts; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The cells at `width`, and the height they need.
    QList<QRect> cellsAt(int width, int *height = nullptr) const;
    void place();

    QList<QWidget *> m_facts;
};

} // namespace tovalia
