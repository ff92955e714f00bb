// Cards of the kit: the rounded card, the section header with its icon chip, the section card
// (header, divider, content) and the card footer.
#pragma once

#include "widgets/common/kit_pressable.h"

#include <QIcon>
#include <QMargins>
#include <QPainterPath>
#include <functional>
#include <optional>

class QVBoxLayout;
class QHBoxLayout;

namespace tovalia {

struct AppTheme;
class FlowLayout;
class IconChip;
class KitText;

class AppCard : public KitPressable {
    Q_OBJECT
public:
    explicit AppCard(QWidget *child = nullptr, const QMargins &padding = QMargins(20, 20, 20, 20),
                     QWidget *parent = nullptr);

    // The content; the card owns it.
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }
    void setPadding(const QMargins &padding);
    void setColor(std::optional<QColor> color);
    void setBorderColor(std::optional<QColor> color);
    // Colours taken from the theme at each paint, so that they follow a change of theme.
    using ColorFn = std::function<QColor(const AppTheme &)>;
    void setColorFn(ColorFn color);
    void setBorderColorFn(ColorFn color);

    // The card's inner shape (inside its outline) in `descendant`'s coordinates, for content that
    // paints a background of its own and must stay within the rounded corners.
    static QPainterPath innerShapeFor(const QWidget *descendant);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_child = nullptr;
    ColorFn m_color;
    ColorFn m_border;
};

class SectionHeader : public QWidget {
    Q_OBJECT
public:
    SectionHeader(const QString &title, const QIcon &icon, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    void setSubtitle(const QString &subtitle);
    void setGroupKey(const QString &key);
    void setTrailing(QWidget *trailing);
    IconChip *chip() const { return m_chip; }

private:
    IconChip *m_chip = nullptr;
    KitText *m_title = nullptr;
    KitText *m_subtitle = nullptr;
    QWidget *m_trailing = nullptr;
    bool m_trailingGap = false;
    QHBoxLayout *m_row = nullptr;
};

class SectionCard : public AppCard {
    Q_OBJECT
public:
    SectionCard(const QString &title, const QIcon &icon, QWidget *content = nullptr,
                const QMargins &padding = QMargins(20, 16, 20, 20), bool divider = true, QWidget *parent = nullptr);

    SectionHeader *header() const { return m_header; }
    void setSubtitle(const QString &subtitle) { m_header->setSubtitle(subtitle); }
    void setGroupKey(const QString &key) { m_header->setGroupKey(key); }
    void setTrailing(QWidget *trailing) { m_header->setTrailing(trailing); }
    void setContent(QWidget *content);
    void setContentPadding(const QMargins &padding);
    void setDivider(bool divider);

private:
    SectionHeader *m_header = nullptr;
    QWidget *m_headerBox = nullptr;
    QWidget *m_divider = nullptr;
    QWidget *m_contentBox = nullptr;
    QVBoxLayout *m_contentLayout = nullptr;
    QWidget *m_content = nullptr;
};

class CardFooter : public QWidget {
    Q_OBJECT
public:
    explicit CardFooter(const QString &note = {}, const QList<QWidget *> &actions = {}, QWidget *parent = nullptr);

    void setNote(const QString &note);
    void addAction(QWidget *action);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    KitText *m_note = nullptr;
    QWidget *m_actionsBox = nullptr;
    FlowLayout *m_actions = nullptr;
};

} // namespace tovalia
