// Small customer views shared by the customer screens and the inbox's customer panel: the tag
// chip editor with its add-tag dialog, the statistics grid, the booking row, the LINE userId box,
// the next-booking line, the detail's section frame, the dialogs' field label, the notice of a
// section the member may not open, and the way to open a booking from a customer.
#pragma once

#include "models/customer/customer_models.h"
#include "theme/status_tone.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/empty_state.h"
#include "widgets/common/kit_text.h"

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QLineEdit;
class QScrollArea;
class QPainter;
class QPushButton;
class QToolButton;

namespace tovalia {

class CustomerTagStore;
class FlowLayout;
class WorkspaceController;

// The pill tone of a booking status.
StatusTone bookingTone(const QString &status);

// With "bookings.all" or "bookings.own": asks the bookings page to open the booking and goes to
// "bookings.calendar"; otherwise nothing.
void openBookingFromCustomer(const WorkspaceController *ws, qint64 bookingId);

// Picks one tag to add: suggestions from the shop's known tags, or a typed name.
class AddTagDialog : public AppDialog {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 20;
    static constexpr int kMaxSuggestions = 40;
    static constexpr int kSuggestionRows = 3; // whole rows of suggestions shown before they scroll
    static constexpr int kSuggestionRowGap = 6;

    AddTagDialog(const QStringList &current, const QStringList &known, QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    // The suggestions shown for the field's text now.
    QStringList suggestions() const;
    // Closes with the trimmed text when it is not empty.
    void submit(const QString &text);

Q_SIGNALS:
    void chosen(const QString &tag);

private:
    AddTagDialog(const QStringList &current, const QStringList &known, QWidget *box, QWidget *parent);
    void refreshSuggestions();
    void fitSuggestionRows();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:

    QStringList m_current;
    QStringList m_known;
    QLineEdit *m_field = nullptr;
    QPushButton *m_add = nullptr;
    KitText *m_caption = nullptr;
    QWidget *m_chipsBox = nullptr;
    QScrollArea *m_scroll = nullptr;
    FlowLayout *m_chips = nullptr;
};

// A customer's tags as chips; removing or adding one reports the whole new list. The owner keeps
// the list and calls setTags.
class CustomerTagsEditor : public QWidget {
    Q_OBJECT
public:
    using ChangeFn = std::function<void(const QStringList &)>;

    // `store`, the shop's known tags (none: no suggestions), is offered in the add dialog and
    // learns the tags added.
    CustomerTagsEditor(const QStringList &tags, ChangeFn onChange, bool editable, CustomerTagStore *store,
                       QWidget *parent = nullptr);

    void setTags(const QStringList &tags);
    void setEditable(bool editable);
    const QStringList &tags() const { return m_tags; }
    bool isEditable() const { return m_editable; }
    QPushButton *addButton() const { return m_add; }
    // The delete button of a tag's chip (none when not editable).
    QToolButton *removeButton(const QString &tag) const;
    // Opens the add dialog (when editable).
    void openAddDialog();
    AddTagDialog *addDialog() const { return m_dialog; }

private:
    void rebuild();
    void remove(const QString &tag);
    void add(const QString &tag);

    QStringList m_tags;
    ChangeFn m_onChange;
    bool m_editable;
    FlowLayout *m_flow = nullptr;
    QPushButton *m_add = nullptr;
    QList<QWidget *> m_chips;
    QPointer<AddTagDialog> m_dialog;
    QPointer<CustomerTagStore> m_store;
};

// A customer's visit, spending and no-show figures as tiles: four in two columns when compact;
// otherwise six, in six columns where the grid has 760 or more to itself and in three below. The
// tiles share the width evenly with gaps of 8 and flow in rows 8 apart.
class CustomerStatsGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kGap = 8;
    static constexpr int kSixColumnsFrom = 760;

    CustomerStatsGrid(const Customer &customer, bool compact, const QDateTime &now, QWidget *parent = nullptr);

    struct Tile {
        QString label;
        QString value;
        std::optional<StatusTone> tone;
    };
    static QList<Tile> tilesFor(const Customer &customer, bool compact, const QDateTime &now);
    // The columns at an available width.
    static int columnsFor(bool compact, int width);
    const QList<Tile> &tiles() const { return m_tiles; }
    // The tile views, in order.
    const QList<QWidget *> &tileViews() const { return m_views; }
    int columns() const { return columnsFor(m_compact, width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int tileHeight() const;
    void place();

    QList<Tile> m_tiles;
    QList<QWidget *> m_views;
    bool m_compact;
};

// One booking as a row; the whole row is one tap target.
class CustomerBookingTile : public QAbstractButton {
    Q_OBJECT
public:
    CustomerBookingTile(const UpcomingBooking &booking, std::function<void()> onTap, bool compact,
                        const QDateTime &now, QWidget *parent = nullptr);

    const UpcomingBooking &booking() const { return m_booking; }
    bool isFuture() const { return m_future; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    UpcomingBooking m_booking;
    bool m_future = false;
};

// A LINE user id in monospace with a copy button and a hint on where to paste it.
class LineUserIdBox : public QWidget {
    Q_OBJECT
public:
    LineUserIdBox(const QString &userId, std::function<void()> onCopied, QWidget *parent = nullptr);

    QToolButton *copyButton() const { return m_copy; }
    // Puts the id on the clipboard, then runs the copied action.
    void copy();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_userId;
    std::function<void()> m_onCopied;
    QWidget *m_box = nullptr;
    QToolButton *m_copy = nullptr;
};

// "M/d（週四）HH:mm" of a booking's start in local time; "—" without one.
QString fmtBookingWhen(const std::optional<QDateTime> &start);

// A next booking on one line: the event mark in the bookings colour, the start as
// fmtBookingWhen gives it, two spaces and the service name, cut with an ellipsis.
class NextBookingLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIconSize = 15;
    static constexpr int kIconGap = 6;

    NextBookingLine(const std::optional<QDateTime> &start, const QString &serviceName, QWidget *parent = nullptr);

    static QString textOf(const std::optional<QDateTime> &start, const QString &serviceName);
    // Paints the line into `box` (vertically centred) in `font` and `textColor`; returns whether
    // the text was cut short. Painted lists draw it with this too.
    static bool paint(QPainter &painter, const QRectF &box, const QString &text, const QFont &font,
                      const QColor &textColor);
    QString text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

// One section of the customer detail: a divider, 16 of space, the title row (the icon in the
// muted colour, the title, the trailing view at the end), the help text under it when given, 12
// of space and the content at the full width.
class CustomerSection : public QWidget {
    Q_OBJECT
public:
    CustomerSection(const QString &title, const QIcon &icon, QWidget *child, QWidget *trailing = nullptr,
                    const QString &help = QString(), QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child;
};

// The label line above a control in the customer dialogs.
class FieldLabel : public KitText {
    Q_OBJECT
public:
    explicit FieldLabel(const QString &label, QWidget *parent = nullptr);
};

// What the customers page shows for a section the member's role may not open: the lock, "你的帳號
// 沒有這個權限" and who can open it for the section, without buttons.
class CustomerNoPermission : public EmptyState {
    Q_OBJECT
public:
    explicit CustomerNoPermission(const QString &sectionName, QWidget *parent = nullptr);
    static QString messageFor(const QString &sectionName);
};

} // namespace tovalia
