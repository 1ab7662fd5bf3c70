#include "staff/staff_overlays.h"

#include "services/toast_sink.h"
#include "staff/user_editor.h"
#include "ui/kit_widgets.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QLabel>

namespace StaffOverlays {

UserEditor *open_editor(QWidget *host, const StaffContext &staff, ToastSink &toasts, const QJsonObject &record,
                        const QString &mode, std::function<void()> reload,
                        std::function<void(const QJsonObject &)> show_credentials)
{
    auto *editor = new UserEditor(staff, toasts, host);
    QObject::connect(editor, &UserEditor::created, host, [reload, show_credentials](const QJsonObject &credentials) {
        reload();
        if (!credentials.isEmpty())
            show_credentials(credentials);
    });
    QObject::connect(editor, &UserEditor::updated, host, [reload] { reload(); });
    if (record.isEmpty())
        editor->setup(mode);
    else
        editor->open_edit(record);
    editor->show();
    editor->raise();
    editor->setFocus();
    return editor;
}

QWidget *open_credentials(QWidget *host, const std::function<QWidget *(QWidget *parent)> &factory, ToastSink &toasts,
                          const QJsonObject &credentials)
{
    QWidget *screen = factory ? factory(host) : nullptr;
    if (!screen) {
        toasts.show(ToastKind::Error, QStringLiteral("Модуль недоступен"));
        return nullptr;
    }
    screen->raise();
    QMetaObject::invokeMethod(screen, "show_credentials", Q_ARG(QJsonObject, credentials));
    return screen;
}

KitPanel *row_card(const QString &object_name, int number, const QString &name, const QString &name_object)
{
    KitPanel *card = UIKit::card();
    card->setObjectName(object_name);
    QWidget *top = UIKit::hbox(8);
    QLabel *badge = UIKit::label(QString::number(number));
    badge->setObjectName(QStringLiteral("Number"));
    badge->setAlignment(Qt::AlignCenter);
    badge->setMinimumWidth(UIKit::px(28));
    UIKit::set_text_color(badge, UIKit::ACCENT);
    QLabel *title = UIKit::wrap(UIKit::label(name));
    if (!name_object.isEmpty())
        title->setObjectName(name_object);
    UIKit::box_layout(top)->addWidget(badge, 0, Qt::AlignTop);
    UIKit::box_layout(top)->addWidget(title, 1);
    card->column()->addWidget(top);
    return card;
}

void add_rows(QBoxLayout *list, int count, const std::function<QWidget *(int index)> &row)
{
    for (int i = 0; i < count; ++i) {
        QWidget *widget = row(i);
        list->addWidget(widget);
        UIKit::animate_in(widget, qMin(0.04 * i, 0.4));
    }
}

} // namespace StaffOverlays
