// The AI sections' shared views and routines: the snack and the confirmation, the section header
// builder and the header-and-body frame, the page gutter, the time and Neuron formatters, the
// hover row, the error view and the pill.
#pragma once

#include "theme/app_theme.h"
#include "widgets/common/list_row.h"
#include "widgets/common/toast_host.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QPushButton;

namespace tovalia {

class AppDialog;
class KitText;
class Clock;

// Replaces the snack bar that is showing with a floating one: a check (or, for errors, an error)
// icon and the message. It stays 3 s, 6 s for errors, and with an action until the action is used
// or the snack bar is dismissed.
void showAiSnack(QWidget *context, const QString &message, std::optional<ToastHost::Action> action = std::nullopt,
                 bool error = false);

// Opens (never runs modally) a confirmation over `context`'s window; `done` gets true only when
// the confirm button closed it, false for "取消", the close button and Esc. Returns the dialog.
AppDialog *showAiConfirm(QWidget *context, const QString &message, const QString &confirmLabel, const QIcon &icon,
                         const QString &title, std::function<void(bool)> done, bool destructive = false);

// A section's header builder: the header view for its actions and an optional bottom view.
using AiHeaderBuilder = std::function<QWidget *(const QList<QWidget *> &actions, QWidget *bottom)>;

// A column filling its space: the header for `actions` on top, `body` taking the rest.
QWidget *aiWithHeader(const AiHeaderBuilder &header, QWidget *body, const QList<QWidget *> &actions = {});

// The outer margins of an AI section's content at `width`: sides 16 under 600, 24 under 900,
// else 32; top 0.
QMargins aiGutter(int width, int bottom = 32);

// "yyyy/MM/dd HH:mm" in the computer's zone; "—" for none or a time not above 0.
QString fmtUnix(std::optional<qint64> seconds);
// "剛剛", "N 分鐘前", "N 小時前", "N 天前", else the local date; "—" for none or not above 0.
QString fmtAgo(std::optional<qint64> seconds, const Clock &clock);
// Neurons for display: "#,##0" from 100 up and for whole numbers, else "#,##0.#".
QString fmtNeurons(double value);

// A wrapping plain-text label in `role` (at `weight` when given), in the muted colour if asked.
KitText *aiText(const QString &value, TextRole role = TextRole::bodyMedium, bool muted = false, int weight = 0);

// A list row around `child` that reacts to the pointer when it has a tap action: the kit's list
// row with the hover tint, the selected tint with a bar on its left edge, an optional divider
// along its bottom.
class AiHoverRow : public ListRow {
    Q_OBJECT
public:
    AiHoverRow(QWidget *child, std::function<void()> onTap, bool selected, bool divider, const QMargins &padding,
               qreal minHeight, QWidget *parent = nullptr);

private:
    std::function<void()> m_onTap;
};

// A failed load: the kit's notice block in the error colour with a cloud-off icon, the title, the
// message and an outlined "重試" button. Compact: the block's compact form with 16 px around it.
class AiErrorView : public QWidget {
    Q_OBJECT
public:
    AiErrorView(const QString &title, const QString &message, std::function<void()> onRetry, bool compact = false,
                QWidget *parent = nullptr);
    QPushButton *retryButton() const { return m_retry; }
    bool isCompact() const { return m_compact; }

private:
    QPushButton *m_retry = nullptr;
    bool m_compact = false;
};

// A fully rounded one-line pill.
class AiPill : public QWidget {
    Q_OBJECT
public:
    AiPill(const QString &label, const QColor &background, const QColor &foreground, const QIcon &icon = {},
           const QString &tooltip = {}, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QColor background() const { return m_background; }
    QColor foreground() const { return m_foreground; }
    bool hasIcon() const { return !m_icon.isNull(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QColor m_background;
    QColor m_foreground;
    QIcon m_icon;
};

} // namespace tovalia
