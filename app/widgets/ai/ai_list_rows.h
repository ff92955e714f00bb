// The painted rows of the AI page's two long lists: the list view that knows the controls drawn
// in its rows (a click or a key on one runs it, the pointer over one lights it up, its tooltip
// shows), and the delegates that draw a knowledge document and an unanswered question as the
// rows looked when they were widgets.
#pragma once

#include <QListView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <memory>

class QPushButton;
class QTimer;
class QToolButton;

namespace tovalia {

class AiMissListModel;
class Clock;
class KbDocListModel;
class StatusPill;
struct AiMiss;
struct KbDoc;

// One control or tip area drawn in a row: where (in the view's coordinates), whether a click or a
// key runs it, whether it is enabled, and its tooltip.
struct AiRowPart {
    int id = 0;
    QRect rect;
    bool clickable = false;
    bool enabled = true;
    QString tip;
    QString name; // what a screen reader says for it
};

class AiRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The parts of the row at `option.rect`, left to right.
    virtual QList<AiRowPart> parts(const QStyleOptionViewItem &option, const QModelIndex &index) const = 0;
    // Whether a click on the row outside its parts (or Enter on it) runs the row's action.
    virtual bool tappable(const QModelIndex &index) const = 0;
    // The part that the menu key opens, or 0.
    virtual int menuPart() const { return 0; }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    // The pointer's and the keyboard's state of a part, for the style.
    QFlags<QStyle::StateFlag> partState(const QStyleOptionViewItem &option, const QModelIndex &index,
                                        const AiRowPart &part) const;
    // The row's ground, as the kit's list rows paint it: the selected fill with its bar, else the
    // hover tint when it can be tapped; the divider unless it is the last row; the focus ring when
    // the keyboard is on the row rather than on one of its parts.
    void paintGround(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index, bool selected) const;
};

// A list of painted rows. Left and Right move the keyboard among the controls of the current
// row, Enter or Space runs the one that has it (or the row's action), the menu key (or
// Shift+F10) opens the row's menu. Fitted, it is as tall as its rows (for a list inside a scrolling
// page), else it scrolls.
class AiRowList : public QListView {
    Q_OBJECT
public:
    explicit AiRowList(QWidget *parent = nullptr);

    void setFitToRows(bool fit);
    // Fitted: takes the height of its rows now.
    void fit();
    // Lays the rows out again before the next paint (their heights changed).
    void scheduleLayout() { scheduleDelayedItemsLayout(); }
    AiRowDelegate *rowDelegate() const;

    // The part under the pointer, pressed, or with the keyboard in the row at `index` (0: none).
    int hoveredPart(const QModelIndex &index) const;
    int pressedPart(const QModelIndex &index) const;
    int focusedPart(const QModelIndex &index) const;
    // A row's parts as drawn now, in the viewport's coordinates.
    QList<AiRowPart> partsOf(int row) const;
    QRect partRect(int row, int part) const;
    QRect rowRect(int row) const;
    void doItemsLayout() override;
    // Repaints the rows whose spinner turns, while there are any.
    void setTurning(bool turning);

Q_SIGNALS:
    // A click on a part, or Enter, Space or the menu key on it; `rect` is where it is drawn.
    void partActivated(const QModelIndex &index, int part, const QRect &rect);
    void rowActivated(const QModelIndex &index);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void resizeEvent(QResizeEvent *event) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

private:
    const AiRowPart *partAt(const QList<AiRowPart> &parts, const QPoint &pos) const;
    void setHover(const QModelIndex &index, int part);

    bool m_fit = false;
    QPersistentModelIndex m_hoverIndex;
    int m_hoverPart = 0;
    QPersistentModelIndex m_pressIndex;
    int m_pressPart = 0;
    bool m_pressOnRow = false;
    int m_focusPart = 0;
    QTimer *m_turn = nullptr;
};

// A knowledge document of a KbDocListModel, 72 high: the document's icon, its title (muted with
// the "已停用" pill when disabled), the kind line (with the excerpt, or compact with the count and
// the time), unless compact the count and the time of the last update, the "AI 參考" switch and
// the "更多動作" button.
class KbDocRowDelegate : public AiRowDelegate {
    Q_OBJECT
public:
    static constexpr int kHeight = 72;
    enum Part { none, switchPart, menuPart_, kindPart, pillPart, countPart };

    KbDocRowDelegate(const Clock *clock, QObject *parent = nullptr);
    ~KbDocRowDelegate() override;

    void setCompact(bool compact) { m_compact = compact; }
    bool compact() const { return m_compact; }

    // The texts of a row: the title, the kind line, the count and the time.
    struct Texts {
        QString title;
        QString kind;
        QString count;
        QString ago;
        QString kindTip;
        QString switchTip;
    };
    Texts textsOf(const KbDoc &doc) const;

    QList<AiRowPart> parts(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool tappable(const QModelIndex &index) const override;
    int menuPart() const override { return menuPart_; }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const Clock *m_clock;
    bool m_compact = false;
    std::unique_ptr<QWidget> m_stamps;
    StatusPill *m_pill = nullptr;
    QToolButton *m_menuStamp = nullptr;
};

// An unanswered question of an AiMissListModel: the ask count (warm when hot), the question in at
// most two lines (semibold when selected), the status line (the reason's dot and label, the time
// last asked, a spinner while busy), and in the narrow layout the row's buttons: "忽略" and
// "填寫答案" for an open question, "重新開啟" for the others.
class MissRowDelegate : public AiRowDelegate {
    Q_OBJECT
public:
    enum Part { none, badgePart, ignorePart, answerPart, reopenPart };

    MissRowDelegate(const Clock *clock, QObject *parent = nullptr);
    ~MissRowDelegate() override;

    // The narrow layout: buttons in every row, no selection.
    void setWithActions(bool withActions);
    bool withActions() const { return m_withActions; }

    // The status line: the reason's label, "・" and the time last asked.
    QString statusText(const AiMiss &miss) const;
    // The lines the question takes at `width` (at most two, the second cut with an ellipsis).
    static QStringList questionLines(const QString &question, const QFont &font, qreal width);

    QList<AiRowPart> parts(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool tappable(const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QRectF questionRect(const QStyleOptionViewItem &option, const AiMiss &miss, bool selected) const;
    int buttonsWidth(const AiMiss &miss) const;

    const Clock *m_clock;
    bool m_withActions = false;
    std::unique_ptr<QWidget> m_stamps;
    QPushButton *m_ignore = nullptr;
    QPushButton *m_answer = nullptr;
    QPushButton *m_reopen = nullptr;
    mutable QHash<QString, int> m_heights; // the row heights measured, by question, weight and width
};

} // namespace tovalia
