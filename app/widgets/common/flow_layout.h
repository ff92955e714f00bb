// A layout that places its items in rows and wraps them when the width runs out, with its own
// spacing between items and between rows; rows can be aligned left, centred or right.
#pragma once

#include <QLayout>
#include <QList>

namespace tovalia {

class FlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 8, int runSpacing = 8);
    ~FlowLayout() override;

    // Qt::AlignLeft (default), Qt::AlignHCenter or Qt::AlignRight for every row.
    void setRowAlignment(Qt::Alignment alignment);

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int doLayout(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
    int m_runSpacing;
    Qt::Alignment m_rowAlignment = Qt::AlignLeft;
};

} // namespace tovalia
