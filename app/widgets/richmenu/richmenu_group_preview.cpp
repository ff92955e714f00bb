#include "widgets/richmenu/richmenu_group_preview.h"

#include "models/richmenu/rich_menu_state.h"
#include "models/richmenu/richmenu_picture.h"
#include "theme/theme_manager.h"
#include "widgets/common/icons.h"
#include "widgets/common/kit_buttons.h"
#include "widgets/common/kit_text.h"
#include "widgets/common/status_pill.h"
#include "widgets/richmenu/richmenu_common.h"
#include "widgets/richmenu/richmenu_group_picker.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tovalia {

namespace {

// Pictures are decoded no wider than the view ever draws them.
constexpr int kDecodeWidth = 1250;

} // namespace

// ---- RmPagePicture

RmPagePicture::RmPagePicture(QWidget *parent) : QWidget(parent)
{
    setMinimumWidth(280);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

RmPagePicture::~RmPagePicture()
{
    if (m_decode)
        m_decode->disconnect(this);
}

int RmPagePicture::heightForWidth(int width) const
{
    const int h = richMenuHeight(m_page ? m_page->size : u"large"_s);
    return int(std::lround(double(width) * h / kRichMenuWidth));
}

QSize RmPagePicture::sizeHint() const { return {640, heightForWidth(640)}; }

void RmPagePicture::setPage(const std::optional<RichMenu> &page, const std::optional<QByteArray> &bytes, bool loading)
{
    const bool sizeChanged = (page ? page->size : QString()) != (m_page ? m_page->size : QString());
    m_page = page;
    m_loading = loading;
    const QByteArray next = bytes.value_or(QByteArray());
    if (next != m_bytes) {
        m_bytes = next;
        m_picture = QImage();
        if (m_decode) {
            m_decode->disconnect(this);
            m_decode->deleteLater();
        }
        if (!m_bytes.isEmpty()) {
            auto *watcher = new QFutureWatcher<QImage>(this);
            m_decode = watcher;
            connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
                if (watcher == m_decode) {
                    m_picture = watcher->result();
                    m_decode.clear();
                    update();
                }
                watcher->deleteLater();
            });
            watcher->setFuture(decodeRichMenuPictureAway(m_bytes, kDecodeWidth));
        }
    }
    if (sizeChanged)
        updateGeometry();
    update();
}

void RmPagePicture::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AppTheme &t = currentTheme();
    const int pageHeight = richMenuHeight(m_page ? m_page->size : u"large"_s);
    QRectF box(0, 0, width(), width() * double(pageHeight) / kRichMenuWidth);
    if (box.height() > height()) {
        const double w = height() * double(kRichMenuWidth) / pageHeight;
        box = QRectF((width() - w) / 2, 0, w, height());
    }
    QPainterPath frame;
    frame.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.save();
    p.setClipPath(frame);
    p.fillRect(box, t.scheme.surfaceContainerHigh);
    const bool shown = !m_picture.isNull();
    if (shown) {
        p.drawImage(box, m_picture);
    } else {
        // The placeholder grid, every 250 page pixels.
        p.setPen(QPen(t.tokens.border, 1));
        const double sx = box.width() / kRichMenuWidth;
        for (int x = 250; x < kRichMenuWidth; x += 250)
            p.drawLine(QPointF(box.left() + x * sx, box.top()), QPointF(box.left() + x * sx, box.bottom()));
        for (int y = 250; y < pageHeight; y += 250)
            p.drawLine(QPointF(box.left(), box.top() + y * sx), QPointF(box.right(), box.top() + y * sx));
        p.setPen(t.scheme.onSurfaceVariant);
        const QString caption = m_loading || isDecoding() ? tr("背景圖載入中…")
                                                          : tr("尚未上傳背景圖") + u"\n"_s
                                                                + tr("2500 × %1 像素").arg(pageHeight);
        p.drawText(box, Qt::AlignCenter, caption);
    }
    // The areas, numbered from 1.
    if (m_page) {
        const double sx = box.width() / kRichMenuWidth;
        const double sy = box.height() / pageHeight;
        const QColor line = shown ? QColor(255, 255, 255, 217) : t.scheme.primary;
        const QColor fill = shown ? QColor(0, 0, 0, 0) : withAlpha(t.scheme.primary, t.isDark() ? 0.22 : 0.14);
        QFont font = p.font();
        font.setPixelSize(11);
        p.setFont(font);
        for (int i = 0; i < m_page->areas.size(); ++i) {
            const RichMenuArea &a = m_page->areas.at(i);
            const QRectF r(box.left() + a.x * sx + 1, box.top() + a.y * sy + 1, a.w * sx - 2, a.h * sy - 2);
            QPainterPath area;
            area.addRoundedRect(r, 3, 3);
            p.fillPath(area, fill);
            p.setPen(QPen(line, 1.2));
            p.drawPath(area);
            const QRectF badge(r.left() + 5, r.top() + 5, 18, 18);
            QPainterPath dot;
            dot.addRoundedRect(badge, 9, 9);
            p.fillPath(dot, QColor(0, 0, 0, 153));
            p.setPen(Qt::white);
            p.drawText(badge, Qt::AlignCenter, QString::number(i + 1));
        }
    }
    p.restore();
    p.setPen(QPen(t.tokens.border, 1));
    p.drawPath(frame);
}

// ---- RmGroupPreview

RmGroupPreview::RmGroupPreview(RichMenuState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    m_name = new KitText(QString(), textStyle(TextRole::titleMedium));
    m_name->setTextFormat(Qt::PlainText);
    m_status = new StatusPill(QString());
    m_status->setDot(true);
    m_unsaved = new StatusPill(tr("尚未儲存"), StatusTone::warning);
    m_unsaved->setObjectName(u"rmUnsavedPill"_s);
    titleRow->addWidget(m_name);
    titleRow->addWidget(m_status);
    titleRow->addWidget(m_unsaved);
    titleRow->addStretch(1);
    m_rename = outlinedButton(tr("重新命名"));
    m_rename->setIcon(lineIcon(Icon::pencil));
    m_duplicate = outlinedButton(tr("複製"));
    m_duplicate->setIcon(lineIcon(Icon::copy));
    m_delete = outlinedButton(tr("刪除"));
    m_delete->setIcon(lineIcon(Icon::trash));
    for (QPushButton *b : {m_rename, m_duplicate, m_delete})
        titleRow->addWidget(b);
    connect(m_rename, &QPushButton::clicked, this, &RmGroupPreview::renameRequested);
    connect(m_duplicate, &QPushButton::clicked, this, &RmGroupPreview::duplicateRequested);
    connect(m_delete, &QPushButton::clicked, this, &RmGroupPreview::deleteRequested);
    column->addLayout(titleRow);

    m_note = new KitText(QString(), textStyle(TextRole::bodySmall));
    m_note->setWordWrap(true);
    m_note->setColorFn([](const AppTheme &t) { return t.scheme.onSurfaceVariant; });
    column->addWidget(m_note);

    m_chipBox = new QWidget;
    m_chipRow = new QHBoxLayout(m_chipBox);
    m_chipRow->setContentsMargins(0, 0, 0, 0);
    m_chipRow->setSpacing(6);
    m_chipRow->addStretch(1);
    column->addWidget(m_chipBox);

    m_picture = new RmPagePicture;
    column->addWidget(m_picture);
    column->addStretch(1);

    if (state)
        connect(state, &RichMenuState::changed, this, &RmGroupPreview::refresh);
    refresh();
}

void RmGroupPreview::refresh()
{
    if (!m_state || !m_state->group())
        return;
    const RichMenuGroup &g = *m_state->group();
    m_name->setText(richMenuGroupLabel(g.name));
    const RmStatusLook look = richMenuStatusLook(g.status, m_state->isDefault());
    m_status->setLabel(look.label);
    m_status->setTone(look.tone);
    m_unsaved->setVisible(m_state->dirty());
    QString note;
    if (m_state->locked())
        note = tr("這份選單已發布或正在使用，內容不能修改；可以重新命名或複製成新草稿。");
    else if (!g.id)
        note = tr("新選單還沒有存到雲端。");
    m_note->setText(note);
    m_note->setVisible(!note.isEmpty());
    const bool busy = m_state->busy().has_value();
    for (QPushButton *b : {m_rename, m_duplicate, m_delete})
        b->setEnabled(!busy);

    const QStringList names = g.pageNames();
    if (names != m_chipNames) {
        qDeleteAll(m_chips);
        m_chips.clear();
        m_chipNames = names;
        for (int i = 0; i < names.size(); ++i) {
            QPushButton *chip = outlinedButton(names.at(i).trimmed().isEmpty() ? tr("第 %1 頁").arg(i + 1) : names.at(i));
            chip->setCheckable(true);
            chip->setObjectName(u"rmPageChip%1"_s.arg(i));
            connect(chip, &QPushButton::clicked, this, [this, i] {
                if (m_state)
                    m_state->selectPage(i);
            });
            m_chipRow->insertWidget(i, chip);
            m_chips.append(chip);
        }
        m_chipIndex = -1;
    }
    for (int i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setChecked(i == m_state->pageIndex());
    m_chipBox->setVisible(m_chips.size() > 1);

    const std::optional<RichMenu> page = m_state->cur();
    const bool loading = page && page->id && m_state->loadingImages().contains(*page->id);
    m_picture->setPage(page, page ? m_state->imageOf(*page) : std::nullopt, loading);
}

} // namespace tovalia
