/*
 * Builds the overlay forms of a content section: two for editing a material or a lesson and two
 * for confirming a deletion. A static factory picks the kind, fills the card and registers each
 * input under a key; those keys then tie together the texts read back, the rule checks and the
 * marking of a wrong field. The form saves nothing and does not close itself. It emits
 * save_pressed or dismissed, and its owner calls check(), sets it busy, takes change() and decides
 * when it goes.
 */
#include "tabs/content_tab_forms.h"

#include "tabs/content_api.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

namespace {

// Knows the two kinds of control the factories register; another kind would read as empty text, so
// a new kind of field needs a branch here.
QString field_text(const QWidget *control)
{
    if (const auto *line = qobject_cast<const KitLineEdit *>(control))
        return line->text();
    if (const auto *area = qobject_cast<const KitTextArea *>(control))
        return area->toPlainText();
    return QString();
}

// A limit of 0 sets none. The date and time fields use that, and their content is judged later by
// check_lesson.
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

ContentForm::ContentForm(QWidget *host, Kind kind, const QString &title, const QString &save_text,
                         const QJsonObject &item)
    : QWidget(host), kind_(kind), title_(title)
{
    setObjectName(QStringLiteral("ContentModal"));
    // Presses on the overlay must not travel on to the section beneath it.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::NoFocus);
    item_id_ = text_of(item, "id").trimmed();
    // Decided by the item, not by its id: an empty item means a new entry, and a deletion form
    // counts as editing too.
    editing_ = !item.isEmpty();
    // deleting() can be asked here because the initialiser list has already set kind_.
    frame_ = ContentTabView::build_form(this, title, save_text, deleting());
    connect(frame_.cancel, &QPushButton::clicked, this, &ContentForm::dismissed);
    connect(frame_.save, &QPushButton::clicked, this, &ContentForm::save_pressed);
    setGeometry(host->rect());
}

ContentForm *ContentForm::material(QWidget *host, const QJsonObject &item)
{
    auto *form = new ContentForm(
        host, Kind::Material, item.isEmpty() ? QStringLiteral("Новый материал") : QStringLiteral("Изменить материал"),
        QStringLiteral("Сохранить"), item);
    QBoxLayout *rows = UIKit::box_layout(form->frame_.rows);
    KitLineEdit *title =
        line(QStringLiteral("Например: Перекрёстки и приоритет"), ContentRecords::TITLE_MAX, text_of(item, "title"));
    KitLineEdit *summary = line(QStringLiteral("Короткое описание (необязательно)"), ContentRecords::SUMMARY_MAX,
                                text_of(item, "summary"));
    KitTextArea *body = UIKit::text_area(QStringLiteral("Текст материала"));
    body->setMinimumHeight(UIKit::px(120));
    body->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    body->setPlainText(text_of(item, "body"));
    KitLineEdit *url = line(QStringLiteral("https://… (необязательно)"), ContentRecords::URL_MAX, text_of(item, "url"));
    // The keys must be the ones the rules in ContentTabRules use: check() looks up the failing
    // field by key, and the payload is built from the same map.
    form->_add_field(QStringLiteral("title"), title);
    form->_add_field(QStringLiteral("summary"), summary);
    form->_add_field(QStringLiteral("body"), body);
    form->_add_field(QStringLiteral("url"), url);
    rows->addWidget(ContentTabView::captioned(QStringLiteral("Название"), title));
    rows->addWidget(ContentTabView::captioned(QStringLiteral("Кратко"), summary));
    rows->addWidget(ContentTabView::captioned(QStringLiteral("Содержание"), body));
    rows->addWidget(ContentTabView::captioned(QStringLiteral("Ссылка"), url));
    form->first_focus_ = title;
    return form;
}

ContentForm *ContentForm::lesson(QWidget *host, const QJsonObject &item, const QDateTime &now_local)
{
    auto *form = new ContentForm(host, Kind::Lesson,
                                 item.isEmpty() ? QStringLiteral("Новое занятие") : QStringLiteral("Изменить занятие"),
                                 QStringLiteral("Сохранить"), item);
    QBoxLayout *rows = UIKit::box_layout(form->frame_.rows);
    const ContentTabRules::LessonTimes times =
        ContentTabRules::lesson_times(text_of(item, "startsAt"), text_of(item, "endsAt"), now_local);
    KitLineEdit *title =
        line(QStringLiteral("Например: Практика на автодроме"), ContentRecords::TITLE_MAX, text_of(item, "title"));
    form->_add_field(QStringLiteral("title"), title);
    rows->addWidget(ContentTabView::captioned(QStringLiteral("Название"), title));
    // Adds one captioned row with a date and a time box, registered under separate keys so that a
    // mistake marks just one of them. Stretches 3 and 2 share the width: 250 pixels become 150 and
    // 100 where the minimum sizes allow it.
    const auto time_row = [&](const QString &caption, const QString &date_key, const QString &date,
                              const QString &time_key, const QString &time) {
        QWidget *pair = UIKit::hbox(8);
        KitLineEdit *date_edit = line(QStringLiteral("дд.мм.гггг"), 0, date);
        KitLineEdit *time_edit = line(QStringLiteral("чч:мм"), 0, time);
        UIKit::box_layout(pair)->addWidget(date_edit, 3);
        UIKit::box_layout(pair)->addWidget(time_edit, 2);
        form->_add_field(date_key, date_edit);
        form->_add_field(time_key, time_edit);
        rows->addWidget(ContentTabView::captioned(caption, pair));
    };
    time_row(QStringLiteral("Начало"), QStringLiteral("start_date"), times.start_date, QStringLiteral("start_time"),
             times.start_time);
    time_row(QStringLiteral("Конец"), QStringLiteral("end_date"), times.end_date, QStringLiteral("end_time"),
             times.end_time);
    KitLineEdit *place =
        line(QStringLiteral("Место (необязательно)"), ContentRecords::PLACE_MAX, text_of(item, "place"));
    form->_add_field(QStringLiteral("place"), place);
    rows->addWidget(ContentTabView::captioned(QStringLiteral("Место"), place));
    form->first_focus_ = title;
    return form;
}

ContentForm *ContentForm::delete_material(QWidget *host, const QJsonObject &item)
{
    // Without an id there is nothing to name in the deletion, so no form is made and the caller
    // gets null. An id of spaces counts as none.
    if (text_of(item, "id").trimmed().isEmpty())
        return nullptr;
    auto *form = new ContentForm(host, Kind::DeleteMaterial, QStringLiteral("Удалить материал?"),
                                 QStringLiteral("Удалить"), item);
    form->_add_delete_lines({text_of(item, "title").trimmed()});
    return form;
}

ContentForm *ContentForm::delete_lesson(QWidget *host, const QJsonObject &item)
{
    if (text_of(item, "id").trimmed().isEmpty())
        return nullptr;
    auto *form =
        new ContentForm(host, Kind::DeleteLesson, QStringLiteral("Удалить занятие?"), QStringLiteral("Удалить"), item);
    form->_add_delete_lines({text_of(item, "title").trimmed(),
                             ContentRecords::format_when(text_of(item, "startsAt"), text_of(item, "endsAt"))});
    return form;
}

void ContentForm::_add_delete_lines(const QStringList &lines)
{
    QBoxLayout *rows = UIKit::box_layout(frame_.rows);
    for (const QString &text : lines) {
        // An item without a title, or a lesson whose time gives no text, simply has one line
        // fewer; the warning below is shown in either case.
        if (text.isEmpty())
            continue;
        rows->addWidget(UIKit::wrapped(text));
    }
    rows->addWidget(UIKit::muted(QStringLiteral("Действие нельзя отменить"), 13));
    // The harmless button has the focus: a stray Enter keeps the item.
    first_focus_ = frame_.cancel;
}

// fields_ finds a control by its key, while keys_ keeps the order of adding for state(). A key
// must be added once per form: a second time would replace the control but list the key twice.
void ContentForm::_add_field(const QString &key, QWidget *control)
{
    control->setObjectName(QStringLiteral("ContentField_") + key);
    fields_.insert(key, control);
    keys_ << key;
}

// Raised above its siblings, so it also covers a schedule panel that is already open. The focus is
// given after show(), when the control can take it.
void ContentForm::open()
{
    show();
    raise();
    if (first_focus_)
        first_focus_->setFocus();
}

QVariantMap ContentForm::state() const
{
    return QVariantMap{{QStringLiteral("open"), true},
                       {QStringLiteral("title"), title_},
                       {QStringLiteral("fields"), keys_},
                       {QStringLiteral("busy"), busy_},
                       {QStringLiteral("error"), error()}};
}

ContentTabRules::Fields ContentForm::_texts() const
{
    ContentTabRules::Fields texts;
    for (auto it = fields_.begin(); it != fields_.end(); ++it)
        texts.insert(it.key(), field_text(it.value()));
    return texts;
}

// Cancel is disabled here, and _dismiss refuses the back key and a press beside the card, so a
// running save cannot be dismissed from the form. The inputs stay enabled, but what is typed now
// is not part of that save.
void ContentForm::set_busy(bool busy)
{
    busy_ = busy;
    frame_.spinner->setVisible(busy);
    frame_.save->setEnabled(!busy);
    frame_.cancel->setEnabled(!busy);
}

QString ContentForm::error() const
{
    return frame_.error->text();
}

void ContentForm::set_error(const QString &text)
{
    frame_.error->setText(text);
    frame_.error->setVisible(!text.isEmpty());
    if (!text.isEmpty()) {
        // Laid out first, so that the line has its place when it is scrolled to.
        frame_.card->layout()->activate();
        frame_.scroll->ensureWidgetVisible(frame_.error);
    }
}

bool ContentForm::check()
{
    // A deletion has no fields, so there is nothing that could be wrong.
    if (deleting())
        return true;
    QList<QObject *> controls;
    for (QWidget *control : std::as_const(fields_))
        controls << control;
    // Old marks go first, so that after a second try only the field failing now is marked.
    UIKit::clear_invalid(controls);
    const ContentTabRules::Fields texts = _texts();
    const ContentTabRules::FormCheck check =
        kind_ == Kind::Material ? ContentTabRules::check_material(texts) : ContentTabRules::check_lesson(texts);
    if (check.ok())
        return true;
    // A check that names no registered field marks nothing and still shows its message.
    if (QWidget *control = fields_.value(check.field)) {
        UIKit::invalid(control);
        control->setFocus();
    }
    set_error(check.message);
    return false;
}

// Describes what the form asks for, without doing it. Deleting a lesson with id "42" gives
// material false, remove true, editing true, id "42" and an untouched payload; a new material
// gives editing false, an empty id and a payload from the fields.
ContentChange ContentForm::change() const
{
    ContentChange change;
    change.material = kind_ == Kind::Material || kind_ == Kind::DeleteMaterial;
    change.remove = deleting();
    change.editing = editing_;
    change.id = item_id_;
    if (!change.remove) {
        const ContentTabRules::Fields texts = _texts();
        change.payload =
            change.material ? ContentTabRules::material_payload(texts) : ContentTabRules::lesson_payload(texts);
    }
    return change;
}

void ContentForm::_dismiss()
{
    if (!busy_)
        emit dismissed();
}

void ContentForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 168)); // 66 % black
}

void ContentForm::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    const QPoint at = event->position().toPoint();
    // The card sits deeper in the widget tree, so its corner is mapped into the form's coordinates
    // first. A card of 400 by 300 at (100, 50) covers x 100 to 499, and a press at (500, 200)
    // therefore dismisses the form.
    if (frame_.card && QRect(frame_.card->mapTo(this, QPoint(0, 0)), frame_.card->size()).contains(at))
        return;
    _dismiss();
}

void ContentForm::keyPressEvent(QKeyEvent *event)
{
    if (UIKit::is_back_key(event)) {
        // Accepted even while busy, when _dismiss does nothing, so the key does not go on to the
        // screen behind and act there.
        event->accept();
        _dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}
