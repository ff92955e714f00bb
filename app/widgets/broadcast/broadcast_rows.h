// The rows of the broadcast section: the texts a row and the key figures show, the list model
// (rows change one by one as loads come in), the painted row and the list that hosts it. A row
// shows the status chip, the title with its status pill, the preview, the times and audience,
// the progress of a sending broadcast, the sent / recipients column, "停止" or "取消排程", delete
// and a chevron; a click elsewhere on the row opens the broadcast.
#pragma once

#include "models/broadcast/broadcast_models.h"
#include "models/keyed_rows.h"
#include "widgets/common/icons.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QHash>
#include <optional>

namespace tovalia {

// ---- Texts ------------------------------------------------------------------------------------

// A date-time in the computer's zone as "3/5（週四）14:00".
QString broadcastDateTime(const QDateTime &at);
// The first message in one line: "［空檔推播］" + title (or "還有空位"), "［卡片］" + title, or the
// text; line breaks read as blanks. Empty without messages.
QString broadcastPreviewLine(const Broadcast &b);
// "預定 … 傳送", "… 送出" or "更新於 …" and "對象 1,234 人", joined by " · ".
QString broadcastMetaLine(const Broadcast &b);
// Beside a sending broadcast's meter (empty for any other status): "已處理 40 / 100" and, delivered one by one,
// "逐一傳送，約每小時 480 人", joined by " · ".
QString broadcastProgressLine(const Broadcast &b);
Icon broadcastStatusIcon(const QString &status);

// The month's quota is running low: a limit above 0 with less than a tenth of it left.
bool quotaLow(const MessageQuota &quota);

struct QuotaPillLook {
    QString text;
    StatusTone tone = StatusTone::neutral;
    Icon icon = Icon::hourglass;
    QString tooltip;
};
// The header's quota pill: `failed` when the last quota read failed.
QuotaPillLook quotaPillLook(const std::optional<MessageQuota> &quota, bool lineMissing, bool failed);

struct QuotaTileLook {
    QString label;
    QString value;
    QString unit;
    QString caption;
    Icon icon = Icon::barChart;
    bool highlight = false;
};
QuotaTileLook quotaTileLook(const std::optional<MessageQuota> &quota, bool lineMissing);

// Key figures per row at a content width: 4 from 760, else 2.
int broadcastKpiColumns(int width);
// The body's side padding at a width: 16 below 600, 24 below 900, else 32.
int broadcastSidePadding(int width);

// ---- Model ------------------------------------------------------------------------------------

class BroadcastListModel : public KeyedRows<QAbstractListModel> {
    Q_OBJECT
public:
    using KeyedRows::KeyedRows;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Takes a newly loaded list: rows that went are removed, new ones inserted where they stand
    // and changed ones updated; a list in another order is taken whole.
    void setBroadcasts(const QList<Broadcast> &items);
    const QList<Broadcast> &broadcasts() const { return m_items; }
    const Broadcast &at(int row) const { return m_items.at(row); }
    // The height of a row as the row delegate draws it, and of all rows together; worked out
    // as a list comes in, so that no row is measured to place or size the list.
    int heightAt(int row) const;
    int totalHeight() const { return m_totalHeight; }

Q_SIGNALS:
    void totalHeightChanged();

private:
    QList<Broadcast> m_items;
    QHash<qint64, int> m_heightOf;
    int m_totalHeight = 0;
};

// ---- Row --------------------------------------------------------------------------------------

class BroadcastRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum class Part { none, body, cancel, remove };

    explicit BroadcastRowDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The height of a row for `b`.
    static int rowHeight(const Broadcast &b);
    // Where `part` of the row of `b` lies in the row's rectangle `row`; empty when the row has none.
    static QRect partRect(const QRect &row, const Broadcast &b, Part part);
    // What lies under `pos` in the row of `b`.
    static Part partAt(const QRect &row, const Broadcast &b, const QPoint &pos);
};

class BroadcastRowsView : public QListView {
    Q_OBJECT
public:
    explicit BroadcastRowsView(BroadcastListModel *model, QWidget *parent = nullptr);

    BroadcastListModel *broadcasts() const { return m_model; }
    // Where `part` of row `row` lies, in the viewport's coordinates.
    QRect partRect(int row, BroadcastRowDelegate::Part part) const;
    // The row under the pointer; -1 for none.
    int hoveredRow() const { return m_hover.isValid() ? m_hover.row() : -1; }

Q_SIGNALS:
    void tapped(const tovalia::Broadcast &b);
    void cancelRequested(const tovalia::Broadcast &b);
    void deleteRequested(const tovalia::Broadcast &b);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void fitHeight();
    void setHover(const QModelIndex &index);

    BroadcastListModel *m_model;
    QPersistentModelIndex m_pressed;
    BroadcastRowDelegate::Part m_pressedPart = BroadcastRowDelegate::Part::none;
    QPersistentModelIndex m_hover;
};

} // namespace tovalia
