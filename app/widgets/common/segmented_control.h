// A row of two or more joined segments of which exactly one is chosen (a choice between a few
// modes: closed or own hours, send now or later). Each segment is a button of its own: it takes
// the keyboard focus by Tab, is chosen by a click, Space or Enter, and the arrow keys move the
// choice to the neighbouring segment. Every segment's accessible name is its label. The chosen
// segment is filled, never marked with a check. The regular size is 34 high; the compact one, 28
// high with smaller text, sits in a row of other controls. Full width, the segments share the
// width they are given equally; otherwise the control is as wide as its labels.
#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

namespace tovalia {

class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString label;
        QIcon icon; // optional
    };

    enum class Size { regular, compact };

    // The first segment is chosen at the start.
    explicit SegmentedControl(const QList<Segment> &segments, QWidget *parent = nullptr);

    void setSize(Size size);
    Size size() const { return m_size; }
    void setFullWidth(bool fullWidth);
    bool isFullWidth() const { return m_fullWidth; }

    int count() const { return int(m_buttons.size()); }
    int currentIndex() const { return m_current; }
    // Shows `index` as chosen without telling anyone.
    void setCurrentIndex(int index);
    QAbstractButton *segment(int index) const { return m_buttons.value(index, nullptr); }

Q_SIGNALS:
    // The user moved the choice to the segment `index`.
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void choose(int index);

    QList<QAbstractButton *> m_buttons;
    int m_current = 0;
    Size m_size = Size::regular;
    bool m_fullWidth = false;
};

} // namespace tovalia
