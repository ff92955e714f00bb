// The frame of the booking tabs: the page header that carries the online-booking switch, the
// card that settings tabs group their controls in, the floating bar that offers revert and save
// while a tab holds unsaved changes, and the save shortcut of those tabs.
#pragma once

#include "widgets/common/app_card.h"
#include "widgets/common/page_header.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QPushButton;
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
    std::function<void()> m_onRevert;
    std::function<void()> m_onSave;
    qreal m_offset = 1.4;
    QWidget *m_panel = nullptr;
    KitText *m_message = nullptr;
    QPushButton *m_revert = nullptr;
    QPushButton *m_save = nullptr;
    QGraphicsOpacityEffect *m_effect = nullptr;
    QVariantAnimation *m_slide = nullptr;
    QVariantAnimation *m_fade = nullptr;
};

// Binds ⌘S and Ctrl+S (key repeat included) around `host` and its children to `onSave`; the
// handler decides whether anything is saved. The shortcuts belong to `host`.
QList<QShortcut *> bindBookingSaveShortcut(QWidget *host, std::function<void()> onSave);

} // namespace tovalia
