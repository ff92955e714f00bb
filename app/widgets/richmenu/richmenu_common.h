// The small views the rich-menu screens share: a group's status badge, the error view of a failed
// load, the confirmation dialog and the dialog that shows LINE's refusal of an operation.
#pragma once

#include "models/status_tone.h"
#include "widgets/common/app_dialog.h"
#include "widgets/common/choice_dialog.h"
#include "widgets/common/status_pill.h"

#include "models/richmenu/richmenu_models.h"

#include <QByteArray>
#include <QImage>
#include <QMargins>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace tovalia {

class EmptyState;

// The label and tone of a group's status; the live flag wins over the status.
struct RmStatusLook {
    QString label;
    StatusTone tone = StatusTone::info;
};
RmStatusLook richMenuStatusLook(const QString &status, bool live);

// A group's status as a pill with a dot.
class RichMenuStatusBadge : public StatusPill {
    Q_OBJECT
public:
    RichMenuStatusBadge(const QString &status, bool live, QWidget *parent = nullptr);
};

// A failed load: a cloud-off medallion in the error colour, the title, the message and "重試".
class RmErrorView : public QWidget {
    Q_OBJECT
public:
    RmErrorView(const QString &title, const QString &message, std::function<void()> retry, QWidget *parent = nullptr);

    void setMessage(const QString &message);
    QString message() const { return m_message; }

private:
    void rebuild();

    QString m_title;
    QString m_message;
    std::function<void()> m_retry;
    EmptyState *m_state = nullptr;
};

// ---- Section label ----------------------------------------------------------------------------

// A 28-high row with the caption in the label style and an optional control at its right, then a
// gap of 10.
class RmSectionLabel : public QWidget {
    Q_OBJECT
public:
    explicit RmSectionLabel(const QString &caption, QWidget *trailing = nullptr, QWidget *parent = nullptr);

    QString caption() const;
    QWidget *trailing() const { return m_trailing; }

private:
    QWidget *m_trailing = nullptr;
};

// ---- Thumbnail --------------------------------------------------------------------------------

// A page in small: `width` wide and width × H / 2500 high (H of the page; the large height without
// a page), rounded, the picture filling it and the page's areas painted over it.
class RichMenuThumb : public QWidget {
    Q_OBJECT
public:
    RichMenuThumb(int width, std::optional<RichMenu> page, std::optional<QByteArray> image, QWidget *parent = nullptr);
    ~RichMenuThumb() override;

    void setPage(std::optional<RichMenu> page);
    void setImage(std::optional<QByteArray> image);
    int thumbWidth() const { return m_width; }
    // width × H / 2500, rounded.
    int thumbHeight() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_width = 0;
    std::optional<RichMenu> m_page;
    std::optional<QByteArray> m_image;
    QImage m_scaled;
};

// ---- Hover row --------------------------------------------------------------------------------

// A list row: `content` inside `insets`, tinted while selected, and while hovered when it has a tap
// action; a 3-wide bar in the primary colour at its left edge while selected. The whole row is
// the tap target.
class RmHoverRow : public QWidget {
    Q_OBJECT
public:
    RmHoverRow(QWidget *content, std::function<void()> onTap, bool selected, QMargins insets, int radius = 8,
               QWidget *parent = nullptr);
    ~RmHoverRow() override;

    QWidget *content() const { return m_content; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // None: the row is not tappable.
    void setOnTap(std::function<void()> onTap);
    bool isTappable() const { return static_cast<bool>(m_onTap); }
    bool isHovered() const { return m_hovered; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setHovered(bool hovered);

    QWidget *m_content = nullptr;
    std::function<void()> m_onTap;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_pressed = false;
    int m_radius = 8;
};

// ---- Dialogs ----------------------------------------------------------------------------------

// A question of the rich-menu screens, answered once: true only through its confirm button. It
// goes when closed; 480 wide at most, scrolling, with the close button.
class RmConfirmDialog : public ChoiceDialog {
    Q_OBJECT
public:
    RmConfirmDialog(const QString &title, const QIcon &icon, QWidget *body, QWidget *parent = nullptr);
};

// The confirmation: the title with the icon in the LINE group's colour, the message (line height
// 1.6), "取消" and the filled confirm button (the error colours when destructive). Opened at once.
RmConfirmDialog *showRmConfirm(QWidget *context, const QString &message, const QString &confirmLabel,
                               const QIcon &icon, const QString &title, bool destructive = false);
// LINE refused an operation: its message as selectable text on an error panel, the common
// reasons and "知道了". Opened at once; it answers false when it closes.
RmConfirmDialog *showRmLineError(QWidget *context, const QString &message);

} // namespace tovalia
