// A page in miniature, as the layout pickers show it, and the card a layout is offered on.
//
// The miniature always has the proportions of a large page; a small page sits in its lower part,
// as the menu sits at the bottom of a phone screen. Area colours tell their role: with a current
// page, the tab of that page is drawn in the primary colour and the other tabs in a neutral one;
// otherwise the first area is in the primary container colour and the rest in the secondary one.
#pragma once

#include "models/richmenu/richmenu_models.h"
#include "widgets/common/kit_pressable.h"

#include <QList>
#include <QRectF>
#include <QWidget>
#include <optional>

namespace tovalia {

class KitText;

class RichMenuAreasPreview : public QWidget {
    Q_OBJECT
public:
    enum class Role { currentTab, otherTab, first, other };

    RichMenuAreasPreview(const QString &size, const QList<RichMenuArea> &areas,
                         std::optional<int> currentPage = std::nullopt, QWidget *parent = nullptr);

    const QString &pageSize() const { return m_size; }
    const QList<RichMenuArea> &areas() const { return m_areas; }
    std::optional<int> currentPage() const { return m_currentPage; }

    // Scale of page pixels to the widget: its width ÷ 2500.
    qreal scale() const;
    // Where area `index` is drawn (inset by 1.5 on every side, at least 1 × 1).
    QRectF areaRect(int index) const;
    Role roleOf(int index) const;
    // The part of the picture the page takes: all of it for a large page, its lower half for a
    // small one.
    QRectF pageRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_size;
    QList<RichMenuArea> m_areas;
    std::optional<int> m_currentPage;
};

// A layout on offer: its miniature, a title on one line with an optional badge ("3 頁"), and a
// subtitle of at most two lines. The whole card is one tap target; a selected card has a thicker
// border in the primary colour.
class RichMenuTemplateCard : public KitPressable {
    Q_OBJECT
public:
    RichMenuTemplateCard(const QString &title, const QString &subtitle, RichMenuAreasPreview *preview,
                         const std::optional<QString> &badge = std::nullopt, bool selected = false,
                         QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;
    std::optional<QString> badge() const;
    RichMenuAreasPreview *preview() const { return m_preview; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RichMenuAreasPreview *m_preview;
    KitText *m_title = nullptr;
    KitText *m_subtitle = nullptr;
    KitText *m_badge = nullptr;
    bool m_selected = false;
};

} // namespace tovalia
