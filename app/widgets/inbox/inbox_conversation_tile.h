// The pieces of the inbox's conversation list pane: the painted row of a conversation (its
// accent bar, letter avatar, name with small tags, countdown pill, relative time, one-line
// preview and unread badge), the filter tab with its count, the loading rows and the notice of
// the thread area while no conversation is open.
#pragma once

#include "models/inbox/inbox_models.h"
#include "theme/status_tone.h"

#include <QPointer>
#include <QRegion>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <optional>

class QTimer;

namespace tovalia {

class PictureCache;
class ServerClock;

// One small tag of a row.
struct MiniTag {
    QString text;
    StatusTone tone;
    bool operator==(const MiniTag &) const = default;
};

// "員工" when a staff member is linked; "待人工" while pending; "人工" in manual mode unless the
// conversation is pending or closed.
QList<MiniTag> conversationMiniTags(const Conversation &c);

// Paints the rows of a ConversationListModel, all 74 high. Rows with an open reply window show
// its countdown; each second the view repaints the first lines that show one. With a picture cache a
// row lays the conversation's picture over its letter once the picture is there.
class ConversationTile : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kHeight = 74;

    // `selectedId` tells the open conversation; `now` the device's time for the relative times.
    ConversationTile(ServerClock *clock, std::function<std::optional<qint64>()> selectedId, QObject *parent = nullptr);

    // Where the rows' pictures come from (none: letters only).
    void setPictures(PictureCache *pictures);
    PictureCache *pictures() const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The texts a row shows: name, relative time, preview, countdown ("" without a window).
    struct Texts {
        QString name;
        QString time;
        QString preview;
        QString countdown;
    };
    Texts textsOf(const Conversation &c) const;
    // What a tick of the countdowns repaints in the shown rows of `view`, `sinceLastMs` after the
    // last tick: the pill of a countdown that runs, or the first line of a row whose pill changed
    // width or place meanwhile or has just run out (empty when no countdown shows).
    QRegion countdownArea(const QAbstractItemView *view, qint64 sinceLastMs) const;

private:
    QRect tickedPartOf(const Conversation &c, double secondsLeft, qint64 sinceLastMs, const QRect &row) const;
    QPointer<ServerClock> m_clock;
    QPointer<PictureCache> m_pictures;
    std::function<std::optional<qint64>()> m_selectedId;
};

// The widths of a row of tabs `width` wide that share it in the proportions `weights` and each
// need `needs` to show whole. The proportions hold while every tab gets what it needs; else a tab
// that needs more than its share gets what it needs and the others share the rest in their
// proportions; when the row is narrower than all needs together, the widest tabs give way first
// (they are cut to one common width). The widths add up to `width`.
QList<int> shareTabRow(const QList<qreal> &needs, const QList<int> &weights, int width);

// One tab of the filter row: the label, a count badge ("99+" from 100) while the count is 1 or
// more, and the bottom border of the selected tab. Label and badge keep `kPadding` from either
// edge. Where the label would be cut, the badge gives way first and shows as a dot; a label with
// no room left even then is cut with an ellipsis. A cut label or a count shown as a dot shows
// whole in the tab's tool tip.
class FilterTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPadding = 3;

    FilterTab(const QString &label, bool alert, QWidget *parent = nullptr);

    // What the tab needs to show its label and badge whole, padding included.
    qreal neededWidth() const;
    // Where label and badge are drawn, in the tab's coordinates.
    QRectF contentRect() const;
    // The label is cut short at the tab's width.
    bool isElided() const;
    // The count shows as a dot, for want of room beside the label.
    bool showsCountAsDot() const;

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setCount(int count);
    int count() const { return m_count; }
    QString label() const { return m_label; }
    // "" when no count is shown.
    QString countText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateAccessible();
    void updateToolTip();
    struct Parts {
        qreal labelWidth = 0; // as drawn, after any cut
        qreal countWidth = 0; // the badge's, 0 without one
        bool dot = false;     // the badge drawn as a dot
        bool elided = false;
    };
    Parts parts() const;

    QString m_label;
    bool m_alert;
    bool m_selected = false;
    bool m_hovered = false;
    int m_count = 0;
};

// Eight placeholder rows of 74 with avatars, aligned to the top.
QWidget *conversationSkeleton(QWidget *parent = nullptr);

// The thread area without an open conversation.
class NoSelection : public QWidget {
    Q_OBJECT
public:
    explicit NoSelection(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tovalia
