// The material and lesson forms of a content section: laid over the section, sent at once
// while the server is online, kept in the offline queue otherwise.
#include "platform/clock.h"
#include "services/api_client.h"
#include "services/toast_sink.h"
#include "tabs/content_api.h"
#include "tabs/content_tab_base.h"
#include "tabs/content_tab_rules.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

#include <functional>

namespace {

// Takes every press over the section: one beside the card dismisses the form, a back key too.
class ContentModalLayer final : public QWidget {
public:
    explicit ContentModalLayer(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("ContentModal"));
        setAttribute(Qt::WA_NoMousePropagation);
        setFocusPolicy(Qt::NoFocus);
    }
    std::function<void()> dismiss;
    QPointer<QWidget> card;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 168)); // 66 % black
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        const QPoint at = event->position().toPoint();
        if (card && QRect(card->mapTo(this, QPoint(0, 0)), card->size()).contains(at))
            return;
        if (dismiss)
            dismiss();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (UIKit::is_back_key(event)) {
            event->accept();
            if (dismiss)
                dismiss();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};

QString field_text(const QWidget *control)
{
    if (const auto *line = qobject_cast<const KitLineEdit *>(control))
        return line->text();
    if (const auto *area = qobject_cast<const KitTextArea *>(control))
        return area->toPlainText();
    return QString();
}

KitLineEdit *line(const QString &placeholder, int limit, const QString &text)
{
    KitLineEdit *edit = UIKit::line_edit(placeholder);
    if (limit > 0)
        edit->setMaxLength(limit);
    edit->setText(text);
    return edit;
}

QString text_of(const QJsonObject &item, const char *key)
{
    return UIKit::text_of(item.value(QLatin1String(key)));
}

} // namespace

QVariantMap ContentTabBase::modal_state() const
{
    const bool open = modal_.layer;
    return QVariantMap{{QStringLiteral("open"), open},
                       {QStringLiteral("title"), open ? modal_.title : QString()},
                       {QStringLiteral("fields"), open ? modal_.keys : QStringList()},
                       {QStringLiteral("busy"), open && modal_.busy},
                       {QStringLiteral("error"), open ? modal_.frame.error->text() : QString()}};
}

void ContentTabBase::_begin_modal(FormKind kind, const QString &title, const QString &save_text,
                                  const QJsonObject &item)
{
    close_modal();
    auto *layer = new ContentModalLayer(this);
    modal_.layer = layer;
    modal_.kind = kind;
    modal_.title = title;
    modal_.item_id = text_of(item, "id").trimmed();
    modal_.editing = !item.isEmpty();
    modal_.serial = ++modal_serial_;
    const bool deleting = kind == FormKind::DeleteMaterial || kind == FormKind::DeleteLesson;
    modal_.frame = ContentTabView::build_form(layer, title, save_text, deleting);
    layer->card = modal_.frame.card;
    layer->dismiss = [this] {
        if (!modal_.busy)
            close_modal();
    };
    connect(modal_.frame.cancel, &QPushButton::clicked, this, &ContentTabBase::close_modal);
    connect(modal_.frame.save, &QPushButton::clicked, this, [this] { submit_modal(); });
    // Nothing beneath the form takes a key or a tap while it is open.
    frame_.content->setEnabled(false);
    layer->setGeometry(rect());
}

void ContentTabBase::_add_field(const QString &key, QWidget *control)
{
    control->setObjectName(QStringLiteral("ContentField_") + key);
    modal_.fields.insert(key, control);
    modal_.keys << key;
}

void ContentTabBase::open_material_form(const QJsonObject &item)
{
    if (!can_edit_content())
        return;
    _begin_modal(FormKind::Material,
                 item.isEmpty() ? QStringLiteral("Новый материал") : QStringLiteral("Изменить материал"),
                 QStringLiteral("Сохранить"), item);
    QBoxLayout *rows = UIKit::box_layout(modal_.frame.rows);
    KitLineEdit *title =
        line(QStringLiteral("Например: Перекрёстки и приоритет"), ContentRecords::TITLE_MAX, text_of(item, "title"));
    KitLineEdit *summary = line(QStringLiteral("Короткое описание (необязательно)"), ContentRecords::SUMMARY_MAX,
                                text_of(item, "summary"));
    KitTextArea *body = UIKit::text_area(QStringLiteral("Текст материала"));
    body->setMinimumHeight(UIKit::px(120));
    body->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    body->setPlainText(text_of(item, "body"));
    KitLineEdit *url = line(QStringLiteral("https://… (необязательно)"), ContentRecords::URL_MAX, text_of(item, "url"));
    _add_field(QStringLiteral("title"), title);
    _add_field(QStringLiteral("summary"), summary);
    _add_field(QStringLiteral("body"), body);
    _add_field(QStringLiteral("url"), url);
    rows->addWidget(ContentTabView::captioned(QStringLiteral("Название"), title));
    rows->addWidget(ContentTabView::captioned(QStringLiteral("Кратко"), summary));
    rows->addWidget(ContentTabView::captioned(QStringLiteral("Содержание"), body));
    rows->addWidget(ContentTabView::captioned(QStringLiteral("Ссылка"), url));
    _show_modal(title);
}

void ContentTabBase::open_lesson_form(const QJsonObject &item)
{
    if (!can_edit_content())
        return;
    _begin_modal(FormKind::Lesson,
                 item.isEmpty() ? QStringLiteral("Новое занятие") : QStringLiteral("Изменить занятие"),
                 QStringLiteral("Сохранить"), item);
    QBoxLayout *rows = UIKit::box_layout(modal_.frame.rows);
    const ContentTabRules::LessonTimes times =
        ContentTabRules::lesson_times(text_of(item, "startsAt"), text_of(item, "endsAt"), context_.clock.local_now());
    KitLineEdit *title =
        line(QStringLiteral("Например: Практика на автодроме"), ContentRecords::TITLE_MAX, text_of(item, "title"));
    _add_field(QStringLiteral("title"), title);
    rows->addWidget(ContentTabView::captioned(QStringLiteral("Название"), title));
    const auto time_row = [&](const QString &caption, const QString &date_key, const QString &date,
                              const QString &time_key, const QString &time) {
        QWidget *pair = UIKit::hbox(8);
        KitLineEdit *date_edit = line(QStringLiteral("дд.мм.гггг"), 0, date);
        KitLineEdit *time_edit = line(QStringLiteral("чч:мм"), 0, time);
        UIKit::box_layout(pair)->addWidget(date_edit, 3);
        UIKit::box_layout(pair)->addWidget(time_edit, 2);
        _add_field(date_key, date_edit);
        _add_field(time_key, time_edit);
        rows->addWidget(ContentTabView::captioned(caption, pair));
    };
    time_row(QStringLiteral("Начало"), QStringLiteral("start_date"), times.start_date, QStringLiteral("start_time"),
             times.start_time);
    time_row(QStringLiteral("Конец"), QStringLiteral("end_date"), times.end_date, QStringLiteral("end_time"),
             times.end_time);
    KitLineEdit *place =
        line(QStringLiteral("Место (необязательно)"), ContentRecords::PLACE_MAX, text_of(item, "place"));
    _add_field(QStringLiteral("place"), place);
    rows->addWidget(ContentTabView::captioned(QStringLiteral("Место"), place));
    _show_modal(title);
}

void ContentTabBase::open_delete_material(const QJsonObject &item)
{
    _open_delete(FormKind::DeleteMaterial, QStringLiteral("Удалить материал?"), item,
                 {text_of(item, "title").trimmed()});
}

void ContentTabBase::open_delete_lesson(const QJsonObject &item)
{
    _open_delete(FormKind::DeleteLesson, QStringLiteral("Удалить занятие?"), item,
                 {text_of(item, "title").trimmed(),
                  ContentRecords::format_when(text_of(item, "startsAt"), text_of(item, "endsAt"))});
}

void ContentTabBase::_open_delete(FormKind kind, const QString &title, const QJsonObject &item,
                                  const QStringList &lines)
{
    if (!can_edit_content() || text_of(item, "id").trimmed().isEmpty())
        return;
    _begin_modal(kind, title, QStringLiteral("Удалить"), item);
    QBoxLayout *rows = UIKit::box_layout(modal_.frame.rows);
    for (const QString &text : lines) {
        if (text.isEmpty())
            continue;
        QLabel *label = UIKit::label(text);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        rows->addWidget(label);
    }
    rows->addWidget(UIKit::muted(QStringLiteral("Действие нельзя отменить"), 13));
    // The harmless button has the focus: a stray Enter keeps the item.
    _show_modal(modal_.frame.cancel);
}

void ContentTabBase::_show_modal(QWidget *focus)
{
    modal_.layer->show();
    modal_.layer->raise();
    focus->setFocus();
}

void ContentTabBase::close_modal()
{
    if (QWidget *layer = modal_.layer) {
        layer->hide();
        layer->deleteLater();
    }
    modal_ = Modal{};
    // An open schedule panel still covers the section and keeps its keys.
    frame_.content->setEnabled(!(panel_ && panel_->isVisible()));
}

QMap<QString, QString> ContentTabBase::_field_texts() const
{
    QMap<QString, QString> texts;
    for (auto it = modal_.fields.begin(); it != modal_.fields.end(); ++it)
        texts.insert(it.key(), field_text(it.value()));
    return texts;
}

void ContentTabBase::_set_modal_busy(bool busy)
{
    modal_.busy = busy;
    modal_.frame.spinner->setVisible(busy);
    modal_.frame.save->setEnabled(!busy);
    modal_.frame.cancel->setEnabled(!busy);
}

void ContentTabBase::_set_modal_error(const QString &text)
{
    modal_.frame.error->setText(text);
    modal_.frame.error->setVisible(!text.isEmpty());
    if (!text.isEmpty()) {
        // Laid out first, so that the line has its place when it is scrolled to.
        modal_.frame.card->layout()->activate();
        modal_.frame.scroll->ensureWidgetVisible(modal_.frame.error);
    }
}

QCoro::Task<> ContentTabBase::submit_modal()
{
    if (!modal_.layer || modal_.busy)
        co_return;
    if (modal_.kind == FormKind::DeleteMaterial || modal_.kind == FormKind::DeleteLesson)
        co_await _submit_delete();
    else
        co_await _submit_save();
}

QCoro::Task<> ContentTabBase::_submit_save()
{
    const bool material = modal_.kind == FormKind::Material;
    const ContentTabRules::Fields fields = _field_texts();
    QList<QObject *> controls;
    for (QWidget *control : std::as_const(modal_.fields))
        controls << control;
    UIKit::clear_invalid(controls);
    const ContentTabRules::FormCheck check =
        material ? ContentTabRules::check_material(fields) : ContentTabRules::check_lesson(fields);
    if (!check.ok()) {
        if (QWidget *control = modal_.fields.value(check.field)) {
            UIKit::invalid(control);
            control->setFocus();
        }
        _set_modal_error(check.message);
        co_return;
    }
    const QJsonObject payload =
        material ? ContentTabRules::material_payload(fields) : ContentTabRules::lesson_payload(fields);
    const QString tab = hooks_.tab_key;
    const QString id = modal_.item_id;
    const bool edit = modal_.editing;
    const QString kind = material ? ContentRecords::KIND_MATERIALS : ContentRecords::KIND_SCHEDULE;
    FormChange change;
    change.done_text = material ? QStringLiteral("Материал сохранён") : QStringLiteral("Занятие сохранено");
    change.send = [material, edit, id, tab, payload](ContentApi &content) {
        if (edit)
            return material ? content.edit_material(id, payload) : content.edit_lesson(id, payload);
        return material ? content.create_material(tab, payload) : content.create_lesson(tab, payload);
    };
    change.keep = [this, material, edit, id, tab, kind, payload] {
        if (edit && !id.isEmpty())
            cache_.apply_edit(
                tab, kind, id,
                ContentTabRules::edit_payload(payload, material ? QStringLiteral("url") : QStringLiteral("place")));
        else
            cache_.apply_create(tab, kind, payload);
    };
    co_await _send_form_change(std::move(change));
}

QCoro::Task<> ContentTabBase::_submit_delete()
{
    const bool material = modal_.kind == FormKind::DeleteMaterial;
    const QString tab = hooks_.tab_key;
    const QString id = modal_.item_id;
    const QString kind = material ? ContentRecords::KIND_MATERIALS : ContentRecords::KIND_SCHEDULE;
    FormChange change;
    change.done_text = material ? QStringLiteral("Материал удалён") : QStringLiteral("Занятие удалено");
    change.send = [material, id](ContentApi &content) {
        return material ? content.delete_material(id) : content.delete_lesson(id);
    };
    change.keep = [this, tab, kind, id] { cache_.apply_delete(tab, kind, id); };
    co_await _send_form_change(std::move(change));
}

QCoro::Task<> ContentTabBase::_send_form_change(FormChange change)
{
    _set_modal_error(QString());
    _set_modal_busy(true);
    const int serial = modal_.serial;
    // An item made offline is known only to the queue: its changes fold into its creation.
    const bool local_item = modal_.item_id.startsWith(ContentCache::LOCAL_ID_PREFIX);
    bool called = false;
    ApiOutcome outcome;
    if (context_.api.health_online() && !local_item) {
        called = true;
        ContentApi content(context_.api);
        QPointer<ContentTabBase> self(this);
        // Held in a named local: the request's task lives through the wait.
        QCoro::Task<ApiOutcome> request = change.send(content);
        outcome = co_await std::move(request);
        if (!self || !_in_tree())
            co_return;
        if (!_modal_is(serial)) {
            if (!outcome.ok && !ContentReplies::is_retryable(outcome) && _is_shown())
                context_.toasts.show(ToastKind::Error, ContentReplies::error_text(outcome.error));
            co_return;
        }
    }
    if (called && outcome.ok) {
        close_modal();
        context_.toasts.show(ToastKind::Success, change.done_text);
        load_data();
        co_return;
    }
    if (!called || ContentReplies::is_retryable(outcome)) {
        change.keep();
        close_modal();
        _after_local_change();
        // An item made offline is known only to the queue, even while the server is online:
        // its change goes at once rather than at the next health report.
        if (local_item && context_.api.health_online() && !loading_ && !syncing_)
            sync_pending();
        co_return;
    }
    _set_modal_busy(false);
    _set_modal_error(ContentReplies::error_text(outcome.error));
}
