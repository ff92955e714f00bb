// The Official Account tab strip across the top of the content: one tab per workspace in the
// switcher's order, the current one highlighted, the others with a pulsing count of news, and a
// last tab that adds a LINE Official Account. Arrows and the mouse wheel scroll it sideways.
#pragma once

#include "core/workspace_models.h"
#include "widgets/common/kit_pressable.h"
#include "models/shell/oa_switcher_model.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class QNetworkAccessManager;
class QScrollArea;
class QScrollBar;
class QToolButton;
class QVariantAnimation;

namespace tovalia {

class CrossOaWatcher;
class DelayedToolTip;
class KitText;
class OaAvatar;
class OaBadge;

// One tab.
struct OaTabEntry {
    QString workspaceId;
    QString name;
    QString subtitle; // may be empty
    std::optional<QString> picture;
    bool current = false;
    int badge = 0;
    int pulse = 0;

    friend bool operator==(const OaTabEntry &, const OaTabEntry &) = default;
};

// The LINE picture of the current workspace: the "picture_url" of the "line_bot" object of the
// cloud status reply, when it is non-empty text.
std::optional<QString> linePictureOf(const std::optional<CloudStatus> &cloud);
// The tabs the shell shows, one per workspace of the model in its order: the current one named by
// its display name when it has one, every other by the watcher; pictures from the cloud status
// (current) or the watcher's activity; badge and pulse from the activity (0 without one).
QList<OaTabEntry> oaTabEntries(const OaSwitcherModel &model, const std::optional<QString> &currentDisplayName,
                               const std::optional<CloudStatus> &currentCloud, const CrossOaWatcher &watcher);

// The strip's side margin for its width: 16 below 600, 24 below 900, else 32.
int oaTabsMargin(int width);
// Which arrows show at a scroll offset: left when beyond 1, right when more than 1 short of the end.
struct OaArrowFlags {
    bool left = false;
    bool right = false;
    friend bool operator==(const OaArrowFlags &, const OaArrowFlags &) = default;
};
OaArrowFlags oaArrowFlags(qreal offset, qreal maxOffset);
// The offset an arrow press leads to: `offset` + `step`, clamped to 0 … `maxOffset`.
qreal oaScrollTarget(qreal offset, qreal step, qreal maxOffset);
// A wheel or trackpad event's sideways movement in pixels: the horizontal delta when it is larger
// than the vertical one, else the vertical delta (so a plain wheel turn moves the strip).
qreal oaWheelDelta(const QPoint &pixelDelta, const QPoint &angleDelta);
// The tab's tooltip: name, subtitle when not empty, the news line when the badge is 1 or more.
QString oaTabTooltip(const OaTabEntry &entry);
// The tab's accessible name: name, "目前" when current, the news line; joined by "，".
QString oaTabAccessibleName(const OaTabEntry &entry);

// The frame of every tab: a 36-high rounded box centred in a 52-high area, the selected tab on the
// surface with a bar along the bottom. A tab without a tap action cannot be clicked or focused.
class OaTabShell : public KitPressable {
    Q_OBJECT
public:
    static constexpr int kAreaHeight = 52;
    static constexpr int kBoxHeight = 36;
    static constexpr int kTooltipWaitMs = 500;

    explicit OaTabShell(QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setTip(const QString &tooltip);
    QString tip() const;
    void setLabel(const QString &label);

protected:
    void paintEvent(QPaintEvent *event) override;

    QHBoxLayout *m_row;

private:
    bool m_selected = false;
    DelayedToolTip *m_tip;
};

// A workspace's tab.
class OaTab : public OaTabShell {
    Q_OBJECT
public:
    static constexpr int kNameWidth = 180;

    OaTab(const OaTabEntry &entry, QNetworkAccessManager *network, QWidget *parent = nullptr);
    void setEntry(const OaTabEntry &entry);
    const OaTabEntry &entry() const { return m_entry; }
    OaBadge *badge() const { return m_badge; }
    OaAvatar *avatar() const { return m_avatar; }
    KitText *nameLabel() const { return m_name; }

private:
    OaTabEntry m_entry;
    OaAvatar *m_avatar;
    KitText *m_name;
    QWidget *m_badgeGap;
    OaBadge *m_badge;
};

// The last tab, which adds a LINE Official Account.
class OaAddTab : public OaTabShell {
    Q_OBJECT
public:
    explicit OaAddTab(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class OaTabsBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;
    static constexpr int kArrowStep = 240;
    static constexpr int kScrollMs = 160;
    static constexpr int kTabGap = 4;

    // `network` fetches the workspaces' pictures.
    OaTabsBar(const QList<OaTabEntry> &entries, AddOaState addState, QNetworkAccessManager *network,
              QWidget *parent = nullptr);

    // New entries from the shell's rebuild: tabs are kept by workspace id, so a badge pulses
    // only when its own pulse counter changed.
    void setEntries(const QList<OaTabEntry> &entries, AddOaState addState);
    const QList<OaTabEntry> &entries() const { return m_entries; }

    bool leftArrowShown() const { return m_flags.left; }
    bool rightArrowShown() const { return m_flags.right; }
    int margin() const { return oaTabsMargin(width()); }
    qreal scrollOffset() const;
    qreal maxScrollOffset() const;
    // Jumps to an offset (clamped) without animation.
    void jumpTo(qreal offset);
    // What an arrow press does: scrolls by `step` over 160 ms.
    void scrollByAnimated(qreal step);
    // Centres the current tab as far as the range allows (done once after the first frame).
    void revealCurrent();
    // The arrow flags from the scroll position; nothing before the strip has been laid out.
    void updateArrows();

    QList<OaTab *> tabs() const;
    OaTab *tabFor(const QString &workspaceId) const;
    OaAddTab *addTab() const { return m_addTab; }
    QToolButton *leftArrow() const { return m_left; }
    QToolButton *rightArrow() const { return m_right; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QVariantAnimation *scrollAnimation() const { return m_anim; }

Q_SIGNALS:
    // A workspace tab other than the current one was chosen.
    void workspaceSelected(const QString &workspaceId);
    // The add tab was chosen.
    void addRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void relayout();
    void rebuildRow();
    // True when the event was taken.
    bool handleWheel(QWheelEvent *event);
    QScrollBar *bar() const;

    QNetworkAccessManager *m_network;
    QList<OaTabEntry> m_entries;
    AddOaState m_addState;
    QScrollArea *m_scroll;
    QWidget *m_rowWidget;
    QHBoxLayout *m_rowLayout;
    QHash<QString, OaTab *> m_tabs;
    OaAddTab *m_addTab = nullptr;
    QToolButton *m_left;
    QToolButton *m_right;
    QVariantAnimation *m_anim;
    OaArrowFlags m_flags;
    bool m_laidOut = false;
    bool m_revealed = false;
};

} // namespace tovalia
