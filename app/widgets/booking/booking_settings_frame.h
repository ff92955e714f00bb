// The frame of the booking tabs: the page header that carries the online-booking switch, the
// card that settings tabs group their controls in, the floating bar that offers revert and save
// while a tab holds unsaved changes, the body of a settings tab (the store's loading and error
// pages, the scrolled column of cards with the bar over it), the plain column the tabs build
// their cards' contents of, and the save shortcut of those tabs.
#pragma once

#include "widgets/common/app_card.h"
#include "widgets/common/page_header.h"

#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>
#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QShortcut;
class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace tovalia {

class BookingStore;
class BookingStoreScope;
class BookingOnlineSwitch;
class KitText;

// A page header whose actions start with the online-booking switch of the store published in
// `scope`, followed by the host's actions in their order; without a store only the host's.
class BookingPageHeader : public PageHeader {
    Q_OBJECT
public:
    BookingPageHeader(const QString &title, const QString &subtitle, const QList<QWidget *> &actions,
                      const BookingStoreScope &scope, QWidget *parent = nullptr);

    BookingStore *data() const;
    // None without a store.
    BookingOnlineSwitch *onlineSwitch() const { return m_switch; }

private:
    QPointer<BookingStore> m_data;
    BookingOnlineSwitch *m_switch = nullptr;
};

// A section card in the bookings colour without the line under its header; the content's top
// padding is at least 12.
class BookingSectionCard : public SectionCard {
    Q_OBJECT
public:
    static constexpr int kMinTopPadding = 12;

    BookingSectionCard(const QString &title, QWidget *child, const QMargins &padding, const QString &subtitle = {},
                       const QIcon &icon = {}, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    static QMargins effectivePadding(const QMargins &padding);
};

// The bar that rises at the bottom of a settings tab while it holds unsaved changes. The host
// stacks it over its content across the full width, pinned to the bottom edge; the bar keeps its
// place in the layout while retracted, and then lets every click through to what lies below.
class BookingUnsavedBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 180;
    static constexpr int kFadeMs = 160;
    static constexpr int kMaxWidth = 620;

    BookingUnsavedBar(const QString &message, const QString &saveLabel, QWidget *parent = nullptr);

    // The host's state: the bar shows while dirty; while saving both buttons are disabled.
    void setState(bool dirty, bool saving);
    void setOnRevert(std::function<void()> onRevert);
    // None disables the save button (a user who may not save).
    void setOnSave(std::function<void()> onSave);
    // A message in place of the first one; `error` shows the error icon beside it.
    void setMessage(const QString &message, bool error = false);
    void setRevertLabel(const QString &label);
    QString message() const;
    bool showsError() const { return m_error; }

    bool isDirty() const { return m_dirty; }
    bool isSaving() const { return m_saving; }
    QPushButton *revertButton() const { return m_revert; }
    QPushButton *saveButton() const { return m_save; }
    QVariantAnimation *slide() const { return m_slide; }
    QVariantAnimation *fade() const { return m_fade; }
    qreal opacity() const;
    // The panel's downward offset as a share of its height (0 shown, 1.4 retracted).
    qreal offsetShare() const { return m_offset; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placePanel();
    void syncButtons();

    bool m_dirty = false;
    bool m_saving = false;
    bool m_error = false;
    std::function<void()> m_onRevert;
    std::function<void()> m_onSave;
    qreal m_offset = 1.4;
    QWidget *m_panel = nullptr;
    class KitIconView *m_icon = nullptr;
    KitText *m_message = nullptr;
    QPushButton *m_revert = nullptr;
    QPushButton *m_save = nullptr;
    QGraphicsOpacityEffect *m_effect = nullptr;
    QVariantAnimation *m_slide = nullptr;
    QVariantAnimation *m_fade = nullptr;
};

// The scrolled part of a settings tab: a scroll area over the whole widget whose page holds one
// column of cards between gutters that follow the widget's width, with room under the last card.
// A tab that saves from the unsaved bar adds it: the bar then lies over the bottom edge across
// the full width, scroll bar included, and stays there as the widget resizes.
class BookingSettingsScroll : public QWidget {
    Q_OBJECT
public:
    // The cards lie `spacing` apart top to bottom, in a column at most `maxColumn` wide at the
    // left (by default as wide as the gutters leave), with `bottomRoom` below them.
    BookingSettingsScroll(int spacing, int bottomRoom, int maxColumn = QWIDGETSIZE_MAX, QWidget *parent = nullptr);

    QWidget *column() const { return m_column; }
    // The column's layout; the host may turn its direction.
    QBoxLayout *cards() const { return m_cards; }

    // Adds the unsaved bar, hidden until setUnsavedState shows it; the host gives its actions.
    BookingUnsavedBar *addUnsavedBar(const QString &message, const QString &saveLabel);
    // None until added.
    BookingUnsavedBar *unsavedBar() const { return m_bar; }
    // The host's state: the bar shows and rises while dirty; clean, it retracts and is hidden
    // once retracted, so that nothing of it lies below the tab's edge.
    void setUnsavedState(bool dirty, bool saving);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_bottomRoom;
    QScrollArea *m_scroll = nullptr;
    QHBoxLayout *m_row = nullptr;
    QWidget *m_column = nullptr;
    QBoxLayout *m_cards = nullptr;
    BookingUnsavedBar *m_bar = nullptr;
};

// A settings tab's body as the booking store stands: the loading page (index 0), the error page
// with a retry that loads the store again (1), and `content` once the store has loaded (2).
class BookingStoreStack : public QStackedWidget {
    Q_OBJECT
public:
    explicit BookingStoreStack(QWidget *content, QWidget *parent = nullptr);

    // Turns to the page for `data`'s state (showStoreState).
    void showState(BookingStore *data);
    // The box the error page shows the failure in.
    QWidget *errorBox() const { return m_errorBox; }

private:
    QWidget *m_errorBox = nullptr;
};

// A plain widget whose children lie top to bottom, `spacing` apart within `margins`.
QWidget *columnBox(QWidget *parent = nullptr, int spacing = 0, const QMargins &margins = {});

// Binds ⌘S and Ctrl+S (key repeat included) around `host` and its children to `onSave`; the
// handler decides whether anything is saved. The shortcuts belong to `host`.
QList<QShortcut *> bindBookingSaveShortcut(QWidget *host, std::function<void()> onSave);

} // namespace tovalia
