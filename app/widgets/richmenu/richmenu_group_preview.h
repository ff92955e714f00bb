// What the rich-menu page shows of the open group until its editor arrives: the group's name and
// status, its pages as chips, the shown page's background picture with its areas, and the group
// operations (rename, duplicate, delete).
#pragma once

#include "models/richmenu/richmenu_models.h"

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class QPushButton;
template <typename T>
class QFutureWatcher;

namespace tovalia {

class KitText;
class RichMenuState;
class StatusPill;

// A page's picture (decoded on a worker thread) with its areas outlined and numbered; a grid
// with "尚未上傳背景圖" without a picture, a spinner mark while it loads.
class RmPagePicture : public QWidget {
    Q_OBJECT
public:
    explicit RmPagePicture(QWidget *parent = nullptr);
    ~RmPagePicture() override;

    void setPage(const std::optional<RichMenu> &page, const std::optional<QByteArray> &bytes, bool loading);
    // The decoded picture shown (null while none).
    const QImage &picture() const { return m_picture; }
    bool isDecoding() const { return !m_decode.isNull(); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<RichMenu> m_page;
    QByteArray m_bytes;
    bool m_loading = false;
    QImage m_picture;
    QPointer<QFutureWatcher<QImage>> m_decode;
};

class RmGroupPreview : public QWidget {
    Q_OBJECT
public:
    explicit RmGroupPreview(RichMenuState *state, QWidget *parent = nullptr);

    RmPagePicture *picture() const { return m_picture; }
    QPushButton *renameButton() const { return m_rename; }
    QPushButton *duplicateButton() const { return m_duplicate; }
    QPushButton *deleteButton() const { return m_delete; }
    // The page chips, in page order.
    QList<QPushButton *> pageChips() const { return m_chips; }

Q_SIGNALS:
    void renameRequested();
    void duplicateRequested();
    void deleteRequested();

private:
    void refresh();

    QPointer<RichMenuState> m_state;
    KitText *m_name = nullptr;
    StatusPill *m_status = nullptr;
    StatusPill *m_unsaved = nullptr;
    KitText *m_note = nullptr;
    QWidget *m_chipBox = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
    QList<QPushButton *> m_chips;
    QStringList m_chipNames;
    int m_chipIndex = -1;
    RmPagePicture *m_picture = nullptr;
    QPushButton *m_rename = nullptr;
    QPushButton *m_duplicate = nullptr;
    QPushButton *m_delete = nullptr;
};

} // namespace tovalia
